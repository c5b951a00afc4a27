#include "db/switches.h"

#include <atomic>

#include "db/binding/field_desc.h"

namespace brovan {

namespace {

std::atomic<bool> caseSensitive = false;
std::atomic<bool> padRight = true;
std::atomic<bool> logicalValue = true;

bool swap(std::atomic<bool>& setting, std::optional<bool> on) {
    return on ? setting.exchange(*on) : setting.load();
}

}  // namespace

bool B_SETCASESENSITIVE(std::optional<bool> lOn) {
    return swap(caseSensitive, lOn);
}
bool B_SETPADRIGHT(std::optional<bool> lOn) {
    return swap(padRight, lOn);
}
bool B_LOGICALVALUE(std::optional<bool> lOn) {
    return swap(logicalValue, lOn);
}

std::string B_LOWERCASE(std::string_view cName) {
    size_t b = cName.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    size_t e = cName.find_last_not_of(' ');
    std::string name(cName.substr(b, e - b + 1));
    return caseSensitive.load() ? name : lowerAscii(std::move(name));
}

}  // namespace brovan

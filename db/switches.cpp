#include "db/switches.h"

#include "db/binding/field_desc.h"

namespace brovan {

namespace {

bool caseSensitive = false;
bool padRight = true;
bool logicalValue = true;

bool swap(bool& setting, std::optional<bool> on) {
    bool previous = setting;
    if (on) setting = *on;
    return previous;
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
    return caseSensitive ? name : lowerAscii(std::move(name));
}

}  // namespace brovan

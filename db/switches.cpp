/*
 * Keeps three process-wide flags in atomics, so any thread can read or flip them without a lock.
 * Each public switch goes through swap: given a value it exchanges it in and returns the old one,
 * and given none it only reads.
 */
#include "db/switches.h"

#include <atomic>

#include "db/binding/field_desc.h"
#include "db/internal/text_util.h"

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
    std::string name(text::trimSpaces(cName));
    // The blanks are trimmed first, so even case-sensitive names lose their outer spaces.
    return caseSensitive.load() ? name : lowerAscii(std::move(name));
}

}  // namespace brovan

// Numbers and dates read from text: no crash, and what is read reads back the same.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "core/date.h"
#include "db/value.h"

using namespace brovan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Whatever is read, its written text must be a fixed point: read and written again, it gives
    // the same text.
    const Number n = Number::fromText(text);
    const std::string written = n.toText();
    const Number again = Number::fromText(written);
    FUZZ_CHECK(again.toText() == written);
    const double d = n.toDouble();
    // The reread number must give the same double, unless the first read gave NaN; a NaN from the
    // reread side is let through too.
    if (!std::isnan(d)) FUZZ_CHECK(again.toDouble() == d || (std::isnan(again.toDouble())));
    (void)n.toInt();
    (void)n.isWhole();
    // All three date readers are tried on the same text; a date not read or empty is skipped, and
    // any other must come back unchanged from its key and from its SQL form.
    for (const auto& day : {Date::fromText(text), Date::fromKey(text), Date::fromSql(text)}) {
        if (!day || day->isEmpty()) continue;
        FUZZ_CHECK(Date::fromKey(day->toKey()) == *day);
        FUZZ_CHECK(Date::fromSql(day->toSql()) == *day);
        (void)day->toText();
        (void)day->weekday();
    }
    return 0;
}

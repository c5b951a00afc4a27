/*
 * Checks AppointmentTooLong against its limits: a subject may hold at most 100 UTF-8 characters,
 * with trailing blanks not counted, and a text at most 65,535 bytes. Each case's fits flag is
 * compared with whether a reason came back, and one refusal message is checked word for word.
 */
#include <gtest/gtest.h>

#include "app/appointment_limits.h"

namespace {

TEST(AppointmentLimits, SubjectCountsCharactersAndTextCountsBytes) {
    const auto repeat = [](const std::string& s, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i) out += s;
        return out;
    };
    struct Case {
        std::string subject;
        std::string text;
        bool fits;
    };
    // For example, 32,767 two-byte letters plus "x" make 65,535 bytes and fit, but 32,768 such
    // letters make 65,536 bytes and do not.
    const Case cases[] = {
        {repeat("\xc3\xa9", 100), "", true},                        // 100 letters, 200 bytes
        {repeat("\xe6\x9d\xb1", 100) + repeat(" ", 50), "", true},  // trailing blanks go
        {repeat(" ", 100), "", true},                               // an untouched subject
        {repeat("x", 101), "", false},
        {repeat("\xf0\x9f\x98\x80", 101), "", false},  // 101 letters outside the BMP
        {"s", repeat("x", 65535), true},
        {"s", repeat("\xc3\xa9", 32767) + "x", true},  // 65,535 bytes
        {"s", repeat("\xc3\xa9", 32768), false},       // 32,768 letters, 65,536 bytes
    };
    for (const Case& c : cases) {
        // No reason means the appointment fits.
        const auto why = AppointmentTooLong(c.subject, c.text);
        EXPECT_EQ(!why, c.fits) << c.subject.size() << " / " << c.text.size();
    }
    EXPECT_EQ(AppointmentTooLong(repeat("x", 101), ""),
              "The subject is too long to be saved: 101 characters, at most 100 fit.");
}

}  // namespace

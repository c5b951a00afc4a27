/*
 * Checks whether a subject and a text fit their columns, and gives the message the user sees when
 * one does not. The subject is measured in UTF-8 characters without trailing blanks, and the text
 * in bytes.
 */
#include "app/appointment_limits.h"

namespace {
// Characters of a UTF-8 text: every byte that does not continue a sequence.
std::size_t characters(const std::string& s) {
    std::size_t n = 0;
    // Counts each byte that is not of the form 10xxxxxx: "é" is C3 A9 and counts once.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}
}  // namespace

std::optional<std::string> AppointmentTooLong(const std::string& cSubject,
                                              const std::string& cText) {
    // npos for an empty or all-blank subject, which then counts as 0 characters.
    const std::size_t end = cSubject.find_last_not_of(' ');
    const std::size_t subject =
        end == std::string::npos ? 0 : characters(cSubject.substr(0, end + 1));
    if (subject > kSubjectMaxChars) {
        return "The subject is too long to be saved: " + std::to_string(subject) +
               " characters, at most " + std::to_string(kSubjectMaxChars) + " fit.";
    }
    if (cText.size() > kTextMaxBytes) {
        return "The text is too long to be saved: " + std::to_string(cText.size()) +
               " bytes, at most " + std::to_string(kTextMaxBytes) +
               " fit (letters beyond plain English take two to four bytes each).";
    }
    return std::nullopt;
}

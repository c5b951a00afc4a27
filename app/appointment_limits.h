#pragma once

#include <cstddef>
#include <optional>
#include <string>

// What the columns of citas hold: subject VARCHAR(100) counts characters,
// texto TEXT counts bytes (of UTF-8).
constexpr std::size_t kSubjectMaxChars = 100;
constexpr std::size_t kTextMaxBytes = 65535;

// Why the subject or the text (both UTF-8) cannot be stored, as the user is
// told; nothing when both fit. Trailing blanks of the subject do not count.
std::optional<std::string> AppointmentTooLong(const std::string& cSubject,
                                              const std::string& cText);

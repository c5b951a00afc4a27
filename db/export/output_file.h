#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace brovan {

// A file written so that a failure leaves nothing half-written under its name: the text
// goes to a temporary file beside the target, which Commit renames over it. With append
// the target itself is opened and extended in place. A file not committed is removed.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False with Error() set when the file cannot be made (a missing or read-only folder).
    bool Open(const std::string& target, bool append = false);
    bool IsOpen() const { return file_ != nullptr; }
    bool Write(std::string_view text);
    // Flushes, closes and puts the file under its name; false with Error() set on failure,
    // and then nothing new is left under the name.
    bool Commit();
    // Closes and removes what was written (the target of an append is left as it is).
    void Discard();

    const std::string& Error() const { return error_; }
    const std::string& Target() const { return target_; }
    // Where the text goes now: the temporary file, or the target when appending.
    const std::string& Path() const { return path_; }
    std::FILE* Handle() const { return file_; }

private:
    void fail(const std::string& what);

    std::FILE* file_ = nullptr;
    std::string target_;
    std::string path_;
    std::string error_;
    bool append_ = false;
};

// A temporary file name beside a target, for a library that writes the file itself; the
// file is removed unless Commit renames it over the target.
class TempFileName {
public:
    TempFileName() = default;
    ~TempFileName();
    TempFileName(const TempFileName&) = delete;
    TempFileName& operator=(const TempFileName&) = delete;

    bool Reserve(const std::string& target);  // false with Error() set
    bool Commit();                            // false with Error() set
    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }

private:
    std::string target_, path_, error_;
};

}  // namespace brovan

#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace brovan {

// The one way the library writes a file that a user names (backups and exports).
//
// A regular file (also one reached through a symbolic link, which stays a link) is written
// so that a failure leaves nothing half-written under its name: the text goes to a
// temporary file beside it, flushed to the disk and renamed over it by Commit. Anything
// else - a device, a FIFO, a socket, a terminal - is opened and written in place, never
// replaced; so is "-", the standard output. With append the target itself is opened and
// extended. A file not committed is removed.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False with Error() set when the file cannot be made (a missing or read-only folder).
    // A form that goes back to mend what it wrote (a count in a header) asks for seekable:
    // a target that is not a regular file then gets a temporary file in the temporary
    // folder, copied into the target by Commit.
    bool Open(const std::string& target, bool append = false, bool seekable = false);
    bool IsOpen() const { return file_ != nullptr; }
    bool Write(std::string_view text);
    // Flushes, closes and puts the file under its name; false with Error() set on failure,
    // and then nothing new is left under the name.
    bool Commit();
    // Closes and removes what was written (the target of an append, or one written in
    // place, is left as it is).
    void Discard();

    const std::string& Error() const { return error_; }
    const std::string& Target() const { return target_; }
    // Where the text goes now: the temporary file, or the target when written in place.
    const std::string& Path() const { return path_; }
    std::FILE* Handle() const { return file_; }
    // True when the text goes straight to the target (append, "-", not a regular file that
    // was not opened seekable).
    bool InPlace() const { return inPlace_; }

private:
    void fail(const std::string& what);
    bool copyInto(const std::string& from);  // the file's text into the target, in place

    std::FILE* file_ = nullptr;
    std::string target_;
    std::string path_;
    std::string error_;
    bool inPlace_ = false;
    bool copyOut_ = false;  // a temporary file copied into a target that is not a regular file
};

// A temporary file name for a library that writes the file itself by name; Commit puts
// what it wrote in the target's place as OutputFile does: renamed over a regular file
// (beside it), copied into anything else (then the temporary file is in the temporary
// folder). The file is removed unless committed.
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
    bool copy_ = false;
};

// The regular file a target names, following symbolic links: the path to rename over, or
// the empty text when the target is "-" or exists as something else than a regular file.
std::string RegularFileTarget(const std::string& target);

}  // namespace brovan

#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "db/brovan_export.h"

namespace brovan {

// The one way the library writes a file that a user names (backups and exports).
//
// A regular file (also one reached through a symbolic link, which stays a link) is written
// so that a failure leaves nothing half-written under its name: the text goes to a
// temporary file beside it, which Commit syncs to the disk, renames over the target and
// then syncs the folder, so that the new file survives a crash once Commit returns.
// Anything else - a device, a FIFO, a socket, a terminal - is opened and written in place,
// never replaced; so is "-", the standard output. With append the target itself is opened
// and extended. A form that must go back in what it wrote (seekable) writes a target that
// is not a regular file through a temporary file in the temporary folder, copied into it
// by Commit. Whatever is not committed is removed.
class BROVAN_EXPORT AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False with Error() set when the file cannot be made (a missing or read-only folder).
    bool Open(const std::string& target, bool append = false, bool seekable = false);
    // For a library that writes the file itself by name: an empty temporary file at Path(),
    // put in the target's place by Commit as Open's file would be.
    bool OpenByName(const std::string& target);
    bool IsOpen() const { return file_ != nullptr || byName_; }
    bool Write(std::string_view text);
    // Flushes, syncs, closes and puts the file under its name; false with Error() set on
    // failure, and then nothing new is left under the name.
    bool Commit();
    // Closes and removes what was written (the target of an append, or one written in
    // place, is left as it is).
    void Discard();

    const std::string& Error() const { return error_; }
    const std::string& Target() const { return target_; }
    // Where the text goes now: the temporary file, or the target when written in place.
    const std::string& Path() const { return path_; }
    // Null when opened by name.
    std::FILE* Handle() const { return file_; }
    // True when the text goes straight to the target (append, "-", not a regular file that
    // was not opened seekable).
    bool InPlace() const { return how_ == How::InPlace; }

private:
    enum class How { InPlace, Rename, Copy };
    bool begin(const std::string& target, bool append, bool seekable, bool byName);
    void fail(const std::string& what);
    bool copyInto();  // the temporary file's text into the target, in place

    std::FILE* file_ = nullptr;
    std::string target_;
    std::string regular_;  // the file renamed over (How::Rename)
    std::string path_;
    std::string error_;
    How how_ = How::InPlace;
    bool byName_ = false;
    static constexpr unsigned long long kKick = 8 << 20;  // bytes between starts of write-back
    unsigned long long written_ = 0, kicked_ = 0;
};

// The regular file a target names, following symbolic links: the path to rename over, or
// the empty text when the target is "-" or exists as something else than a regular file.
BROVAN_EXPORT std::string RegularFileTarget(const std::string& target);

}  // namespace brovan

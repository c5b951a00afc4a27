/*
 * Writes export output so that a regular file is replaced in one step on success: the data goes to
 * a temporary file beside the target and is renamed over it at Commit. Opening to append writes
 * into the target directly. Standard output ("-") and an existing non-regular target are also
 * written in place. When a seekable stream is asked for, such a target is written through a
 * temporary file in the temp directory instead, and that file is copied in at Commit. Discard and
 * the destructors close and delete any leftover temporary file. TempFileName only reserves a
 * temporary name for a writer that makes the file itself, and its Commit renames or copies that
 * file into the target in the same way.
 */
#include "db/export/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace brovan {

namespace {

// The permissions a new file gets: those of the file it replaces, else those open(2) would
// give under the process's umask.
mode_t newFileMode(const std::string& replaced) {
    // The umask can only be read by setting it, so it is set back at once. With umask 022 a new
    // file gets 0644.
    struct stat st {};
    if (::stat(replaced.c_str(), &st) == 0) return st.st_mode & 07777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A new empty file named from templ (its X's replaced); -1 with errno on failure.
int makeTemporary(std::string& templ, mode_t mode) {
    // mkstemp creates the file with mode 0600; fchmod then applies the mode that was asked for.
    int fd = ::mkstemp(templ.data());
    if (fd >= 0) ::fchmod(fd, mode);
    return fd;
}

// Everything written so far on its way to the disk; a target that cannot be synced (a pipe,
// a terminal) is not an error.
bool flushToDisk(std::FILE* f) {
    // fsync failing with EINVAL, EROFS or ENOTSUP still counts as success, because the data was
    // already flushed to the target.
    if (std::fflush(f) != 0 || std::ferror(f)) return false;
    if (::fsync(fileno(f)) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
        return false;
    return true;
}

// Opens a target that is written in place: "-" (the standard output, kept open) or a
// device, FIFO or socket that exists. Null with errno on failure.
std::FILE* openInPlace(const std::string& target, bool append) {
    // "-" duplicates the standard output descriptor, so closing the stream never closes descriptor
    // 1. Without append there is no O_CREAT or O_TRUNC, so a missing path fails. With append, a
    // missing file is created.
    int fd =
        target == "-"
            ? ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)
            : ::open(target.c_str(),
                     O_WRONLY | O_NOCTTY | O_CLOEXEC | (append ? O_APPEND | O_CREAT : 0), 0666);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, append ? "ab" : "wb");
    // errno is saved around close so the caller sees the error from fdopen.
    if (!f) {
        int e = errno;
        ::close(fd);
        errno = e;
    }
    return f;
}

}  // namespace

// Gives an empty string for "-" and for an existing target that is not a regular file; stat
// follows links, so a link to a device also gives empty. A path that does not exist yet counts as
// regular.
std::string RegularFileTarget(const std::string& target) {
    if (target == "-") return {};
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return {};
    // Follow the links (also one that points at a file yet to be made) to the file itself,
    // so that the rename replaces the file and the link stays.
    std::filesystem::path p = target;
    // At most 40 links are followed, and an unreadable link stops the walk. A relative link target
    // is resolved against the link's own directory.
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(p, ec))) break;
        std::filesystem::path to = std::filesystem::read_symlink(p, ec);
        if (ec) break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p.string();
}

OutputFile::~OutputFile() {
    Discard();
}

// Only the first failure is kept. errno is read at the call, so callers call fail before close or
// unlink can change errno.
void OutputFile::fail(const std::string& what) {
    if (error_.empty()) error_ = target_ + ": " + what + ": " + std::strerror(errno);
}

// Three modes. A seekable, non-appending open of "-" or a device goes to a temporary file in the
// temp directory, opened w+b so it can be read back. Appending, or a non-regular target, is
// written in place. Anything else goes to a temporary file beside the resolved file, carrying that
// file's permissions.
bool OutputFile::Open(const std::string& target, bool append, bool seekable) {
    Discard();
    error_.clear();
    target_ = target;
    const std::string regular = RegularFileTarget(target);
    copyOut_ = seekable && !append && regular.empty();
    inPlace_ = !copyOut_ && (append || regular.empty());
    if (copyOut_) {
        std::error_code ec;
        std::string templ = (std::filesystem::temp_directory_path(ec) / "brovan.XXXXXX").string();
        int fd = makeTemporary(templ, 0600);
        if (fd < 0) {
            fail("cannot create a temporary file");
            return false;
        }
        path_ = templ;
        file_ = ::fdopen(fd, "w+b");
        if (!file_) {
            fail("cannot open for writing");
            ::close(fd);
            ::unlink(path_.c_str());
        }
    } else if (inPlace_) {
        path_ = target;
        file_ = openInPlace(target, append);
        if (!file_) fail("cannot open for writing");
    } else {
        // Beside the file, so that the rename stays on one file system.
        std::string templ = regular + ".XXXXXX";
        int fd = makeTemporary(templ, newFileMode(regular));
        if (fd < 0) {
            fail("cannot create");
            return false;
        }
        path_ = templ;
        file_ = ::fdopen(fd, "wb");
        if (!file_) {
            fail("cannot open for writing");
            ::close(fd);
            ::unlink(path_.c_str());
        }
    }
    if (!file_) {
        path_.clear();
        return false;
    }
    // Full buffering in 64 KiB blocks.
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
    return true;
}

// An empty text succeeds without touching the stream.
bool OutputFile::Write(std::string_view text) {
    if (!file_) return false;
    if (text.empty()) return true;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        fail("cannot write");
        return false;
    }
    return true;
}

// The stream is closed even when flushing failed, and file_ is cleared so a later Discard does
// nothing. A copy-out temporary file is removed whether or not the copy succeeded. A beside-target
// temporary file is removed only when the rename did not happen.
bool OutputFile::Commit() {
    if (!file_) return false;
    bool ok = flushToDisk(file_);
    if (!ok) fail("cannot write");
    if (std::fclose(file_) != 0 && ok) {
        fail("cannot write");
        ok = false;
    }
    file_ = nullptr;
    if (copyOut_) {
        if (ok) ok = copyInto(path_);
        ::unlink(path_.c_str());
    } else if (!inPlace_) {
        // The links are resolved again, so the rename replaces the linked file and the link itself
        // stays.
        const std::string regular = RegularFileTarget(target_);
        if (ok && std::rename(path_.c_str(), (regular.empty() ? target_ : regular).c_str()) != 0) {
            fail("cannot replace");
            ok = false;
        }
        if (!ok) ::unlink(path_.c_str());
    }
    path_.clear();
    return ok;
}

// Rereads the temporary file by name and writes it into the target in place, without append, in 64
// KiB blocks.
bool OutputFile::copyInto(const std::string& from) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) {
        fail("cannot read back");
        return false;
    }
    std::FILE* out = openInPlace(target_, false);
    if (!out) {
        fail("cannot open for writing");
        std::fclose(in);
        return false;
    }
    std::vector<char> buf(1 << 16);
    size_t n;
    bool ok = true;
    while (ok && (n = std::fread(buf.data(), 1, buf.size(), in)) > 0)
        ok = std::fwrite(buf.data(), 1, n, out) == n;
    ok = ok && !std::ferror(in) && flushToDisk(out);
    if (!ok) fail("cannot write");
    if (std::fclose(out) != 0 && ok) {
        fail("cannot write");
        ok = false;
    }
    std::fclose(in);
    return ok;
}

// A temporary file is deleted only if a stream was still open. An in-place target keeps whatever
// was written to it.
void OutputFile::Discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
        if (!inPlace_ && !path_.empty()) ::unlink(path_.c_str());
    }
    path_.clear();
}

// A name that was reserved but never committed is deleted here.
TempFileName::~TempFileName() {
    if (!path_.empty()) ::unlink(path_.c_str());
}

// Creates and closes an empty file so the name stays taken until the writer fills it. copy_ is set
// for "-" or a non-regular target.
bool TempFileName::Reserve(const std::string& target) {
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
    error_.clear();
    target_ = target;
    const std::string regular = RegularFileTarget(target);
    copy_ = regular.empty();
    std::string templ;
    if (copy_) {
        std::error_code ec;
        templ = (std::filesystem::temp_directory_path(ec) / "brovan.XXXXXX").string();
    } else {
        templ = regular + ".XXXXXX";
    }
    int fd = makeTemporary(templ, copy_ ? 0600 : newFileMode(regular));
    if (fd < 0) {
        error_ = target + ": cannot create: " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    path_ = templ;
    return true;
}

// The copy path opens the target with OutputFile, and since the target is not regular it is
// written in place. On failure path_ is kept, so the destructor deletes the temporary file.
bool TempFileName::Commit() {
    if (path_.empty()) return false;
    if (copy_) {
        std::FILE* in = std::fopen(path_.c_str(), "rb");
        OutputFile out;
        // The short-circuit skips Open when fopen failed, so errno still holds fopen's error for
        // the message.
        if (!in || !out.Open(target_)) {
            error_ = in ? out.Error() : target_ + ": cannot read back: " + std::strerror(errno);
            if (in) std::fclose(in);
            return false;
        }
        char buf[1 << 16];
        size_t n;
        bool ok = true;
        while (ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0)
            ok = out.Write(std::string_view(buf, n));
        ok = ok && !std::ferror(in);
        std::fclose(in);
        if (!ok || !out.Commit()) {
            error_ = out.Error().empty() ? target_ + ": cannot write" : out.Error();
            return false;
        }
        ::unlink(path_.c_str());
        path_.clear();
        return true;
    }
    // A failed rename keeps path_, and the destructor later deletes the temporary file.
    const std::string regular = RegularFileTarget(target_);
    if (std::rename(path_.c_str(), (regular.empty() ? target_ : regular).c_str()) != 0) {
        error_ = target_ + ": cannot replace: " + std::strerror(errno);
        return false;
    }
    path_.clear();
    return true;
}

}  // namespace brovan

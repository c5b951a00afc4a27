#include "db/atomic_file.h"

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
    struct stat st {};
    if (::stat(replaced.c_str(), &st) == 0) return st.st_mode & 07777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A new empty file named from templ (its X's replaced); -1 with errno on failure.
int makeTemporary(std::string& templ, mode_t mode) {
    int fd = ::mkstemp(templ.data());
    if (fd >= 0) ::fchmod(fd, mode);
    return fd;
}

// What was written on its way to the disk; a target that cannot be synced (a pipe, a
// terminal, a file system without it) is not an error.
bool syncFd(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP;
}

bool flushToDisk(std::FILE* f) {
    return std::fflush(f) == 0 && !std::ferror(f) && syncFd(fileno(f));
}

bool syncPath(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0) return false;
    bool ok = syncFd(fd);
    int e = errno;
    ::close(fd);
    errno = e;
    return ok;
}

// The folder holding a file, so that a rename in it is on the disk too.
bool syncFolderOf(const std::string& file) {
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    return syncPath(folder.empty() ? std::string(".") : folder.string(), O_DIRECTORY);
}

// Opens a target that is written in place: "-" (the standard output, kept open) or a
// device, FIFO or socket that exists. Null with errno on failure.
std::FILE* openInPlace(const std::string& target, bool append) {
    int fd =
        target == "-"
            ? ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)
            : ::open(target.c_str(),
                     O_WRONLY | O_NOCTTY | O_CLOEXEC | (append ? O_APPEND | O_CREAT : 0), 0666);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, append ? "ab" : "wb");
    if (!f) {
        int e = errno;
        ::close(fd);
        errno = e;
    }
    return f;
}

}  // namespace

std::string RegularFileTarget(const std::string& target) {
    if (target == "-") return {};
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return {};
    // Follow the links (also one that points at a file yet to be made) to the file itself,
    // so that the rename replaces the file and the link stays.
    std::filesystem::path p = target;
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(p, ec))) break;
        std::filesystem::path to = std::filesystem::read_symlink(p, ec);
        if (ec) break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p.string();
}

AtomicFile::~AtomicFile() {
    Discard();
}

void AtomicFile::fail(const std::string& what) {
    if (error_.empty()) error_ = target_ + ": " + what + ": " + std::strerror(errno);
}

bool AtomicFile::Open(const std::string& target, bool append, bool seekable) {
    return begin(target, append, seekable, false);
}

bool AtomicFile::OpenByName(const std::string& target) {
    return begin(target, false, true, true);
}

bool AtomicFile::begin(const std::string& target, bool append, bool seekable, bool byName) {
    Discard();
    error_.clear();
    written_ = kicked_ = 0;
    target_ = target;
    regular_ = RegularFileTarget(target);
    how_ = !append && !regular_.empty() ? How::Rename
           : seekable && !append        ? How::Copy
                                        : How::InPlace;
    if (how_ == How::InPlace) {
        path_ = target;
        file_ = openInPlace(target, append);
        if (!file_) {
            fail("cannot open for writing");
            path_.clear();
            return false;
        }
    } else {
        // Beside the file, so that the rename stays on one file system; a copy is made in
        // the temporary folder, readable only by its owner.
        std::error_code ec;
        std::string templ =
            how_ == How::Rename
                ? regular_ + ".XXXXXX"
                : (std::filesystem::temp_directory_path(ec) / "brovan.XXXXXX").string();
        int fd = makeTemporary(templ, how_ == How::Rename ? newFileMode(regular_) : 0600);
        if (fd < 0) {
            fail(how_ == How::Rename ? "cannot create" : "cannot create a temporary file");
            return false;
        }
        path_ = templ;
        if (byName) {
            ::close(fd);
            byName_ = true;
            return true;
        }
        file_ = ::fdopen(fd, how_ == How::Copy ? "w+b" : "wb");
        if (!file_) {
            fail("cannot open for writing");
            ::close(fd);
            ::unlink(path_.c_str());
            path_.clear();
            return false;
        }
    }
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
    return true;
}

bool AtomicFile::Write(std::string_view text) {
    if (!file_) return false;
    if (text.empty()) return true;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        fail("cannot write");
        return false;
    }
    // The disk starts on what was written while the rest is made, so that the sync at the
    // end waits for the last part only.
    written_ += text.size();
    if (how_ == How::Rename && written_ - kicked_ >= kKick) {
        ::sync_file_range(fileno(file_), static_cast<off_t>(kicked_), 0, SYNC_FILE_RANGE_WRITE);
        // What the stream still buffers is in the next range.
        kicked_ = written_ - kKick / 8;
    }
    return true;
}

bool AtomicFile::Commit() {
    if (!IsOpen()) return false;
    // What ends up in a file is synced before it takes the target's name; a temporary
    // file that is copied into a stream is not.
    bool ok = true;
    if (file_) {
        ok =
            how_ == How::Copy ? std::fflush(file_) == 0 && !std::ferror(file_) : flushToDisk(file_);
        if (std::fclose(file_) != 0) ok = false;
        file_ = nullptr;
    } else if (how_ == How::Rename) {
        ok = syncPath(path_, 0);
    }
    byName_ = false;
    if (!ok) fail("cannot write");
    if (how_ == How::Copy) {
        if (ok) ok = copyInto();
        ::unlink(path_.c_str());
    } else if (how_ == How::Rename) {
        if (ok && std::rename(path_.c_str(), regular_.c_str()) != 0) {
            fail("cannot replace");
            ok = false;
        }
        if (!ok) {
            ::unlink(path_.c_str());
        } else if (!syncFolderOf(regular_)) {
            fail("cannot sync the folder");
            ok = false;
        }
    }
    path_.clear();
    return ok;
}

bool AtomicFile::copyInto() {
    std::FILE* in = std::fopen(path_.c_str(), "rb");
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

void AtomicFile::Discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (how_ != How::InPlace && !path_.empty()) ::unlink(path_.c_str());
    byName_ = false;
    path_.clear();
}

}  // namespace brovan

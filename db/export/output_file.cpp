#include "db/export/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brovan {

OutputFile::~OutputFile() {
    Discard();
}

void OutputFile::fail(const std::string& what) {
    if (error_.empty()) error_ = target_ + ": " + what + ": " + std::strerror(errno);
}

bool OutputFile::Open(const std::string& target, bool append) {
    Discard();
    error_.clear();
    target_ = target;
    append_ = append;
    if (append) {
        path_ = target;
        file_ = std::fopen(target.c_str(), "ab");
        if (!file_) fail("cannot open for writing");
    } else {
        // Beside the target, so that the rename stays on one file system.
        std::string templ = target + ".XXXXXX";
        int fd = mkstemp(templ.data());
        if (fd < 0) {
            fail("cannot create");
            return false;
        }
        // The permissions a newly created file would get, not mkstemp's private ones.
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        path_ = templ;
        file_ = fdopen(fd, "wb");
        if (!file_) {
            fail("cannot open for writing");
            close(fd);
            unlink(path_.c_str());
        }
    }
    if (!file_) return false;
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
    return true;
}

bool OutputFile::Write(std::string_view text) {
    if (!file_) return false;
    if (text.empty()) return true;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        fail("cannot write");
        return false;
    }
    return true;
}

bool OutputFile::Commit() {
    if (!file_) return false;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    if (!ok) fail("cannot write");
    if (std::fclose(file_) != 0 && ok) {
        fail("cannot write");
        ok = false;
    }
    file_ = nullptr;
    if (append_) return ok;
    if (ok && std::rename(path_.c_str(), target_.c_str()) != 0) {
        fail("cannot replace");
        ok = false;
    }
    if (!ok) unlink(path_.c_str());
    path_.clear();
    return ok;
}

void OutputFile::Discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
        if (!append_ && !path_.empty()) unlink(path_.c_str());
    }
    path_.clear();
}

TempFileName::~TempFileName() {
    if (!path_.empty()) unlink(path_.c_str());
}

bool TempFileName::Reserve(const std::string& target) {
    if (!path_.empty()) unlink(path_.c_str());
    path_.clear();
    error_.clear();
    target_ = target;
    std::string templ = target + ".XXXXXX";
    int fd = mkstemp(templ.data());
    if (fd < 0) {
        error_ = target + ": cannot create: " + std::strerror(errno);
        return false;
    }
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    path_ = templ;
    return true;
}

bool TempFileName::Commit() {
    if (path_.empty()) return false;
    if (std::rename(path_.c_str(), target_.c_str()) != 0) {
        error_ = target_ + ": cannot replace: " + std::strerror(errno);
        return false;
    }
    path_.clear();
    return true;
}

}  // namespace brovan

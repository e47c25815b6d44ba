/*
 * Appends lines to a descriptor under a lock, keeping a running byte count so that the size limit
 * needs no system call per line. An empty path_ marks standard error, which is neither rotated nor
 * closed.
 */
#include "log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace pelko::gateway {

LogFile::LogFile(std::string path, std::size_t maxBytes) : path_(std::move(path)), maxBytes_(maxBytes) { open(); }

LogFile::~LogFile() {
    if (!path_.empty() && fd_ >= 0) ::close(fd_);
}

void LogFile::open() {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) throw std::runtime_error("cannot open the log " + path_ + ": " + std::strerror(errno));
    struct stat st {};
    // Counting starts from what the file already holds, so the limit also spans restarts.
    size_ = ::fstat(fd_, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

void LogFile::write(const std::string& line) {
    const std::string text = line + "\n";
    std::lock_guard g(mutex_);
    // With a limit of 1024 and 1000 bytes held, 24 more fit and 25 rotate. An empty file is not
    // rotated, so a line longer than the limit still gets written whole.
    if (!path_.empty() && size_ > 0 && size_ + text.size() > maxBytes_) {
        ::close(fd_);
        std::rename(path_.c_str(), (path_ + ".1").c_str());
        try {
            open();
        } catch (const std::exception&) {
            fd_ = 2;  // the log cannot go on in its file: standard error rather than nowhere
            path_.clear();
        }
    }
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        written += static_cast<size_t>(n);
    }
    size_ += written;
}

}  // namespace pelko::gateway

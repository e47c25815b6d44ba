#pragma once
// Where the gateway's log lines go. Each line is one write, made under a lock, so that lines from
// several threads at once never run together. Standard error by default; or a file kept within a
// size: a line that would take it past the size first turns it into PATH.1 (the one before is
// dropped) and starts a new one.

#include <cstddef>
#include <mutex>
#include <string>

namespace pelko::gateway {

class LogFile {
public:
    // Standard error.
    LogFile() = default;
    // Appends to `path`; throws std::runtime_error when it cannot be opened.
    LogFile(std::string path, std::size_t maxBytes);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Writes `line` and its line end.
    void write(const std::string& line);

private:
    void open();

    std::mutex mutex_;
    std::string path_;
    std::size_t maxBytes_ = 0;
    std::size_t size_ = 0;
    int fd_ = 2;
};

}  // namespace pelko::gateway

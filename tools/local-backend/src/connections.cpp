#include "connections.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace pelko::gateway {

namespace {

using Clock = std::chrono::steady_clock;

// httplib hands every accepted socket to its task queue; this one passes it straight on to
// process_and_close_socket(), which only registers it with the wait loop.
class InlineQueue : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

int millisUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60000));
}

bool waitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    int n;
    do n = ::poll(&p, 1, timeoutMs);
    while (n < 0 && errno == EINTR);
    return n > 0;
}

void addressOf(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if ((peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len)
              : ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len)) != 0)
        return;
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
        ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        port = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
        ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        port = ntohs(a->sin6_port);
    }
    ip = text;
}

bool startsWithNoCase(const std::string& line, const char* name) {
    const size_t n = std::strlen(name);
    return line.size() > n && strncasecmp(line.c_str(), name, n) == 0 && line[n] == ':';
}

}  // namespace

struct GatedServer::Connection {
    int fd;
    std::string buffer;           // received, not yet consumed by a request
    Clock::time_point deadline;   // for the whole of the next request
    bool started = false;         // a byte of the next request has arrived
    bool eof = false;             // the client will send nothing more
    bool failed = false;
    size_t requests = 0;
};

// A request's bytes: first what the wait loop received, then (chunked bodies only) the socket,
// bounded by the same deadline.
class BufferedStream : public httplib::Stream {
public:
    BufferedStream(std::string& buffer, int fd, Clock::time_point deadline, int writeTimeoutMs)
        : buffer_(buffer), fd_(fd), deadline_(deadline), writeTimeoutMs_(writeTimeoutMs) {}

    size_t consumed() const { return pos_; }

    bool is_readable() const override { return pos_ < buffer_.size() || waitFor(fd_, POLLIN, millisUntil(deadline_)); }
    bool is_writable() const override { return waitFor(fd_, POLLOUT, writeTimeoutMs_); }

    ssize_t read(char* ptr, size_t size) override {
        if (pos_ < buffer_.size()) {
            const size_t n = std::min(size, buffer_.size() - pos_);
            std::memcpy(ptr, buffer_.data() + pos_, n);
            pos_ += n;
            return static_cast<ssize_t>(n);
        }
        if (!waitFor(fd_, POLLIN, millisUntil(deadline_))) return -1;
        ssize_t n;
        do n = ::recv(fd_, ptr, size, 0);
        while (n < 0 && errno == EINTR);
        return n;
    }
    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t n;
        do n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOf(fd_, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { addressOf(fd_, false, ip, port); }
    socket_t socket() const override { return fd_; }

private:
    std::string& buffer_;
    size_t pos_ = 0;
    int fd_;
    Clock::time_point deadline_;
    int writeTimeoutMs_;
};

GatedServer::GatedServer(ConnectionLimits limits) : limits_(limits) {
    new_task_queue = [] { return new InlineQueue(); };
    set_tcp_nodelay(true);
    set_payload_max_length(limits_.maxBodyBytes);
    set_keep_alive_max_count(1000);
    set_keep_alive_timeout(std::max<time_t>(1, limits_.idleTimeout.count() / 1000));
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epoll_ < 0 || wake_ < 0) throw std::runtime_error("cannot create the connection wait loop");
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = wake_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
    waiter_ = std::thread([this] { waitLoop(); });
    for (int i = 0; i < std::max(1, limits_.workers); ++i) workers_.emplace_back([this] { workLoop(); });
}

GatedServer::~GatedServer() {
    closeConnections();
    ::close(epoll_);
    ::close(wake_);
}

void GatedServer::closeConnections() {
    {
        std::lock_guard g(mutex_);
        if (closing_) return;
        closing_ = true;
    }
    const uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
    ready_.notify_all();
    if (waiter_.joinable()) waiter_.join();
    for (auto& w : workers_)
        if (w.joinable()) w.join();
    std::lock_guard g(mutex_);
    for (auto& [fd, c] : waiting_) close(std::move(c));
    waiting_.clear();
    for (auto& c : queue_) close(std::move(c));
    queue_.clear();
}

bool GatedServer::process_and_close_socket(socket_t sock) {
    // Answers go out at once rather than waiting for the client's acknowledgement (Nagle).
    const int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto c = std::make_unique<Connection>();
    c->fd = sock;
    c->deadline = Clock::now() + limits_.requestTimeout;
    watch(std::move(c));
    return true;
}

void GatedServer::watch(std::unique_ptr<Connection> c) {
    const int fd = c->fd;
    {
        std::lock_guard g(mutex_);
        if (closing_) {
            close(std::move(c));
            return;
        }
        waiting_[fd] = std::move(c);
    }
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP;
    ev.data.fd = fd;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) {
        std::unique_lock g(mutex_);
        auto it = waiting_.find(fd);
        if (it == waiting_.end()) return;
        auto owned = std::move(it->second);
        waiting_.erase(it);
        g.unlock();
        close(std::move(owned));
    }
}

void GatedServer::close(std::unique_ptr<Connection> c) {
    if (!c) return;
    ::shutdown(c->fd, SHUT_RDWR);
    ::close(c->fd);
}

void GatedServer::readFrom(Connection& c) {
    char chunk[16384];
    const size_t cap = limits_.maxHeaderBytes + limits_.maxBodyBytes + sizeof chunk;
    while (c.buffer.size() < cap) {
        const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            if (!c.started) {
                c.started = true;
                c.deadline = Clock::now() + limits_.requestTimeout;
            }
            c.buffer.append(chunk, static_cast<size_t>(n));
        } else if (n == 0) {
            c.eof = true;
            return;
        } else if (errno == EINTR) {
            continue;
        } else {
            if (errno != EAGAIN && errno != EWOULDBLOCK) c.failed = true;
            return;
        }
    }
}

// A whole request: the header block and the body its Content-Length announces. Chunked bodies and
// "Expect: 100-continue" go to a worker after the headers (it reads on under the same deadline),
// as does an announced body over the limit (answered 413).
bool GatedServer::complete(const Connection& c) const {
    const auto end = c.buffer.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    size_t length = 0;
    size_t start = c.buffer.find("\r\n") + 2;
    while (start < end) {
        size_t stop = c.buffer.find("\r\n", start);
        const std::string line = c.buffer.substr(start, stop - start);
        start = stop + 2;
        if (startsWithNoCase(line, "transfer-encoding") || startsWithNoCase(line, "expect")) return true;
        if (startsWithNoCase(line, "content-length")) {
            const std::string v = line.substr(std::strlen("content-length:"));
            char* rest = nullptr;
            const unsigned long long n = std::strtoull(v.c_str(), &rest, 10);
            if (v.find_first_of("0123456789") == std::string::npos || n > limits_.maxBodyBytes) return true;
            length = static_cast<size_t>(n);
        }
    }
    return c.buffer.size() >= end + 4 + length;
}

void GatedServer::handOver(std::unique_ptr<Connection> c) {
    std::lock_guard g(mutex_);
    queue_.push_back(std::move(c));
    ready_.notify_one();
}

void GatedServer::waitLoop() {
    std::vector<epoll_event> events(64);
    while (true) {
        const int n = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 100);
        {
            std::lock_guard g(mutex_);
            if (closing_) return;
        }
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            if (fd == wake_) continue;
            std::unique_ptr<Connection> c;
            {
                std::lock_guard g(mutex_);
                auto it = waiting_.find(fd);
                if (it == waiting_.end()) continue;
                c = std::move(it->second);
                waiting_.erase(it);
            }
            readFrom(*c);
            if (!c->failed && complete(*c)) {
                ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
                handOver(std::move(c));
            } else if (c->failed || c->eof) {
                close(std::move(c));
            } else if (c->buffer.find("\r\n\r\n") == std::string::npos && c->buffer.size() > limits_.maxHeaderBytes) {
                static const char kTooLarge[] =
                    "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                [[maybe_unused]] auto sent = ::send(fd, kTooLarge, sizeof kTooLarge - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
                close(std::move(c));
            } else {
                std::lock_guard g(mutex_);
                waiting_[fd] = std::move(c);
            }
        }
        // Out of time: a request still arriving is answered 408; an idle connection just closes.
        std::vector<std::unique_ptr<Connection>> expired;
        {
            std::lock_guard g(mutex_);
            const auto now = Clock::now();
            for (auto it = waiting_.begin(); it != waiting_.end();) {
                if (it->second->deadline <= now) {
                    expired.push_back(std::move(it->second));
                    it = waiting_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto& c : expired) {
            if (c->started) {
                static const char kTimeout[] =
                    "HTTP/1.1 408 Request Timeout\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                [[maybe_unused]] auto sent = ::send(c->fd, kTimeout, sizeof kTimeout - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
            }
            close(std::move(c));
        }
    }
}

void GatedServer::workLoop() {
    while (true) {
        std::unique_ptr<Connection> c;
        {
            std::unique_lock g(mutex_);
            ready_.wait(g, [&] { return closing_ || !queue_.empty(); });
            if (closing_) return;
            c = std::move(queue_.front());
            queue_.pop_front();
        }
        // Pipelined requests already received are answered one after the other.
        while (true) {
            const bool last = ++c->requests >= keep_alive_max_count_ || c->eof || !is_running();
            bool closed = false;
            BufferedStream stream(c->buffer, c->fd, Clock::now() + limits_.requestTimeout,
                                  static_cast<int>(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000));
            const bool ok = process_request(stream, last, closed, nullptr);
            c->buffer.erase(0, std::min(stream.consumed(), c->buffer.size()));
            if (!ok || closed || last) {
                close(std::move(c));
                break;
            }
            c->started = !c->buffer.empty();
            c->deadline = Clock::now() + (c->started ? limits_.requestTimeout : limits_.idleTimeout);
            if (!complete(*c)) {
                watch(std::move(c));
                break;
            }
        }
    }
}

}  // namespace pelko::gateway

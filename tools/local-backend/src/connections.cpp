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

const char* reasonPhrase(int status) {
    switch (status) {
    case 400: return "Bad Request";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

void sendNow(int fd, const std::string& bytes) {
    [[maybe_unused]] auto sent = ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

}  // namespace

struct GatedServer::Connection {
    int fd;
    std::string buffer;           // received, not yet consumed by a request
    Clock::time_point deadline;   // for the whole of the next request
    bool started = false;         // a byte of the next request has arrived
    bool eof = false;             // the client will send nothing more
    bool failed = false;
    bool continued = false;       // "100 Continue" was sent for the request being received
    bool draining = false;        // refused: what still arrives is read and dropped, never served
    size_t drained = 0;
    size_t requests = 0;
    size_t counted = 0;           // the buffer's capacity, as counted in the server's buffered bytes
    uint64_t lastActive = 0;      // when bytes last arrived or an answer left, in the server's order
};

// One framed request's bytes, and nothing after them: the parser cannot read into the next
// request, nor wait on the socket for more.
class FrameStream : public httplib::Stream {
public:
    FrameStream(std::string_view frame, int fd, int writeTimeoutMs)
        : frame_(frame), fd_(fd), writeTimeoutMs_(writeTimeoutMs) {}

    bool is_readable() const override { return pos_ < frame_.size(); }
    bool is_writable() const override { return waitFor(fd_, POLLOUT, writeTimeoutMs_); }

    ssize_t read(char* ptr, size_t size) override {
        const size_t n = std::min(size, frame_.size() - pos_);
        std::memcpy(ptr, frame_.data() + pos_, n);
        pos_ += n;
        return static_cast<ssize_t>(n);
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
    std::string_view frame_;
    size_t pos_ = 0;
    int fd_;
    int writeTimeoutMs_;
};

GatedServer::GatedServer(ConnectionLimits limits, RefusalBody refusalBody)
    : limits_(std::move(limits)), refusalBody_(std::move(refusalBody)) {
    new_task_queue = [] { return new InlineQueue(); };
    set_tcp_nodelay(true);
    set_payload_max_length(limits_.frame.maxBodyBytes);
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

int GatedServer::bindLoopback(int port) {
    const int bound = port == 0 ? bind_to_any_port("127.0.0.1") : (bind_to_port("127.0.0.1", port) ? port : -1);
    // httplib listens with a backlog of 5: the rest of a burst is dropped, and each client tries
    // again a second later. Listening again on the socket widens it.
    if (bound > 0 && ::listen(svr_sock_, limits_.backlog) != 0) return -1;
    return bound;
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
    // At the cap the quietest waiting connection makes room; when every one is being answered,
    // the newcomer is refused.
    if (open_ >= limits_.maxConnections) {
        if (auto quietest = takeQuietest(false)) {
            evict(std::move(quietest));
        } else {
            answer(sock, 503, {}, {});
            ::shutdown(sock, SHUT_RDWR);
            ::close(sock);
            return true;
        }
    }
    ++open_;
    // Answers go out at once rather than waiting for the client's acknowledgement (Nagle).
    const int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto c = std::make_unique<Connection>();
    c->fd = sock;
    c->deadline = limits_.now() + limits_.requestTimeout;
    c->lastActive = ++activity_;
    watch(std::move(c));
    return true;
}

// Registers a connection with the wait loop.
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

// Puts a connection the wait loop took out back among the waiting ones (still registered).
void GatedServer::keep(std::unique_ptr<Connection> c) {
    std::lock_guard g(mutex_);
    const int fd = c->fd;
    waiting_[fd] = std::move(c);
}

void GatedServer::close(std::unique_ptr<Connection> c) {
    if (!c) return;
    ::shutdown(c->fd, SHUT_RDWR);
    ::close(c->fd);
    buffered_ -= c->counted;
    --open_;
}

// Brings the count of buffered bytes up to date with the connection's buffer.
void GatedServer::count(Connection& c) {
    const size_t now = c.buffer.capacity();
    if (now >= c.counted) buffered_ += now - c.counted;
    else buffered_ -= c.counted - now;
    c.counted = now;
}

// Takes the waiting connection quiet for longest (of those holding received bytes, if asked) out
// of the wait loop; null when there is none.
std::unique_ptr<GatedServer::Connection> GatedServer::takeQuietest(bool holdingBytes) {
    std::lock_guard g(mutex_);
    auto quietest = waiting_.end();
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        if (holdingBytes && it->second->buffer.empty()) continue;
        if (quietest == waiting_.end() || it->second->lastActive < quietest->second->lastActive) quietest = it;
    }
    if (quietest == waiting_.end()) return nullptr;
    auto c = std::move(quietest->second);
    waiting_.erase(quietest);
    return c;
}

// Closes a connection to make room for others; a request it was sending is told why.
void GatedServer::evict(std::unique_ptr<Connection> c) {
    if (c->started && !c->draining) {
        const RequestFrame frame = frameRequest(c->buffer, limits_.frame);
        answer(c->fd, 503, frame.method, frame.path);
    }
    close(std::move(c));
}

// Keeps the buffered bytes within their cap once `c` has received more: the quietest connections
// holding bytes are closed first; when only `c` is left over the cap, it is refused.
void GatedServer::makeRoom(Connection& c) {
    count(c);
    while (buffered_ > limits_.maxBufferedBytes) {
        auto quietest = takeQuietest(true);
        if (!quietest) break;
        evict(std::move(quietest));
    }
    if (buffered_ <= limits_.maxBufferedBytes) return;
    const RequestFrame frame = frameRequest(c.buffer, limits_.frame);
    answer(c.fd, 503, frame.method, frame.path);
    c.failed = true;
    c.buffer = std::string();
    count(c);
}

void GatedServer::readFrom(Connection& c) {
    char chunk[16384];
    const size_t cap = limits_.frame.maxHeaderBytes + limits_.frame.maxBodyBytes + sizeof chunk;
    // After a refusal the client may still be sending what it announced: read and dropped, so
    // that it gets the answer rather than a reset, up to a bound past which the connection is cut.
    const size_t drainCap = 8 * limits_.frame.maxBodyBytes;
    while (c.draining ? c.drained <= drainCap : c.buffer.size() < cap) {
        const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            c.lastActive = ++activity_;
            if (c.draining) {
                c.drained += static_cast<size_t>(n);
                if (c.drained > drainCap) c.failed = true;
                continue;
            }
            if (!c.started) {
                c.started = true;
                c.deadline = limits_.now() + limits_.requestTimeout;
            }
            c.buffer.append(chunk, static_cast<size_t>(n));
            makeRoom(c);
            if (c.failed) return;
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

// Answers what the wait loop will not hand to a worker, with "Connection: close", and stops
// reading requests from the connection: it only drains until the client closes or time is up.
void GatedServer::refuse(Connection& c, const RequestFrame& frame) {
    answer(c.fd, frame.status, frame.method, frame.path);
    ::shutdown(c.fd, SHUT_WR);
    c.draining = true;
    c.buffer = std::string();
    count(c);
    c.deadline = limits_.now() + limits_.requestTimeout;
}

// The answer the connection layer gives itself, closing the connection.
void GatedServer::answer(int fd, int status, const std::string& method, const std::string& path) {
    const std::string body = refusalBody_ ? refusalBody_(status, method, path) : std::string();
    sendNow(fd, "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) +
                    "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

// A client that announced a body and waits to be asked for it is asked once.
void GatedServer::expectContinue(Connection& c, const RequestFrame& frame) {
    if (!frame.expectsContinue || c.continued) return;
    c.continued = true;
    sendNow(c.fd, "HTTP/1.1 100 Continue\r\n\r\n");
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
            if (c->draining) {
                if (c->failed || c->eof) close(std::move(c));
                else keep(std::move(c));
                continue;
            }
            const RequestFrame frame = frameRequest(c->buffer, limits_.frame);
            if (!c->failed && frame.state == RequestFrame::State::complete) {
                ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
                handOver(std::move(c));
            } else if (!c->failed && frame.state == RequestFrame::State::refused) {
                refuse(*c, frame);
                if (c->eof) close(std::move(c));
                else keep(std::move(c));
            } else if (c->failed || c->eof) {
                close(std::move(c));
            } else {
                expectContinue(*c, frame);
                keep(std::move(c));
            }
        }
        // Out of time: a request still arriving is answered 408; an idle or draining connection
        // just closes.
        std::vector<std::unique_ptr<Connection>> expired;
        {
            std::lock_guard g(mutex_);
            const auto now = limits_.now();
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
            if (c->started && !c->draining) {
                RequestFrame timedOut = frameRequest(c->buffer, limits_.frame);
                timedOut.status = 408;
                refuse(*c, timedOut);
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
        serve(std::move(c));
    }
}

// Answers the connection's whole requests one after the other (pipelined ones included), then
// gives it back to the wait loop.
void GatedServer::serve(std::unique_ptr<Connection> c) {
    const int writeTimeoutMs = static_cast<int>(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000);
    while (true) {
        const RequestFrame frame = frameRequest(c->buffer, limits_.frame);
        if (frame.state == RequestFrame::State::refused) {
            refuse(*c, frame);
            return c->eof ? close(std::move(c)) : watch(std::move(c));
        }
        if (frame.state == RequestFrame::State::incomplete) {
            if (c->eof) return close(std::move(c));
            expectContinue(*c, frame);
            return watch(std::move(c));
        }
        // The expectation was answered here (or the body is already in): the parser must not
        // answer it again.
        const size_t length = frame.headerBytes - dropExpectation(c->buffer, frame.headerBytes) + frame.bodyBytes;
        const bool last = ++c->requests >= keep_alive_max_count_ || c->eof || !is_running();
        bool closed = false;
        FrameStream stream(std::string_view(c->buffer).substr(0, length), c->fd, writeTimeoutMs);
        const bool ok = process_request(stream, last, closed, nullptr);
        c->buffer.erase(0, length);
        if (c->buffer.empty()) c->buffer = std::string();
        else c->buffer.shrink_to_fit();
        count(*c);
        c->lastActive = ++activity_;
        if (!ok || closed || last) return close(std::move(c));
        c->continued = false;
        c->started = !c->buffer.empty();
        c->deadline = limits_.now() + (c->started ? limits_.requestTimeout : limits_.idleTimeout);
    }
}

}  // namespace pelko::gateway

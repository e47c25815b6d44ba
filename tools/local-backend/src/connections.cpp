#include "connections.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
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

// Sends what the client takes now of `size` bytes, without waiting: how many went; `failed` is set
// when the connection is broken.
size_t sendWhatFits(int fd, const char* ptr, size_t size, bool& failed) {
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(fd, ptr + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            failed = true;
            break;
        }
    }
    return sent;
}

}  // namespace

struct GatedServer::Connection {
    int fd;
    std::string buffer;             // received, not yet consumed by a request
    std::string outgoing;           // of the answers, what the client has not taken yet
    Clock::time_point deadline;     // for the whole of the next request, or for the client to take some of its answer
    Clock::time_point quietSince;   // accepted, or the last byte in or out
    bool started = false;           // a byte of the next request has arrived
    bool eof = false;               // the client will send nothing more
    bool failed = false;
    bool continued = false;         // "100 Continue" was sent for the request being received
    bool draining = false;          // refused: what still arrives is read and dropped, never served
    bool closeAfterAnswer = false;  // the answer being written is the connection's last
    uint32_t events = 0;            // what the wait loop watches it for; 0 while a worker has it
    size_t drained = 0;
    size_t requests = 0;
    size_t counted = 0;             // its buffers' capacity, as counted in the server's buffered bytes
    uint64_t lastActive = 0;        // when bytes last arrived or an answer left, in the server's order
};

// One framed request's bytes, and nothing after them: the parser cannot read into the next
// request, nor wait on the socket for more. The answer goes out as far as the client takes it at
// once; the rest is kept on the connection for the wait loop to send.
class GatedServer::AnswerStream : public httplib::Stream {
public:
    AnswerStream(std::string_view frame, Connection& c) : frame_(frame), c_(c) {}

    bool is_readable() const override { return pos_ < frame_.size(); }
    bool is_writable() const override { return !c_.failed; }

    ssize_t read(char* ptr, size_t size) override {
        const size_t n = std::min(size, frame_.size() - pos_);
        std::memcpy(ptr, frame_.data() + pos_, n);
        pos_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        if (c_.failed) return -1;
        // Behind bytes still waiting, these wait too: the answer keeps its order.
        const size_t sent = c_.outgoing.empty() ? sendWhatFits(c_.fd, ptr, size, c_.failed) : 0;
        if (c_.failed) return -1;
        c_.outgoing.append(ptr + sent, size - sent);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOf(c_.fd, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { addressOf(c_.fd, false, ip, port); }
    socket_t socket() const override { return c_.fd; }

private:
    std::string_view frame_;
    size_t pos_ = 0;
    Connection& c_;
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
    // At the cap the quietest waiting connection that may go makes room; when none may, the
    // newcomer is refused.
    if (open_ >= limits_.maxConnections) {
        if (auto quietest = takeQuietest(false)) {
            evict(std::move(quietest));
        } else {
            refuseNewcomer(sock);
            return true;
        }
    }
    ++open_;
    // Answers go out at once rather than waiting for the client's acknowledgement (Nagle).
    const int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto c = std::make_unique<Connection>();
    c->fd = sock;
    c->quietSince = limits_.now();
    c->deadline = c->quietSince + limits_.requestTimeout;
    c->lastActive = ++activity_;
    wait(std::move(c));
    return true;
}

// Gives a connection to the wait loop, watched for what it waits on: its client taking the rest
// of an answer, else more bytes.
void GatedServer::wait(std::unique_ptr<Connection> c) {
    const uint32_t wanted = c->outgoing.empty() ? (EPOLLIN | EPOLLRDHUP) : EPOLLOUT;
    const int fd = c->fd;
    if (c->events != wanted) {
        epoll_event ev{};
        ev.events = wanted;
        ev.data.fd = fd;
        if (::epoll_ctl(epoll_, c->events ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &ev) != 0) return close(std::move(c));
        c->events = wanted;
    }
    {
        std::lock_guard g(mutex_);
        if (!closing_) {
            waiting_[fd] = std::move(c);
            return;
        }
    }
    close(std::move(c));
}

void GatedServer::close(std::unique_ptr<Connection> c) {
    if (!c) return;
    ::shutdown(c->fd, SHUT_RDWR);
    ::close(c->fd);
    buffered_ -= c->counted;
    --open_;
}

// Brings the count of buffered bytes up to date with the connection's buffers.
void GatedServer::count(Connection& c) {
    const size_t now = c.buffer.capacity() + c.outgoing.capacity();
    if (now >= c.counted) buffered_ += now - c.counted;
    else buffered_ -= c.counted - now;
    c.counted = now;
}

// Takes the waiting connection quiet for longest (of those holding bytes, if asked) out of the wait
// loop; null when there is none. One quiet for less than the minimum, or whose client's bytes have
// arrived and wait to be read, is never taken: its request is on the way, or here.
std::unique_ptr<GatedServer::Connection> GatedServer::takeQuietest(bool holdingBytes) {
    const auto now = limits_.now();
    std::lock_guard g(mutex_);
    auto quietest = waiting_.end();
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        const Connection& c = *it->second;
        if (holdingBytes && c.buffer.empty() && c.outgoing.empty()) continue;
        if (now - c.quietSince < limits_.quietBeforeEviction) continue;
        if (quietest != waiting_.end() && c.lastActive >= quietest->second->lastActive) continue;
        int unread = 0;
        if (::ioctl(c.fd, FIONREAD, &unread) != 0 || unread > 0) continue;
        quietest = it;
    }
    if (quietest == waiting_.end()) return nullptr;
    auto c = std::move(quietest->second);
    waiting_.erase(quietest);
    return c;
}

// Closes a connection to make room for others. Unless it is in the middle of an answer it is told
// why: a request it was sending, or one it sends as it is closed, has that answer.
void GatedServer::evict(std::unique_ptr<Connection> c) {
    if (c->outgoing.empty() && !c->draining) {
        const RequestFrame frame = frameRequest(c->buffer, limits_.frame);
        answer(c->fd, 503, frame.method, frame.path);
    }
    close(std::move(c));
}

// A connection beyond the cap, with none that may make room: answered 503 and closed. What it sent
// already is read first, so that the close ends the connection after the answer instead of
// resetting it.
void GatedServer::refuseNewcomer(int fd) {
    std::string received(16384, '\0');
    const ssize_t n = ::recv(fd, received.data(), received.size(), MSG_DONTWAIT);
    received.resize(n > 0 ? static_cast<size_t>(n) : 0);
    const RequestFrame frame = frameRequest(received, limits_.frame);
    answer(fd, 503, frame.method, frame.path);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

// Keeps the buffered bytes within their cap once `c` has received more: the quietest connections
// holding bytes are closed first; when none of them may go, `c` is refused.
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
            c.quietSince = limits_.now();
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

// Sends what the client takes of the rest of its answer.
void GatedServer::writeTo(Connection& c) {
    const size_t sent = sendWhatFits(c.fd, c.outgoing.data(), c.outgoing.size(), c.failed);
    if (c.failed || sent == 0) return;
    c.outgoing.erase(0, sent);
    if (c.outgoing.empty()) c.outgoing = std::string();
    count(c);
    c.lastActive = ++activity_;
    c.quietSince = limits_.now();
    c.deadline = c.quietSince + limits_.requestTimeout;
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

// Queues a connection whose next request is whole for a worker, behind the others' requests.
void GatedServer::handOver(std::unique_ptr<Connection> c) {
    if (c->events) {
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, c->fd, nullptr);
        c->events = 0;
    }
    std::lock_guard g(mutex_);
    queue_.push_back(std::move(c));
    ready_.notify_one();
}

// What comes next for a connection that owes its client nothing: its next request whole goes to a
// worker, one that cannot be framed is refused, else it waits for more.
void GatedServer::proceed(std::unique_ptr<Connection> c) {
    if (c->failed) return close(std::move(c));
    if (c->draining) return c->eof ? close(std::move(c)) : wait(std::move(c));
    const RequestFrame frame = frameRequest(c->buffer, limits_.frame);
    switch (frame.state) {
    case RequestFrame::State::complete:
        return handOver(std::move(c));
    case RequestFrame::State::refused:
        refuse(*c, frame);
        return c->eof ? close(std::move(c)) : wait(std::move(c));
    case RequestFrame::State::incomplete:
        if (c->eof) return close(std::move(c));
        expectContinue(*c, frame);
        return wait(std::move(c));
    }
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
            if (!c->outgoing.empty()) {
                writeTo(*c);
                if (c->failed || (c->outgoing.empty() && c->closeAfterAnswer)) {
                    close(std::move(c));
                } else if (!c->outgoing.empty()) {
                    wait(std::move(c));
                } else {
                    c->deadline = limits_.now() + (c->started ? limits_.requestTimeout : limits_.idleTimeout);
                    proceed(std::move(c));
                }
                continue;
            }
            readFrom(*c);
            proceed(std::move(c));
        }
        // Out of time: a request still arriving is answered 408; an answer the client does not
        // take, an idle or a draining connection just closes.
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
            if (c->started && !c->draining && c->outgoing.empty()) {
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

// Answers the connection's next request, one only; then the connection waits for its client to
// take the answer, or queues again behind the others with its next request.
void GatedServer::serve(std::unique_ptr<Connection> c) {
    const RequestFrame frame = frameRequest(c->buffer, limits_.frame);
    if (frame.state != RequestFrame::State::complete) return proceed(std::move(c));
    // The expectation was answered here (or the body is already in): the parser must not answer it
    // again.
    const size_t length = frame.headerBytes - dropExpectation(c->buffer, frame.headerBytes) + frame.bodyBytes;
    const bool last = ++c->requests >= keep_alive_max_count_ || c->eof || !is_running();
    bool closed = false;
    AnswerStream stream(std::string_view(c->buffer).substr(0, length), *c);
    const bool ok = process_request(stream, last, closed, nullptr);
    c->buffer.erase(0, length);
    if (c->buffer.empty()) c->buffer = std::string();
    else c->buffer.shrink_to_fit();
    count(*c);
    c->lastActive = ++activity_;
    c->quietSince = limits_.now();
    c->continued = false;
    c->started = !c->buffer.empty();
    c->closeAfterAnswer = !ok || closed || last;
    if (c->failed || (c->outgoing.empty() && c->closeAfterAnswer)) return close(std::move(c));
    if (!c->outgoing.empty()) {
        c->deadline = c->quietSince + limits_.requestTimeout;
        return wait(std::move(c));
    }
    c->deadline = c->quietSince + (c->started ? limits_.requestTimeout : limits_.idleTimeout);
    proceed(std::move(c));
}

}  // namespace pelko::gateway

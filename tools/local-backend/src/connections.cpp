#include "connections.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

namespace pelko::gateway {

namespace {

using Clock = std::chrono::steady_clock;

// How long a connection closed to make room still reads what its client sends.
constexpr std::chrono::seconds kLinger{2};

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

// Bytes of its answers the kernel holds for the connection and has not sent: what a client that
// does not read leaves there.
size_t unsentBytes(int fd) {
    int n = 0;
    return ::ioctl(fd, SIOCOUTQNSD, &n) == 0 && n > 0 ? static_cast<size_t>(n) : 0;
}

// Connection buffers. A large one is a mapping of its own: its pages become resident only as bytes
// arrive in it, and go back to the system as soon as it is freed. Taken from the heap, large
// buffers freed in a churn (stalled bodies closed one after the other to make room) stayed
// resident, and the gateway grew past its cap.
template <class T>
struct MappedAllocator {
    using value_type = T;
    static constexpr size_t kMappedFrom = 256 * 1024;
    MappedAllocator() = default;
    template <class U>
    MappedAllocator(const MappedAllocator<U>&) {}
    T* allocate(size_t n) {
        const size_t bytes = n * sizeof(T);
        if (bytes < kMappedFrom) return static_cast<T*>(::operator new(bytes));
        void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) {
        const size_t bytes = n * sizeof(T);
        if (bytes < kMappedFrom) ::operator delete(p);
        else ::munmap(p, bytes);
    }
    friend bool operator==(const MappedAllocator&, const MappedAllocator&) { return true; }
};
using Buffer = std::basic_string<char, std::char_traits<char>, MappedAllocator<char>>;

}  // namespace

struct GatedServer::Connection {
    int fd;
    Buffer buffer;                  // received, not yet consumed by a request
    Buffer outgoing;                // of the answers, what the client has not taken yet
    Clock::time_point deadline;     // for the whole of the next request, or for the client to take some of its answer
    Clock::time_point answerTakenAt;  // when its client last took some of its answer, or the answer began to wait
    bool started = false;           // a byte of the next request has arrived
    bool eof = false;               // the client will send nothing more
    bool failed = false;
    bool continued = false;         // "100 Continue" was sent for the request being received
    bool draining = false;          // refused: what still arrives is read and dropped, never served
    // Closed to make room: answered and half-closed, it reads what still arrives for a while so that
    // the close does not reset the answer; no longer counted among the open connections.
    bool lingering = false;
    bool closeAfterAnswer = false;  // the answer being written is the connection's last
    // Its last answer written, it waits only for the kernel to send the rest: closed once it has,
    // reset when the client takes none of it in time.
    bool closeWhenSent = false;
    uint32_t events = 0;            // what the wait loop watches it for; 0 while a worker has it
    size_t drained = 0;
    size_t requests = 0;
    size_t counted = 0;             // its buffers' capacity, as counted in the server's buffered bytes
    size_t countedAnswer = 0;       // of that, its answer's
    size_t sendBuffer = 0;          // its kernel send buffer, as the kernel counts it
    size_t unsent = 0;              // of its answers, what the kernel had not sent when last looked at
    uint64_t waitBegan = 0;         // when it began to wait for its request or for its client to take
                                    // its answer, in the server's order; bytes arriving do not change it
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
    // Answers go out at once rather than waiting for the client's acknowledgement (Nagle).
    const int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // A fixed send buffer: the kernel would grow it to megabytes for a client that does not read.
    ::setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &limits_.sendBufferBytes, sizeof limits_.sendBufferBytes);
    int sendBuffer = 0;
    socklen_t length = sizeof sendBuffer;
    ::getsockopt(sock, SOL_SOCKET, SO_SNDBUF, &sendBuffer, &length);
    auto c = std::make_unique<Connection>();
    c->fd = sock;
    c->sendBuffer = sendBuffer > 0 ? static_cast<size_t>(sendBuffer) : 2 * static_cast<size_t>(limits_.sendBufferBytes);
    // At the cap a waiting connection that may go makes room; when none may, the newcomer is
    // refused.
    if (open_ >= limits_.maxConnections) {
        if (auto longest = takeLongestWaiting(false)) {
            evict(std::move(longest));
        } else {
            refuseNewcomer(std::move(c));
            return true;
        }
    }
    ++open_;
    c->deadline = limits_.now() + limits_.requestTimeout;
    c->waitBegan = ++waits_;
    wait(std::move(c));
    return true;
}

// Gives a connection to the wait loop, watched for what it waits on: its client taking the rest
// of an answer, else more bytes.
// One that only waits for the kernel to send the rest of its answers is not watched (its client
// may have closed its side, which stays readable): the loop looks at its queue each round.
void GatedServer::wait(std::unique_ptr<Connection> c) {
    const uint32_t wanted = c->closeWhenSent ? 0 : c->outgoing.empty() ? (EPOLLIN | EPOLLRDHUP) : EPOLLOUT;
    const int fd = c->fd;
    if (c->events != wanted) {
        epoll_event ev{};
        ev.events = wanted;
        ev.data.fd = fd;
        const int op = wanted == 0 ? EPOLL_CTL_DEL : c->events ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
        if (::epoll_ctl(epoll_, op, fd, &ev) != 0) return close(std::move(c));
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

// A connection the kernel still holds unsent answer bytes for is reset: closed gracefully, the
// kernel would keep its queue, past the cap, until the client took it or a long time passed.
void GatedServer::close(std::unique_ptr<Connection> c) {
    if (!c) return;
    if (unsentBytes(c->fd) > 0) {
        const linger reset{1, 0};
        ::setsockopt(c->fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    } else {
        ::shutdown(c->fd, SHUT_RDWR);
    }
    ::close(c->fd);
    buffered_ -= c->counted;
    answers_ -= c->countedAnswer;
    if (c->lingering) --lingering_;
    else --open_;
    ready_.notify_all();  // workers held back by the cap may go on
}

// Brings the count of buffered bytes up to date with the connection's buffers.
void GatedServer::count(Connection& c) {
    const auto update = [](std::atomic<size_t>& total, size_t& counted, size_t now) {
        if (now >= counted) total += now - counted;
        else total -= counted - now;
        counted = now;
    };
    // An empty buffer holds nothing on the heap; the kernel's send buffer counts while it holds
    // bytes of the answers.
    const size_t answer = (c.outgoing.empty() ? 0 : c.outgoing.capacity()) + (c.unsent > 0 ? c.sendBuffer : 0);
    update(answers_, c.countedAnswer, answer);
    update(buffered_, c.counted, (c.buffer.empty() ? 0 : c.buffer.capacity()) + answer);
}

// Answers waiting for their clients keep the buffered bytes over the cap: no request is answered
// until they are taken or closed.
bool GatedServer::answersOverCap() const { return answers_ > 0 && buffered_ > limits_.maxBufferedBytes; }

// Looks at what the kernel has not sent of the connection's answers: its send buffer counts while
// there is any, and what was sent since the last look counts as the client taking its answer.
void GatedServer::observeKernel(Connection& c) {
    const size_t unsent = unsentBytes(c.fd);
    if (unsent < c.unsent) {
        c.answerTakenAt = limits_.now();
        const auto wait = c.closeWhenSent || c.started ? limits_.requestTimeout : limits_.idleTimeout;
        c.deadline = std::max(c.deadline, c.answerTakenAt + wait);
    }
    c.unsent = unsent;
    count(c);
}

// Closes a connection whose last answer is written: at once when the kernel has sent all of it,
// else once it has, or with a reset when the client takes none of it for the request time limit.
void GatedServer::closeWhenSent(std::unique_ptr<Connection> c) {
    observeKernel(*c);
    if (c->unsent == 0 || c->failed) return close(std::move(c));
    ::shutdown(c->fd, SHUT_WR);
    c->closeWhenSent = true;
    c->buffer = Buffer();
    count(*c);
    c->answerTakenAt = limits_.now();
    c->deadline = c->answerTakenAt + limits_.requestTimeout;
    wait(std::move(c));
}

// Whether what the connection received, with what waits to be read, holds a whole request (or one
// that is refused, and so answered): read ahead without taking the bytes. One whose bytes cannot be
// looked at counts as holding one.
bool GatedServer::holdsWholeRequest(const Connection& c) const {
    int unread = 0;
    if (::ioctl(c.fd, FIONREAD, &unread) != 0) return true;
    if (unread <= 0) return false;  // a whole request in its buffer would be with a worker
    const auto wholeWith = [&](const RequestFrame& frame) {
        return frame.headerBytes > 0 && c.buffer.size() + static_cast<size_t>(unread) >= frame.headerBytes + frame.bodyBytes;
    };
    // Its header block already in: only the count of bytes to come matters.
    const RequestFrame received = frameRequest(c.buffer, limits_.frame);
    if (received.state != RequestFrame::State::incomplete) return true;
    if (received.headerBytes > 0) return wholeWith(received);
    // Under the lock, for every connection that may go: one buffer per thread, kept.
    thread_local std::string bytes;
    bytes.assign(c.buffer.data(), c.buffer.size());
    const size_t ahead = std::min(static_cast<size_t>(unread), limits_.frame.maxHeaderBytes + 1);
    bytes.resize(c.buffer.size() + ahead);
    const ssize_t n = ::recv(c.fd, bytes.data() + c.buffer.size(), ahead, MSG_PEEK | MSG_DONTWAIT);
    if (n < 0) return true;
    bytes.resize(c.buffer.size() + static_cast<size_t>(n));
    const RequestFrame frame = frameRequest(bytes, limits_.frame);
    return frame.state != RequestFrame::State::incomplete || wholeWith(frame);
}

// Takes out of the wait loop the waiting connection that began waiting longest ago (of those holding
// bytes, if asked), whatever its age; null when none may go. One whose client took some of its
// answer a short while ago is spared. Those that hold a whole request, its bytes waiting to be
// read, go last: a whole request is served before a connection that has none.
std::unique_ptr<GatedServer::Connection> GatedServer::takeLongestWaiting(bool holdingBytes) {
    const auto now = limits_.now();
    std::lock_guard g(mutex_);
    auto chosen = waiting_.end();
    bool chosenWhole = false;
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        const Connection& c = *it->second;
        const bool answering = !c.outgoing.empty() || c.unsent > 0;
        // A lingering connection goes by itself shortly, unless its client does not take what it holds.
        if (c.lingering && !answering) continue;
        if (holdingBytes && c.buffer.empty() && !answering) continue;
        if (answering && now - c.answerTakenAt < limits_.untakenAnswer) continue;
        const bool whole = !answering && !c.draining && holdsWholeRequest(c);
        if (chosen != waiting_.end() && std::pair(whole, c.waitBegan) >= std::pair(chosenWhole, chosen->second->waitBegan))
            continue;
        chosen = it;
        chosenWhole = whole;
    }
    if (chosen == waiting_.end()) return nullptr;
    auto c = std::move(chosen->second);
    waiting_.erase(chosen);
    return c;
}

// Closes connections holding bytes, longest waiting first, until the buffered bytes are within
// their cap; false when none may go and they are still over it.
bool GatedServer::evictUntilWithinCap() {
    while (buffered_ > limits_.maxBufferedBytes) {
        auto longest = takeLongestWaiting(true);
        if (!longest) return false;
        evict(std::move(longest));
    }
    return true;
}

// Closes a connection to make room for others. Unless it is in the middle of an answer it is told
// why: a request it was sending, or one it sends as it is closed, has that answer.
void GatedServer::evict(std::unique_ptr<Connection> c) {
    if (!c->outgoing.empty() || c->unsent > 0 || c->draining || c->closeWhenSent) return close(std::move(c));
    // What has arrived is read first: closing on unread bytes would reset the connection, and the
    // answer with it.
    char chunk[16384];
    for (int i = 0; i < 64; ++i) {
        const ssize_t n = ::recv(c->fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n <= 0) break;
        if (c->buffer.size() < limits_.frame.maxHeaderBytes) c->buffer.append(chunk, static_cast<size_t>(n));
    }
    const RequestFrame frame = frameRequest(c->buffer, limits_.frame);
    answer(c->fd, 503, frame.method, frame.path);
    // A request still on its way would reset a connection closed now: it lingers, reading and
    // dropping what comes, until its client closes or a short while is over. Lingering connections
    // are bounded too: beyond as many as the open ones may be, one is closed at once.
    if (lingering_ >= limits_.maxConnections) return close(std::move(c));
    ::shutdown(c->fd, SHUT_WR);
    c->draining = true;
    c->lingering = true;
    c->buffer = Buffer();
    count(*c);
    c->deadline = limits_.now() + kLinger;
    --open_;
    ++lingering_;
    wait(std::move(c));
}

// A connection beyond the cap, with none that may make room: answered 503 and closed as an evicted
// one is, so that the answer reaches it.
void GatedServer::refuseNewcomer(std::unique_ptr<Connection> c) {
    c->waitBegan = ++waits_;
    ++open_;
    evict(std::move(c));
}

// Keeps the buffered bytes within their cap once `c` has received more: the connections holding
// bytes that wait longest are closed first; when none of them may go, `c` is refused, unless it is
// answers waiting for their clients that keep the bytes over: they go after a while, and until
// then `c`'s request waits with the others.
void GatedServer::makeRoom(Connection& c) {
    count(c);
    if (evictUntilWithinCap() || buffered_ - answers_ <= limits_.maxBufferedBytes) return;
    const RequestFrame frame = frameRequest(c.buffer, limits_.frame);
    answer(c.fd, 503, frame.method, frame.path);
    c.failed = true;
    c.buffer = Buffer();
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
    if (c.outgoing.empty()) {
        c.outgoing = Buffer();
        c.waitBegan = ++waits_;
    }
    count(c);
    c.answerTakenAt = limits_.now();
    c.deadline = c.answerTakenAt + limits_.requestTimeout;
    observeKernel(c);
}

// Answers what the wait loop will not hand to a worker, with "Connection: close", and stops
// reading requests from the connection: it only drains until the client closes or time is up.
void GatedServer::refuse(Connection& c, const RequestFrame& frame) {
    answer(c.fd, frame.status, frame.method, frame.path);
    ::shutdown(c.fd, SHUT_WR);
    c.draining = true;
    c.buffer = Buffer();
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
    if (c->draining) return c->eof ? closeWhenSent(std::move(c)) : wait(std::move(c));
    const RequestFrame frame = frameRequest(c->buffer, limits_.frame);
    switch (frame.state) {
    case RequestFrame::State::complete:
        return handOver(std::move(c));
    case RequestFrame::State::refused:
        refuse(*c, frame);
        return c->eof ? closeWhenSent(std::move(c)) : wait(std::move(c));
    case RequestFrame::State::incomplete:
        if (c->eof) return closeWhenSent(std::move(c));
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
                if (c->failed) {
                    close(std::move(c));
                } else if (c->outgoing.empty() && c->closeAfterAnswer) {
                    closeWhenSent(std::move(c));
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
        // Those whose answers the kernel has sent since the last round are no longer charged its
        // send buffer, and those that waited only for that close.
        std::vector<std::unique_ptr<Connection>> expired, sent;
        {
            std::lock_guard g(mutex_);
            const auto now = limits_.now();
            for (auto it = waiting_.begin(); it != waiting_.end();) {
                if (it->second->unsent > 0) observeKernel(*it->second);
                if (it->second->closeWhenSent && it->second->unsent == 0) {
                    sent.push_back(std::move(it->second));
                    it = waiting_.erase(it);
                } else if (it->second->deadline <= now) {
                    expired.push_back(std::move(it->second));
                    it = waiting_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto& c : sent) close(std::move(c));
        for (auto& c : expired) {
            if (c->started && !c->draining && c->outgoing.empty()) {
                RequestFrame timedOut = frameRequest(c->buffer, limits_.frame);
                timedOut.status = 408;
                refuse(*c, timedOut);
            }
            close(std::move(c));
        }
        // Answers not taken for a while make room for the requests waiting behind them.
        if (answersOverCap()) evictUntilWithinCap();
    }
}

void GatedServer::workLoop() {
    while (true) {
        std::unique_ptr<Connection> c;
        {
            std::unique_lock g(mutex_);
            // The cap is read outside the lock as connections close: a wake-up missed is a short wait.
            while (!ready_.wait_for(g, std::chrono::milliseconds(20),
                                    [&] { return closing_ || (!queue_.empty() && !answersOverCap()); })) {
            }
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
    // After a half-close every whole request already received is answered: the connection closes
    // once no whole one is left (proceed()), however the end of its bytes was seen.
    const bool last = ++c->requests >= keep_alive_max_count_ || !is_running();
    bool closed = false;
    AnswerStream stream(std::string_view(c->buffer).substr(0, length), *c);
    const bool ok = process_request(stream, last, closed, nullptr);
    c->buffer.erase(0, length);
    if (c->buffer.empty()) c->buffer = Buffer();
    else c->buffer.shrink_to_fit();
    observeKernel(*c);
    // This connection's own answer stays (it was made while within the cap); older ones may go.
    if (buffered_ > limits_.maxBufferedBytes) evictUntilWithinCap();
    const auto now = limits_.now();
    c->waitBegan = ++waits_;
    c->answerTakenAt = now;
    c->continued = false;
    c->started = !c->buffer.empty();
    c->closeAfterAnswer = !ok || closed || last;
    if (c->failed) return close(std::move(c));
    if (c->outgoing.empty() && c->closeAfterAnswer) return closeWhenSent(std::move(c));
    if (!c->outgoing.empty()) {
        c->deadline = now + limits_.requestTimeout;
        return wait(std::move(c));
    }
    c->deadline = now + (c->started ? limits_.requestTimeout : limits_.idleTimeout);
    proceed(std::move(c));
}

}  // namespace pelko::gateway

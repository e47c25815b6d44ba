#pragma once
// An httplib server whose workers never wait on a client: connections wait in one epoll loop until
// a whole request has arrived, then a worker answers that one request and gives the connection
// back. What the client does not take of the answer at once waits in the loop too, and the next
// pipelined request queues behind the other connections' requests. A client that takes longer than
// the request time limit to send its request is answered 408 and closed; one that takes none of its
// answer for as long is reset; an idle keep-alive connection is closed after the idle limit. So a
// few slow or pipelining clients cannot starve the others.
//
// Many clients cannot exhaust it either: the open connections and the bytes held for them
// (requests arriving, answers leaving, in the gateway and in the kernel's send queues) are capped.
// Each accepted socket gets a fixed send buffer, counted while the kernel holds bytes of its
// answers. Beyond a cap a waiting connection is answered 503 and closed to make room: those that
// hold no whole request before those that do, and of these the one that began waiting longest ago,
// whatever its age or what it sent last; one whose client took some of its answer a short while ago
// is spared. When none can be closed the newcomer is refused with 503. No request goes to a worker while answers waiting for their clients
// keep the bytes over the cap. A connection given up on while the kernel still holds answer bytes
// for it is reset, so that its queue is freed at once rather than kept by the kernel after the close.
//
// The wait loop frames every request itself (request_frame.h) and a worker's parser sees only that
// request's bytes: whatever part of it the parser leaves unread is dropped with it. A request that
// cannot be framed safely is answered here, and its connection reads nothing more as a request.

#include "request_frame.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pelko::gateway {

struct ConnectionLimits {
    using Clock = std::chrono::steady_clock;
    int workers = 8;
    size_t maxConnections = 256;
    size_t maxBufferedBytes = size_t(64) << 20;  // what the connections' buffers take in all
    int backlog = 4096;  // connections the system completes before they are accepted: a burst waits
    std::chrono::milliseconds requestTimeout{10000};  // first byte to the end of the request; also
                                                      // the longest a client may take none of its answer
    std::chrono::milliseconds idleTimeout{5000};      // between requests of a kept-alive connection
    // A connection whose client has taken none of its answer for less is not closed to make room.
    std::chrono::milliseconds untakenAnswer{500};
    // Each accepted socket's send buffer, fixed (the kernel doubles it, and would otherwise grow it
    // to megabytes for a client that does not read): what the kernel holds for one client.
    int sendBufferBytes = 32 * 1024;
    FrameLimits frame;
    std::function<Clock::time_point()> now = [] { return Clock::now(); };  // tests move their own
};

// The body of an answer the connection layer gives itself (400, 408, 411, 413, 431, 503), for the
// request line's method and path (either may be empty); the hook may also log it.
using RefusalBody = std::function<std::string(int status, const std::string& method, const std::string& path)>;

class GatedServer : public httplib::Server {
public:
    GatedServer(ConnectionLimits limits, RefusalBody refusalBody);
    ~GatedServer() override;
    // Binds 127.0.0.1:port (0 picks a free one) and listens with the limits' backlog; the port, or
    // -1 when it is taken.
    int bindLoopback(int port);
    // Closes every connection and joins the threads; call after stop().
    void closeConnections();

private:
    struct Connection;
    class AnswerStream;
    bool process_and_close_socket(socket_t sock) override;
    void waitLoop();
    void workLoop();
    void serve(std::unique_ptr<Connection> c);
    void proceed(std::unique_ptr<Connection> c);
    void readFrom(Connection& c);
    void writeTo(Connection& c);
    void refuse(Connection& c, const RequestFrame& frame);
    void expectContinue(Connection& c, const RequestFrame& frame);
    void handOver(std::unique_ptr<Connection> c);
    void wait(std::unique_ptr<Connection> c);
    void close(std::unique_ptr<Connection> c);
    void closeWhenSent(std::unique_ptr<Connection> c);
    void observeKernel(Connection& c);
    void count(Connection& c);
    bool holdsWholeRequest(const Connection& c) const;
    std::unique_ptr<Connection> takeLongestWaiting(bool holdingBytes);
    bool evictUntilWithinCap();
    void makeRoom(Connection& c);
    bool answersOverCap() const;
    void evict(std::unique_ptr<Connection> c);
    void refuseNewcomer(std::unique_ptr<Connection> c);
    void answer(int fd, int status, const std::string& method, const std::string& path);

    ConnectionLimits limits_;
    RefusalBody refusalBody_;
    int epoll_ = -1, wake_ = -1;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::map<int, std::unique_ptr<Connection>> waiting_;
    std::deque<std::unique_ptr<Connection>> queue_;
    bool closing_ = false;
    std::atomic<size_t> open_{0};      // connections accepted and not yet closed
    // The capacity of their buffers, and the send buffers of those the kernel holds answer bytes for.
    std::atomic<size_t> buffered_{0};
    std::atomic<size_t> answers_{0};   // of that, what answers waiting for their clients take
    std::atomic<uint64_t> waits_{0};   // orders the connections by when they began to wait
    std::atomic<size_t> lingering_{0}; // closed to make room, still reading what arrives
    std::thread waiter_;
    std::vector<std::thread> workers_;
};

}  // namespace pelko::gateway

#pragma once
// An httplib server whose workers never wait on a slow client: connections wait in one epoll loop
// until a whole request has arrived, then a worker answers it. A client that takes longer than the
// request time limit to send its request is answered 408 and closed; an idle keep-alive connection
// is closed after the idle limit. So a few slow clients cannot starve the others.
//
// The wait loop frames every request itself (request_frame.h) and a worker's parser sees only that
// request's bytes: whatever part of it the parser leaves unread is dropped with it. A request that
// cannot be framed safely is answered here, and its connection reads nothing more as a request.

#include "request_frame.h"

#include <httplib.h>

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
    std::chrono::milliseconds requestTimeout{10000};  // first byte to the end of the request
    std::chrono::milliseconds idleTimeout{5000};      // between requests of a kept-alive connection
    FrameLimits frame;
    std::function<Clock::time_point()> now = [] { return Clock::now(); };  // tests move their own
};

// The body of an answer the connection layer gives itself (400, 408, 411, 413, 431), for the
// request line's method and path (either may be empty); the hook may also log it.
using RefusalBody = std::function<std::string(int status, const std::string& method, const std::string& path)>;

class GatedServer : public httplib::Server {
public:
    GatedServer(ConnectionLimits limits, RefusalBody refusalBody);
    ~GatedServer() override;
    // Closes every connection and joins the threads; call after stop().
    void closeConnections();

private:
    struct Connection;
    bool process_and_close_socket(socket_t sock) override;
    void waitLoop();
    void workLoop();
    void serve(std::unique_ptr<Connection> c);
    void readFrom(Connection& c);
    void refuse(Connection& c, const RequestFrame& frame);
    void expectContinue(Connection& c, const RequestFrame& frame);
    void handOver(std::unique_ptr<Connection> c);
    void watch(std::unique_ptr<Connection> c);
    void keep(std::unique_ptr<Connection> c);
    void close(std::unique_ptr<Connection> c);

    ConnectionLimits limits_;
    RefusalBody refusalBody_;
    int epoll_ = -1, wake_ = -1;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::map<int, std::unique_ptr<Connection>> waiting_;
    std::deque<std::unique_ptr<Connection>> queue_;
    bool closing_ = false;
    std::thread waiter_;
    std::vector<std::thread> workers_;
};

}  // namespace pelko::gateway

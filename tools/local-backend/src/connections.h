#pragma once
// An httplib server whose workers never wait on a slow client: connections wait in one epoll loop
// until a whole request has arrived, then a worker answers it. A client that takes longer than the
// request time limit to send its request is answered 408 and closed; an idle keep-alive connection
// is closed after the idle limit. So a few slow clients cannot starve the others.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pelko::gateway {

struct ConnectionLimits {
    int workers = 8;
    std::chrono::milliseconds requestTimeout{10000};  // first byte to the end of the request
    std::chrono::milliseconds idleTimeout{5000};      // between requests of a kept-alive connection
    size_t maxHeaderBytes = 16 * 1024;
    size_t maxBodyBytes = 1 << 20;
};

class GatedServer : public httplib::Server {
public:
    explicit GatedServer(ConnectionLimits limits);
    ~GatedServer() override;
    // Closes every connection and joins the threads; call after stop().
    void closeConnections();

private:
    struct Connection;
    bool process_and_close_socket(socket_t sock) override;
    void waitLoop();
    void workLoop();
    void readFrom(Connection& c);
    void handOver(std::unique_ptr<Connection> c);
    void watch(std::unique_ptr<Connection> c);
    void close(std::unique_ptr<Connection> c);
    bool complete(const Connection& c) const;

    ConnectionLimits limits_;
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

#pragma once
// A local stand-in for a Supabase project's REST layer: the part of the PostgREST protocol the
// application uses, on 127.0.0.1 only, over a PostgreSQL database.

#include <functional>
#include <memory>
#include <string>

namespace pelko::gateway {

struct Options {
    std::string conninfo;             // libpq connection string of the login role
    std::string jwtSecret;            // verifies the apikey / bearer tokens; empty: anonymous only
    int statementTimeoutMs = 5000;    // per request; held even by a statement that ignores the cancel
    int poolSize = 4;
    int schemaReloadIntervalMs = 1000;  // a name not in the cache reloads it at most this often
    int requestTimeoutMs = 10000;       // how long a client may take to send its request
    int idleTimeoutMs = 5000;           // how long a kept-alive connection may wait for its next request
    std::function<void(const std::string&)> log;  // one line per request; never queries or headers
};

class Gateway {
public:
    explicit Gateway(Options options);
    ~Gateway();
    Gateway(const Gateway&) = delete;
    Gateway& operator=(const Gateway&) = delete;

    // Connects, reads the schema and binds 127.0.0.1:port (0 picks a free port). Returns the port;
    // throws std::runtime_error when the database or the port is unavailable.
    int bind(int port);
    // Serves until stop(); call after bind().
    void serve();
    // bind() and serve() on a background thread.
    int startInBackground(int port);
    void stop();
    // Only ends serve() (for a signal handler); stop() afterwards closes the connections.
    void requestStop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pelko::gateway

#pragma once
// A local stand-in for a Supabase project's REST layer: the part of the PostgREST protocol the
// application uses, on 127.0.0.1 only, over a PostgreSQL database.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace pelko::gateway {

// A shorter HS256 secret can be found by trying: whoever finds it mints any role's token.
constexpr std::size_t kMinJwtSecretBytes = 32;
// A flood of refused requests writes no more log lines than this a second.
constexpr int kRefusalLinesPerSecond = 10;

struct Options {
    std::string conninfo;             // libpq connection string of the login role
    std::string jwtSecret;            // verifies the apikey / bearer tokens; at least 32 bytes
    int statementTimeoutMs = 5000;    // per request; held even by a statement that ignores the cancel
    int poolSize = 4;
    int schemaReloadIntervalMs = 1000;  // a name not in the cache reloads it at most this often
    int requestTimeoutMs = 10000;       // how long a client may take to send its request
    int idleTimeoutMs = 5000;           // how long a kept-alive connection may wait for its next request
    // Open connections, and the bytes held for them in all (requests arriving, answers leaving, in
    // the gateway and in the kernel's send queues): beyond either a connection without a whole
    // request, the one waiting longest first, is closed to make room. Far above what the
    // application opens (a few).
    int maxConnections = 256;
    std::size_t maxBufferedBytes = std::size_t(64) << 20;
    // A connection whose client has taken none of its answer for this long may be closed to make
    // room, as one waiting on a request.
    int untakenAnswerMs = 500;
    // New rows the anon role may create (rows inserted into the exposed schema by its requests):
    // per client address in any 60 s; and the tables it adds rows to may hold this many in all,
    // counted in the database, so a restart does not renew the allowance. Far above what the
    // application itself creates (one cloud copy per wallet).
    int anonRowsPerMinute = 60;
    long long anonRowsTotal = 10000;
    // One call per line, from several threads at once: one line per request, never a query or a
    // header. Refusals (answers of 400 and above) are written at most kRefusalLinesPerSecond a
    // second; the rest are counted, and the count is written with the next line after the second.
    std::function<void(const std::string&)> log;
    // The connections' time limits and the per-minute bound read this clock (tests move their own).
    std::function<std::chrono::steady_clock::time_point()> clock;
};

class Gateway {
public:
    // Throws std::invalid_argument for a signing secret shorter than kMinJwtSecretBytes.
    explicit Gateway(Options options);
    ~Gateway();
    Gateway(const Gateway&) = delete;
    Gateway& operator=(const Gateway&) = delete;

    // Connects, reads the schema and binds 127.0.0.1:port (0 picks a free port). Returns the port;
    // throws std::runtime_error when the database or the port is unavailable.
    int bind(int port);
    // Serves until stop(); call after bind().
    void serve();
    // serve() on a background thread, once it accepts; call after bind().
    void serveInBackground();
    // bind() and serveInBackground().
    int startInBackground(int port);
    void stop();
    // Only ends serve() (for a signal handler); stop() afterwards closes the connections.
    void requestStop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pelko::gateway

#include "gateway.h"

#include "connections.h"
#include "input_limits.h"
#include "jwt.h"
#include "query.h"
#include "row_budget.h"
#include "schema_cache.h"

#include <httplib.h>
#include <libpq-fe.h>
#include <nlohmann/json.hpp>

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <set>
#include <shared_mutex>
#include <thread>
#include <utility>
#include <vector>

namespace pelko::gateway {

namespace {

using json = nlohmann::json;

const std::set<std::string> kApiRoles = {"anon", "authenticated", "service_role"};

// PostgreSQL error classes to HTTP statuses, as PostgREST maps them.
int statusForSqlState(const std::string& state, bool anonymous) {
    if (state == "42501") return anonymous ? 401 : 403;
    if (state == "23503" || state == "23505") return 409;
    if (state == "25006") return 405;
    if (state == "42883" || state == "42P01") return 404;
    if (state == "P0001") return 400;
    const std::string cls = state.substr(0, 2);
    if (cls == "08" || cls == "53" || state == "57P01" || state == "57P02" || state == "57P03") return 503;
    if (cls == "0L" || cls == "0P" || cls == "28") return 403;
    if (cls == "54") return 413;
    if (cls == "P0") return 400;
    static const std::set<std::string> serverSide = {"09", "25", "2D", "38", "39", "3B", "40",
                                                     "55", "57", "58", "F0", "HV", "XX"};
    if (serverSide.count(cls) || state == "42P17") return 500;
    return 400;
}

json nullable(const std::optional<std::string>& s) { return s ? json(*s) : json(nullptr); }

std::string errorBody(const std::string& code, const std::string& message, const json& details = nullptr,
                      const json& hint = nullptr) {
    return json{{"code", code}, {"details", details}, {"hint", hint}, {"message", message}}.dump();
}

void answerError(httplib::Response& res, int status, const std::string& code, const std::string& message,
                 const json& details = nullptr, const json& hint = nullptr) {
    res.status = status;
    res.set_content(errorBody(code, message, details, hint), "application/json; charset=utf-8");
}

constexpr size_t kMaxHeaderBytes = 16 * 1024;
constexpr size_t kMaxBodyBytes = 1 << 20;

// The answer to a request refused before any route could take it.
std::pair<std::string, std::string> unreadable(int status) {
    switch (status) {
    case 404: return {"PGRST125", "Invalid path specified in request URL"};
    case 408: return {"PGRST100", "The request did not arrive in time"};
    case 411:
        return {"PGRST100", "A request body needs a Content-Length of at most " + std::to_string(kMaxBodyBytes) +
                                " bytes"};
    case 413: return {"54000", "The request body exceeds the limit of " + std::to_string(kMaxBodyBytes) + " bytes"};
    case 431: return {"PGRST100", "The request's headers exceed " + std::to_string(kMaxHeaderBytes) + " bytes"};
    case 503: return {"PGRST503", "The gateway holds too many requests; try again"};
    default: return {"PGRST100", "The request could not be read"};
    }
}

// The database went away (or cannot be reached): answered 503 with a plain message, never with
// libpq's own text.
struct DatabaseUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const char* kConnectionLost = "Database connection error. Retrying the connection.";

// One connection of the pool; returned on destruction, unless it broke.
class Pool {
public:
    Pool(std::string conninfo, int size) : conninfo_(std::move(conninfo)), size_(size) {}
    ~Pool() {
        for (auto* c : idle_) PQfinish(c);
    }

    class Lease {
    public:
        Lease(Pool& p, PGconn* c) : pool_(p), conn_(c) {}
        ~Lease() { pool_.release(conn_); }
        PGconn* get() const { return conn_; }

    private:
        Pool& pool_;
        PGconn* conn_;
    };

    std::unique_ptr<Lease> acquire() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return !idle_.empty() || open_ < size_; });
        PGconn* c = nullptr;
        if (!idle_.empty()) {
            c = idle_.back();
            idle_.pop_back();
        } else {
            ++open_;
        }
        lock.unlock();
        if (!c || PQstatus(c) != CONNECTION_OK) {
            if (c) PQfinish(c);
            c = PQconnectdb(conninfo_.c_str());
            if (PQstatus(c) != CONNECTION_OK) {
                const std::string msg = PQerrorMessage(c);
                PQfinish(c);
                std::lock_guard g(mutex_);
                --open_;
                cv_.notify_one();
                throw DatabaseUnavailable(msg);
            }
            PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
        }
        return std::make_unique<Lease>(*this, c);
    }

private:
    void release(PGconn* c) {
        // A connection left inside a transaction would run the next request in it (read-only,
        // or as another role): end it, or give the connection up.
        if (PQstatus(c) == CONNECTION_OK && PQtransactionStatus(c) != PQTRANS_IDLE) {
            PQclear(PQexec(c, "rollback"));
        }
        std::lock_guard g(mutex_);
        if (PQstatus(c) != CONNECTION_OK || PQtransactionStatus(c) != PQTRANS_IDLE) {
            PQfinish(c);
            --open_;
        } else {
            idle_.push_back(c);
        }
        cv_.notify_one();
    }

    std::string conninfo_;
    int size_;
    int open_ = 0;
    std::vector<PGconn*> idle_;
    std::mutex mutex_;
    std::condition_variable cv_;
};

struct PgFailure {
    std::string state, message;
    std::optional<std::string> details, hint;
};

using ResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;
using Clock = std::chrono::steady_clock;

PgFailure failureOf(PGconn* c, const PGresult* r) {
    auto field = [&](int f) -> std::optional<std::string> {
        const char* v = r ? PQresultErrorField(r, f) : nullptr;
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    return PgFailure{field(PG_DIAG_SQLSTATE).value_or("XX000"), field(PG_DIAG_MESSAGE_PRIMARY).value_or(PQerrorMessage(c)),
                     field(PG_DIAG_MESSAGE_DETAIL), field(PG_DIAG_MESSAGE_HINT)};
}

// Waits for the statement's results until the deadline; false when it passed.
bool awaitResults(PGconn* c, Clock::time_point deadline, ResultPtr& last) {
    while (true) {
        if (!PQconsumeInput(c)) return true;  // the connection broke: its error is the result
        while (!PQisBusy(c)) {
            PGresult* r = PQgetResult(c);
            if (!r) return true;
            last.reset(r);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{PQsocket(c), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    }
}

// Ends a statement that outlived its deadline: a cancel first, then (a statement can trap the
// cancel) the end of its server process, so that neither the answer nor the database waits on it.
void stopStatement(PGconn* c, const std::string& conninfo, std::chrono::milliseconds grace) {
    ResultPtr ignored(nullptr, &PQclear);
    if (PGcancel* cancel = PQgetCancel(c)) {
        char err[256];
        PQcancel(cancel, err, sizeof err);
        PQfreeCancel(cancel);
    }
    if (awaitResults(c, Clock::now() + grace, ignored)) return;
    PGconn* admin = PQconnectdb(conninfo.c_str());
    if (PQstatus(admin) == CONNECTION_OK) {
        const std::string pid = std::to_string(PQbackendPID(c));
        const char* params[] = {pid.c_str()};
        PQclear(PQexecParams(admin, "select pg_terminate_backend($1::int)", 1, nullptr, params, nullptr, nullptr, 0));
    }
    PQfinish(admin);
    if (!awaitResults(c, Clock::now() + grace, ignored)) {
        // Still nothing: cut the connection, which the pool then drops.
        ::shutdown(PQsocket(c), SHUT_RDWR);
        PQconsumeInput(c);
    }
}

struct Deadline {
    Clock::time_point at;
    std::string conninfo;
    std::chrono::milliseconds grace;
    bool passed = false;
};

ResultPtr run(PGconn* c, const std::string& sql, const std::vector<std::optional<std::string>>& params,
              std::optional<PgFailure>& failure, Deadline* deadline = nullptr) {
    std::vector<const char*> values;
    for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
    ResultPtr r(nullptr, &PQclear);
    if (!PQsendQueryParams(c, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0)) {
        failure = failureOf(c, nullptr);
        return r;
    }
    if (!awaitResults(c, deadline ? deadline->at : Clock::time_point::max(), r)) {
        stopStatement(c, deadline->conninfo, deadline->grace);
        deadline->passed = true;
        failure = PgFailure{"57014", "canceling statement due to statement timeout", std::nullopt, std::nullopt};
        return ResultPtr(nullptr, &PQclear);
    }
    const auto st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) failure = failureOf(c, r.get());
    return r;
}

QueryItems parseQuery(const std::string& target) {
    QueryItems items;
    const auto q = target.find('?');
    if (q == std::string::npos) return items;
    const std::string text = target.substr(q + 1);
    size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(start, end - start);
        if (!part.empty()) {
            const auto eq = part.find('=');
            const std::string key = part.substr(0, eq);
            const std::string value = eq == std::string::npos ? "" : part.substr(eq + 1);
            items.emplace_back(httplib::detail::decode_url(key, true), httplib::detail::decode_url(value, true));
        }
        start = end + 1;
    }
    return items;
}

}  // namespace

struct Gateway::Impl {
    Options options;
    Pool pool;
    SchemaCache cache;
    std::shared_mutex cacheMutex;
    std::mutex reloadMutex;
    std::optional<Clock::time_point> lastMissReload;
    GatedServer server;
    std::thread thread;
    RowBudget rowBudget;
    int port = 0;  // once bound
    std::mutex refusalMutex;
    Clock::time_point refusalSecond;  // when the second of the refusals being counted began
    int refusalsWritten = 0;
    uint64_t refusalsLeftOut = 0;

    explicit Impl(Options o)
        : options(withClock(std::move(o))), pool(options.conninfo, options.poolSize),
          server(connectionLimits(options),
                 [this](int status, const std::string& method, const std::string& path) {
                     log(printable(method) + " " + printable(path) + " " + std::to_string(status), status);
                     const auto [code, message] = unreadable(status);
                     return errorBody(code, message);
                 }),
          rowBudget(options.anonRowsPerMinute) {
        if (options.jwtSecret.size() < kMinJwtSecretBytes)
            throw std::invalid_argument("the JWT secret must hold at least " + std::to_string(kMinJwtSecretBytes) +
                                        " bytes: a shorter one can be guessed, and with it any role's token made");
    }

    static ConnectionLimits connectionLimits(const Options& o) {
        ConnectionLimits limits;
        limits.maxConnections = static_cast<size_t>(std::max(1, o.maxConnections));
        limits.maxBufferedBytes = o.maxBufferedBytes;
        limits.requestTimeout = std::chrono::milliseconds(o.requestTimeoutMs);
        limits.idleTimeout = std::chrono::milliseconds(o.idleTimeoutMs);
        limits.untakenAnswer = std::chrono::milliseconds(o.untakenAnswerMs);
        limits.frame = FrameLimits{kMaxHeaderBytes, kMaxBodyBytes};
        limits.now = o.clock;
        return limits;
    }

    static Options withClock(Options o) {
        if (!o.clock) o.clock = [] { return Clock::now(); };
        return o;
    }

    // The line of an answer with `status`. A refusal beyond the second's allowance is only
    // counted; the count is written before the next line once the second is over.
    void log(const std::string& line, int status) {
        if (!options.log) return;
        bool write = true;
        uint64_t leftOut = 0;
        {
            std::lock_guard g(refusalMutex);
            const auto now = options.clock();
            if (now - refusalSecond >= std::chrono::seconds(1)) {
                leftOut = std::exchange(refusalsLeftOut, 0);
                refusalSecond = now;
                refusalsWritten = 0;
            }
            if (status >= 400 && refusalsWritten++ >= kRefusalLinesPerSecond) {
                ++refusalsLeftOut;
                write = false;
            }
        }
        if (leftOut > 0) options.log(std::to_string(leftOut) + " more refused requests not logged");
        if (write) options.log(line);
    }
    // The refusals counted and not written yet, at the end.
    void logLeftOut() {
        std::lock_guard g(refusalMutex);
        if (refusalsLeftOut > 0 && options.log)
            options.log(std::to_string(std::exchange(refusalsLeftOut, 0)) + " more refused requests not logged");
    }

    void loadSchema() {
        auto lease = pool.acquire();
        SchemaCache fresh;
        try {
            fresh.load(lease->get());
        } catch (const std::runtime_error& e) {
            if (PQstatus(lease->get()) != CONNECTION_OK) throw DatabaseUnavailable(e.what());
            throw;
        }
        std::unique_lock g(cacheMutex);
        cache = std::move(fresh);
    }

    // A name the cache does not know may be new since start (migrations applied later): read the
    // catalog again before answering that it does not exist, but at most once per interval, so
    // that a flood of unknown names cannot keep the database busy reading its catalog.
    template <class Fn>
    auto withCache(Fn&& fn) {
        try {
            std::shared_lock g(cacheMutex);
            return fn(cache);
        } catch (const ApiError& e) {
            if (e.status != 404 && e.code != "42703" && e.code != "PGRST200") throw;
            std::unique_lock g(reloadMutex, std::try_to_lock);
            const auto now = Clock::now();
            if (!g.owns_lock() ||
                (lastMissReload && now - *lastMissReload < std::chrono::milliseconds(options.schemaReloadIntervalMs)))
                throw;
            lastMissReload = now;
            loadSchema();
        }
        std::shared_lock g(cacheMutex);
        return fn(cache);
    }

    struct Auth {
        std::string role;
        json claims;
    };

    // Role from the bearer token, else the apikey (the gate refused requests with neither).
    Auth authenticate(const httplib::Request& req) {
        std::string token;
        const std::string authz = req.get_header_value("Authorization");
        if (!authz.empty()) {
            if (authz.size() < 7 || strncasecmp(authz.c_str(), "Bearer ", 7) != 0)
                throw ApiError(401, "PGRST301", "Authorization header must be a Bearer token");
            token = authz.substr(7);
        } else {
            token = req.get_header_value("apikey");
        }
        if (token.empty()) throw ApiError(401, "PGRST302", "No API key found in request");
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        auto check = verifyJwt(token, options.jwtSecret, now);
        if (!check.claims) throw ApiError(401, check.error.rfind("JWS", 0) == 0 || check.error.rfind("Expected", 0) == 0
                                                   ? "PGRST301" : "PGRST303",
                                          check.error);
        const json& role = (*check.claims)["role"];
        const std::string r = role.is_string() ? role.get<std::string>() : "anon";
        if (!kApiRoles.count(r)) throw ApiError(401, "PGRST301", "role \"" + r + "\" is not allowed");
        // Only the public key lives for good; a token for any other role that leaked would
        // otherwise open the data for ever.
        if (r != "anon" && !check.claims->contains("exp")) throw ApiError(401, "PGRST303", "JWT has no expiry");
        return {r, *check.claims};
    }

    // Rows this session has inserted into the exposed schema (-1 when the count cannot be read).
    static long long insertedRows(PGconn* c, std::optional<PgFailure>& failure, Deadline& deadline) {
        auto r = run(c, "select coalesce(sum(n_tup_ins), 0)::bigint from pg_stat_xact_user_tables where schemaname = 'public'",
                     {}, failure, &deadline);
        return !failure && r && PQntuples(r.get()) == 1 ? std::atoll(PQgetvalue(r.get(), 0, 0)) : -1;
    }

    // Whether the tables this transaction added rows to hold at most the total, rows of earlier
    // runs included. Counted as the service role (row-level security hides other wallets' rows
    // from anon), under a lock held to the end of the transaction, so that two requests cannot
    // both take the last place. A count that fails is refused like too many; one that runs out of
    // time leaves its failure in `timedOut`.
    bool withinRowTotal(PGconn* c, const std::string& role, Deadline& deadline, std::optional<PgFailure>& timedOut) {
        std::optional<PgFailure> failure;
        run(c, "select pg_advisory_xact_lock(hashtext('pelko-local-backend anonymous rows'))", {}, failure, &deadline);
        if (!failure) run(c, "select set_config('role', 'service_role', true)", {}, failure, &deadline);
        ResultPtr tables(nullptr, &PQclear);
        if (!failure)
            tables = run(c,
                         "select format('%I.%I', schemaname, relname) from pg_stat_xact_user_tables "
                         "where schemaname = 'public' and n_tup_ins > 0",
                         {}, failure, &deadline);
        if (failure) return false;
        // Each count stops one row past the total: the cost stays bounded however full a table is.
        std::string sql = "select 0";
        for (int i = 0; i < PQntuples(tables.get()); ++i)
            sql += std::string(" + (select count(*) from (select from ") + PQgetvalue(tables.get(), i, 0) +
                   " limit $1::bigint) t)";
        auto held = run(c, sql, {std::to_string(options.anonRowsTotal + 1)}, failure, &deadline);
        if (!failure) run(c, "select set_config('role', $1, true)", {role}, failure, &deadline);
        if (deadline.passed) timedOut = failure;
        return !failure && PQntuples(held.get()) == 1 && std::atoll(PQgetvalue(held.get(), 0, 0)) <= options.anonRowsTotal;
    }

    // Runs the statement in its own transaction as the request's role, with the time limit and
    // the request's headers visible to row-level security. The transaction ends on every path:
    // the lease rolls back whatever is left open, or drops the connection.
    std::optional<PgFailure> execute(const Auth& auth, const httplib::Request& req, const SqlStatement& st,
                                     std::vector<std::optional<std::string>>& firstRow) {
        // Text values cannot hold NUL; libpq would cut them short at it.
        for (const auto& p : st.params)
            if (p && p->find('\0') != std::string::npos)
                throw ApiError(400, "22P05", "unsupported Unicode escape sequence",
                               std::string("\\u0000 cannot be converted to text."));
        json headers = json::object();
        for (const auto& [k, v] : req.headers) {
            std::string key = k;
            std::transform(key.begin(), key.end(), key.begin(), [](unsigned char ch) { return std::tolower(ch); });
            if (key == "authorization" || key == "apikey" || key == "cookie") continue;
            headers[key] = v;
        }
        const std::string headerText = headers.dump();  // the request was checked to be UTF-8
        const std::string claimsText = auth.claims.dump();

        auto lease = pool.acquire();
        PGconn* c = lease->get();
        std::optional<PgFailure> failure;
        Deadline deadline{Clock::now() + std::chrono::milliseconds(options.statementTimeoutMs) + std::chrono::seconds(1),
                          options.conninfo, std::chrono::seconds(1)};
        auto lost = [&] { return PQstatus(c) != CONNECTION_OK && !deadline.passed; };
        run(c, st.readOnly ? "begin isolation level read committed read only" : "begin", {}, failure, &deadline);
        if (!failure)
            run(c,
                "select set_config('role', $1, true), set_config('statement_timeout', $2, true), "
                "set_config('request.jwt.claims', $3, true), set_config('request.headers', $4, true), "
                "set_config('request.method', $5, true), set_config('request.path', $6, true)",
                {auth.role, std::to_string(options.statementTimeoutMs), claimsText, headerText, req.method, req.path},
                failure, &deadline);
        // Rows the anonymous role creates are counted around its statement: the session's insert
        // counts also hold earlier transactions' until they are reported, so only the difference
        // is this request's.
        const bool counted = !st.readOnly && auth.role == "anon";
        std::optional<long long> insertedBefore;
        if (!failure && counted) insertedBefore = insertedRows(c, failure, deadline);
        if (!failure) {
            auto r = run(c, st.sql, st.params, failure, &deadline);
            if (!failure && PQntuples(r.get()) > 0)
                for (int i = 0; i < PQnfields(r.get()); ++i)
                    firstRow.push_back(PQgetisnull(r.get(), 0, i) ? std::nullopt
                                                                  : std::optional<std::string>(PQgetvalue(r.get(), 0, i)));
        }
        if (!failure && counted) {
            const long long after = insertedRows(c, failure, deadline);
            // Unknown is refused like too many: the bound holds whatever the catalog answers.
            const long long created = insertedBefore && after >= *insertedBefore ? after - *insertedBefore : -1;
            if (!failure && created != 0 &&
                (created < 0 || !withinRowTotal(c, auth.role, deadline, failure) ||
                 !rowBudget.take(req.remote_addr, created, options.clock())) &&
                !deadline.passed) {
                std::optional<PgFailure> ignored;
                run(c, "rollback", {}, ignored, &deadline);
                if (lost()) throw DatabaseUnavailable("connection lost");
                throw ApiError(429, "PGRST429", "Too many new rows; try again later");
            }
        }
        if (lost()) throw DatabaseUnavailable("connection lost");
        if (deadline.passed) return failure;
        std::optional<PgFailure> endFailure;
        run(c, failure ? "rollback" : "commit", {}, endFailure, &deadline);
        if (lost()) throw DatabaseUnavailable("connection lost");
        if (!failure && endFailure) failure = endFailure;
        return failure;
    }

    void answerPgFailure(httplib::Response& res, const PgFailure& f, const Auth& auth) {
        const int status = statusForSqlState(f.state, auth.role == "anon");
        if (status == 503) return answerError(res, 503, "PGRST000", kConnectionLost);
        answerError(res, status, f.state, f.message, nullable(f.details), nullable(f.hint));
    }

    void handleRead(const httplib::Request& req, httplib::Response& res, const std::string& table) {
        const Auth auth = authenticate(req);
        const auto st = withCache([&](const SchemaCache& c) { return buildRead(c, table, parseQuery(req.target)); });
        std::vector<std::optional<std::string>> row;
        if (auto f = execute(auth, req, st, row)) return answerPgFailure(res, *f, auth);
        const std::string body = row.size() > 0 && row[0] ? *row[0] : "[]";
        const long long count = row.size() > 1 && row[1] ? std::stoll(*row[1]) : 0;
        const std::string accept = req.get_header_value("Accept");
        if (accept.find("application/vnd.pgrst.object+json") != std::string::npos) {
            if (count != 1)
                return answerError(res, 406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
                                   "The result contains " + std::to_string(count) + " rows");
            json arr = json::parse(body);
            res.status = 200;
            res.set_content(arr.at(0).dump(), "application/vnd.pgrst.object+json; charset=utf-8");
        } else {
            res.status = 200;
            res.set_content(body, "application/json; charset=utf-8");
        }
        res.set_header("Content-Range", count > 0 ? "0-" + std::to_string(count - 1) + "/*" : "*/*");
    }

    void handleCall(const httplib::Request& req, httplib::Response& res, const std::string& function) {
        const Auth auth = authenticate(req);
        json args = json::object();
        if (!req.body.empty()) {
            // Bounded before parsing: the parser and the serialiser recurse once per level.
            if (!jsonDepthWithin(req.body, kMaxJsonDepth))
                throw ApiError(400, "PGRST102", "Empty or invalid json",
                               "JSON nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
            args = json::parse(req.body, nullptr, false);
            if (args.is_discarded())
                throw ApiError(400, "PGRST102", "Empty or invalid json");
        }
        const auto st = withCache([&](const SchemaCache& c) { return buildCall(c, function, args); });
        std::vector<std::optional<std::string>> row;
        if (auto f = execute(auth, req, st, row)) return answerPgFailure(res, *f, auth);
        if (st.returnsNothing) {
            res.status = 204;
            return;
        }
        res.status = 200;
        res.set_content(row.empty() || !row[0] ? "null" : *row[0], "application/json; charset=utf-8");
    }

    // What PostgreSQL would refuse as text: bytes that are not UTF-8, and NUL, which libpq would
    // silently cut the value at. Checked before anything else reads the request.
    static void checkText(const std::string& text) {
        if (text.find('\0') != std::string::npos)
            throw ApiError(400, "22021", "invalid byte sequence for encoding \"UTF8\": 0x00");
        if (!validUtf8(text)) throw ApiError(400, "22021", "invalid byte sequence for encoding \"UTF8\"");
    }
    static void checkRequestText(const httplib::Request& req) {
        checkText(req.path);
        for (const auto& [key, value] : parseQuery(req.target)) {
            checkText(key);
            checkText(value);
        }
        for (const auto& [key, value] : req.headers) {
            checkText(key);
            checkText(value);
        }
    }

    // The path as logged: bytes outside printable ASCII percent-encoded, so that no request can
    // write a line of its own into the log.
    static std::string printable(const std::string& text) {
        static const char* hex = "0123456789ABCDEF";
        std::string out;
        for (unsigned char c : text) {
            if (c > 0x20 && c < 0x7f && c != '%') {
                out += static_cast<char>(c);
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
        return out;
    }

    void logAnswer(const httplib::Request& req, const httplib::Response& res, Clock::time_point started) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        log(printable(req.method) + " " + printable(req.path) + " " + std::to_string(res.status) + " " +
                std::to_string(ms.count()) + "ms",
            res.status);
    }

    template <class Fn>
    void guarded(const httplib::Request& req, httplib::Response& res, Fn&& fn) {
        const auto started = std::chrono::steady_clock::now();
        try {
            checkRequestText(req);
            fn();
        } catch (const ApiError& e) {
            answerError(res, e.status, e.code, e.what(), nullable(e.details), nullable(e.hint));
        } catch (const DatabaseUnavailable&) {
            answerError(res, 503, "PGRST000", kConnectionLost);
        } catch (const std::exception&) {
            answerError(res, 500, "XX000", "Internal server error");
        }
        logAnswer(req, res, started);
    }

    // Whether the Host names this gateway itself. A page in the user's browser that points its own
    // name at 127.0.0.1 (DNS rebinding) still sends that name, so it is refused here.
    bool ownHost(const std::string& host) const {
        const std::string port = std::to_string(this->port);
        for (const char* name : {"127.0.0.1", "localhost"}) {
            if (host == std::string(name) + ":" + port) return true;
            if (this->port == 80 && host == name) return true;
        }
        return false;
    }

    // What a browser page must not get past, checked before any route: a foreign Host, a body that
    // does not say it is JSON (a form or text/plain post needs no preflight), and any preflight
    // (the application never sends one, so no origin gets permission).
    static bool isJson(const std::string& contentType) {
        std::string media = contentType.substr(0, contentType.find(';'));
        const auto first = media.find_first_not_of(" \t");
        const auto last = media.find_last_not_of(" \t");
        media = first == std::string::npos ? "" : media.substr(first, last - first + 1);
        std::transform(media.begin(), media.end(), media.begin(), [](unsigned char ch) { return std::tolower(ch); });
        return media == "application/json";
    }
    void gate(const httplib::Request& req) const {
        if (!ownHost(req.get_header_value("Host")))
            throw ApiError(421, "PGRST421", "This gateway answers only requests addressed to 127.0.0.1 or localhost");
        if (req.method == "OPTIONS") throw ApiError(403, "PGRST403", "Cross-origin requests are not allowed");
        // Runs before the body is read: its headers say whether there is one (the connection layer
        // framed it by its Content-Length, and drops it whether or not it is read).
        const bool body = req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0";
        if (body && req.method != "GET" && req.method != "HEAD" && !isJson(req.get_header_value("Content-Type")))
            throw ApiError(415, "PGRST107", "The request's body must be sent as application/json");
        // As a hosted gateway does: the install's key or nothing (a page cannot add either header
        // without a preflight, which is refused above).
        if (req.get_header_value("apikey").empty() && req.get_header_value("Authorization").empty())
            throw ApiError(401, "PGRST302", "No API key found in request", std::nullopt,
                           "Send the project's key as apikey or as Authorization: Bearer");
    }

    void routes() {
        server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            try {
                gate(req);
                return httplib::Server::HandlerResponse::Unhandled;
            } catch (const ApiError& e) {
                answerError(res, e.status, e.code, e.what(), nullable(e.details), nullable(e.hint));
                logAnswer(req, res, Clock::now());
                return httplib::Server::HandlerResponse::Handled;
            }
        });
        server.Get(R"(/rest/v1/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            guarded(req, res, [&] { handleRead(req, res, req.matches[1]); });
        });
        server.Post(R"(/rest/v1/rpc/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            guarded(req, res, [&] { handleCall(req, res, req.matches[1]); });
        });
        // The application never writes tables; their write methods are not served.
        auto notAllowed = [this](const httplib::Request& req, httplib::Response& res) {
            guarded(req, res, [&] {
                throw ApiError(405, "PGRST117", "Unsupported HTTP method: " + req.method);
            });
        };
        server.Post(R"(/rest/v1/([^/]+))", notAllowed);
        server.Patch(R"(/rest/v1/([^/]+))", notAllowed);
        server.Put(R"(/rest/v1/([^/]+))", notAllowed);
        server.Delete(R"(/rest/v1/([^/]+))", notAllowed);
        // Answers httplib gives before any route runs (unknown path, bad request line) get a
        // PostgREST-shaped body and a log line too.
        server.set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
            if (!res.body.empty()) return;
            const auto [code, message] = unreadable(res.status);
            answerError(res, res.status, code, message);
            log(printable(req.method) + " " + printable(req.path) + " " + std::to_string(res.status), res.status);
        });
    }
};

Gateway::Gateway(Options options) : impl_(std::make_unique<Impl>(std::move(options))) { impl_->routes(); }

Gateway::~Gateway() { stop(); }

int Gateway::bind(int port) {
    impl_->loadSchema();
    // Loopback only: this is local tooling, never a service for other machines.
    const int bound = impl_->server.bindLoopback(port);
    if (bound <= 0) throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    impl_->port = bound;
    return bound;
}

void Gateway::serve() { impl_->server.listen_after_bind(); }

int Gateway::startInBackground(int port) {
    const int bound = bind(port);
    serveInBackground();
    return bound;
}

void Gateway::serveInBackground() {
    impl_->thread = std::thread([this] { serve(); });
    // listen_after_bind() starts accepting at once; wait until the loop runs so stop() works.
    while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Gateway::requestStop() {
    if (impl_) impl_->server.stop();
}

void Gateway::stop() {
    if (!impl_) return;
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_->server.closeConnections();
    impl_->logLeftOut();
}

}  // namespace pelko::gateway

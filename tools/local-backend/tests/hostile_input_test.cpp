// The gateway under hostile or broken input and failing peers: each case once crashed it, hung it,
// corrupted data or leaked a database state into the next request.

#include "gateway.h"
#include "jwt.h"
#include "pg_test_support.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

using json = nlohmann::json;
using pelko::pgtest::Connection;
using pelko::pgtest::TestDatabase;

namespace {

const std::string kSecret = "hostile-input-secret-with-32-characters!";
const std::string kId = std::string(64, 'a');
const std::string kIv = std::string(24, '0');
const std::string kTag = std::string(32, '1');

// A gateway on its own database with the options a test needs; records its log lines. Its
// connections' time limits run on `clock`, which only the test moves.
class Hostile : public ::testing::Test {
protected:
    TestDatabase db;
    std::unique_ptr<pelko::gateway::Gateway> gateway;
    int port = 0;
    std::mutex logMutex;
    std::vector<std::string> logLines;
    const std::string anonKey = pelko::gateway::signJwt({{"role", "anon"}}, kSecret);
    std::atomic<long long> clockMs{0};

    void advanceClock(std::chrono::milliseconds by) { clockMs += by.count(); }

    // The gateway, neither bound nor serving yet.
    void create(std::function<void(pelko::gateway::Options&)> adjust = {}) {
        pelko::gateway::Options o;
        o.conninfo = "host=" + pelko::pgtest::socketDir() + " dbname=" + db.name() + " user=authenticator";
        o.jwtSecret = kSecret;
        o.clock = [this] {
            return std::chrono::steady_clock::time_point{} + std::chrono::hours(1) + std::chrono::milliseconds(clockMs);
        };
        o.log = [this](const std::string& line) {
            std::lock_guard g(logMutex);
            logLines.push_back(line);
        };
        if (adjust) adjust(o);
        gateway = std::make_unique<pelko::gateway::Gateway>(o);
    }
    void start(std::function<void(pelko::gateway::Options&)> adjust = {}) {
        create(std::move(adjust));
        port = gateway->startInBackground(0);
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(port); }
    void TearDown() override {
        if (gateway) gateway->stop();
    }

    std::unique_ptr<httplib::Client> client(int timeoutSeconds = 10) {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
        c->set_read_timeout(timeoutSeconds, 0);
        c->set_connection_timeout(timeoutSeconds, 0);
        return c;
    }
    httplib::Headers headers(httplib::Headers extra = {}) {
        extra.emplace("apikey", anonKey);
        extra.emplace("Authorization", "Bearer " + anonKey);
        return extra;
    }
    httplib::Result rpc(httplib::Client& c, const std::string& fn, const std::string& body) {
        return c.Post(("/rest/v1/rpc/" + fn).c_str(), headers(), body, "application/json");
    }
    httplib::Result add(httplib::Client& c, const std::string& id, const std::string& data) {
        return rpc(c, "addwalletconfigs", json{{"id", id}, {"data", data}, {"iv", kIv}, {"tag", kTag}}.dump());
    }
    std::string lastLog() {
        std::lock_guard g(logMutex);
        return logLines.empty() ? "" : logLines.back();
    }
};

// A raw connection to the gateway, for requests no HTTP client would send.
struct RawConnection {
    int fd = -1;
    // `receiveBuffer` (bytes, 0 for the system's) is set before the connection is made.
    explicit RawConnection(int port, int receiveBuffer = 0) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("connect failed");
        timeval tv{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~RawConnection() { ::close(fd); }
    bool send(const std::string& bytes) { return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()); }
    // Everything until the server closes (or 10 s pass).
    std::string readAll() {
        std::string out;
        char buf[4096];
        ssize_t n;
        while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, size_t(n));
        return out;
    }
};

void expectError(const httplib::Result& res, int status, const std::string& code) {
    ASSERT_TRUE(res) << "no answer";
    EXPECT_EQ(res->status, status) << res->body;
    json body = json::parse(res->body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << res->body;
    for (const char* key : {"code", "details", "hint", "message"}) EXPECT_TRUE(body.contains(key)) << key;
    EXPECT_EQ(body.value("code", ""), code) << res->body;
}

std::string deepJson(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST_F(Hostile, DeepOrLargeInputIsRefusedBeforeParsing) {
    start();
    auto c = client();
    // 100,000 levels in about 200 KB, no key needed: refused, and the gateway still answers.
    expectError(rpc(*c, "getwalletconfigs", R"({"get_id":)" + deepJson(100000) + "}"), 400, "PGRST102");
    expectError(rpc(*c, "getwalletconfigs", deepJson(100000)), 400, "PGRST102");
    // A deep token header is read before its signature is checked.
    const std::string deepToken = pelko::gateway::base64UrlEncode("{\"a\":" + deepJson(2000) + "}") + ".e30.sig";
    expectError(c->Get("/rest/v1/tokens?select=id", {{"Authorization", "Bearer " + deepToken}}), 401, "PGRST301");
    // Over the body limit: a PostgREST-shaped 413.
    expectError(rpc(*c, "getwalletconfigs", R"({"get_id":")" + std::string(1100000, 'a') + "\"}"), 413, "54000");
    // Moderate nesting is still served (the argument is text, so the array is a value).
    auto ok = rpc(*c, "getwalletconfigs", R"({"get_id":)" + json(deepJson(40)).dump() + "}");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200) << ok->body;
    EXPECT_EQ(c->Get("/rest/v1/tokens?select=id&id=eq.1", headers())->body, R"([{"id":1}])");
}

TEST_F(Hostile, UndecodableInputEndsItsTransactionAndIsRefused) {
    // One pooled connection: whatever one request leaves open, the next one inherits.
    start([](auto& o) { o.poolSize = 1; });
    RawConnection raw(port);
    raw.send("GET /rest/v1/wallet_configs?select=id HTTP/1.1\r\nHost: " + host() + "\r\nx-wallet-id: \xff\xfe\xfd\r\n"
             "apikey: " + anonKey + "\r\nConnection: close\r\n\r\n");
    const std::string answer = raw.readAll();
    EXPECT_EQ(answer.rfind("HTTP/1.1 400", 0), 0u) << answer;
    const json body = json::parse(answer.substr(answer.find("\r\n\r\n") + 4), nullptr, false);
    EXPECT_EQ(body.value("code", ""), "22021") << answer;
    EXPECT_TRUE(body.contains("details") && body.contains("hint") && body.contains("message"));
    EXPECT_EQ(lastLog().rfind("GET /rest/v1/wallet_configs 400 ", 0), 0u) << lastLog();

    for (const std::string target : {"/rest/v1/app_token?internal_id=eq.%FF%FE", "/rest/v1/app_token%FF?select=id",
                                     "/rest/v1/app_token?internal_id=eq.a%00b"}) {
        auto c = client();
        expectError(c->Get(target.c_str(), headers()), 400, "22021");
    }
    // The next write runs on the same connection, in a fresh read-write transaction.
    auto c = client();
    auto write = add(*c, kId, "0a");
    ASSERT_TRUE(write);
    EXPECT_EQ(write->status, 204) << write->body;
    // A path cannot write a line of its own into the log.
    c->Get("/rest/v1/x%0Aforged%20line", headers());
    EXPECT_EQ(lastLog().find('\n'), std::string::npos) << lastLog();
}

TEST_F(Hostile, NulBytesAreRefusedNotCutShort) {
    start();
    auto c = client();
    expectError(rpc(*c, "addwalletconfigs",
                    R"({"id":")" + kId + R"(","data":"beef\u0000zz","iv":")" + kIv + R"(","tag":")" + kTag + R"("})"),
                400, "22P05");
    Connection admin(db.conninfo());
    EXPECT_EQ(admin.exec("select count(*) from wallet_configs").at(0, 0), "0");
    expectError(rpc(*c, "getwalletconfigs", R"({"get_id":"a\u0000"})"), 400, "22P05");
}

// The gateway's sockets in this process: the one listening on `port` and the connections it
// accepted there.
struct GatewaySockets {
    int listening = -1;
    std::vector<int> accepted;
};
GatewaySockets gatewaySockets(int port) {
    GatewaySockets found;
    DIR* dir = ::opendir("/proc/self/fd");
    while (dirent* e = ::readdir(dir)) {
        const int fd = std::atoi(e->d_name);
        sockaddr_in local{}, peer{};
        socklen_t l1 = sizeof local, l2 = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &l1) != 0 || local.sin_family != AF_INET) continue;
        if (ntohs(local.sin_port) != port) continue;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &l2) != 0) found.listening = fd;
        else found.accepted.push_back(fd);
    }
    ::closedir(dir);
    return found;
}

// The socket the gateway accepted for this process's own connection to `port`.
std::optional<int> acceptedSocketOption(int port, int level, int option) {
    std::optional<int> found;
    for (const int fd : gatewaySockets(port).accepted) {
        int value = 0;
        socklen_t len = sizeof value;
        if (::getsockopt(fd, level, option, &value, &len) == 0) found = value;
    }
    return found;
}

// Answers go out at once, and what the kernel may hold of them for one client is fixed and small:
// left to itself it grew an accepted socket's send buffer to megabytes (4 MiB for a client that
// never read), beside a cap that counted none of it.
TEST_F(Hostile, AnswersAreSentAtOnceFromAFixedSendBuffer) {
    start();
    auto c = client();
    c->set_keep_alive(true);
    ASSERT_EQ(c->Get("/rest/v1/tokens?select=id&id=eq.1", headers())->status, 200);
    const auto nodelay = acceptedSocketOption(port, IPPROTO_TCP, TCP_NODELAY);
    ASSERT_TRUE(nodelay.has_value()) << "the accepted connection was not found";
    EXPECT_NE(*nodelay, 0);
    const auto sendBuffer = acceptedSocketOption(port, SOL_SOCKET, SO_SNDBUF);
    ASSERT_TRUE(sendBuffer.has_value());
    EXPECT_LE(*sendBuffer, 64 * 1024) << "the accepted socket's send buffer is left to the kernel";
}

TEST_F(Hostile, SlowClientsNeitherStarveOthersNorStayForever) {
    start([](auto& o) { o.requestTimeoutMs = 1500; });
    // Twenty clients, each holding a request open one header line at a time (more than the workers).
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 20; ++i) {
        slow.push_back(std::make_unique<RawConnection>(port));
        slow.back()->send("GET /rest/v1/tokens HTTP/1.1\r\nHost: " + host() + "\r\n");
    }
    for (auto& s : slow) s->send("X-Slow: 1\r\n");
    // A normal request is answered while they dawdle (before: not at all until they finished).
    auto c = client();
    auto res = c->Get("/rest/v1/tokens?select=id&id=eq.1", headers());
    ASSERT_TRUE(res) << "a normal request was starved by slow clients";
    EXPECT_EQ(res->body, R"([{"id":1}])");
    // Past the time limit the slow requests are refused and their connections closed.
    advanceClock(std::chrono::milliseconds(1501));
    for (auto& s : slow) {
        const std::string answer = s->readAll();
        EXPECT_EQ(answer.rfind("HTTP/1.1 408", 0), 0u) << answer;
    }
    // A request that arrives whole in several pieces is still served.
    RawConnection pieces(port);
    pieces.send("GET /rest/v1/tokens?select=id&id=eq.1 HTTP/1.1\r\n");
    pieces.send("Host: " + host() + "\r\napikey: " + anonKey + "\r\n");
    pieces.send("Connection: close\r\n\r\n");
    const std::string answer = pieces.readAll();
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
}

// Whether the socket has something to read (or was closed) within one poll of `ms`.
bool readable(int fd, int ms) {
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    return ::poll(&p, 1, ms) > 0;
}

// One poll of a wait that counts polls: 10 ms or more on a loaded machine.
void pollOnce() { ::poll(nullptr, 0, 10); }

// Non-blocking connections to the gateway, each begun with connect() and not waited for.
std::vector<int> connectAll(int port, int count) {
    std::vector<int> fds;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd < 0) break;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
            ::close(fd);
            break;
        }
        fds.push_back(fd);
    }
    return fds;
}

// Lets this process open `wanted` descriptors if its hard limit allows; answers how many it may.
rlim_t raiseDescriptorLimit(rlim_t wanted) {
    rlimit l{};
    ::getrlimit(RLIMIT_NOFILE, &l);
    if (l.rlim_cur < wanted) {
        l.rlim_cur = std::min(wanted, l.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &l);
        ::getrlimit(RLIMIT_NOFILE, &l);
    }
    return l.rlim_cur;
}

// A figure of this process's memory from /proc/self/status, in KiB ("VmRSS", "VmHWM").
long long memoryKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::atoll(line.c_str() + field.size() + 1);
    return -1;
}

// Connections that each announce a body of 1 MiB, send all of it but its last byte, and stall.
class StalledFlood {
public:
    StalledFlood(int port, int count, std::string request) : request_(std::move(request)) {
        fds_ = connectAll(port, count);
        sent_.assign(fds_.size(), 0);
        closed_.assign(fds_.size(), false);
    }
    ~StalledFlood() {
        for (int fd : fds_) ::close(fd);
    }
    size_t size() const { return fds_.size(); }

    // Sends on every connection as far as the gateway takes it, until each has sent all but the
    // last byte or was closed; false if that is not over after `maxPolls` polls.
    bool send(int maxPolls) {
        const size_t whole = request_.size() - 1;
        for (int polls = 0; polls < maxPolls; ++polls) {
            std::vector<pollfd> waiting;
            std::vector<size_t> which;
            for (size_t i = 0; i < fds_.size(); ++i) {
                if (closed_[i] || sent_[i] == whole) continue;
                waiting.push_back({fds_[i], POLLOUT, 0});
                which.push_back(i);
            }
            if (waiting.empty()) return true;
            ::poll(waiting.data(), waiting.size(), 10);
            for (size_t k = 0; k < waiting.size(); ++k) {
                const size_t i = which[k];
                if (waiting[k].revents & (POLLERR | POLLHUP)) {
                    closed_[i] = true;
                } else if (waiting[k].revents & POLLOUT) {
                    const ssize_t n = ::send(fds_[i], request_.data() + sent_[i], whole - sent_[i], MSG_DONTWAIT | MSG_NOSIGNAL);
                    if (n > 0) sent_[i] += static_cast<size_t>(n);
                    else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) closed_[i] = true;
                }
            }
        }
        return false;
    }

    // Connections the gateway has not closed: it sends nothing on a request still arriving.
    size_t held() const {
        size_t open = 0;
        for (size_t i = 0; i < fds_.size(); ++i)
            if (!closed_[i] && !readable(fds_[i], 0)) ++open;
        return open;
    }

private:
    std::string request_;
    std::vector<int> fds_;
    std::vector<size_t> sent_;
    std::vector<bool> closed_;
};

// 1,600 connections that each announce a 1 MiB body, send all of it but the last byte and stall,
// once held the lot (the gateway grew past 600 MB): now it keeps at most its connection cap and the
// bytes its buffer cap allows, closing the quietest to make room, and a request that comes while
// they stall is answered at once. Closed one after the other to make room, their buffers once
// stayed resident after they were freed (the gateway grew by 70 to 120 MiB under a 64 MiB cap).
TEST_F(Hostile, AFloodOfStalledConnectionsStaysWithinTheCaps) {
    constexpr int kFlood = 1600;
    if (raiseDescriptorLimit(kFlood + 1000) < kFlood + 1000) GTEST_SKIP() << "too few file descriptors allowed";
    start();
    const pelko::gateway::Options defaults;
    const std::string body(1 << 20, ' ');
    const std::string request = "POST /rest/v1/rpc/getwalletconfigs HTTP/1.1\r\nHost: " + host() + "\r\napikey: " + anonKey +
                                "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\n\r\n" + body;
    // The peak resident size counts from here.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long long before = memoryKiB("VmRSS");

    StalledFlood flood(port, kFlood, request);
    ASSERT_EQ(flood.size(), size_t(kFlood));
    ASSERT_TRUE(flood.send(100000)) << "the flood's connections neither took their bytes nor closed";
    // The gateway has taken every connection that waited and read what arrived on each.
    const auto settled = [&] {
        const GatewaySockets sockets = gatewaySockets(port);
        tcp_info listening{};
        socklen_t len = sizeof listening;
        if (::getsockopt(sockets.listening, IPPROTO_TCP, TCP_INFO, &listening, &len) != 0 || listening.tcpi_unacked != 0)
            return false;
        for (const int fd : sockets.accepted) {
            int unread = 0;
            if (::ioctl(fd, FIONREAD, &unread) == 0 && unread > 0) return false;
        }
        return true;
    };
    int polls = 0;
    for (; polls < 20000 && !settled(); ++polls) pollOnce();
    ASSERT_LT(polls, 20000) << "the gateway never read what the flood sent";
    const size_t held = flood.held();
    EXPECT_LE(held, size_t(defaults.maxConnections));
    EXPECT_GT(held, 0u);

    // An ordinary request while the flood holds (the test's clock stands, so none of the flood's
    // times out): the connection waiting longest makes room for it, and it is answered.
    RawConnection ordinary(port);
    ordinary.send("GET /rest/v1/tokens?select=id&id=eq.1 HTTP/1.1\r\nHost: " + host() + "\r\napikey: " + anonKey +
                  "\r\nConnection: close\r\n\r\n");
    for (polls = 0; polls < 2000 && !readable(ordinary.fd, 10); ++polls) {
    }
    EXPECT_LT(polls, 2000) << "the ordinary request waited behind the flood";
    const std::string answer = ordinary.readAll();
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_TRUE(answer.ends_with(R"([{"id":1}])")) << answer;
    EXPECT_GT(flood.held(), 0u) << "the flood was let go before the request was answered";

    // What the flood made the gateway hold: at most its buffer cap, beside the threads' and the
    // allocator's own. Under AddressSanitizer freed blocks wait in its quarantine (256 MiB), and
    // its shadow and bookkeeping come on top.
    long long boundKiB = static_cast<long long>(defaults.maxBufferedBytes >> 10) + 32 * 1024;
#if defined(__SANITIZE_ADDRESS__)
    boundKiB += 256 * 1024 + boundKiB / 2;
#endif
    const long long grown = memoryKiB("VmHWM") - before;
    EXPECT_LT(grown, boundKiB) << "the flood grew the resident size by " << grown / 1024 << " MiB";
}

// A burst of connections that arrives before the gateway accepts any waits in its listen backlog:
// every handshake completes (a backlog of 5 completed 6 and dropped the rest, each retried a second
// later), and once the gateway accepts, the burst is served in turn.
TEST_F(Hostile, ABurstOfConnectionsWaitsInTheBacklog) {
    int somaxconn = 0;
    std::ifstream("/proc/sys/net/core/somaxconn") >> somaxconn;
    const int burst = std::min(256, somaxconn);
    if (burst < 16) GTEST_SKIP() << "the system's listen backlog is " << somaxconn;
    create();
    port = gateway->bind(0);
    const std::vector<int> fds = connectAll(port, burst);
    ASSERT_EQ(fds.size(), size_t(burst));
    const auto connected = [&] {
        std::vector<pollfd> p;
        for (int fd : fds) p.push_back({fd, POLLOUT, 0});
        ::poll(p.data(), p.size(), 0);
        return std::count_if(p.begin(), p.end(), [](const pollfd& e) { return e.revents & POLLOUT; });
    };
    int polls = 0;
    for (; polls < 500 && connected() < burst; ++polls) pollOnce();
    EXPECT_EQ(connected(), burst) << "handshakes left waiting";

    gateway->serveInBackground();
    const std::string probe = "GET /rest/v1/tokens?select=id&id=eq.1 HTTP/1.1\r\nHost: " + host() + "\r\napikey: " +
                              anonKey + "\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(::send(fds.back(), probe.data(), probe.size(), MSG_NOSIGNAL), ssize_t(probe.size()));
    for (polls = 0; polls < 2000 && !readable(fds.back(), 10); ++polls) {
    }
    char answer[12] = {};
    EXPECT_EQ(::recv(fds.back(), answer, sizeof answer, 0), ssize_t(sizeof answer));
    EXPECT_EQ(std::string(answer, sizeof answer), "HTTP/1.1 200");
    for (int fd : fds) ::close(fd);
}

// The statuses of the answers in what a connection received, in order, and whether the last one
// said it closes the connection.
struct Answers {
    std::vector<int> statuses;
    bool closes = false;
};
Answers answersIn(const std::string& stream) {
    Answers a;
    size_t pos = 0;
    while (pos < stream.size() && stream.compare(pos, 9, "HTTP/1.1 ") == 0) {
        const size_t end = stream.find("\r\n\r\n", pos);
        if (end == std::string::npos) break;
        const std::string head = stream.substr(pos, end - pos);
        a.statuses.push_back(std::atoi(head.c_str() + 9));
        a.closes = head.find("\r\nConnection: close") != std::string::npos;
        const size_t length = head.find("\r\nContent-Length: ");
        pos = end + 4 + (length == std::string::npos ? 0 : std::stoul(head.substr(length + 18)));
    }
    if (pos > stream.size()) a.statuses.back() = -1;              // its body is still on the way
    else if (pos != stream.size()) a.statuses.push_back(-1);      // bytes that are no answer, or part of one
    return a;
}

// What a page in the user's browser, or any local program, can put on one kept-alive connection:
// a request the gateway refuses, whose body is a whole request of its own (a keyed add that would
// store a row), then a read. The refused request gets exactly one answer, its body is never served,
// and the connection either stays usable (the read is answered) or is closed after the answer.
TEST_F(Hostile, EachRequestIsReadOnceWhateverItsBodyHolds) {
    start();
    const std::string own = host();
    const std::string args = json{{"id", kId}, {"data", "0a"}, {"iv", kIv}, {"tag", kTag}}.dump();
    const std::string smuggled = "POST /rest/v1/rpc/addwalletconfigs HTTP/1.1\r\nHost: " + own + "\r\napikey: " + anonKey +
                                 "\r\nContent-Type: application/json\r\nContent-Length: " +
                                 std::to_string(args.size()) + "\r\n\r\n" + args;
    const std::string length = "Content-Length: " + std::to_string(smuggled.size()) + "\r\n";
    const std::string key = "apikey: " + anonKey + "\r\n";
    const std::string json = "Content-Type: application/json\r\n";
    const std::string post = "POST /rest/v1/rpc/getwalletconfigs HTTP/1.1\r\n";
    const std::string probe = "GET /rest/v1/tokens?select=id&id=eq.1 HTTP/1.1\r\nHost: " + own + "\r\n" + key +
                              "Connection: close\r\n\r\n";
    auto chunk = [&](const std::string& announced) { return announced + "\r\n" + smuggled + "\r\n0\r\n\r\n"; };
    struct Case {
        std::string name;
        std::string bytes;  // the refused request, its body included
        int status;
        bool closes;  // else the read that follows is answered on the same connection
    };
    const std::vector<Case> cases = {
        {"foreign host", post + "Host: attacker.example:" + std::to_string(port) + "\r\n" + key + json + length + "\r\n" + smuggled, 421, false},
        {"plain text from a page", post + "Host: " + own + "\r\nContent-Type: text/plain\r\n" + length + "\r\n" + smuggled, 415, false},
        {"form from a page", post + "Host: " + own + "\r\nContent-Type: application/x-www-form-urlencoded\r\n" + length + "\r\n" + smuggled, 415, false},
        {"preflight with a body", "OPTIONS /rest/v1/rpc/addwalletconfigs HTTP/1.1\r\nHost: " + own +
                                      "\r\nOrigin: https://attacker.example\r\nAccess-Control-Request-Method: POST\r\n" + length + "\r\n" + smuggled, 403, false},
        {"no key", post + "Host: " + own + "\r\n" + json + length + "\r\n" + smuggled, 401, false},
        {"read with a body", "GET /rest/v1/tokens?select=id&id=eq.2 HTTP/1.1\r\nHost: " + own + "\r\n" + key + length + "\r\n" + smuggled, 200, false},
        {"body without a length", post + "Host: " + own + "\r\n" + key + json + "\r\n" + smuggled, 411, true},
        {"chunked above the limit", post + "Host: " + own + "\r\n" + key + json + "Transfer-Encoding: chunked\r\n\r\n" + chunk("200000"), 411, true},
        {"chunked beside a length", post + "Host: " + own + "\r\n" + key + json + "Content-Length: 0\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                        chunk(std::to_string(smuggled.size())), 411, true},
        {"two lengths", post + "Host: " + own + "\r\n" + key + json + "Content-Length: 0\r\n" + length + "\r\n" + smuggled, 400, true},
        {"two hosts", post + "Host: " + own + "\r\nHost: attacker.example\r\n" + key + json + length + "\r\n" + smuggled, 400, true},
        {"a header line ending in a bare line feed", post + "Host: " + own + "\r\n" + key + json + "X-Pad: 1\nContent-Length: 0\r\n" + length + "\r\n" + smuggled, 400, true},
        {"a NUL in a header name", post + "Host: " + own + "\r\n" + key + json + std::string("X-A\0B: 1\r\n", 10) + length + "\r\n" + smuggled, 400, true},
        {"a blank before the colon", post + "Host: " + own + "\r\n" + key + json + "Content-Length : " + std::to_string(smuggled.size()) + "\r\n\r\n" + smuggled, 400, true},
        {"a length above the limit", post + "Host: " + own + "\r\n" + key + json + "Content-Length: 2000000\r\n\r\n" + smuggled, 413, true},
    };
    Connection admin(db.conninfo());
    for (const auto& c : cases) {
        RawConnection raw(port);
        raw.send(c.bytes + probe);
        const std::string received = raw.readAll();
        const Answers answers = answersIn(received);
        const std::vector<int> expected = c.closes ? std::vector<int>{c.status} : std::vector<int>{c.status, 200};
        EXPECT_EQ(answers.statuses, expected) << c.name << "\n" << received;
        EXPECT_TRUE(answers.closes) << c.name << "\n" << received;
        if (!c.closes) {
            EXPECT_NE(received.find(R"([{"id":1}])"), std::string::npos) << c.name << "\n" << received;
        }
        EXPECT_EQ(admin.exec("select count(*) from wallet_configs").at(0, 0), "0") << c.name;
    }
}

// A client that announces a body and waits to be asked for it is asked once, and its request is
// then answered as any other.
TEST_F(Hostile, AClientWaitingToSendItsBodyIsAskedOnce) {
    start();
    const std::string args = json{{"get_id", kId}}.dump();
    RawConnection raw(port);
    raw.send("POST /rest/v1/rpc/getwalletconfigs HTTP/1.1\r\nHost: " + host() + "\r\napikey: " + anonKey +
             "\r\nContent-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: " +
             std::to_string(args.size()) + "\r\nConnection: close\r\n\r\n");
    std::string asked;
    char byte;
    while (asked.find("\r\n\r\n") == std::string::npos && ::recv(raw.fd, &byte, 1, 0) == 1) asked += byte;
    EXPECT_EQ(asked, "HTTP/1.1 100 Continue\r\n\r\n");
    raw.send(args);
    const std::string received = raw.readAll();
    EXPECT_EQ(answersIn(received).statuses, std::vector<int>{200}) << received;
    EXPECT_TRUE(received.ends_with("\r\n\r\n[]")) << received;
}

// The status of the first answer the connection receives; -1 when it closes (or 10 s pass) before
// a whole answer came.
int firstAnswer(RawConnection& c) {
    std::string received;
    char buf[4096];
    while (true) {
        const Answers a = answersIn(received);
        if (!a.statuses.empty() && a.statuses.front() != -1) return a.statuses.front();
        const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
        if (n <= 0) return -1;
        received.append(buf, size_t(n));
    }
}

// `count` clients that each send `request` `times` over and read nothing. Little room between the
// gateway and each of them: the clients take 4 KB at most, and the gateway's side of each
// connection holds 4 KB unsent. None when the gateway does not take the connections.
std::vector<std::unique_ptr<RawConnection>> pipelining(int port, int count, int times, const std::string& request) {
    std::vector<std::unique_ptr<RawConnection>> clients;
    for (int i = 0; i < count; ++i) clients.push_back(std::make_unique<RawConnection>(port, 4096));
    int polls = 0;
    for (; polls < 2000 && gatewaySockets(port).accepted.size() < size_t(count); ++polls) pollOnce();
    if (polls == 2000) return {};
    for (const int fd : gatewaySockets(port).accepted) {
        const int size = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
    std::string requests;
    for (int i = 0; i < times; ++i) requests += request;
    for (auto& c : clients)
        if (!c->send(requests)) return {};
    return clients;
}

// Clients that pipeline requests and never read their answers once held every worker: a worker
// answered all of a connection's requests and waited up to 5 s on each answer it could not write,
// so an ordinary request waited 20 s behind 16 such clients. Now a worker answers one request and
// gives the connection back, and what cannot be written waits in the wait loop: beside 64 of them
// an ordinary request is answered while each still waits on its unread answers, and a client
// that reads at last gets all its answers, in order.
TEST_F(Hostile, ClientsThatPipelineAndNeverReadHoldNoWorker) {
    start();
    constexpr int kPipeliners = 64, kRequests = 24;
    const std::string read = "GET /rest/v1/app_token?select=* HTTP/1.1\r\nHost: " + host() + "\r\napikey: " + anonKey + "\r\n\r\n";
    {
        RawConnection once(port);
        once.send(read.substr(0, read.size() - 2) + "Connection: close\r\n\r\n");
        const std::string answer = once.readAll();
        ASSERT_EQ(answersIn(answer).statuses, std::vector<int>{200}) << answer;
        ASSERT_GT(answer.size(), 2000u) << "an answer must be larger than what the buffers below hold";
    }
    const auto pipeliners = pipelining(port, kPipeliners, kRequests, read);
    ASSERT_EQ(pipeliners.size(), size_t(kPipeliners)) << "the gateway did not take the connections";
    int polls = 0;
    // The gateway begins to answer every one of them.
    const auto answering = [&] {
        return std::all_of(pipeliners.begin(), pipeliners.end(), [](const auto& p) { return readable(p->fd, 0); });
    };
    for (polls = 0; polls < 2000 && !answering(); ++polls) pollOnce();
    EXPECT_TRUE(answering()) << "some of the pipelining clients were never answered";

    RawConnection ordinary(port);
    ordinary.send("GET /rest/v1/tokens?select=id&id=eq.1 HTTP/1.1\r\nHost: " + host() + "\r\napikey: " + anonKey +
                  "\r\nConnection: close\r\n\r\n");
    for (polls = 0; polls < 100 && !readable(ordinary.fd, 10); ++polls) {
    }
    EXPECT_LT(polls, 100) << "the ordinary request waited behind the pipelining clients";
    const std::string answer = ordinary.readAll();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200") && answer.ends_with(R"([{"id":1}])")) << answer;
    // None of them was given up on meanwhile.
    for (auto& p : pipeliners) {
        tcp_info info{};
        socklen_t len = sizeof info;
        ASSERT_EQ(::getsockopt(p->fd, IPPROTO_TCP, TCP_INFO, &info, &len), 0);
        EXPECT_EQ(info.tcpi_state, TCP_ESTABLISHED) << "a pipelining client was closed before the ordinary request was answered";
    }

    // One reads at last: every answer, whole and in order.
    std::string received;
    char buf[65536];
    const auto whole = [&] {
        const auto statuses = answersIn(received).statuses;
        return statuses.size() >= size_t(kRequests) && statuses.back() != -1;
    };
    for (polls = 0; polls < 3000 && !whole(); ++polls) {
        if (!readable(pipeliners[0]->fd, 10)) continue;
        const ssize_t n = ::recv(pipeliners[0]->fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        received.append(buf, size_t(n));
    }
    EXPECT_EQ(answersIn(received).statuses, std::vector<int>(kRequests, 200));
}

// At the cap a connection that holds a whole request is served before one that has none, whatever
// their ages: a newcomer's request is answered, and the connection made first without a request
// makes room for it. Its client is told so: the request it sends a moment later is answered 503
// (it once went unanswered), and the others' are served.
TEST_F(Hostile, AtTheCapAWholeRequestIsServedBeforeAConnectionWithoutOne) {
    constexpr int kCap = 8;
    start([](auto& o) { o.maxConnections = kCap; });
    const std::string request = "GET /rest/v1/tokens?select=id&id=eq.1 HTTP/1.1\r\nHost: " + host() + "\r\napikey: " +
                                anonKey + "\r\nConnection: close\r\n\r\n";
    std::vector<std::unique_ptr<RawConnection>> first;
    for (int i = 0; i < kCap; ++i) {
        first.push_back(std::make_unique<RawConnection>(port));
        // One at a time, so that the first is the one waiting longest.
        for (int polls = 0; polls < 2000 && gatewaySockets(port).accepted.size() < size_t(i + 1); ++polls) pollOnce();
    }
    ASSERT_EQ(gatewaySockets(port).accepted.size(), size_t(kCap)) << "the gateway did not take the connections";
    RawConnection late(port);
    late.send(request);
    EXPECT_EQ(firstAnswer(late), 200);
    std::vector<int> statuses;
    for (auto& c : first) {
        c->send(request);
        statuses.push_back(firstAnswer(*c));
    }
    std::vector<int> expected(kCap, 200);
    expected.front() = 503;
    EXPECT_EQ(statuses, expected);
}

// Churn at the cap: kept-alive clients send their next requests while newcomers arrive, round
// after round. Every complete request is answered, 503 or its result: the connection closed to
// make room was once one whose request had arrived whole but was not read yet, closed with no
// answer at all (6 % of fresh requests under such a flood), and the client could not tell whether
// an update landed.
TEST_F(Hostile, UnderChurnAtTheCapEveryCompleteRequestIsAnswered) {
    constexpr int kCap = 8, kRounds = 30;
    start([](auto& o) {
        o.maxConnections = kCap;
        o.idleTimeoutMs = 3600 * 1000;
    });
    const std::string keep = "GET /rest/v1/tokens?select=id&id=eq.1 HTTP/1.1\r\nHost: " + host() + "\r\napikey: " + anonKey + "\r\n\r\n";
    const std::string once = keep.substr(0, keep.size() - 2) + "Connection: close\r\n\r\n";
    std::vector<std::unique_ptr<RawConnection>> kept;
    std::map<int, int> statuses;
    for (int round = 0; round < kRounds; ++round) {
        // Kept-alive clients fill the cap, each after an answer of its own, then stay quiet long
        // enough to be closed to make room.
        for (int tries = 0; tries < kCap && kept.size() < size_t(kCap); ++tries) {
            auto c = std::make_unique<RawConnection>(port);
            c->send(keep);
            const int status = firstAnswer(*c);
            ++statuses[status];
            if (status == 200) kept.push_back(std::move(c));
        }
        // Each sends its next request beside a newcomer, unless the gateway has closed it meanwhile
        // to make room (as any client checks a kept-alive connection before it sends on it).
        std::erase_if(kept, [](const auto& c) { return readable(c->fd, 0); });
        std::vector<std::unique_ptr<RawConnection>> fresh;
        for (auto& c : kept) {
            c->send(keep);
            fresh.push_back(std::make_unique<RawConnection>(port));
            fresh.back()->send(once);
        }
        for (auto it = kept.begin(); it != kept.end();) {
            const int status = firstAnswer(**it);
            ++statuses[status];
            it = status == 200 ? it + 1 : kept.erase(it);
        }
        for (auto& c : fresh) ++statuses[firstAnswer(*c)];
    }
    EXPECT_EQ(statuses.count(-1), 0u) << statuses[-1] << " complete requests had no answer";
    for (const auto& [status, count] : statuses) EXPECT_TRUE(status == -1 || status == 200 || status == 503) << status;
    EXPECT_GT(statuses[200], kRounds * kCap / 2) << "too few requests were served";
}

// The status of the first answer on `c` if it comes whole within `ms` (-1 otherwise): the one wait
// on the wall clock, for what a client sees of a flood.
int answerWithin(RawConnection& c, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::string received;
    char buf[4096];
    while (true) {
        const Answers a = answersIn(received);
        if (!a.statuses.empty() && a.statuses.front() != -1) return a.statuses.front();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !readable(c.fd, static_cast<int>(left.count()))) return -1;
        const ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0) return -1;
        received.append(buf, size_t(n));
    }
}

// Floods at the cap, each beside ordinary requests that come one at a time while the flood, on a
// thread of its own, reconnects as fast as it can whatever it is told. A connection counted as
// quiet only a second after its last byte, and one that quiet was all that could make room (1 of 92
// ordinary requests answered beside 300 slow senders); then the moment after accept spared every
// newcomer, and a flood reconnecting some 6,000 times a second filled the cap with spared ones
// (about half the ordinary requests refused). Now a connection that holds a whole request is
// served before any that has none, whatever their ages, and the ordinary requests are answered.
TEST_F(Hostile, AtTheCapFloodsThatKeepSendingOrReconnectingMakeRoomForNewcomers) {
    constexpr int kCap = 16, kOrdinary = 100, kAnswered = 80, kMaxJoins = 100000;
    enum class Flood { slowSender, partialHeader, idleKeepAlive };
    for (const Flood kind : {Flood::slowSender, Flood::partialHeader, Flood::idleKeepAlive}) {
        const std::string name = kind == Flood::slowSender ? "slow senders" : kind == Flood::partialHeader ? "partial headers" : "idle keep-alives";
        clockMs = 0;
        start([](auto& o) {
            o.maxConnections = kCap;
            o.idleTimeoutMs = 3600 * 1000;
            o.requestTimeoutMs = 3600 * 1000;
        });
        const std::string keepAlive = "GET /rest/v1/tokens?select=id&id=eq.1 HTTP/1.1\r\nHost: " + host() + "\r\napikey: " + anonKey + "\r\n\r\n";
        const std::string once = keepAlive.substr(0, keepAlive.size() - 2) + "Connection: close\r\n\r\n";
        std::atomic<bool> done{false}, filled{false};
        std::atomic<int> joins{0};
        // The flood: kCap connections as their kind leaves them (a slow sender's first bytes and then
        // a byte a round, a header that never ends, or a request answered and then nothing); one
        // that is closed comes back at once. Bounded in joins and time.
        std::thread flood([&] {
            struct Member {
                std::unique_ptr<RawConnection> c;
                size_t sent = 0;
            };
            const auto join = [&](Member& m) {
                ++joins;
                m.c.reset();
                try {
                    m.c = std::make_unique<RawConnection>(port);
                } catch (const std::exception&) {
                    return;
                }
                if (kind == Flood::idleKeepAlive) {
                    m.c->send(keepAlive);
                    firstAnswer(*m.c);  // 200, or 503 when it found no room: it comes back
                } else {
                    m.sent = kind == Flood::slowSender ? 4 : keepAlive.size() / 2;
                    m.c->send(keepAlive.substr(0, m.sent));
                }
            };
            std::vector<Member> members(kCap);
            for (auto& m : members) join(m);
            filled = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (!done && joins < kMaxJoins && std::chrono::steady_clock::now() < until) {
                for (auto& m : members) {
                    if (!m.c || readable(m.c->fd, 0)) {
                        join(m);
                    } else if (kind == Flood::slowSender && m.sent + 1 < keepAlive.size()) {
                        m.c->send(keepAlive.substr(m.sent++, 1));
                    }
                }
                if (kind != Flood::partialHeader) pollOnce();
            }
        });
        // The ordinary requests begin once the flood holds the cap.
        for (int polls = 0; polls < 3000 && !filled; ++polls) pollOnce();
        std::map<int, int> statuses;
        for (int i = 0; i < kOrdinary; ++i) {
            RawConnection ordinary(port);
            ordinary.send(once);
            ++statuses[answerWithin(ordinary, 2000)];
        }
        done = true;
        flood.join();
        EXPECT_GE(statuses[200], kAnswered) << name << ": " << statuses[503] << " refused, " << statuses[-1]
                                            << " unanswered within 2 s, the flood joined " << joins << " times";
        EXPECT_GT(joins, kCap) << name << ": the flood was never closed to make room";
        gateway->stop();
        gateway.reset();
    }
}

// Clients that pipeline reads of a large row and never take the answers: the answers waiting for
// them were not counted against the buffer cap (256 such clients raised the resident size by 94 MB
// under a 16 MiB cap), and while the cap was over ordinary requests were refused. Now the answers
// count, no request goes to a worker while they keep the bytes over the cap, those not taken for a
// while make room, and an ordinary request is answered; a connection given up on is reset, so that
// the kernel frees what it held for it.
TEST_F(Hostile, AnswersNobodyTakesCountAgainstTheBufferCap) {
    constexpr int kReaders = 128, kRequests = 4;
    constexpr size_t kCap = size_t(16) << 20;
    start([](auto& o) {
        o.maxBufferedBytes = kCap;
        o.idleTimeoutMs = 3600 * 1000;
        o.requestTimeoutMs = 3600 * 1000;
    });
    Connection admin(db.conninfo());
    ASSERT_TRUE(admin.exec("insert into tokens (id, name, conversion) values (900, repeat('x', 524288), 1)").ok);
    const std::string read = "GET /rest/v1/tokens?select=name&id=eq.900 HTTP/1.1\r\nHost: " + host() + "\r\napikey: " + anonKey + "\r\n\r\n";
    std::ofstream("/proc/self/clear_refs") << "5";
    const long long before = memoryKiB("VmRSS");

    const auto readers = pipelining(port, kReaders, kRequests, read);
    ASSERT_EQ(readers.size(), size_t(kReaders)) << "the gateway did not take the connections";
    // The gateway answers as far as the cap lets it.
    int polls = 0;
    for (; polls < 300; ++polls) pollOnce();

    RawConnection ordinary(port);
    ordinary.send("GET /rest/v1/tokens?select=id&id=eq.1 HTTP/1.1\r\nHost: " + host() + "\r\napikey: " + anonKey +
                  "\r\nConnection: close\r\n\r\n");
    // Time passes: answers nobody takes make room for the requests behind them.
    for (polls = 0; polls < 3000 && !readable(ordinary.fd, 10); ++polls) advanceClock(std::chrono::milliseconds(100));
    const std::string answer = ordinary.readAll();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200") && answer.ends_with(R"([{"id":1}])")) << answer.substr(0, 200);

    // Past their time the connections whose clients took none of their answers are reset: closed
    // gracefully, the kernel kept each as an orphan with its unsent queue, uncounted.
    const auto allReset = [&] {
        return std::all_of(readers.begin(), readers.end(), [](const auto& r) {
            tcp_info info{};
            socklen_t len = sizeof info;
            return ::getsockopt(r->fd, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 && info.tcpi_state == TCP_CLOSE;
        });
    };
    for (polls = 0; polls < 3000 && !allReset(); ++polls) {
        advanceClock(std::chrono::milliseconds(3600 * 1000 + 1));
        pollOnce();
    }
    EXPECT_TRUE(allReset()) << "a connection whose client took none of its answer was closed gracefully";
    for (polls = 0; polls < 2000 && !gatewaySockets(port).accepted.empty(); ++polls) pollOnce();
    EXPECT_TRUE(gatewaySockets(port).accepted.empty()) << "the gateway still holds connections";

    // Held at most: the cap, the answers the workers were making, and the allocator's own. Under
    // AddressSanitizer every answer made and freed waits in its quarantine (256 MiB) with its shadow
    // and redzones, so the resident size there says nothing of what the gateway holds.
#if !defined(__SANITIZE_ADDRESS__)
    const long long boundKiB = static_cast<long long>(kCap >> 10) + 24 * 1024;
    const long long grown = memoryKiB("VmHWM") - before;
    EXPECT_LT(grown, boundKiB) << "the unread answers grew the resident size by " << grown / 1024 << " MiB";
#else
    (void)before;
#endif
}

// Requests pipelined and followed by a half-close are each answered before the close: once the
// gateway saw the end of the client's bytes it answered only the first.
TEST_F(Hostile, AfterAHalfCloseEveryWholeRequestIsAnswered) {
    start();
    const std::string read = "GET /rest/v1/tokens?select=id&id=eq.1 HTTP/1.1\r\nHost: " + host() + "\r\napikey: " + anonKey + "\r\n\r\n";
    for (const int count : {1, 3}) {
        RawConnection raw(port);
        std::string requests;
        for (int i = 0; i < count; ++i) requests += read;
        raw.send(requests + "GET /rest/v1/tokens?select=id HTTP/1.1\r\nHost: " + host());  // never whole
        ::shutdown(raw.fd, SHUT_WR);
        const std::string received = raw.readAll();
        EXPECT_EQ(answersIn(received).statuses, std::vector<int>(count, 200)) << received;
    }
}

// A flood of refused requests writes a few lines a second and counts the rest in one line, so that
// it cannot fill the disk through the log (29 MB in 20 minutes once); served requests keep a line
// each, and no refusal goes uncounted.
TEST_F(Hostile, RefusedRequestsAreLoggedAtABoundedRate) {
    constexpr int kFlood = 300;
    start();
    auto c = client();
    c->set_keep_alive(true);
    for (int i = 0; i < kFlood; ++i) ASSERT_EQ(c->Get("/rest/v1/tokens?select=id")->status, 401);
    ASSERT_EQ(c->Get("/rest/v1/tokens?select=id&id=eq.1", headers())->status, 200);
    // A second later the next refusal brings the count of those left out.
    advanceClock(std::chrono::milliseconds(1001));
    ASSERT_EQ(c->Get("/rest/v1/tokens?select=id")->status, 401);

    std::lock_guard g(logMutex);
    int refusalLines = 0, served = 0, counted = 0;
    const std::regex left(R"((\d+) more refused requests not logged)");
    for (const auto& line : logLines) {
        std::smatch m;
        if (line.starts_with("GET /rest/v1/tokens 401 ")) ++refusalLines;
        else if (line.starts_with("GET /rest/v1/tokens 200 ")) ++served;
        else if (std::regex_search(line, m, left)) counted += std::stoi(m[1]);
        else ADD_FAILURE() << line;
    }
    EXPECT_LE(refusalLines, 30) << "the flood wrote a line per refusal";
    EXPECT_EQ(refusalLines + counted, kFlood + 1) << "refusals went uncounted";
    EXPECT_EQ(served, 1);
    EXPECT_TRUE(logLines.back().starts_with("GET /rest/v1/tokens 401 ")) << logLines.back();
}

// The select text of `depth` nested embeds under tokens.
std::string nestedSelect(int depth) {
    std::string sel = "id";
    for (int i = 0; i < depth; ++i) sel = (i % 2 == 0 ? "tokens(" : "token_swap_provider(") + sel + ")";
    return sel;
}

TEST_F(Hostile, DeepEmbedsAreRefused) {
    start();
    auto c = client();
    EXPECT_EQ(c->Get(("/rest/v1/tokens?select=" + nestedSelect(2)).c_str(), headers())->status, 200);
    for (int depth : {9, 300})
        expectError(c->Get(("/rest/v1/tokens?select=" + nestedSelect(depth)).c_str(), headers()), 400, "PGRST100");
}

// A statement that traps its cancel: the answer still comes at the limit, and its server process is
// ended rather than left running. The limit is short here only, and still far above what an
// ordinary statement takes on a loaded machine.
TEST_F(Hostile, AStatementThatTrapsItsCancelStopsAtTheLimit) {
    start([](auto& o) { o.statementTimeoutMs = 2000; });
    auto c = client(20);
    Connection admin(db.conninfo());
    ASSERT_TRUE(admin.script(R"(
        create function public.stubborn() returns int language plpgsql as $$
        begin
          loop
            begin
              perform pg_sleep(30);
            exception when query_canceled then null;
            end;
          end loop;
        end $$;
        grant execute on function public.stubborn() to anon;)")
                    .ok);
    expectError(rpc(*c, "stubborn", "{}"), 500, "57014");
    auto running = [&] {
        return admin.exec("select count(*) from pg_stat_activity where query like '%stubborn%' and pid <> pg_backend_pid()")
            .at(0, 0);
    };
    for (int i = 0; i < 50 && running() != "0"; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(running(), "0");
    EXPECT_EQ(c->Get("/rest/v1/tokens?select=id&id=eq.1", headers())->body, R"([{"id":1}])");
}

TEST_F(Hostile, UnknownNamesReloadTheSchemaAtMostOncePerInterval) {
    start([](auto& o) { o.schemaReloadIntervalMs = 3600 * 1000; });
    auto c = client();
    Connection admin(db.conninfo());
    ASSERT_TRUE(admin.script("create function public.first() returns int language sql as 'select 1';"
                             "grant execute on function public.first() to anon;")
                    .ok);
    // The first unknown name reloads the cache and finds what was created since start.
    EXPECT_EQ(rpc(*c, "first", "{}")->body, "1");
    ASSERT_TRUE(admin.script("create function public.second() returns int language sql as 'select 2';"
                             "grant execute on function public.second() to anon;")
                    .ok);
    // Within the interval no unknown name reloads it again.
    for (int i = 0; i < 20; ++i) expectError(rpc(*c, "nope" + std::to_string(i), "{}"), 404, "PGRST202");
    expectError(rpc(*c, "second", "{}"), 404, "PGRST202");
}

// PostgreSQL is killed under the gateway: a cluster of this test's own.
TEST(HostileDatabase, ALostDatabaseIsA503WithAPlainMessage) {
    pelko::pgtest::PrivateCluster cluster;
    Connection admin(cluster.conninfo());
    ASSERT_TRUE(admin.script("create function public.wait() returns int language sql as 'select pg_sleep(20); select 1';"
                             "grant execute on function public.wait() to anon;")
                    .ok);
    pelko::gateway::Options o;
    o.conninfo = cluster.conninfo("authenticator");
    o.jwtSecret = kSecret;
    o.statementTimeoutMs = 30000;
    pelko::gateway::Gateway gateway(o);
    const int port = gateway.startInBackground(0);
    const std::string key = pelko::gateway::signJwt({{"role", "anon"}}, kSecret);
    const httplib::Headers h = {{"apikey", key}};
    auto call = [&] {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(30, 0);
        return c.Post("/rest/v1/rpc/wait", h, "{}", "application/json");
    };
    auto expectPlain503 = [](const httplib::Result& res) {
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 503) << res->body;
        const json body = json::parse(res->body, nullptr, false);
        EXPECT_EQ(body.value("code", ""), "PGRST000") << res->body;
        EXPECT_EQ(body.value("message", ""), "Database connection error. Retrying the connection.");
        EXPECT_TRUE(body["details"].is_null()) << res->body;
        EXPECT_EQ(res->body.find("server closed"), std::string::npos);
    };

    // The server process of a request in flight is killed.
    auto pending = std::async(std::launch::async, call);
    std::string pid;
    for (int i = 0; i < 100 && pid.empty(); ++i) {
        auto r = admin.exec("select pid from pg_stat_activity where query like '%public\".\"wait%' and pid <> pg_backend_pid()");
        if (r.ok && !r.rows.empty()) pid = *r.at(0, 0);
        else std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(pid.empty()) << "the request never reached the database";
    ASSERT_EQ(::kill(std::stoi(pid), SIGKILL), 0);
    expectPlain503(pending.get());

    // The whole cluster is down, then back: the gateway answers 503 meanwhile, then serves again.
    cluster.stop();
    httplib::Client c("127.0.0.1", port);
    expectPlain503(c.Get("/rest/v1/tokens?select=id&id=eq.1", h));
    cluster.start();
    auto back = c.Get("/rest/v1/tokens?select=id&id=eq.1", h);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->body, R"([{"id":1}])");
    gateway.stop();
}

}  // namespace

// What the kernel holds for the local gateway when clients do not read: 256 clients each pipeline
// reads of a 512 KiB row and never take an answer, under a 16 MiB buffer cap. Reports the machine's
// TCP memory (/proc/net/sockstat, "TCP: ... mem N", in pages) before, at its peak while they stay,
// and how long after they leave it is back where it began. Goal: the peak at most the cap plus
// 16 MB above the start, and back within seconds. The figure is the whole network namespace's:
// other programs' traffic meanwhile shows in it. All traffic stays on 127.0.0.1.

#include "gateway.h"
#include "jwt.h"
#include "pg_test_support.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kSecret = "bench-secret-with-at-least-32-characters";
constexpr int kClients = 256, kRequests = 4;
constexpr size_t kCapMiB = 16;

// The kernel's TCP memory in bytes, or -1 when it cannot be read.
long long kernelTcpBytes() {
    std::ifstream sockstat("/proc/net/sockstat");
    std::string line;
    while (std::getline(sockstat, line)) {
        if (line.rfind("TCP:", 0) != 0) continue;
        std::istringstream fields(line.substr(4));
        std::string name;
        long long value = 0;
        while (fields >> name >> value)
            if (name == "mem") return value * ::sysconf(_SC_PAGESIZE);
    }
    return -1;
}

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void BM_KernelMemoryBesideClientsThatNeverRead(benchmark::State& state) {
    rlimit l{};
    ::getrlimit(RLIMIT_NOFILE, &l);
    l.rlim_cur = std::min<rlim_t>(l.rlim_max, 4096);
    ::setrlimit(RLIMIT_NOFILE, &l);

    pelko::pgtest::PrivateCluster cluster;
    pelko::pgtest::Connection admin(cluster.conninfo());
    if (!admin.exec("insert into tokens (id, name, conversion) values (900, repeat('x', 524288), 1)").ok) {
        state.SkipWithError("cannot insert the large row");
        return;
    }
    pelko::gateway::Options o;
    o.conninfo = cluster.conninfo("authenticator");
    o.jwtSecret = kSecret;
    o.maxBufferedBytes = kCapMiB << 20;
    auto gateway = std::make_unique<pelko::gateway::Gateway>(o);
    const int port = gateway->startInBackground(0);
    const std::string key = pelko::gateway::signJwt({{"role", "anon"}}, kSecret);
    const std::string read = "GET /rest/v1/tokens?select=name&id=eq.900 HTTP/1.1\r\nHost: 127.0.0.1:" +
                             std::to_string(port) + "\r\napikey: " + key + "\r\n\r\n";
    std::string requests;
    for (int i = 0; i < kRequests; ++i) requests += read;

    for (auto _ : state) {
        const long long start = kernelTcpBytes();
        long long peak = start;
        std::vector<int> clients;
        for (int i = 0; i < kClients; ++i) {
            const int fd = connectTo(port);
            if (fd < 0) break;
            ::send(fd, requests.data(), requests.size(), MSG_NOSIGNAL);
            clients.push_back(fd);
            peak = std::max(peak, kernelTcpBytes());
        }
        // They stay a while, reading nothing: the gateway answers, gives up on answers nobody takes
        // and answers again, as far as its cap lets it.
        const auto stayUntil = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < stayUntil) {
            peak = std::max(peak, kernelTcpBytes());
            ::poll(nullptr, 0, 20);
        }
        for (const int fd : clients) ::close(fd);
        const auto left = std::chrono::steady_clock::now();
        double backAfter = -1;
        while (std::chrono::steady_clock::now() - left < std::chrono::seconds(30)) {
            if (kernelTcpBytes() <= start + (1 << 20)) {
                backAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - left).count();
                break;
            }
            ::poll(nullptr, 0, 20);
        }
        state.counters["clients"] = static_cast<double>(clients.size());
        state.counters["cap_MiB"] = kCapMiB;
        state.counters["tcp_start_MiB"] = start / 1048576.0;
        state.counters["tcp_peak_MiB"] = peak / 1048576.0;
        state.counters["tcp_peak_over_start_MiB"] = (peak - start) / 1048576.0;
        state.counters["back_to_start_s"] = backAfter;  // -1: not within 30 s
        if (peak - start > static_cast<long long>(kCapMiB << 20) + 16'000'000)
            state.SkipWithError("the kernel held more than the cap plus 16 MB for the gateway's clients");
        else if (backAfter < 0)
            state.SkipWithError("the kernel's TCP memory did not come back within 30 s");
    }
    gateway->stop();
}
BENCHMARK(BM_KernelMemoryBesideClientsThatNeverRead)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

// Requests per second of one keep-alive client against the local gateway, the way the application
// reads its configuration (one connection, one request after the other).

#include "gateway.h"
#include "jwt.h"
#include "pg_test_support.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <memory>

namespace {

// Signs the client's token and is given to the gateway too, so the signature verifies.
const std::string kSecret = "bench-secret-with-at-least-32-characters";

struct Backend {
    // Declared before the gateway, so the database outlives the gateway connected to it.
    pelko::pgtest::PrivateCluster cluster;
    std::unique_ptr<pelko::gateway::Gateway> gateway;
    int port = 0;

    Backend() {
        pelko::gateway::Options o;
        o.conninfo = cluster.conninfo("authenticator");
        o.jwtSecret = kSecret;
        gateway = std::make_unique<pelko::gateway::Gateway>(o);
        // Port 0 lets the system pick a free port; the call returns the real one.
        port = gateway->startInBackground(0);
    }
};

void BM_KeepAliveRead(benchmark::State& state) {
    // Static because the library may call this function several times while choosing an iteration
    // count; the cluster starts once, outside the timed loop.
    static Backend backend;
    httplib::Client client("127.0.0.1", backend.port);
    client.set_keep_alive(true);
    const std::string key = pelko::gateway::signJwt({{"role", "anon"}}, kSecret);
    const httplib::Headers headers = {{"apikey", key}, {"Authorization", "Bearer " + key}};
    for (auto _ : state) {
        auto res = client.Get("/rest/v1/tokens?select=id&id=eq.1", headers);
        if (!res || res->status != 200) state.SkipWithError("request failed");
    }
    state.SetItemsProcessed(state.iterations());
}
// Wall time, because the client thread mostly waits for answers and its CPU time would miss that.
BENCHMARK(BM_KeepAliveRead)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

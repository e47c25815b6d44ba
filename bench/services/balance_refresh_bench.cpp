// Refreshing twenty balances where every node answers after 200 ms. Targets: the whole refresh
// under 2 × 200 ms (the requests really overlap) and no stall of the UI thread over 16 ms while it
// runs. Reported as the counters wall_ms and ui_stall_ms (median
// of the runs) with their worst runs.

#include "app_state.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/update_balances.h"
#include "platform/fakes/memory_secure_store.h"

#include <doubles/http_double.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chainlib/chain_factory.h>
#include <chainlib/http_client.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Runs the app's own balance refresh against twenty local HTTP servers that each wait before
// answering. Bench registers a chain class that reads a balance from the server stored under the
// account's address, then fills an app state with one wallet of twenty accounts. Each iteration
// starts a refresh and processes events until it ends, while a timer on the same thread records
// the longest gap between its ticks. An idle run of that timer comes first, as a baseline for the
// stalls.
constexpr int kAccounts = 20;
constexpr auto kNodeDelay = std::chrono::milliseconds(200);

// A chain whose balance comes from the loopback node of the address.
class NodeChain : public chainlib::BaseChain
{
public:
    explicit NodeChain(chainlib::ChainContext c) : BaseChain(std::move(c)) {}
    // The key, address, fee and transaction overrides return fixed values; only getBalance does
    // real work here.
    std::string getPrivateKeyFromMnemonic(const std::vector<std::string> &) override { return "00"; }
    chainlib::ChainKeys getKeysFromPrivateHex(const std::string &hex) override { return {"", hex, ""}; }
    bool validateAddress(const std::string &) noexcept override { return true; }
    std::string getBalance(const std::string &address) override
    {
        // The setting is written by Bench under the same "bench.node." prefix. The get returns its
        // body directly, so the calling thread waits out the node's delay; refreshes can overlap
        // only if these calls run on several threads.
        chainlib::HttpClient client({settings().value("bench.node." + address)});
        return client.get("/balance").body;
    }
    std::string getFeeEstimate(const std::string &, const std::string &, const std::string &, const std::string &) override
    {
        return "0";
    }
    std::string makeTransation(const std::string &, const std::string &, const std::string &,
                               const chainlib::TransactionOptions & = {}) override
    {
        return "";
    }
};

struct Bench
{
    std::vector<std::unique_ptr<chainlib::test::HttpDouble>> nodes;
    pelko::platform::MemorySecureStore store;
    // Declared after the store and so destroyed before it, because the state is given a pointer to
    // the store.
    CVAppState state;

    Bench()
    {
        chainlib::ChainSettings settings;
        auto registry = std::make_shared<chainlib::ChainRegistry>();
        // Every factory name leads to NodeChain, so whichever chain an account belongs to, its
        // balance comes from a local node.
        for (const auto &name : chainlib::chainFactoryNames())
            registry->add(name, [](const chainlib::ChainContext &c) { return std::make_unique<NodeChain>(c); });
        pelko::services::ChainGateway::setRegistry(registry);

        QList<ChainDataStructPtr> chains;
        const auto ids = enumValues<Chains>();
        for (size_t i = 0; i < ids.size(); ++i) {
            auto record = std::make_shared<ChainDataStruct>();
            record->setId(ids[i]);
            // Pairs the enum values with the factory names by position, so both must be in the
            // same order; at() throws if there are fewer names than values.
            record->setFactoryName(QString::fromStdString(chainlib::chainFactoryNames().at(i)));
            // The node's 150000000 divided by 1e8 is the 1.5 checked after each refresh.
            record->setConversion(1e8);
            chains << record;
        }
        // Twenty accounts over the sixteen assets, each with its own node.
        QList<AccountStructPtr> accounts;
        for (int i = 0; i < kAccounts; ++i) {
            auto node = std::make_unique<chainlib::test::HttpDouble>();
            node->reply("GET", "/balance", chainlib::test::Reply{200, "150000000", "text/plain", {}, kNodeDelay});
            const std::string address = "account-" + std::to_string(i);
            // The URL is read before the node is moved into the vector, which leaves this pointer
            // empty.
            settings.values["bench.node." + address] = node->url();
            nodes.push_back(std::move(node));
            auto account = std::make_shared<AccountStruct>();
            account->setChain(ids[size_t(i) % ids.size()]).setAddress(QString::fromStdString(address)).setBalance(0.0);
            accounts << account;
        }
        // Called after the loop, because the settings are moved away here and must already hold
        // all twenty node URLs.
        pelko::services::ChainGateway::configure(std::move(settings));
        auto wallet = std::make_shared<WalletStruct>();
        wallet->setAccounts(accounts);
        state.setSupportedChains(chains);
        state.setWallets({wallet});
        state.setCurrentWallet(wallet);
        bool ready = false;
        // A QCoro task starts at once and goes on after the returned object is dropped, so the
        // flag is what tells when it has ended.
        runTask(state.initializePersistedState(&store), &ready);
        // The task may resume through this thread's event loop; waiting without processing events
        // could block it for good.
        while (!ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // Takes the task by value, which keeps it alive in the coroutine while it is awaited. The flag
    // is a plain pointer and must outlive the coroutine.
    static QCoro::Task<> runTask(QCoro::Task<> task, bool *done)
    {
        co_await std::move(task);
        *done = true;
    }
    static QCoro::Task<> refresh(CVAppState *state, bool *done)
    {
        auto task = pelko::services::updateBalances(state);
        co_await std::move(task);
        *done = true;
    }
};

void BM_RefreshTwentyBalances(benchmark::State &st)
{
    Bench bench;
    std::vector<double> walls, stalls;
    // The same heartbeat with nothing running: what the machine itself costs the UI thread.
    double idleStall = 0;
    {
        QElapsedTimer clock;
        qint64 lastBeat = 0, longestGap = 0;
        QTimer beat;
        // Qt's default timers may shift their ticks to save wakeups, which would show up as false
        // gaps.
        beat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            // Beats at 1, 2 and 14 ms give a longest gap of 12 ms. With lastBeat at 0, the first
            // gap runs from the start of the clock.
            longestGap = std::max(longestGap, now - lastBeat);
            lastBeat = now;
        });
        clock.start();
        beat.start(1);
        while (clock.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        idleStall = longestGap / 1e6;
    }
    for (auto _ : st) {
        // A 1 ms heartbeat on the UI thread: the longest gap between beats is the longest stall.
        QElapsedTimer clock;
        qint64 lastBeat = 0, longestGap = 0;
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longestGap = std::max(longestGap, now - lastBeat);
            lastBeat = now;
        });
        clock.start();
        beat.start(1);
        bool done = false;
        // Runs on this thread up to its first suspension, with the heartbeat already started, so
        // blocking work at the beginning also counts as a stall.
        Bench::refresh(&bench.state, &done);
        // The same loop delivers the heartbeat and lets the refresh resume, as the UI thread of
        // the app would.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double wallMs = clock.nsecsElapsed() / 1e6;
        beat.stop();
        // Manual time is given in seconds: 250 ms becomes 0.25.
        st.SetIterationTime(wallMs / 1000);
        walls.push_back(wallMs);
        stalls.push_back(longestGap / 1e6);
        // Checks the twentieth account. The exact comparison works because 1.5 has an exact binary
        // form.
        if (bench.state.currentWallet()->accounts().at(kAccounts - 1)->balance() != 1.5)
            st.SkipWithError("a balance was not applied");
    }
    // Median and worst run; the first run also starts the worker threads.
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    st.counters["wall_ms"] = median(walls);
    st.counters["wall_ms_max"] = *std::max_element(walls.begin(), walls.end());
    st.counters["ui_stall_ms"] = median(stalls);
    st.counters["ui_stall_ms_max"] = *std::max_element(stalls.begin(), stalls.end());
    st.counters["idle_stall_ms"] = idleStall;
    // The registry and settings belong to the whole process, so they are reset before bench and
    // its nodes are destroyed on return.
    pelko::services::ChainGateway::setRegistry(nullptr);
    pelko::services::ChainGateway::configure({});
}
BENCHMARK(BM_RefreshTwentyBalances)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace

int main(int argc, char **argv)
{
    // Timers and event processing need an application object; without windows the core one is
    // enough.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

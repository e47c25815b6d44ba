#pragma once
// The one way the wallet services reach the chain library. A chain record is turned into plain
// values on the UI thread (factory name, maker-API token, provider key, deployment settings), and
// the chain object is built, used and destroyed on a worker thread while the calling coroutine
// awaits the result. A chain object is never shared between operations or threads.
//
// Balances, histories, fees, sends, swaps, cloud sync and derivation all go through here:
//
//     auto prep = ChainGateway::prepare(*state, *chainRecord);
//     auto task = ChainGateway::withChain(std::move(prep), [address](chainlib::Chain &c) {
//         return QString::fromStdString(c.getBalance(address));
//     });
//     QString balance = co_await std::move(task);
//     if (!guard) co_return;   // re-check the owner after every co_await
//
// Name the task before awaiting it, as above: GCC 12 destroys a temporary lambda with non-trivial
// captures twice when it sits in a co_await expression that suspends (heap corruption).
//
// A private key for an operation comes from privateKeyFromPhrase (on the worker, inside the
// lambda), which accepts phrases in every supported word list, not only English ones.

#include <chainlib/chain.h>
#include <chainlib/chain_factory.h>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

class CVAppState;
class ChainDataStruct;

namespace pelko {
class Deployment;
}

namespace pelko::services {

// Everything one chain object is built from. Copied out of the app state on the UI thread, so the
// worker never reads the state. The token and key are secrets: wiped on destruction, never logged.
struct ChainPrep
{
    std::string factoryName;
    std::string apiToken;
    std::string providerKey;
    std::shared_ptr<const chainlib::ChainSettings> settings;
    std::shared_ptr<const chainlib::ChainRegistry> registry;

    ChainPrep() = default;
    ChainPrep(const ChainPrep &) = default;
    ChainPrep(ChainPrep &&) = default;
    ChainPrep &operator=(const ChainPrep &) = default;
    ChainPrep &operator=(ChainPrep &&) = default;
    ~ChainPrep();

    // Builds the chain object on the calling thread. Throws ChainError("Unknown chain name") for
    // a factory name the library does not know.
    std::unique_ptr<chainlib::Chain> build() const;
};

class ChainGateway
{
public:
    // The chain library's settings from the deployment's hosts, tokens and contracts.
    static chainlib::ChainSettings settingsFromDeployment(const Deployment &deployment);
    // Installs the settings every later prep carries (start-up; tests).
    static void configure(chainlib::ChainSettings settings);
    static std::shared_ptr<const chainlib::ChainSettings> settings();
    // Tests replace the chain classes; nullptr restores the library's own.
    static void setRegistry(std::shared_ptr<const chainlib::ChainRegistry> registry);

    // The prep of a chain record: its factory name (empty when unset), the maker-API token, and as
    // provider key the Cardano project id for Cardano, the node signing key for every other chain.
    static ChainPrep prepare(const CVAppState &state, const ChainDataStruct &chain);

    // The pool chain work runs on: separate from the global pool, so blocking network calls never
    // starve other background work.
    static QThreadPool *pool();

    // Runs work() on a worker thread; the awaiting coroutine gets its result or its exception.
    template<typename F>
    static QCoro::Task<std::invoke_result_t<F>> onWorker(F work);

    // Builds the chain on a worker and runs work(chain) there; the chain is destroyed on that
    // worker before the result is handed back.
    template<typename F>
    static QCoro::Task<std::invoke_result_t<F, chainlib::Chain &>> withChain(ChainPrep prep, F work)
    {
        return onWorker([prep = std::move(prep), work = std::move(work)]() mutable {
            auto chain = prep.build();
            return work(*chain);
        });
    }
};

// The chain's private key (lowercase hex) for a phrase in any supported word list, normalised as
// BIP-39 says. Blocking: call it on the worker, inside withChain. Throws ChainError("Invalid
// mnemonic") for a phrase that is not valid.
std::string privateKeyFromPhrase(chainlib::Chain &chain, const std::string &phrase);

namespace detail {
template<typename R>
struct Outcome
{
    std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> value;
    std::exception_ptr error;
};
} // namespace detail

namespace detail {
template<typename R>
QCoro::Task<R> awaitOutcome(QFuture<Outcome<R>> future)
{
    Outcome<R> outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*outcome.value);
}
} // namespace detail

// Not a coroutine itself: the work is handed to the pool before anything suspends, so the callable
// never lives in a coroutine frame.
template<typename F>
QCoro::Task<std::invoke_result_t<F>> ChainGateway::onWorker(F work)
{
    using R = std::invoke_result_t<F>;
    // Exceptions cross the thread inside the outcome, so every kind arrives unchanged.
    QFuture<detail::Outcome<R>> future = QtConcurrent::run(pool(), [work = std::move(work)]() mutable {
        detail::Outcome<R> outcome;
        try {
            if constexpr (std::is_void_v<R>) {
                work();
                outcome.value = true;
            } else {
                outcome.value.emplace(work());
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    return detail::awaitOutcome<R>(std::move(future));
}

} // namespace pelko::services

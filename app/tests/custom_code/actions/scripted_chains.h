#pragma once
// Chain doubles for the wallet-service tests: every registered factory name builds a chain whose
// balance, history and send answers come from a script shared with the test. The script runs on the
// chain workers, so it is guarded by a mutex.

#include "custom_code/actions/chain_gateway.h"

#include <chainlib/chain_factory.h>
#include <chainlib/errors.h>

#include <QThread>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pelko::test {

struct ChainScript
{
    // factory name, address -> balance in base units (or throw)
    std::function<std::string(const std::string &, const std::string &)> balance;
    // factory name, address -> history (or throw)
    std::function<std::vector<chainlib::TxDetails>(const std::string &, const std::string &)> history;
    // factory name, recipient, amount in base units -> hash (or throw)
    std::function<std::string(const std::string &, const std::string &, const std::string &)> send;
    std::atomic<int> balanceCalls{0};
    std::vector<bool> excludeZeroSeen;
    std::mutex mutex;
};

inline ChainScript &chainScript()
{
    static ChainScript script;
    return script;
}

class ScriptedChain : public chainlib::BaseChain
{
public:
    ScriptedChain(chainlib::ChainContext c, std::string name) : BaseChain(std::move(c)), m_name(std::move(name)) {}
    std::string getPrivateKeyFromMnemonic(const std::vector<std::string> &) override { return "00"; }
    std::string getPrivateKeyFromPhraseKeys(chainlib::PhraseKeys &) override { return "00"; }
    chainlib::ChainKeys getKeysFromPrivateHex(const std::string &hex) override { return {m_name, hex, ""}; }
    bool validateAddress(const std::string &) noexcept override { return true; }
    std::string getBalance(const std::string &address) override
    {
        auto &s = chainScript();
        ++s.balanceCalls;
        std::function<std::string(const std::string &, const std::string &)> f;
        {
            std::lock_guard lock(s.mutex);
            f = s.balance;
        }
        if (!f)
            throw chainlib::ChainError("no balance scripted");
        return f(m_name, address);
    }
    std::vector<chainlib::TxDetails> getTransactions(const std::string &address, bool excludeZeroAmount) override
    {
        auto &s = chainScript();
        std::function<std::vector<chainlib::TxDetails>(const std::string &, const std::string &)> f;
        {
            std::lock_guard lock(s.mutex);
            f = s.history;
            s.excludeZeroSeen.push_back(excludeZeroAmount);
        }
        if (!f)
            throw chainlib::ChainError("no history scripted");
        auto entries = f(m_name, address);
        // As the library does: zero amounts dropped on request, absent amounts kept.
        if (excludeZeroAmount)
            std::erase_if(entries, [](const chainlib::TxDetails &t) { return t.amount && *t.amount == 0; });
        return entries;
    }
    std::string getFeeEstimate(const std::string &, const std::string &, const std::string &, const std::string &) override
    {
        return "0";
    }
    std::string makeTransation(const std::string &, const std::string &to, const std::string &amount,
                               const chainlib::TransactionOptions & = {}) override
    {
        std::function<std::string(const std::string &, const std::string &, const std::string &)> f;
        {
            std::lock_guard lock(chainScript().mutex);
            f = chainScript().send;
        }
        return f ? f(m_name, to, amount) : std::string();
    }

private:
    std::string m_name;
};

// Installs scripted chains for the names (others stay unknown) and clears the script.
inline void installScriptedChains(const std::vector<std::string> &names)
{
    auto registry = std::make_shared<chainlib::ChainRegistry>();
    for (const auto &name : names)
        registry->add(name, [name](const chainlib::ChainContext &c) { return std::make_unique<ScriptedChain>(c, name); });
    services::ChainGateway::setRegistry(registry);
    auto &s = chainScript();
    std::lock_guard lock(s.mutex);
    s.balance = nullptr;
    s.history = nullptr;
    s.send = nullptr;
    s.balanceCalls = 0;
    s.excludeZeroSeen.clear();
}

inline void setBalanceScript(std::function<std::string(const std::string &, const std::string &)> f)
{
    std::lock_guard lock(chainScript().mutex);
    chainScript().balance = std::move(f);
}

inline void setHistoryScript(std::function<std::vector<chainlib::TxDetails>(const std::string &, const std::string &)> f)
{
    std::lock_guard lock(chainScript().mutex);
    chainScript().history = std::move(f);
}

inline void setSendScript(std::function<std::string(const std::string &, const std::string &, const std::string &)> f)
{
    std::lock_guard lock(chainScript().mutex);
    chainScript().send = std::move(f);
}

} // namespace pelko::test

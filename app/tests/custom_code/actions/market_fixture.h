/*
 * Gives each test a fresh app state whose store, chains and market host the test controls. SetUp
 * points the shared ApiManager, CoinDataGroup and chain registry at local doubles, fills in chains
 * and wallets, then clears the journal and the log so that a test sees only its own effects. Tests
 * script prices through answerPrices and check the outcome in the records, the journal and the
 * log. The shared objects outlive the fixture, so TearDown resets the network, registry and host.
 * A subclass with its own SetUp must call this one first.
 */
#pragma once
// A wallet-services state for the price, balance and history tests: offered chains, two wallets,
// a memory store, scripted chains and a loopback market-data double.

#include "../../test_support.h"
#include "failing_store.h"
#include "scripted_chains.h"

#include "app_state.h"
#include "backend/api_requests/api_manager.h"
#include "platform/deployment.h"

#include <doubles/http_double.h>

#include <gtest/gtest.h>

namespace pelko::test {

// conversion is the number of smallest units in one coin: with 1e8, an amount of 29000000 reads as
// 0.29. feeToken names the chain whose units the fee is counted in, as for USDT, whose fees are in
// ether. marketId may differ from factory, as tether does from usdt.
inline ChainDataStructPtr chainRecord(Chains id, const QString &factory, const QString &marketId, double conversion,
                                      std::optional<Chains> feeToken = std::nullopt)
{
    auto r = std::make_shared<ChainDataStruct>();
    r->setId(id);
    r->setFactoryName(factory);
    r->setIndexerID(marketId);
    r->setConversion(conversion);
    r->setFeeToken(feeToken);
    return r;
}

inline AccountStructPtr account(Chains chain, const QString &address, double balance)
{
    auto a = std::make_shared<AccountStruct>();
    a->setChain(chain).setAddress(address).setBalance(balance);
    return a;
}

// One market object as the service sends it.
inline chainlib::Json market(const std::string &id, double price, double change = 1.5, double volume = 1000,
                             double cap = 5000)
{
    return {{"id", id}, {"current_price", price}, {"price_change_percentage_24h", change},
            {"total_volume", volume}, {"market_cap", cap}};
}

class MarketFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        await(state.initializePersistedState(&store));
        Deployment deployment;
        deployment.set(QStringLiteral("priceApiKey"), QString::fromLatin1(kKey));
        state.applyDeployment(deployment);
        CoinDataGroup::setHost(QString::fromStdString(marketDouble.url()));
        // Tests lower these limits on the shared manager and may end without restoring them, so
        // they are set again here each time.
        ApiManager::instance().setMaxResponseBytes(kMaxMarketAnswerBytes);
        ApiManager::instance().setDeadline(kMarketRequestDeadline);
        installScriptedChains({"bitcoin", "ethereum", "solana", "usdt"});

        btc = chainRecord(Chains::Bitcoin, "bitcoin", "bitcoin", 1e8);
        eth = chainRecord(Chains::Ethereum, "ethereum", "ethereum", 1e18);
        sol = chainRecord(Chains::Solana, "solana", "solana", 1e9);
        usdt = chainRecord(Chains::USDT, "usdt", "tether", 1e6, Chains::Ethereum);
        maya = chainRecord(Chains::Maya, "maya_token", "maya", 1e10);
        // Offered, but the chain library has no class of that name here.
        ada = chainRecord(Chains::Cardano, "cardano", "cardano", 1e6);
        state.setSupportedChains({btc, eth, sol, usdt, maya, ada});
        // These figures differ from the defaults of market(), so a coin that was not updated can
        // be recognised.
        for (const auto &c : state.supportedChains())
            c->setFiatRate(2.0).setPercent24h(-1.0).setVolume24(7.0).setMarketCap(9.0);

        first = std::make_shared<WalletStruct>();
        first->setAlias(QStringLiteral("first"));
        // Tests address these accounts by position: 0 Bitcoin, 1 Ethereum, 2 Solana, 3 Cardano.
        // Append new ones at the end.
        first->setAccounts(QList<AccountStructPtr>{account(Chains::Bitcoin, "btc-1", 1.0), account(Chains::Ethereum, "eth-1", 2.0),
                                                   account(Chains::Solana, "sol-1", 3.0), account(Chains::Cardano, "ada-1", 4.0)});
        second = std::make_shared<WalletStruct>();
        second->setAlias(QStringLiteral("second"));
        second->setAccounts(QList<AccountStructPtr>{account(Chains::Bitcoin, "btc-2", 10.0)});
        state.setWallets({first, second});
        state.setCurrentWallet(first);
        state.setCurrentWalletIndex(0);
        // The flush must come before the clearing; a write still pending from the set-up would
        // otherwise land in the journal later and be counted by walletWrites.
        await(state.flushWrites());
        store.journal.clear();
        logLines().clear();
    }
    void TearDown() override
    {
        // Dropping the network access closes its kept-alive connections, so the double stops at once.
        ApiManager::instance().setNetwork(nullptr);
        spin(20);
        services::ChainGateway::setRegistry(nullptr);
        CoinDataGroup::setHost(Deployment().marketDataUrl());
    }

    void answerPrices(const chainlib::Json &markets, int status = 200)
    {
        marketDouble.reply("GET", "/api/v3/coins/markets", chainlib::test::Reply{status, markets.dump()});
    }
    int walletWrites() const
    {
        int n = 0;
        for (const auto &op : store.journal)
            n += op.kind == platform::MemorySecureStore::Operation::Write && op.key == QLatin1String("wallet");
        return n;
    }
    bool logged(const QString &part) const
    {
        for (const auto &line : logLines())
            if (line.contains(part))
                return true;
        return false;
    }

    static constexpr const char *kKey = "CG-abcdefghijklmnopqrstuvwx";
    // Declared before state and therefore destroyed after it, since SetUp hands the state a
    // pointer to this store.
    FailingStore store;
    CVAppState state;
    chainlib::test::HttpDouble marketDouble;
    ChainDataStructPtr btc, eth, sol, usdt, maya, ada;
    WalletStructPtr first, second;
};

} // namespace pelko::test

// Payments handed to the network through the send service, over a chain that fills the payment's
// record as each family does (Bitcoin outputs, an EVM nonce, a Cosmos sequence): what they spend is
// remembered, survives a restart, keeps the account from paying again until the network settles
// it, and one payment per account is built at a time.

#include "../../test_support.h"

#include "app_state.h"
#include "app_state_payments.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/pending_payments.h"
#include "custom_code/actions/send_transaction.h"
#include "platform/fakes/memory_secure_store.h"

#include <chainlib/errors.h>
#include <chainlib/http_client.h>

#include <QDateTime>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>

using namespace pelko::services;
using pelko::test::await;

namespace {

const QString kPhrase = QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                                       "abandon abandon about");

enum class Family { utxo, evm, cosmos };

// The network the chain objects talk to, shared with the test thread.
struct Network
{
    std::mutex mutex;
    Family family = Family::utxo;
    std::string sender = "sender";
    // How the next broadcast ends: mined (the hash returned), pending (NotYetConfirmed) or refused.
    enum class Answer { mined, pending, refused } answer = Answer::pending;
    int sent = 0;
    std::map<std::string, chainlib::PaymentState> states; // by hash; pending when absent
    bool lookupsFail = false;
    std::vector<chainlib::PaymentRecord> asked;             // what paymentState was asked about
    std::vector<std::vector<chainlib::OutPoint>> avoided;   // each signed send's avoidOutputs
    std::atomic<bool> holdSend{false};                      // the broadcast waits while set
    std::atomic<bool> inSend{false};

    std::string hashOf(int n) const
    {
        switch (family) {
        case Family::evm:
            return "0x" + std::string(62, 'a') + std::to_string(10 + n);
        case Family::cosmos:
            return std::string(62, 'C') + std::to_string(10 + n);
        case Family::utxo:
            break;
        }
        return std::string(62, 'b') + std::to_string(10 + n);
    }
};
Network *g_net = nullptr;

class FamilyChain : public chainlib::BaseChain
{
public:
    explicit FamilyChain(chainlib::ChainContext c) : BaseChain(std::move(c)) {}
    std::string getPrivateKeyFromMnemonic(const std::vector<std::string> &) override { return "11"; }
    std::string getPrivateKeyFromPhraseKeys(chainlib::PhraseKeys &) override { return "a1b2c3"; }
    chainlib::ChainKeys getKeysFromPrivateHex(const std::string &hex) override
    {
        std::lock_guard lock(g_net->mutex);
        return {g_net->sender, hex, ""};
    }
    bool validateAddress(const std::string &) noexcept override { return true; }
    std::string getBalance(const std::string &) override { return "0"; }
    std::string getFeeEstimate(const std::string &, const std::string &, const std::string &,
                               const std::string &) override
    {
        return "10";
    }
    std::string makeTransation(const std::string &, const std::string &, const std::string &,
                               const chainlib::TransactionOptions &options) override
    {
        g_net->inSend = true;
        while (g_net->holdSend)
            QThread::msleep(2);
        std::lock_guard lock(g_net->mutex);
        const int n = g_net->sent++;
        g_net->avoided.push_back(options.avoidOutputs);
        // Signed: the record is filled before the bytes are posted.
        chainlib::PaymentRecord r;
        r.hash = g_net->hashOf(n);
        r.from = g_net->sender;
        if (g_net->family == Family::utxo)
            r.outputs = {{std::string(64, 'f'), static_cast<std::uint32_t>(n)}, {std::string(64, 'e'), 1}};
        else if (g_net->family == Family::evm)
            r.nonce = std::to_string(40 + n);
        else
            r.sequence = std::to_string(7 + n);
        if (options.record)
            *options.record = r;
        g_net->inSend = false;
        switch (g_net->answer) {
        case Network::Answer::refused:
            throw chainlib::ChainError("The network refused the payment: the fee is too low");
        case Network::Answer::pending:
            throw chainlib::NotYetConfirmed(r.hash, "not confirmed within the wait");
        case Network::Answer::mined:
            break;
        }
        return r.hash;
    }
    chainlib::PaymentState paymentState(const chainlib::PaymentRecord &record) override
    {
        std::lock_guard lock(g_net->mutex);
        g_net->asked.push_back(record);
        if (g_net->lookupsFail)
            throw chainlib::HttpError(chainlib::HttpError::Kind::timeout, "Timed out");
        const auto it = g_net->states.find(record.hash);
        return it == g_net->states.end() ? chainlib::PaymentState::pending : it->second;
    }
};

ChainDataStructPtr coin(Chains id, const char *factory, std::optional<Chains> feeToken = {})
{
    auto r = std::make_shared<ChainDataStruct>();
    r->setId(id).setFactoryName(QString::fromLatin1(factory)).setConversion(1e8).setFeeToken(feeToken);
    return r;
}

class PendingPaymentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_net = &net;
        auto registry = std::make_shared<chainlib::ChainRegistry>();
        for (const char *name : {"bitcoin", "ethereum", "usdt", "thor"})
            registry->add(name, [](const chainlib::ChainContext &c) { return std::make_unique<FamilyChain>(c); });
        ChainGateway::setRegistry(registry);
        restart();
    }
    void TearDown() override
    {
        net.holdSend = false;
        if (state)
            await(state->flushWrites());
        ChainGateway::setRegistry(nullptr);
        g_net = nullptr;
    }

    // A new application over the same store, as after quitting and starting again.
    void restart()
    {
        if (state)
            await(state->flushWrites());
        state = std::make_unique<CVAppState>();
        await(state->initializePersistedState(&store));
        state->setSupportedChains({coin(Chains::Bitcoin, "bitcoin"), coin(Chains::Ethereum, "ethereum"),
                                   coin(Chains::USDT, "usdt", Chains::Ethereum), coin(Chains::Rune, "thor")});
    }
    ChainDataStruct chain(Chains id) const
    {
        for (const auto &r : state->supportedChains())
            if (r->id() == id)
                return *r;
        return {};
    }
    SendResultStruct send(Chains id)
    {
        return await(makeTransaction(state.get(), QStringLiteral("0.1"), chain(id), QStringLiteral("to"), kPhrase));
    }
    std::optional<QString> refusal(Chains id)
    {
        return await(pendingPaymentRefusal(state.get(), chain(id), QString::fromStdString(net.sender)));
    }
    // The stored form of what is remembered, once every write has landed.
    QString stored()
    {
        await(state->flushWrites());
        return store.entries.value(PendingPayments::storeKey);
    }

    Network net;
    pelko::platform::MemorySecureStore store;
    std::unique_ptr<CVAppState> state;
};

struct FamilyCase
{
    const char *name;
    Family family;
    Chains asset;
    std::string sender;
    Network::Answer answer; // a Bitcoin-family broadcast the indexer took is still unconfirmed
};
const FamilyCase kFamilies[] = {
    {"EVM nonce", Family::evm, Chains::USDT, "0xAbCdEf0000000000000000000000000000000001", Network::Answer::pending},
    {"Cosmos sequence", Family::cosmos, Chains::Rune, "thor1sender", Network::Answer::pending},
    {"Bitcoin outputs", Family::utxo, Chains::Bitcoin, "bc1qsender", Network::Answer::mined},
};

TEST_F(PendingPaymentsTest, ARestartKeepsThePaymentRefusedAndNamedUntilTheNetworkReportsItMined)
{
    for (const auto &c : kFamilies) {
        SCOPED_TRACE(c.name);
        net.sent = 0;
        net.states.clear();
        net.asked.clear();
        net.family = c.family;
        net.sender = c.sender;
        net.answer = c.answer;
        const SendResultStruct first = send(c.asset);
        ASSERT_TRUE(first.hasHash()) << first.error().toStdString();
        const QString hash = first.hash();
        const QString named = pendingPaymentText(hash);
        ASSERT_EQ(net.sent, 1);
        const chainlib::PaymentRecord signedRecord = [&] {
            chainlib::PaymentRecord r;
            r.hash = hash.toStdString();
            r.from = c.sender;
            if (c.family == Family::utxo)
                r.outputs = {{std::string(64, 'f'), 0}, {std::string(64, 'e'), 1}};
            else if (c.family == Family::evm)
                r.nonce = "40";
            else
                r.sequence = "7";
            return r;
        }();

        restart();
        // Before the password and in the send itself: refused, the first one named, nothing signed.
        EXPECT_EQ(refusal(c.asset), named);
        // In the lower case of the account's other spelling too (one EVM account).
        if (c.family == Family::evm)
            EXPECT_EQ(await(pendingPaymentRefusal(state.get(), chain(Chains::Ethereum),
                                                  QString::fromStdString(c.sender).toLower())),
                      named);
        const SendResultStruct second = send(c.asset);
        EXPECT_EQ(second.error(), named);
        EXPECT_FALSE(second.hasHash());
        EXPECT_EQ(net.sent, 1);
        // The network was asked about what the first one spends, as it was signed.
        ASSERT_FALSE(net.asked.empty());
        const chainlib::PaymentRecord &asked = net.asked.back();
        EXPECT_EQ(asked.hash, signedRecord.hash);
        EXPECT_EQ(asked.outputs, signedRecord.outputs);
        EXPECT_EQ(asked.nonce, signedRecord.nonce);
        EXPECT_EQ(asked.sequence, signedRecord.sequence);

        // Mined: forgotten, in the store too, and the next send goes ahead.
        net.states[hash.toStdString()] = chainlib::PaymentState::mined;
        net.answer = Network::Answer::mined;
        EXPECT_EQ(refusal(c.asset), std::nullopt);
        EXPECT_TRUE(PendingPayments::of(*state).list().isEmpty());
        EXPECT_FALSE(stored().contains(hash));
        const SendResultStruct next = send(c.asset);
        ASSERT_TRUE(next.hasHash()) << next.error().toStdString();
        EXPECT_EQ(net.sent, 2);
        // A send reported done is remembered as well, until the network has the last word.
        EXPECT_TRUE(stored().contains(next.hash()));
        net.states[next.hash().toStdString()] = chainlib::PaymentState::mined;
        restart();
        EXPECT_EQ(refusal(c.asset), std::nullopt);
        EXPECT_EQ(stored(), QStringLiteral("[]"));
    }
}

TEST_F(PendingPaymentsTest, WhatAMinedPaymentSpentIsAvoidedAndAGoneOnesIsFreeAgain)
{
    net.family = Family::utxo;
    net.sender = "bc1qsender";
    net.answer = Network::Answer::mined;
    const QString first = send(Chains::Bitcoin).hash();
    net.states[first.toStdString()] = chainlib::PaymentState::mined;
    ASSERT_TRUE(send(Chains::Bitcoin).hasHash());
    ASSERT_EQ(net.avoided.size(), 2u);
    EXPECT_TRUE(net.avoided[0].empty());
    EXPECT_EQ(net.avoided[1], (std::vector<chainlib::OutPoint>{{std::string(64, 'f'), 0}, {std::string(64, 'e'), 1}}));

    // The second one never reached a block and the network proves it will not: its outputs are free.
    net.states[net.hashOf(1)] = chainlib::PaymentState::gone;
    ASSERT_TRUE(send(Chains::Bitcoin).hasHash());
    EXPECT_TRUE(net.avoided[2].empty());
}

TEST_F(PendingPaymentsTest, ARefusalRemembersNothingAndAFailedLookUpKeepsThePaymentPending)
{
    net.family = Family::evm;
    net.sender = "0x00000000000000000000000000000000000000aa";
    net.answer = Network::Answer::refused;
    const SendResultStruct refused = send(Chains::Ethereum);
    EXPECT_EQ(refused.error(), QStringLiteral("The network refused the payment: the fee is too low"));
    EXPECT_TRUE(PendingPayments::of(*state).list().isEmpty());
    EXPECT_EQ(refusal(Chains::Ethereum), std::nullopt);

    net.answer = Network::Answer::pending;
    const QString hash = send(Chains::Ethereum).hash();
    net.lookupsFail = true;
    EXPECT_EQ(refusal(Chains::Ethereum), pendingPaymentText(hash));
    EXPECT_EQ(send(Chains::Ethereum).error(), pendingPaymentText(hash));
    EXPECT_EQ(PendingPayments::of(*state).list().size(), 1);
    // Another network's account of the same address is its own.
    EXPECT_EQ(refusal(Chains::Rune), std::nullopt);
}

// A payment no node shows holds the account while a lagging node or indexer may still show it;
// one handed over longer ago than that (or at an unknown time, stored before the time was kept)
// never reached a node, and the account is free again, in every family.
TEST_F(PendingPaymentsTest, APaymentNoNodeShowsHoldsTheAccountOnlyForTheGrace)
{
    for (const auto &c : kFamilies) {
        SCOPED_TRACE(c.name);
        net.states.clear();
        net.family = c.family;
        net.sender = c.sender;
        net.answer = Network::Answer::pending;
        const SendResultStruct first = send(c.asset);
        ASSERT_TRUE(first.hasHash()) << first.error().toStdString();
        net.states[first.hash().toStdString()] = chainlib::PaymentState::unseen;
        const auto held = PendingPayments::of(*state).list();
        ASSERT_EQ(held.size(), 1);
        EXPECT_GT(held[0].since, QDateTime::currentMSecsSinceEpoch() - 60000);

        // Just handed over: held, also across a restart.
        restart();
        EXPECT_EQ(refusal(c.asset), pendingPaymentText(first.hash()));

        for (const qint64 since : {QDateTime::currentMSecsSinceEpoch() - kUnseenGraceMs - 1000, qint64(0)}) {
            SCOPED_TRACE(since);
            PendingPayment old = held[0];
            old.since = since;
            PendingPayments::of(*state).remember(old);
            EXPECT_EQ(refusal(c.asset), std::nullopt);
            EXPECT_TRUE(PendingPayments::of(*state).list().isEmpty());
            EXPECT_FALSE(stored().contains(first.hash()));
        }
    }
}

// Two payments from one account at once: the first is signed, the second is refused while the
// first is being built, naming it, and signs nothing.
TEST_F(PendingPaymentsTest, OnePaymentPerAccountIsBuiltAtATime)
{
    net.family = Family::evm;
    net.sender = "0x00000000000000000000000000000000000000bb";
    net.answer = Network::Answer::mined;
    net.states[net.hashOf(0)] = chainlib::PaymentState::mined;
    net.holdSend = true;
    std::optional<SendResultStruct> first;
    [](CVAppState *s, ChainDataStruct c, std::optional<SendResultStruct> *out) -> QCoro::Task<> {
        *out = co_await makeTransaction(s, QStringLiteral("0.1"), c, QStringLiteral("to"), kPhrase);
    }(state.get(), chain(Chains::Ethereum), &first);
    ASSERT_TRUE(pelko::test::waitUntil([&] { return net.inSend.load(); }));
    // USDT pays its fee in ether: the same account.
    const SendResultStruct second = send(Chains::USDT);
    EXPECT_EQ(second.error(),
              QStringLiteral("A payment from this account is being sent right now. Try again once it is done."));
    net.holdSend = false;
    ASSERT_TRUE(pelko::test::waitUntil([&] { return first.has_value(); }));
    EXPECT_TRUE(first->hasHash()) << first->error().toStdString();
    EXPECT_EQ(net.sent, 1);
    // Once it is done, the account is free again.
    EXPECT_TRUE(send(Chains::USDT).hasHash());
}

} // namespace

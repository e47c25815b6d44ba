// Payments handed to the network through the send service, over chains that sign as each family
// records a payment: the record (with the signed bytes) is in the store before a byte is posted,
// survives a restart in the middle of the wait, keeps the account from paying again until the
// network proves it mined or gone, is posted again with its own bytes while no node shows it, and
// one payment per account is built at a time.

#include "payment_network.h"

#include "app_state.h"
#include "custom_code/actions/send_transaction.h"
#include "managers/toast_service.h"
#include "payments/held_at_start.h"
#include "payments/held_checks.h"
#include "payments/held_store.h"

#include <chainlib/chains/cardano/cardano.h>
#include <chainlib/http_client.h>
#include <chainlib/rpc_service.h>

#include <gtest/gtest.h>

#include <tuple>

using namespace pelko::services;
using pelko::test::await;
using pelko::test::Family;
using pelko::test::PaymentNetwork;
using pelko::test::kPhrase;
using pelko::test::paymentCoin;

namespace {

struct FamilyCase
{
    Family family;
    Chains asset;
    std::string sender;
    PaymentNetwork::Answer answer; // a UTXO payment the indexer took comes back sent, not yet mined
};
const FamilyCase kFamilies[] = {
    {Family::evm, Chains::USDT, "0xAbCdEf0000000000000000000000000000000001", PaymentNetwork::Answer::pending},
    {Family::cosmos, Chains::Rune, "thor1sender", PaymentNetwork::Answer::pending},
    {Family::solana, Chains::Solana, "So1sender", PaymentNetwork::Answer::pending},
    {Family::bitcoin, Chains::Bitcoin, "bc1qsender", PaymentNetwork::Answer::mined},
    {Family::cardano, Chains::Cardano, "addr1qsender", PaymentNetwork::Answer::mined},
};

class PendingPaymentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelko::test::installFamilyChains(net, {"bitcoin", "litecoin", "cardano", "ethereum", "usdt", "thor", "solana"});
        pelko::ToastService::install(&toasts);
        restart();
    }
    void TearDown() override
    {
        pelko::ToastService::install(nullptr);
        net.holdAfterPost = false;
        if (store.gate)
            store.gate->setValue(true);
        ASSERT_TRUE(pelko::test::waitUntil([&] { return running == 0; }));
        if (state)
            await(state->flushWrites());
        pelko::test::removeFamilyChains();
    }

    // A new application over the same store, as after quitting (or a crash) and starting again.
    // The one before stays alive, as a send it still runs needs it.
    void restart()
    {
        if (state) {
            await(state->flushWrites());
            retired.push_back(std::move(state));
        }
        state = std::make_unique<CVAppState>();
        if (watchAtStart)
            watchHeldPaymentsAtStart(state.get());
        await(state->initializePersistedState(&store));
        if (!chainsLater)
            offerChains();
    }
    static QList<ChainDataStructPtr> coins()
    {
        QList<ChainDataStructPtr> list;
        for (const auto &[id, factory, abbreviation] :
             {std::tuple{Chains::Bitcoin, "bitcoin", "BTC"}, std::tuple{Chains::Litecoin, "litecoin", "LTC"},
              std::tuple{Chains::Cardano, "cardano", "ADA"}, std::tuple{Chains::Ethereum, "ethereum", "ETH"},
              std::tuple{Chains::USDT, "usdt", "USDT"}, std::tuple{Chains::Rune, "thor", "RUNE"},
              std::tuple{Chains::Solana, "solana", "SOL"}}) {
            auto coin = paymentCoin(id, factory, id == Chains::USDT ? std::optional(Chains::Ethereum) : std::nullopt);
            coin->setAbbreviation(QString::fromLatin1(abbreviation));
            list << coin;
        }
        return list;
    }
    // The offered chains arrive, as the Load page reads them after the stored state.
    void offerChains()
    {
        state->update([&] { state->setSupportedChains(coins()); });
    }
    // A new application over a store that holds no payment.
    void restartEmpty()
    {
        if (state)
            await(state->flushWrites());
        store.entries.remove(PendingPayments::storeKey);
        store.entries.remove(PendingPayments::notSentKey);
        restart();
    }
    void use(const FamilyCase &c)
    {
        std::lock_guard lock(net.mutex);
        net.family = c.family;
        net.sender = c.sender;
        net.answer = c.answer;
        net.states.clear();
        net.repostAnswers.clear();
        net.spend.clear();
    }
    static ChainDataStruct chain(Chains id)
    {
        for (const auto &r : coins())
            if (r->id() == id)
                return *r;
        return {};
    }
    SendResultStruct send(Chains id)
    {
        return await(makeTransaction(state.get(), QStringLiteral("0.1"), chain(id), QStringLiteral("to"), kPhrase));
    }
    SendResultStruct sendTo(Chains id, const QString &amount, const QString &to)
    {
        return await(makeTransaction(state.get(), amount, chain(id), to, kPhrase));
    }
    // The fee quote's text, or its failure's.
    QString fee(Chains id, const QString &to, const QString &amount)
    {
        try {
            return await(getTransactionFee(state.get(), to, amount, chain(id), kPhrase));
        } catch (const std::exception &e) {
            return QStringLiteral("refused: ") + QString::fromUtf8(e.what());
        }
    }
    // The notices shown, "title: text".
    QStringList notices() const
    {
        QStringList lines;
        for (const auto &t : toasts.shown)
            lines << t.toast.title + QStringLiteral(": ") + t.toast.description;
        return lines;
    }
    // A send left running, its result kept in `out`.
    void startSend(Chains id, std::optional<SendResultStruct> *out)
    {
        ++running;
        [](CVAppState *s, ChainDataStruct c, std::optional<SendResultStruct> *result, int *count) -> QCoro::Task<> {
            *result = co_await makeTransaction(s, QStringLiteral("0.1"), c, QStringLiteral("to"), kPhrase);
            --*count;
        }(state.get(), chain(id), out, &running);
    }
    // Where a held payment's settling is found: the check before the password, the fee quote, the
    // next send (mined itself), or the look-up at start (waited for until it tells something).
    enum class Road { beforePassword, feeQuote, send, atStart };
    void settleOn(Road road, Chains id, const QString &recipient)
    {
        switch (road) {
        case Road::beforePassword:
            EXPECT_EQ(refusal(id), std::nullopt);
            break;
        case Road::feeQuote:
            EXPECT_FALSE(fee(id, recipient, QStringLiteral("0.5")).startsWith(QStringLiteral("refused")));
            break;
        case Road::send: {
            const SendResultStruct next = sendTo(id, QStringLiteral("0.5"), recipient);
            ASSERT_TRUE(next.hasHash()) << next.error().toStdString();
            net.states[next.hash().toStdString()] = chainlib::PaymentState::mined;
            break;
        }
        case Road::atStart:
            watchAtStart = true;
            restart();
            watchAtStart = false;
            ASSERT_TRUE(pelko::test::waitUntil([&] { return !notices().isEmpty(); }));
            break;
        }
    }
    std::optional<QString> refusal(Chains id)
    {
        return await(pendingPaymentRefusal(state.get(), chain(id), QString::fromStdString(net.sender))).refusal;
    }
    // The stored form of what is held, once every write has landed.
    QString stored()
    {
        await(state->flushWrites());
        return store.entries.value(PendingPayments::storeKey);
    }
    int postedCount()
    {
        std::lock_guard lock(net.mutex);
        return int(net.posted.size());
    }
    const QList<PendingPayment> &held() { return PendingPayments::of(*state).list(); }

    int signedCount()
    {
        std::lock_guard lock(net.mutex);
        return net.signedCount;
    }

    PaymentNetwork net;
    pelko::test::NotingStore store;
    pelko::RecordingToastService toasts;
    bool watchAtStart = false; // the next restart looks the held payments up as the application does
    bool chainsLater = false;  // the next restart offers no chains until offerChains()
    std::unique_ptr<CVAppState> state;
    std::vector<std::unique_ptr<CVAppState>> retired;
    int running = 0;
};

TEST_F(PendingPaymentsTest, ARestartKeepsThePaymentRefusedAndNamedUntilTheNetworkReportsItMined)
{
    for (const auto &c : kFamilies) {
        SCOPED_TRACE(familyName(c.family));
        use(c);
        const SendResultStruct first = send(c.asset);
        ASSERT_TRUE(first.hasHash()) << first.error().toStdString();
        const QString hash = first.hash();
        const QString named = pendingPaymentText(hash);
        const chainlib::PaymentRecord signedRecord = net.posted.back();
        ASSERT_EQ(signedRecord.hash, hash.toStdString());

        restart();
        // Before the password and in the send itself: refused, the first one named, nothing signed.
        EXPECT_EQ(refusal(c.asset), named);
        // In the lower case of the account's other spelling too (one EVM account).
        if (c.family == Family::evm) {
            EXPECT_EQ(await(pendingPaymentRefusal(state.get(), chain(Chains::Ethereum),
                                                  QString::fromStdString(c.sender).toLower()))
                          .refusal,
                      named);
        }
        const int posted = postedCount();
        const SendResultStruct second = send(c.asset);
        EXPECT_EQ(second.error(), named);
        EXPECT_FALSE(second.hasHash());
        EXPECT_EQ(postedCount(), posted);
        // The network was asked about what the first one spends, as it was signed, bytes and all.
        ASSERT_FALSE(net.asked.empty());
        const chainlib::PaymentRecord &asked = net.asked.back();
        EXPECT_EQ(asked.hash, signedRecord.hash);
        EXPECT_EQ(asked.outputs, signedRecord.outputs);
        EXPECT_EQ(asked.nonce, signedRecord.nonce);
        EXPECT_EQ(asked.sequence, signedRecord.sequence);
        EXPECT_EQ(asked.blockhash, signedRecord.blockhash);
        EXPECT_EQ(asked.signedBytes, signedRecord.signedBytes);

        // Mined: forgotten, in the store too, and the next send goes ahead.
        net.states[hash.toStdString()] = chainlib::PaymentState::mined;
        net.answer = PaymentNetwork::Answer::mined;
        EXPECT_EQ(refusal(c.asset), std::nullopt);
        EXPECT_TRUE(held().isEmpty());
        EXPECT_FALSE(stored().contains(hash));
        const SendResultStruct next = send(c.asset);
        ASSERT_TRUE(next.hasHash()) << next.error().toStdString();
        EXPECT_EQ(postedCount(), posted + 1);
        // A send reported done is held as well, until the network has the last word.
        EXPECT_TRUE(stored().contains(next.hash()));
        net.states[next.hash().toStdString()] = chainlib::PaymentState::mined;
        restart();
        EXPECT_EQ(refusal(c.asset), std::nullopt);
        EXPECT_EQ(stored(), QStringLiteral("[]"));
    }
}

// The application ends (a crash, or "Close anyway") while the library waits for the network: the
// payment was stored, with its bytes, before they were posted, so the next start holds it.
TEST_F(PendingPaymentsTest, ARestartInTheMiddleOfTheWaitFindsThePaymentStoredWithItsBytes)
{
    for (const auto &c : kFamilies) {
        SCOPED_TRACE(familyName(c.family));
        restartEmpty();
        use(c);
        const int before = postedCount();
        net.holdAfterPost = true;
        std::optional<SendResultStruct> result;
        startSend(c.asset, &result);
        ASSERT_TRUE(pelko::test::waitUntil([&] { return net.waitingAfterPost.load(); }));
        ASSERT_EQ(postedCount(), before + 1);
        const chainlib::PaymentRecord signedRecord = net.posted.back();
        EXPECT_TRUE(net.storedBeforePosted(signedRecord.hash));

        // Started again from the store while the first run still waits: nothing written since.
        restart();
        ASSERT_EQ(held().size(), 1);
        EXPECT_EQ(held()[0].hash.toStdString(), signedRecord.hash);
        EXPECT_EQ(held()[0].signedBytes.toStdString(), signedRecord.signedBytes);
        EXPECT_EQ(held()[0].address.toStdString(), c.sender);
        EXPECT_EQ(refusal(c.asset), pendingPaymentText(QString::fromStdString(signedRecord.hash)));

        // The first run ends (in this process only: a real restart never sees it); the restarted
        // one signs no second payment beside it.
        net.holdAfterPost = false;
        ASSERT_TRUE(pelko::test::waitUntil([&] { return running == 0; }));
        ASSERT_TRUE(result && result->hasHash());
        EXPECT_EQ(send(c.asset).error(), pendingPaymentText(QString::fromStdString(signedRecord.hash)));
        EXPECT_EQ(postedCount(), before + 1);
        net.states[signedRecord.hash] = chainlib::PaymentState::mined;
        EXPECT_EQ(refusal(c.asset), std::nullopt);
    }
}

// A store that cannot keep the record stops the payment before a byte is posted: a failed write,
// or an application that closes while the write is on its way (or before it starts).
TEST_F(PendingPaymentsTest, AStoreThatCannotKeepThePaymentStopsItWithNothingPosted)
{
    use(kFamilies[0]);
    store.failHeld = 1;
    const SendResultStruct failed = send(Chains::USDT);
    EXPECT_EQ(failed.error(), PendingPayments::notStoredText);
    EXPECT_FALSE(failed.hasHash());
    EXPECT_EQ(postedCount(), 0);
    EXPECT_TRUE(held().isEmpty());
    EXPECT_FALSE(stored().contains(QString::fromStdString(net.hashOf(0))));

    // Closing while the write waits: the worker is let go with nothing posted.
    store.gate.emplace();
    std::optional<SendResultStruct> closing;
    startSend(Chains::USDT, &closing);
    ASSERT_TRUE(pelko::test::waitUntil([&] { return signedCount() == 2; }));
    PendingPayments::of(*state).shutDown();
    ASSERT_TRUE(pelko::test::waitUntil([&] { return running == 0; }));
    EXPECT_EQ(closing->error(), PendingPayments::closingText);
    EXPECT_EQ(postedCount(), 0);
    // The write lands after all: what it held is taken out again.
    store.gate->setValue(true);
    store.gate.reset();
    await(state->flushWrites());
    EXPECT_TRUE(held().isEmpty());
    EXPECT_FALSE(stored().contains(QString::fromStdString(net.hashOf(1))));
    // Once closing, no payment is stored to be posted.
    EXPECT_EQ(send(Chains::USDT).error(), PendingPayments::closingText);
    EXPECT_EQ(postedCount(), 0);

    // A store that works again: the account was not left claimed.
    restart();
    net.answer = PaymentNetwork::Answer::mined;
    const SendResultStruct sent = send(Chains::USDT);
    EXPECT_TRUE(sent.hasHash()) << sent.error().toStdString();
    EXPECT_EQ(postedCount(), 1);
}

TEST_F(PendingPaymentsTest, WhatAMinedPaymentSpentIsAvoidedAndAGoneOnesIsFreeAgain)
{
    use(kFamilies[3]);
    const QString first = send(Chains::Bitcoin).hash();
    net.states[first.toStdString()] = chainlib::PaymentState::mined;
    ASSERT_TRUE(send(Chains::Bitcoin).hasHash());
    ASSERT_EQ(net.sends.size(), 2u);
    EXPECT_TRUE(net.sends[0].avoidOutputs.empty());
    EXPECT_EQ(net.sends[1].avoidOutputs,
              (std::vector<chainlib::OutPoint>{{std::string(64, 'f'), 0}, {std::string(64, 'e'), 1}}));

    // The second one never reached a block and the network proves it will not: its outputs are free.
    net.states[net.hashOf(1)] = chainlib::PaymentState::gone;
    ASSERT_TRUE(send(Chains::Bitcoin).hasHash());
    EXPECT_TRUE(net.sends[2].avoidOutputs.empty());
}

TEST_F(PendingPaymentsTest, ARefusalHoldsNothingAndAFailedLookUpKeepsThePaymentPending)
{
    use(kFamilies[0]);
    net.answer = PaymentNetwork::Answer::refused;
    const SendResultStruct refused = send(Chains::Ethereum);
    EXPECT_EQ(refused.error(), QStringLiteral("The network refused the payment: the fee is too low"));
    EXPECT_TRUE(net.storedBeforePosted(net.hashOf(0)));
    EXPECT_TRUE(held().isEmpty());
    EXPECT_FALSE(stored().contains(QString::fromStdString(net.hashOf(0))));
    EXPECT_EQ(refusal(Chains::Ethereum), std::nullopt);

    net.answer = PaymentNetwork::Answer::pending;
    const QString hash = send(Chains::Ethereum).hash();
    net.lookupsFail = true;
    EXPECT_EQ(refusal(Chains::Ethereum), pendingPaymentText(hash));
    EXPECT_EQ(send(Chains::Ethereum).error(), pendingPaymentText(hash));
    EXPECT_EQ(held().size(), 1);
    // Another network's account of the same address is its own.
    EXPECT_EQ(refusal(Chains::Rune), std::nullopt);
}

// No node shows a held payment, however long ago it was handed over (an entry of an earlier
// version carries the time; no timer reads it): its own bytes are posted again whenever its account
// is used, and only the network's proof lets it go. One stored without bytes stays held as it is.
TEST_F(PendingPaymentsTest, APaymentNoNodeShowsIsPostedAgainWithItsOwnBytesAndHeldAtAnyAge)
{
    for (const auto &c : kFamilies) {
        if (c.family == Family::solana)
            continue; // a signature no node shows is pending until its blockhash expires
        SCOPED_TRACE(familyName(c.family));
        use(c);
        const chainlib::PaymentRecord r = net.recordOf(90);
        const std::string network = c.family == Family::evm ? "Ethereum" : enumName(c.asset).toStdString();
        std::string outputs;
        for (const auto &out : r.outputs)
            outputs += std::string(outputs.empty() ? "" : ",") + R"({"txid":")" + out.txid + R"(","index":)"
                       + std::to_string(out.index) + "}";
        // Handed over two days before the update that keeps the bytes, and once with them.
        const std::string common = R"({"chain":")" + enumName(c.asset).toStdString() + R"(","network":")" + network
                                   + R"(","address":")" + c.sender + R"(","hash":")" + r.hash + R"(","since":1700000000000)"
                                   + (r.outputs.empty() ? "" : R"(,"outputs":[)" + outputs + "]")
                                   + (r.nonce ? R"(,"nonce":")" + *r.nonce + "\"" : "")
                                   + (r.sequence ? R"(,"sequence":")" + *r.sequence + "\"" : "");
        for (const bool withBytes : {true, false}) {
            SCOPED_TRACE(withBytes ? "with its bytes" : "stored before the bytes were kept");
            store.entries[PendingPayments::storeKey] = QString::fromStdString(
                "[" + common + (withBytes ? R"(,"signedBytes":")" + r.signedBytes + "\"" : "") + "}]");
            restart();
            net.states[r.hash] = chainlib::PaymentState::unseen;
            net.reposted.clear();
            const std::optional<QString> before = refusal(c.asset);
            if (pelko::test::spendsOutputs(c.family))
                EXPECT_EQ(before, std::nullopt) << "a new payment may spend one of its outputs";
            else
                EXPECT_EQ(before, pendingPaymentText(QString::fromStdString(r.hash)));
            if (withBytes) {
                ASSERT_EQ(net.reposted.size(), 1u);
                EXPECT_EQ(net.reposted[0].hash, r.hash);
                EXPECT_EQ(net.reposted[0].signedBytes, r.signedBytes);
            } else {
                EXPECT_TRUE(net.reposted.empty());
            }
            ASSERT_EQ(held().size(), 1);
            EXPECT_TRUE(stored().contains(QString::fromStdString(r.hash)));
        }
        // Posted again and refused because what it spends is taken: gone, and the account is free.
        store.entries[PendingPayments::storeKey] =
            QString::fromStdString("[" + common + R"(,"signedBytes":")" + r.signedBytes + "\"}]");
        restart();
        net.repostAnswers[r.hash] = chainlib::PaymentState::gone;
        EXPECT_EQ(refusal(c.asset), std::nullopt);
        EXPECT_TRUE(held().isEmpty());
        EXPECT_FALSE(stored().contains(QString::fromStdString(r.hash)));
    }
}

// While a UTXO payment no node shows is held, a new one from the account goes only if it spends
// one of its outputs: then at most one of the two can be mined.
TEST_F(PendingPaymentsTest, ANewUtxoPaymentBesideOneNoNodeShowsMustSpendOneOfItsOutputs)
{
    for (const auto &c : kFamilies) {
        if (!pelko::test::spendsOutputs(c.family))
            continue;
        SCOPED_TRACE(familyName(c.family));
        restartEmpty();
        use(c);
        const SendResultStruct first = send(c.asset);
        ASSERT_TRUE(first.hasHash()) << first.error().toStdString();
        const chainlib::PaymentRecord lost = net.posted.back();
        net.states[lost.hash] = chainlib::PaymentState::unseen;
        const int posted = postedCount();

        // A retry the indexer builds from other outputs: refused before a byte is posted, the held
        // payment named; the library was told which outputs one of which it must spend.
        net.spend = {{std::string(64, '9'), 3}};
        const SendResultStruct other = send(c.asset);
        EXPECT_EQ(other.error(), cannotReplaceText({QStringLiteral("0.1 ") + chain(c.asset).abbreviation() + QStringLiteral(" to to (")
                                                    + shortHash(QString::fromStdString(lost.hash)) + QLatin1Char(')')}));
        EXPECT_FALSE(other.hasHash());
        EXPECT_EQ(postedCount(), posted);
        EXPECT_EQ(net.sends.back().spendOneOf, std::vector<std::vector<chainlib::OutPoint>>{lost.outputs});
        EXPECT_TRUE(net.sends.back().avoidOutputs.empty()) << "its outputs are to be spent, not avoided";
        ASSERT_EQ(held().size(), 1);
        EXPECT_EQ(net.reposted.back().signedBytes, lost.signedBytes);

        // One that spends one of them goes; the held payment stays until the network proves it gone.
        net.spend = {lost.outputs[1], {std::string(64, '9'), 3}};
        const SendResultStruct retry = send(c.asset);
        ASSERT_TRUE(retry.hasHash()) << retry.error().toStdString();
        EXPECT_EQ(postedCount(), posted + 1);
        EXPECT_TRUE(net.storedBeforePosted(retry.hash().toStdString()));
        EXPECT_EQ(held().size(), 2);
        net.states[lost.hash] = chainlib::PaymentState::gone;
        net.states[retry.hash().toStdString()] = chainlib::PaymentState::mined;
        EXPECT_EQ(refusal(c.asset), std::nullopt);
        EXPECT_TRUE(held().isEmpty());

        // Held without the outputs it spends, nothing could make a new one conflict with it: the
        // check before the password refuses.
        PendingPayment bare;
        bare.chain = bare.network = c.asset;
        bare.address = QString::fromStdString(c.sender);
        bare.hash = QStringLiteral("77") + QString(62, QLatin1Char('a'));
        PendingPayments::of(*state).remember(bare);
        net.states[bare.hash.toStdString()] = chainlib::PaymentState::unseen;
        EXPECT_EQ(refusal(c.asset), pendingPaymentText(bare.hash));
    }
}

// What the library lets through after the bytes were posted: an answer that proves nothing leaves
// the payment sent and pending, held under its hash; a refusal leaves nothing held. The same
// answers before anything was signed read in plain words, and nothing is held.
TEST_F(PendingPaymentsTest, AnAnswerThatProvesNothingAfterPostingLeavesThePaymentPending)
{
    using chainlib::HttpError;
    const struct
    {
        const char *name;
        std::function<void()> failure;
        bool open;
        QString words; // read when nothing was signed
    } cases[] = {
        {"internal error in a 200 answer", [] { throw chainlib::RPCError(-32603, "Internal error"); }, true,
         QStringLiteral("The network answered with an error. Check the history before you send again.")},
        {"upstream time-out", [] { throw chainlib::RPCError(-32000, "upstream request timeout"); }, true,
         QStringLiteral("The network answered with an error. Check the history before you send again.")},
        {"time-out", [] { throw HttpError(HttpError::Kind::timeout, "Connection timeout"); }, true,
         QStringLiteral("The network did not answer. Check the history before you send again.")},
        {"dropped connection", [] { throw HttpError(HttpError::Kind::connection, "Connection error: Recv failure"); },
         true, QStringLiteral("The network did not answer. Check the history before you send again.")},
        {"502 without a body",
         [] { throw HttpError(HttpError::Kind::status, "HTTP status 502", chainlib::HttpResponse{502, "", {}}); }, true,
         QStringLiteral("The network did not answer. Check the history before you send again.")},
        {"gateway 504", [] { throw chainlib::IndexerError(504, "Endpoint request timed out"); }, true,
         QStringLiteral("The Cardano indexer answered with an error. Check the history before you send again.")},
        {"a library's refusal", [] { throw chainlib::ChainError("The network refused the transaction: nonce too low"); },
         false, QStringLiteral("The network refused the transaction: nonce too low")},
        {"400", [] { throw HttpError(HttpError::Kind::status, "HTTP status 400", chainlib::HttpResponse{400, "", {}}); },
         false, QStringLiteral("The network refused the request; nothing was sent. Try again later.")},
        {"indexer's own refusal", [] { throw chainlib::IndexerError(403, "Invalid project token."); }, false,
         QStringLiteral("The Cardano indexer answered with an error. Check the history before you send again.")},
    };
    use(kFamilies[0]);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        net.answer = PaymentNetwork::Answer::fails;
        net.failure = c.failure;
        const SendResultStruct result = send(Chains::USDT);
        const std::string hash = net.posted.back().hash;
        if (c.open) {
            EXPECT_EQ(result.hash().toStdString(), hash);
            EXPECT_TRUE(result.pending());
            EXPECT_FALSE(result.hasError()) << result.error().toStdString();
            ASSERT_EQ(held().size(), 1);
            EXPECT_EQ(held()[0].hash.toStdString(), hash);
            net.states[hash] = chainlib::PaymentState::mined;
            EXPECT_EQ(refusal(Chains::USDT), std::nullopt);
        } else {
            EXPECT_EQ(result.error(), c.words);
            EXPECT_FALSE(result.hasHash());
            EXPECT_TRUE(held().isEmpty());
            EXPECT_FALSE(stored().contains(QString::fromStdString(hash)));
        }
        // Before signing (a nonce or fee read), the same answer stores and posts nothing.
        const int posted = postedCount();
        net.answer = PaymentNetwork::Answer::mined;
        auto registry = std::make_shared<chainlib::ChainRegistry>();
        struct Failing : pelko::test::FamilyChain
        {
            using FamilyChain::FamilyChain;
            std::function<void()> failure;
            std::string makeTransation(const std::string &, const std::string &, const std::string &,
                                       const chainlib::TransactionOptions &) override
            {
                failure();
                return {};
            }
        };
        registry->add("usdt", [f = c.failure](const chainlib::ChainContext &ctx) {
            auto chain = std::make_unique<Failing>(ctx);
            chain->failure = f;
            return chain;
        });
        ChainGateway::setRegistry(registry);
        const SendResultStruct early = send(Chains::USDT);
        EXPECT_EQ(early.error(), c.words);
        EXPECT_FALSE(early.hasHash());
        EXPECT_EQ(postedCount(), posted);
        EXPECT_TRUE(held().isEmpty());
        pelko::test::installFamilyChains(net, {"bitcoin", "litecoin", "cardano", "ethereum", "usdt", "thor", "solana"});
    }
}

// Two payments from one account at once: the first is signed, the second is refused while the
// first is being sent, naming it, and signs nothing.
TEST_F(PendingPaymentsTest, OnePaymentPerAccountIsBuiltAtATime)
{
    use(kFamilies[0]);
    net.sender = "0x00000000000000000000000000000000000000bb";
    net.answer = PaymentNetwork::Answer::mined;
    net.states[net.hashOf(0)] = chainlib::PaymentState::mined;
    net.holdAfterPost = true;
    std::optional<SendResultStruct> first;
    startSend(Chains::Ethereum, &first);
    ASSERT_TRUE(pelko::test::waitUntil([&] { return net.waitingAfterPost.load(); }));
    // USDT pays its fee in ether: the same account.
    const SendResultStruct second = send(Chains::USDT);
    EXPECT_EQ(second.error(),
              QStringLiteral("A payment from this account is being sent right now. Try again once it is done."));
    net.holdAfterPost = false;
    ASSERT_TRUE(pelko::test::waitUntil([&] { return first.has_value(); }));
    EXPECT_TRUE(first->hasHash()) << first->error().toStdString();
    EXPECT_EQ(postedCount(), 1);
    // Once it is done, the account is free again.
    EXPECT_TRUE(send(Chains::USDT).hasHash());
}


// ---- what the user is told of held payments ----------------------------------------------------

struct UtxoRow
{
    Family family;
    Chains asset;
    std::string sender;
    QString recipient;
    QString shortRecipient;
};
const UtxoRow kUtxoRows[] = {
    {Family::bitcoin, Chains::Bitcoin, "bc1qsender", QStringLiteral("bc1qfirstrecipient000000000000000000000abc"),
     QStringLiteral("bc1qfir...abc")},
    {Family::bitcoin, Chains::Litecoin, "ltc1qsender", QStringLiteral("ltc1qfirstrecipient00000000000000000000abc"),
     QStringLiteral("ltc1qfi...abc")},
    {Family::cardano, Chains::Cardano, "addr1qsender", QStringLiteral("addr1qfirstrecipient0000000000000000000abc"),
     QStringLiteral("addr1qf...abc")},
};

// Beside a held UTXO payment no node shows, a new one spends one of its outputs. Before the
// password the user reads which payment it takes the place of (amount, asset, recipient, short
// hash); the fee shown is priced on the payment the send signs (the check's options); a chain
// that cannot build it so refuses before signing, naming the held payment in those words. An
// entry stored before the words were kept is "a payment".
TEST_F(PendingPaymentsTest, BesideAHeldPaymentNoNodeShowsTheUserIsToldWhatItReplacesAndTheFeeIsTheSignedOne)
{
    const QString other = QStringLiteral("bc1qsecondrecipient0000000000000000000000xyz");
    for (const auto &row : kUtxoRows) {
        SCOPED_TRACE(enumName(row.asset).toStdString());
        restartEmpty();
        use({row.family, row.asset, row.sender, PaymentNetwork::Answer::mined});
        net.heldInputs = PaymentNetwork::HeldInputs::named;
        net.reposted.clear();
        net.fees.clear();
        toasts.shown.clear();
        const SendResultStruct first = sendTo(row.asset, QStringLiteral("0.25"), row.recipient);
        ASSERT_TRUE(first.hasHash()) << first.error().toStdString();
        const chainlib::PaymentRecord lost = net.posted.back();
        net.states[lost.hash] = chainlib::PaymentState::unseen;
        const QString words = QStringLiteral("0.25 ") + chain(row.asset).abbreviation() + QStringLiteral(" to ")
                              + row.shortRecipient + QStringLiteral(" (") + shortHash(first.hash()) + QLatin1Char(')');

        // Before the password: nothing refused, the held payment named; its bytes went out again, and
        // as no node shows it since, nothing is said of that.
        const HeldPaymentsCheck check =
            await(pendingPaymentRefusal(state.get(), chain(row.asset), QString::fromStdString(row.sender)));
        EXPECT_EQ(check.refusal, std::nullopt);
        EXPECT_EQ(check.replaced, QStringList{words});
        EXPECT_EQ(replacementText(check.replaced, PaymentKind::send),
                  QStringLiteral("No node shows ") + words
                      + QStringLiteral(" yet. This payment takes its place: if this one confirms, that one will not arrive."));
        ASSERT_EQ(net.reposted.size(), 1u);
        EXPECT_TRUE(notices().isEmpty()) << notices().join(" | ").toStdString();

        // The fee shown is that of the payment signed: priced with the held outputs to spend one of
        // (25 base units where the memo-only estimate says 10), posting nothing.
        net.spend = {{std::string(64, '9'), 3}};
        EXPECT_DOUBLE_EQ(fee(row.asset, other, QStringLiteral("0.1")).toDouble(), 25e-8);
        ASSERT_FALSE(net.fees.empty());
        EXPECT_EQ(net.fees.back().spendOneOf, std::vector<std::vector<chainlib::OutPoint>>{lost.outputs});
        EXPECT_TRUE(net.fees.back().avoidOutputs.empty());
        EXPECT_EQ(net.reposted.size(), 1u) << "a quote posts nothing";

        // The send signs that very payment.
        const SendResultStruct retry = sendTo(row.asset, QStringLiteral("0.1"), other);
        ASSERT_TRUE(retry.hasHash()) << retry.error().toStdString();
        EXPECT_EQ(net.sends.back().spendOneOf, net.fees.back().spendOneOf);
        const auto &spent = net.posted.back().outputs;
        EXPECT_NE(std::find(spent.begin(), spent.end(), lost.outputs.front()), spent.end());
        EXPECT_EQ(held().size(), 2);

        // A chain that can name none of its outputs: the quote and the send are refused, named in the
        // user's words, and nothing is signed or posted.
        net.states[retry.hash().toStdString()] = chainlib::PaymentState::mined;
        net.heldInputs = PaymentNetwork::HeldInputs::refused;
        const QString refusal = words
                                + QStringLiteral(" is still waiting and no node shows it; this one could not be built to "
                                                 "take its place, so nothing was signed. Try again later.");
        EXPECT_EQ(fee(row.asset, other, QStringLiteral("0.1")), QStringLiteral("refused: ") + refusal);
        const int signedBefore = signedCount();
        const int postedBefore = postedCount();
        const SendResultStruct refused = sendTo(row.asset, QStringLiteral("0.1"), other);
        EXPECT_EQ(refused.error(), refusal);
        EXPECT_TRUE(isHoldText(refused.error()));
        EXPECT_EQ(signedCount(), signedBefore);
        EXPECT_EQ(postedCount(), postedBefore);
        ASSERT_EQ(held().size(), 1);

        // Stored by an earlier version, without the amount and recipient: "a payment".
        net.heldInputs = PaymentNetwork::HeldInputs::named;
        PendingPayment bare = held().first();
        bare.amount.clear();
        bare.recipient.clear();
        store.entries[PendingPayments::storeKey] = encodePendingPayments({bare});
        restart();
        EXPECT_EQ(await(pendingPaymentRefusal(state.get(), chain(row.asset), QString::fromStdString(row.sender))).replaced,
                  QStringList{QStringLiteral("a payment (") + shortHash(first.hash()) + QLatin1Char(')')});
    }
}

// A held payment the network proves gone is told once, whichever check learns it (the one before
// the password, the fee quote, the send's own, the look-up at start), and the history keeps it as
// not sent: stored, across a restart, the newest kMaxNotSent of them.
TEST_F(PendingPaymentsTest, AHeldPaymentProvenGoneIsToldOnceAndKeptAsNotSent)
{
    const Road roads[] = {Road::beforePassword, Road::feeQuote, Road::send, Road::atStart, Road::beforePassword};
    const QString recipient = QStringLiteral("recipient0000000000000000000000000000000009");
    int i = 0;
    for (const auto &c : kFamilies) {
        const Road road = roads[i++];
        SCOPED_TRACE(familyName(c.family));
        SCOPED_TRACE(int(road));
        restartEmpty();
        use(c);
        toasts.shown.clear();
        const SendResultStruct first = sendTo(c.asset, QStringLiteral("0.5"), recipient);
        ASSERT_TRUE(first.hasHash()) << first.error().toStdString();
        net.states[first.hash().toStdString()] = chainlib::PaymentState::gone;
        net.answer = PaymentNetwork::Answer::mined;
        const QString told = QStringLiteral("Payment not sent: 0.5 ") + chain(c.asset).abbreviation()
                             + QStringLiteral(" to recipie...009 (") + shortHash(first.hash())
                             + QStringLiteral(") never arrived: the network will not take it, and nothing of it was paid. "
                                              "Send it again if it is still due.");
        settleOn(road, c.asset, recipient);
        EXPECT_EQ(notices(), QStringList{told});
        const auto &notSent = PendingPayments::of(*state).notSent();
        ASSERT_EQ(notSent.size(), 1);
        EXPECT_EQ(notSent[0].hash, first.hash());
        EXPECT_EQ(notSent[0].amount, QStringLiteral("0.5"));
        EXPECT_EQ(notSent[0].recipient, recipient);
        EXPECT_TRUE(notSent[0].signedBytes.isEmpty() && notSent[0].outputs.isEmpty());
        EXPECT_FALSE(PendingPayments::of(*state).holds(notSent[0].network, notSent[0].address, first.hash()));

        // Told once: later checks say nothing more; a restart still lists it as not sent.
        EXPECT_EQ(refusal(c.asset), std::nullopt);
        restart();
        EXPECT_EQ(refusal(c.asset), std::nullopt);
        EXPECT_EQ(notices().size(), 1);
        ASSERT_EQ(PendingPayments::of(*state).notSent().size(), 1);
        EXPECT_EQ(PendingPayments::of(*state).notSent()[0].hash, first.hash());
    }

    // Bounded: the oldest go first.
    auto &payments = PendingPayments::of(*state);
    QStringList hashes;
    for (int n = 0; n < PendingPayments::kMaxNotSent + 5; ++n) {
        PendingPayment p;
        p.chain = p.network = Chains::Ethereum;
        p.address = QStringLiteral("0x00000000000000000000000000000000000000cc");
        p.hash = QStringLiteral("0x%1").arg(n, 64, 16, QLatin1Char('0'));
        payments.remember(p);
        hashes << p.hash;
    }
    payments.moveToNotSent(Chains::Ethereum, QStringLiteral("0x00000000000000000000000000000000000000cc"), hashes);
    restart();
    const auto &kept = PendingPayments::of(*state).notSent();
    ASSERT_EQ(kept.size(), PendingPayments::kMaxNotSent);
    EXPECT_EQ(kept.first().hash, hashes[5]);
    EXPECT_EQ(kept.last().hash, hashes.last());
}

// A counter used at the head with no answer proving which payment took it: the account is free at
// once, and the user is told, once, to check before paying it again; the history keeps it as such
// across a restart. Before the password, in the fee quote, in the send itself and at start.
TEST_F(PendingPaymentsTest, AUsedCounterWhoseTakerIsNotProvenFreesTheAccountAndIsToldToCheck)
{
    const struct
    {
        FamilyCase c;
        Road road;
    } rows[] = {
        {kFamilies[0], Road::beforePassword}, {kFamilies[1], Road::feeQuote}, {kFamilies[0], Road::send},
        {kFamilies[1], Road::send},           {kFamilies[0], Road::atStart},  {kFamilies[1], Road::atStart},
    };
    const QString recipient = QStringLiteral("recipient0000000000000000000000000000000009");
    for (const auto &row : rows) {
        SCOPED_TRACE(familyName(row.c.family));
        SCOPED_TRACE(int(row.road));
        restartEmpty();
        use(row.c);
        toasts.shown.clear();
        const SendResultStruct first = sendTo(row.c.asset, QStringLiteral("0.5"), recipient);
        ASSERT_TRUE(first.hasHash()) << first.error().toStdString();
        net.states[first.hash().toStdString()] = chainlib::PaymentState::unproven;
        net.answer = PaymentNetwork::Answer::mined;
        settleOn(row.road, row.c.asset, recipient);
        EXPECT_EQ(notices(), QStringList{QStringLiteral("Check this payment: 0.5 ") + chain(row.c.asset).abbreviation()
                                         + QStringLiteral(" to recipie...009 (") + shortHash(first.hash())
                                         + QStringLiteral(") is no longer held: another payment from this account took "
                                                          "its place, or this one went through: check before sending it "
                                                          "again.")});
        for (const auto &p : held())
            EXPECT_NE(p.hash, first.hash()) << "the account is free";
        // Told once; listed as such after a restart, never as proven gone.
        EXPECT_EQ(refusal(row.c.asset), std::nullopt);
        restart();
        EXPECT_EQ(refusal(row.c.asset), std::nullopt);
        EXPECT_EQ(notices().size(), 1);
        const auto &listed = PendingPayments::of(*state).notSent();
        ASSERT_EQ(listed.size(), 1);
        EXPECT_EQ(listed[0].hash, first.hash());
        EXPECT_TRUE(listed[0].unproven);
        EXPECT_EQ(listed[0].amount, QStringLiteral("0.5"));
    }
}

// What a family's proof has read is kept with the held payment and handed back at its next check,
// across a restart, and replaced as it moves. An entry stored before it was kept reads with none,
// and a damaged one is left off, its entry written back as stored with the new cursor.
TEST_F(PendingPaymentsTest, TheProofCursorIsKeptWithTheHeldPaymentAndHandedBack)
{
    use(kFamilies[0]);
    const QString hash = send(Chains::USDT).hash();
    const std::string h = hash.toStdString();
    const auto handed = [&](const char *next) {
        std::lock_guard lock(net.mutex);
        net.asked.clear();
        net.progressTo[h] = next;
    };
    const auto askedWith = [&] {
        std::lock_guard lock(net.mutex);
        return net.asked.empty() ? std::optional<std::string>("not asked") : net.asked.back().proofProgress;
    };
    handed("block:100");
    EXPECT_EQ(refusal(Chains::USDT), pendingPaymentText(hash));
    EXPECT_EQ(askedWith(), std::nullopt);
    EXPECT_EQ(held()[0].proofProgress, QStringLiteral("block:100"));
    EXPECT_TRUE(stored().contains(QStringLiteral("\"proofProgress\":\"block:100\"")));
    restart();
    handed("block:200");
    EXPECT_EQ(refusal(Chains::USDT), pendingPaymentText(hash));
    EXPECT_EQ(askedWith(), std::optional<std::string>("block:100"));
    restart();
    EXPECT_EQ(held()[0].proofProgress, QStringLiteral("block:200"));

    const QString current = stored();
    const struct
    {
        const char *name;
        QString stored;
    } rows[] = {
        {"stored before it was kept", QString(current).remove(QStringLiteral(",\"proofProgress\":\"block:200\""))},
        {"damaged", QString(current).replace(QStringLiteral("\"proofProgress\":\"block:200\""),
                                             QStringLiteral("\"proofProgress\":12"))},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.stored, current);
        store.entries[PendingPayments::storeKey] = row.stored;
        restart();
        ASSERT_EQ(held().size(), 1);
        EXPECT_EQ(held()[0].proofProgress, std::nullopt);
        handed("block:300");
        EXPECT_EQ(refusal(Chains::USDT), pendingPaymentText(hash));
        EXPECT_EQ(askedWith(), std::nullopt);
        restart();
        ASSERT_EQ(held().size(), 1);
        EXPECT_EQ(held()[0].proofProgress, QStringLiteral("block:300"));
        EXPECT_EQ(held()[0].signedBytes, QString::fromStdString(net.bytesOf(0)));
    }
}

// At start, once the held payments are loaded and the offered chains known, each is looked up
// (nothing posted): those no node shows are listed, a mined one is let go in silence, a gone one is
// told. A check that comes first waits for the list, and only then posts again.
TEST_F(PendingPaymentsTest, ARestartListsHeldPaymentsNoNodeShowsBeforeAnythingPostsThemAgain)
{
    const QString recipient = QStringLiteral("recipient0000000000000000000000000000000009");
    const auto payWith = [&](const FamilyCase &c, const char *amount) {
        use(c);
        const SendResultStruct sent = sendTo(c.asset, QString::fromLatin1(amount), recipient);
        EXPECT_TRUE(sent.hasHash()) << sent.error().toStdString();
        return sent.hash();
    };
    const QString bitcoin = payWith(kFamilies[3], "0.1");
    const QString ether = payWith(kFamilies[0], "12");
    const QString rune = payWith(kFamilies[1], "3");
    const QString sol = payWith(kFamilies[2], "4");
    net.states[bitcoin.toStdString()] = chainlib::PaymentState::unseen;
    net.states[ether.toStdString()] = chainlib::PaymentState::unseen;
    net.states[rune.toStdString()] = chainlib::PaymentState::gone;
    net.states[sol.toStdString()] = chainlib::PaymentState::mined;
    net.reposted.clear();
    net.asked.clear();
    toasts.shown.clear();

    watchAtStart = true;
    chainsLater = true;
    restart();
    ASSERT_EQ(held().size(), 4);
    // Before the offered chains are known, a send's check waits: nothing is posted again unlisted.
    std::optional<HeldPaymentsCheck> early;
    [](CVAppState *s, std::optional<HeldPaymentsCheck> *out) -> QCoro::Task<> {
        *out = co_await pendingPaymentRefusal(s, chain(Chains::Bitcoin), QStringLiteral("bc1qsender"));
    }(state.get(), &early);
    pelko::test::spin(50);
    EXPECT_FALSE(early);
    EXPECT_TRUE(net.asked.empty());
    EXPECT_TRUE(notices().isEmpty());

    offerChains();
    ASSERT_TRUE(pelko::test::waitUntil([&] { return early.has_value(); }));
    const QString btcWords = QStringLiteral("0.1 BTC to recipie...009 (") + shortHash(bitcoin) + QLatin1Char(')');
    const QString ethWords = QStringLiteral("12 USDT to recipie...009 (") + shortHash(ether) + QLatin1Char(')');
    const QStringList expected{
        QStringLiteral("Payment not sent: 3 RUNE to recipie...009 (") + shortHash(rune)
            + QStringLiteral(") never arrived: the network will not take it, and nothing of it was paid. Send it again if "
                             "it is still due."),
        QStringLiteral("Payments waiting: No node shows these payments yet: ") + btcWords + QStringLiteral("; ") + ethWords
            + QStringLiteral(". Each will be sent again the next time you use its account."),
    };
    EXPECT_EQ(notices(), expected);
    ASSERT_EQ(net.reposted.size(), 1u) << "only the check after the list posts again";
    EXPECT_EQ(QString::fromStdString(net.reposted[0].hash), bitcoin);
    EXPECT_EQ(early->replaced, QStringList{btcWords});
    // The mined one is let go, the gone one kept as not sent; the unseen ones stay held.
    QStringList holding;
    for (const auto &p : held())
        holding << p.hash;
    EXPECT_EQ(holding, (QStringList{bitcoin, ether}));

    // One payment: its own sentence.
    EXPECT_EQ(heldAtStartText({btcWords}),
              QStringLiteral("No node shows ") + btcWords
                  + QStringLiteral(" yet. It will be sent again the next time you use its account."));
}

// The signed bytes of the largest standard transaction (Bitcoin's 400,000 bytes) are stored and
// posted again as they are; bytes above it, or a stored list that would pass its own bound, stop
// the payment before a byte is posted, as a failed write does, with a line in the log.
TEST_F(PendingPaymentsTest, TheLargestStandardTransactionIsStoredAndPostedAgainAndLargerBytesAreNotPosted)
{
    use(kFamilies[3]);
    std::string largest = "02";
    largest.reserve(800000);
    while (largest.size() < 800000)
        largest += "ab";
    net.signedBytes = largest;
    const SendResultStruct sent = send(Chains::Bitcoin);
    ASSERT_TRUE(sent.hasHash()) << sent.error().toStdString();
    restart();
    ASSERT_EQ(held().size(), 1);
    EXPECT_EQ(held()[0].signedBytes.size(), 800000);
    net.states[sent.hash().toStdString()] = chainlib::PaymentState::unseen;
    net.reposted.clear();
    EXPECT_EQ(refusal(Chains::Bitcoin), std::nullopt);
    ASSERT_EQ(net.reposted.size(), 1u);
    EXPECT_EQ(net.reposted[0].signedBytes, largest);

    // A chain whose record reaches the store without its bytes.
    struct NoBytes : pelko::test::FamilyChain
    {
        using FamilyChain::FamilyChain;
        std::string makeTransation(const std::string &key, const std::string &to, const std::string &amount,
                                   const chainlib::TransactionOptions &options) override
        {
            chainlib::TransactionOptions stripped = options;
            stripped.onSigned = [next = options.onSigned](const chainlib::PaymentRecord &r) {
                chainlib::PaymentRecord bare = r;
                bare.signedBytes.clear();
                next(bare);
            };
            return FamilyChain::makeTransation(key, to, amount, stripped);
        }
    };
    const struct
    {
        const char *name;
        std::string bytes;
        bool withoutBytes;
        int alreadyHeld; // payments of other accounts in the store
        const char *logged;
    } cases[] = {
        {"a byte above the largest", largest + "cd", false, 0, "its signed bytes are larger than the largest standard transaction"},
        {"no bytes", "02abcd", true, 0, "it has no signed bytes"},
        {"a list at its bound", "02abcd", false, 1024, "the stored payments would pass their bound"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<PendingPayment> others;
        for (int n = 0; n < c.alreadyHeld; ++n) {
            PendingPayment p;
            p.chain = p.network = Chains::Ethereum;
            p.address = QStringLiteral("0x%1").arg(n, 40, 16, QLatin1Char('0'));
            p.hash = QStringLiteral("0x%1").arg(n, 64, 16, QLatin1Char('0'));
            others << p;
        }
        store.entries[PendingPayments::storeKey] = encodePendingPayments(others);
        restart();
        net.states.clear();
        net.signedBytes = c.bytes;
        if (c.withoutBytes) {
            auto registry = std::make_shared<chainlib::ChainRegistry>();
            registry->add("bitcoin", [](const chainlib::ChainContext &ctx) { return std::make_unique<NoBytes>(ctx); });
            ChainGateway::setRegistry(registry);
        }
        const int posted = postedCount();
        pelko::test::logLines().clear();
        const SendResultStruct refused = send(Chains::Bitcoin);
        EXPECT_EQ(refused.error(), PendingPayments::notStoredText);
        EXPECT_EQ(postedCount(), posted);
        EXPECT_EQ(held().size(), c.alreadyHeld);
        EXPECT_TRUE(pelko::test::logLines().join('\n').contains(QString::fromLatin1(c.logged)))
            << pelko::test::logLines().join('\n').toStdString();
        pelko::test::installFamilyChains(net, {"bitcoin", "litecoin", "cardano", "ethereum", "usdt", "thor", "solana"});
    }
}

} // namespace

// ---- the way forward from a hold the application cannot settle --------------------------------

namespace {

const QString kRecipient = QStringLiteral("recipient0000000000000000000000000000000009");

class WayForwardTest : public PendingPaymentsTest
{
protected:
    HeldPaymentsCheck check(Chains asset)
    {
        return await(pendingPaymentRefusal(state.get(), chain(asset), QString::fromStdString(net.sender),
                                           PlannedPayment{kRecipient, QStringLiteral("0.1"), {}}));
    }
    // A payment of `c` signed at head 1000 that no node shows, even after its re-post.
    QString heldUnseen(const FamilyCase &c, const char *amount = "0.5")
    {
        restartEmpty();
        use(c);
        net.head = 1000;
        net.depth = 6;
        net.answer = PaymentNetwork::Answer::mined;
        const SendResultStruct sent = sendTo(c.asset, QString::fromLatin1(amount), kRecipient);
        EXPECT_TRUE(sent.hasHash()) << sent.error().toStdString();
        net.states[sent.hash().toStdString()] = chainlib::PaymentState::unseen;
        // A UTXO payment beside it could spend none of its outputs.
        net.spend = {{std::string(64, '9'), 3}};
        net.heldInputs = PaymentNetwork::HeldInputs::refused;
        net.reposted.clear();
        return sent.hash();
    }
    QString wordsOf(Chains asset, const QString &hash, const char *amount = "0.5")
    {
        return QString::fromLatin1(amount) + QLatin1Char(' ') + chain(asset).abbreviation()
               + QStringLiteral(" to recipie...009 (") + shortHash(hash) + QLatin1Char(')');
    }
    void TearDown() override
    {
        setWayForwardUi(nullptr);
        PendingPaymentsTest::TearDown();
    }
    // The start's offers, "title: text" and the way forward, as the screens would show them.
    void recordOffers()
    {
        setWayForwardUi([this](QString title, QString text, WayForward way) -> QCoro::Task<> {
            offers.append({title, text, way});
            co_return;
        });
    }
    struct Offer
    {
        QString title, text;
        WayForward way;
    };
    QList<Offer> offers;
};

} // namespace

// Each family's hold that no node settles: refused as waiting until the family's depth has passed
// since it was signed, then refused with its way forward (EVM: a cancel; the others: let go). Let
// go, it leaves the held list and the store, the log says so, and the account is free.
TEST_F(WayForwardTest, AHoldNoNodeSettlesIsOfferedItsWayForwardOnceItsDepthHasPassed)
{
    const struct
    {
        FamilyCase c;
        WayForward::Kind kind;
    } rows[] = {
        {kFamilies[0], WayForward::Kind::cancel},
        {kFamilies[1], WayForward::Kind::letGo},
        {kFamilies[3], WayForward::Kind::letGo},
        {kFamilies[4], WayForward::Kind::letGo},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(familyName(row.c.family));
        const QString hash = heldUnseen(row.c);
        const QString words = wordsOf(row.c.asset, hash);
        const std::optional<QString> refused = spendsOutputs(row.c.family) ? std::optional(cannotReplaceText({words}))
                                                                            : std::optional(pendingPaymentText(hash));
        net.head = 1005;
        HeldPaymentsCheck early = check(row.c.asset);
        EXPECT_EQ(early.refusal, refused);
        EXPECT_EQ(early.wayForward, std::nullopt) << "the depth has not passed";
        EXPECT_TRUE(isHoldText(*early.refusal));

        net.head = 1006;
        const HeldPaymentsCheck late = check(row.c.asset);
        // With the way forward, the refusal asks for no later try and no confirmation.
        EXPECT_EQ(late.refusal, spendsOutputs(row.c.family) ? cannotReplaceText({words}, true) : stuckText(hash));
        EXPECT_TRUE(isHoldText(*late.refusal));
        ASSERT_TRUE(late.wayForward);
        const WayForward expected{row.kind, row.c.asset, held().first().network, QString::fromStdString(row.c.sender),
                                  hash, words};
        EXPECT_EQ(*late.wayForward, expected);
        EXPECT_EQ(held().size(), 1) << "offered, never taken on its own";

        pelko::test::logLines().clear();
        letGo(state.get(), *late.wayForward);
        EXPECT_TRUE(held().isEmpty());
        EXPECT_FALSE(stored().contains(hash));
        EXPECT_TRUE(pelko::test::logLines().join('\n').contains(hash + QStringLiteral(" from ")))
            << pelko::test::logLines().join('\n').toStdString();
        EXPECT_EQ(check(row.c.asset).refusal, std::nullopt);
        EXPECT_TRUE(PendingPayments::of(*state).notSent().isEmpty()) << "let go is not proven gone";
    }
    // A payment a node shows beside it keeps the account waiting for its own sake: nothing offered.
    heldUnseen(kFamilies[0]);
    net.head = 1006;
    PendingPayment shown = held().first();
    shown.hash = QStringLiteral("0x") + QString(64, QLatin1Char('d'));
    shown.nonce = QStringLiteral("99");
    PendingPayments::of(*state).remember(shown);
    const HeldPaymentsCheck both = check(Chains::USDT);
    EXPECT_EQ(both.refusal, pendingPaymentText(shown.hash));
    EXPECT_EQ(both.wayForward, std::nullopt);
    // A family that reads no heights counts no depth: nothing is offered, however long it waits.
    heldUnseen(kFamilies[1]);
    net.head.reset();
    EXPECT_EQ(check(Chains::Rune).wayForward, std::nullopt);
}

// Past its depth every hold whose outcome cannot be proven gets the way forward, as one no node
// shows does: one a node without history reads unseen, and one whose look-ups fail, in every
// family. Before the password, after it (the send's own check, which keeps the way forward for
// its screen) and at start; the refusal then asks for no confirmation that cannot come.
TEST_F(WayForwardTest, EveryHoldWhoseOutcomeCannotBeProvenGetsTheWayForwardPastItsDepth)
{
    enum class Cause { unseen, lookUpsFail };
    const struct
    {
        FamilyCase c;
        Cause cause;
        WayForward::Kind kind;
    } rows[] = {
        {kFamilies[2], Cause::unseen, WayForward::Kind::letGo},
        {kFamilies[0], Cause::lookUpsFail, WayForward::Kind::cancel},
        {kFamilies[1], Cause::lookUpsFail, WayForward::Kind::letGo},
        {kFamilies[2], Cause::lookUpsFail, WayForward::Kind::letGo},
        {kFamilies[3], Cause::lookUpsFail, WayForward::Kind::letGo},
        {kFamilies[4], Cause::lookUpsFail, WayForward::Kind::letGo},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(familyName(row.c.family));
        SCOPED_TRACE(row.cause == Cause::unseen ? "unseen" : "look-ups fail");
        const QString hash = heldUnseen(row.c);
        net.lookupsFail = row.cause == Cause::lookUpsFail;
        const WayForward expected{row.kind, row.c.asset, held().first().network, QString::fromStdString(row.c.sender),
                                  hash, wordsOf(row.c.asset, hash)};
        net.head = 1005;
        const HeldPaymentsCheck early = check(row.c.asset);
        EXPECT_EQ(early.refusal, pendingPaymentText(hash));
        EXPECT_EQ(early.wayForward, std::nullopt);

        net.head = 1006;
        const HeldPaymentsCheck late = check(row.c.asset);
        EXPECT_EQ(late.refusal, stuckText(hash));
        EXPECT_EQ(late.wayForward, std::optional(expected));
        EXPECT_FALSE(late.refusal->contains(QStringLiteral("confirmed")));
        EXPECT_TRUE(isHoldText(stuckText(hash)));

        // After the password: refused in the same words, its way forward kept for the screen.
        PendingPayments::of(*state).setStuck(expected.network, expected.address, QString(), false);
        EXPECT_EQ(sendTo(row.c.asset, QStringLiteral("1"), kRecipient).error(), stuckText(hash));
        EXPECT_EQ(heldWayForward(*state, expected.network, expected.address), std::optional(expected));

        // At start: offered, never listed as one that will be sent again.
        toasts.shown.clear();
        offers.clear();
        recordOffers();
        watchAtStart = true;
        restart();
        watchAtStart = false;
        ASSERT_TRUE(pelko::test::waitUntil([&] { return !offers.isEmpty(); }));
        EXPECT_EQ(offers[0].title, kHeldAtStartTitle);
        EXPECT_EQ(offers[0].way, expected);
        EXPECT_TRUE(notices().isEmpty()) << notices().join(" | ").toStdString();
        EXPECT_EQ(held().size(), 1) << "offered, never taken on its own";
        setWayForwardUi(nullptr);
        net.lookupsFail = false;
    }
}

// A cancel that finds the held payment mined at its nonce (before signing, or once its own bytes
// were posted) ends with "went through before the cancel; nothing was cancelled": the held payment
// is settled as mined, and no cancel record is kept. A cancel sent before the held payment was
// mined is let go, as told, when a later check shows the held payment mined: never told as a
// payment that never arrived.
TEST_F(WayForwardTest, ACancelThatFindsTheHeldPaymentMinedCancelsNothingAndKeepsNoRecord)
{
    for (const auto mined : {PaymentNetwork::HeldMined::beforeSigning, PaymentNetwork::HeldMined::afterPosting}) {
        SCOPED_TRACE(int(mined));
        const QString hash = heldUnseen(kFamilies[0], "12");
        net.head = 1006;
        const std::optional<WayForward> way = check(Chains::USDT).wayForward;
        ASSERT_TRUE(way && way->kind == WayForward::Kind::cancel);
        net.heldMined = mined;
        net.answer = PaymentNetwork::Answer::pending;
        toasts.shown.clear();
        const SendResultStruct cancel = await(cancelHeldPayment(state.get(), *way, kPhrase, QStringLiteral("0.00021")));
        net.heldMined = PaymentNetwork::HeldMined::no;
        EXPECT_FALSE(cancel.hasHash());
        EXPECT_EQ(cancel.error(), wordsOf(Chains::USDT, hash, "12")
                                      + QStringLiteral(" went through before the cancel; nothing was cancelled."));
        EXPECT_TRUE(isWentThroughText(cancel.error()));
        EXPECT_FALSE(isHoldText(cancel.error()));
        EXPECT_TRUE(held().isEmpty());
        EXPECT_EQ(stored(), QStringLiteral("[]"));
        EXPECT_TRUE(PendingPayments::of(*state).notSent().isEmpty());
        EXPECT_TRUE(notices().isEmpty()) << notices().join(" | ").toStdString();
        EXPECT_EQ(check(Chains::USDT).refusal, std::nullopt);
    }

    // The later check: the cancel was sent, then the held payment reads mined at the nonce, and
    // the cancel gone (or still pending, or unproven) behind it. A cancel whose nonce another payment
    // took is let go in silence, the held payment telling its own.
    const QString nothingCancelled = QStringLiteral(" went through before the cancel; nothing was cancelled.");
    const QString neverArrived = QStringLiteral(" never arrived: the network will not take it, and nothing of it was "
                                                "paid. Send it again if it is still due.");
    const struct
    {
        chainlib::PaymentState heldReads, cancelReads;
        bool heldMined;
    } rows[] = {
        {chainlib::PaymentState::mined, chainlib::PaymentState::gone, true},
        {chainlib::PaymentState::mined, chainlib::PaymentState::pending, true},
        {chainlib::PaymentState::mined, chainlib::PaymentState::unproven, true},
        {chainlib::PaymentState::gone, chainlib::PaymentState::gone, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(int(row.cancelReads));
        SCOPED_TRACE(row.heldMined ? "held payment mined" : "nonce taken by another");
        const QString hash = heldUnseen(kFamilies[0], "12");
        net.head = 1006;
        const std::optional<WayForward> way = check(Chains::USDT).wayForward;
        ASSERT_TRUE(way);
        net.answer = PaymentNetwork::Answer::pending;
        const SendResultStruct cancel = await(cancelHeldPayment(state.get(), *way, kPhrase, QStringLiteral("0.00021")));
        ASSERT_TRUE(cancel.hasHash()) << cancel.error().toStdString();
        ASSERT_EQ(held().size(), 2);
        EXPECT_EQ(held()[1].cancels, std::optional(hash));
        restart();
        EXPECT_EQ(held()[1].cancels, std::optional(hash)) << "kept across a restart";
        toasts.shown.clear();
        net.states[hash.toStdString()] = row.heldReads;
        net.states[cancel.hash().toStdString()] = row.cancelReads;
        EXPECT_EQ(check(Chains::USDT).refusal, std::nullopt);
        const QString words = wordsOf(Chains::USDT, hash, "12");
        EXPECT_EQ(notices(), QStringList{row.heldMined ? QStringLiteral("Nothing cancelled: ") + words + nothingCancelled
                                                       : QStringLiteral("Payment not sent: ") + words + neverArrived});
        EXPECT_TRUE(held().isEmpty());
        EXPECT_EQ(stored(), QStringLiteral("[]"));
        const auto &notSent = PendingPayments::of(*state).notSent();
        ASSERT_EQ(notSent.size(), row.heldMined ? 0 : 1);
        if (!row.heldMined)
            EXPECT_EQ(notSent[0].hash, hash);
    }
}

// On EVM the way forward is a payment of 0 from the account to itself at the held payment's nonce:
// its fee is read first and is the most it pays; it is stored before a byte is posted and held
// like any payment (the account waits on it, with nothing more offered); once it is mined, the held
// payment reads gone and is told as never arrived.
TEST_F(WayForwardTest, TheCancelOfAHeldEvmPaymentPaysAtMostItsFeeAndIsHeldLikeAnyPayment)
{
    const QString hash = heldUnseen(kFamilies[0], "12");
    const chainlib::PaymentRecord lost = net.posted.back();
    net.head = 1006;
    const std::optional<WayForward> way = check(Chains::USDT).wayForward;
    ASSERT_TRUE(way && way->kind == WayForward::Kind::cancel);

    // The fee in ether, the network's asset: 21000 base units at 10^8.
    const QString fee = await(getCancelFee(state.get(), *way, kPhrase));
    EXPECT_EQ(fee, QStringLiteral("0.00021"));
    EXPECT_TRUE(net.cancels.empty()) << "reading the fee sends nothing";
    net.answer = PaymentNetwork::Answer::pending;
    const SendResultStruct cancel = await(cancelHeldPayment(state.get(), *way, kPhrase, fee));
    ASSERT_TRUE(cancel.hasHash()) << cancel.error().toStdString();
    EXPECT_TRUE(cancel.pending());
    ASSERT_EQ(net.cancels.size(), 1u);
    EXPECT_EQ(net.cancels[0].first.hash, lost.hash);
    EXPECT_EQ(net.cancels[0].first.nonce, lost.nonce);
    EXPECT_EQ(net.cancels[0].second, std::optional<std::string>("21000"));
    EXPECT_TRUE(net.storedBeforePosted(cancel.hash().toStdString()));
    ASSERT_EQ(held().size(), 2);
    EXPECT_EQ(held()[1].hash, cancel.hash());
    EXPECT_EQ(held()[1].nonce, held()[0].nonce);
    EXPECT_EQ(held()[1].amount, QStringLiteral("0"));
    EXPECT_EQ(held()[1].recipient, QString::fromStdString(kFamilies[0].sender));

    const HeldPaymentsCheck waiting = check(Chains::USDT);
    EXPECT_EQ(waiting.refusal, pendingPaymentText(cancel.hash()));
    EXPECT_EQ(waiting.wayForward, std::nullopt);

    toasts.shown.clear();
    net.states[cancel.hash().toStdString()] = chainlib::PaymentState::mined;
    net.states[hash.toStdString()] = chainlib::PaymentState::gone;
    EXPECT_EQ(check(Chains::USDT).refusal, std::nullopt);
    EXPECT_EQ(notices(), QStringList{QStringLiteral("Payment not sent: ") + wordsOf(Chains::USDT, hash, "12")
                                     + QStringLiteral(" never arrived: the network will not take it, and nothing of it "
                                                      "was paid. Send it again if it is still due.")});
    // Offered before it settled, taken after: nothing is signed.
    const int signedBefore = signedCount();
    EXPECT_EQ(await(cancelHeldPayment(state.get(), *way, kPhrase, fee)).error(),
              QStringLiteral("That payment is no longer held: nothing to cancel."));
    EXPECT_EQ(signedCount(), signedBefore);
}

// A payment stored before its height was kept counts its depth from the first head the
// application reads, stored with it across a restart; a head that cannot be read gives none.
TEST_F(WayForwardTest, AnOlderRecordCountsItsDepthFromTheFirstHeadRead)
{
    const QString hash = heldUnseen(kFamilies[1]);
    PendingPayment older = held().first();
    older.signedAtHeight.reset();
    store.entries[PendingPayments::storeKey] = encodePendingPayments({older});
    restart();
    net.headFails = true;
    EXPECT_EQ(check(Chains::Rune).wayForward, std::nullopt);
    EXPECT_EQ(held().first().signedAtHeight, std::nullopt);
    net.headFails = false;
    net.head = 5000;
    EXPECT_EQ(check(Chains::Rune).wayForward, std::nullopt);
    EXPECT_EQ(held().first().signedAtHeight, QStringLiteral("5000"));
    restart();
    EXPECT_EQ(held().first().signedAtHeight, QStringLiteral("5000"));
    net.head = 5005;
    EXPECT_EQ(check(Chains::Rune).wayForward, std::nullopt);
    net.head = 5006;
    ASSERT_TRUE(check(Chains::Rune).wayForward);
    EXPECT_EQ(held().first().hash, hash);
}

// A re-post a node took: the payment reads pending, the user is told once that it was sent again,
// and the refusal names it as waiting, never as one no node shows; a UTXO payment is no longer
// offered to be replaced. A re-post that proves nothing (an indexer's refusal in other words)
// tells nothing and the payment stays one no node shows.
TEST_F(WayForwardTest, OnlyARepostANodeTookIsToldAsSentAgain)
{
    for (const FamilyCase &c : {kFamilies[0], kFamilies[3]}) {
        SCOPED_TRACE(familyName(c.family));
        for (const bool taken : {false, true}) {
            SCOPED_TRACE(taken ? "taken" : "refused");
            const QString hash = heldUnseen(c);
            net.heldInputs = PaymentNetwork::HeldInputs::named;
            if (taken)
                net.shownAfterRepost.insert(hash.toStdString());
            toasts.shown.clear();
            const HeldPaymentsCheck first = check(c.asset);
            const QString words = wordsOf(c.asset, hash);
            ASSERT_EQ(net.reposted.size(), 1u);
            if (taken) {
                EXPECT_EQ(first.refusal, pendingPaymentText(hash));
                EXPECT_TRUE(first.replaced.isEmpty());
                EXPECT_EQ(notices(), QStringList{QStringLiteral("Payment sent again: No node showed ") + words
                                                 + QStringLiteral(", so it was sent again unchanged. It can still be paid "
                                                                  "only once.")});
            } else {
                EXPECT_TRUE(notices().isEmpty()) << notices().join(" | ").toStdString();
                if (spendsOutputs(c.family))
                    EXPECT_EQ(first.replaced, QStringList{words});
                else
                    EXPECT_EQ(first.refusal, pendingPaymentText(hash));
            }
            // Told once in a run.
            check(c.asset);
            EXPECT_EQ(notices().size(), taken ? 1 : 0);
            net.reposted.clear();
            net.shownAfterRepost.clear();
        }
    }
}

// The stored list as it may be found: what does not decode (the list, or one entry) is kept as it
// was stored and never written over, and holds its account (every account when none reads); the
// start says a record could not be read and offers to let it go. Bytes that cannot be posted
// (missing, damaged, in upper case, oversized) leave the payment held, listed at start as one that
// cannot be sent again, its entry written back as stored, and its account gets the way forward
// once its depth has passed.
TEST_F(WayForwardTest, AStoredListThatDoesNotReadIsKeptHeldToldAndLetGoOnlyByTheUser)
{
    const QString rune = QStringLiteral(R"({"address":"thor1sender","chain":"Rune","hash":"%1","network":"Rune",)"
                                        R"("sequence":"8","signedAtHeight":"1000"%2})");
    const QString usdt = QStringLiteral(R"({"address":"0xAbCdEf0000000000000000000000000000000001","chain":"USDT",)"
                                        R"("hash":"%1","network":"Ethereum","nonce":"41","signedAtHeight":"1000"%2})");
    const QString runeHash = QString(62, QLatin1Char('C')) + QStringLiteral("77");
    const QString usdtHash = QStringLiteral("0x") + QString(62, QLatin1Char('a')) + QStringLiteral("77");
    const QString good = rune.arg(runeHash, QStringLiteral(R"(,"signedBytes":"0a0b")"));
    QString oversized = QStringLiteral(",\"signedBytes\":\"") + QString(800002, QLatin1Char('a')) + QLatin1Char('"');
    QStringList many;
    for (int n = 0; n < 1025; ++n)
        many << rune.arg(QStringLiteral("%1").arg(n, 64, 10, QLatin1Char('0')), QString());
    enum class Kind { list, entry, noAccount, bytes };
    const struct
    {
        const char *name;
        QString stored;
        Kind kind;
        Family family = Family::cosmos; // the account of the entry (bytes rows)
        QString entry = {};             // the entry that must be written back as it is
    } rows[] = {
        {"cut short", QLatin1Char('[') + good.left(40), Kind::list},
        {"1,025 entries", QLatin1Char('[') + many.join(QLatin1Char(',')) + QLatin1Char(']'), Kind::list},
        {"a bad output",
         QStringLiteral(R"([{"address":"thor1sender","chain":"Rune","hash":"b1","network":"Rune","outputs":[{"txid":"cd","index":-1}]}])"),
         Kind::entry},
        {"an unknown chain", QLatin1Char('[') + rune.arg(runeHash, QString()).replace("\"Rune\",\"hash", "\"Doge\",\"hash") + QLatin1Char(']'),
         Kind::entry},
        {"an unknown network",
         QStringLiteral(R"([{"address":"D1","chain":"Doge","hash":"ab","network":"Doge"}])"), Kind::noAccount},
        {"a counter not a number", QLatin1Char('[') + rune.arg(runeHash, QString()).replace("\"8\"", "\"8e1\"") + QLatin1Char(']'),
         Kind::entry},
        // A hash not of its family's form: every look-up of it would fail for good.
        {"a Cosmos hash of one letter", QLatin1Char('[') + rune.arg(QStringLiteral("b"), QString()) + QLatin1Char(']'),
         Kind::entry},
        {"an EVM hash cut short", QLatin1Char('[') + usdt.arg(QStringLiteral("0x1234"), QString()) + QLatin1Char(']'),
         Kind::entry, Family::evm},
        {"missing bytes", QLatin1Char('[') + usdt.arg(usdtHash, QString()) + QLatin1Char(']'), Kind::bytes, Family::evm},
        {"damaged bytes", QLatin1Char('[') + rune.arg(runeHash, QStringLiteral(R"(,"signedBytes":"0a0z")")) + QLatin1Char(']'),
         Kind::bytes},
        {"upper-case bytes", QLatin1Char('[') + usdt.arg(usdtHash, QStringLiteral(R"(,"signedBytes":"02F8AB")")) + QLatin1Char(']'),
         Kind::bytes, Family::evm},
        {"oversized bytes", QLatin1Char('[') + rune.arg(runeHash, oversized) + QLatin1Char(']'), Kind::bytes},
        {"bytes of no text", QLatin1Char('[') + rune.arg(runeHash, QStringLiteral(R"(,"signedBytes":12)")) + QLatin1Char(']'),
         Kind::bytes},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const FamilyCase &account = row.family == Family::evm ? kFamilies[0] : kFamilies[1];
        const QString hash = row.family == Family::evm ? usdtHash : runeHash;
        use(account);
        net.head = 1003;
        net.depth = 6;
        net.states[hash.toStdString()] = chainlib::PaymentState::unseen;
        toasts.shown.clear();
        offers.clear();
        recordOffers();
        store.entries[PendingPayments::storeKey] = row.stored;
        watchAtStart = true;
        restart();
        watchAtStart = false;
        auto &payments = PendingPayments::of(*state);

        // Loaded: kept as stored; told at start, with the way forward where nothing can settle it.
        ASSERT_TRUE(pelko::test::waitUntil([&] { return !offers.isEmpty() || !notices().isEmpty(); }));
        const bool unreadable = row.kind != Kind::bytes;
        EXPECT_EQ(payments.hasUnreadable(), unreadable);
        EXPECT_EQ(payments.listUnreadable(), row.kind == Kind::list);
        if (unreadable) {
            EXPECT_TRUE(notices().isEmpty()) << notices().join(" | ").toStdString();
            ASSERT_EQ(offers.size(), 1);
            EXPECT_EQ(offers[0].title, QStringLiteral("Unreadable record"));
            EXPECT_EQ(offers[0].text,
                      QStringLiteral("A payment record stored on this device could not be read. Until it is let go, no "
                                     "new payment is signed from the accounts it may belong to (every account, when it "
                                     "does not say which)."));
            EXPECT_EQ(offers[0].way.kind, WayForward::Kind::letGoUnreadable);
            EXPECT_EQ(wayForwardText(offers[0].way),
                      QStringLiteral("You can let the unreadable record go: the accounts it held are then free. Whatever "
                                     "payment it was may already have been paid, or may still arrive."));
        } else {
            EXPECT_TRUE(offers.isEmpty());
            ASSERT_EQ(held().size(), 1);
            EXPECT_TRUE(held()[0].signedBytes.isEmpty());
            EXPECT_EQ(notices(), QStringList{QStringLiteral("Payments waiting: No node shows a payment (") + shortHash(hash)
                                             + QStringLiteral(") yet, and it cannot be sent again: its signed transaction "
                                                              "is not kept in a form that can be posted.")});
        }

        // Its account is held (every account when none reads), refused before the password.
        const HeldPaymentsCheck mine = check(account.asset);
        const QString bitcoin = QStringLiteral("bc1qother");
        const std::optional<QString> other =
            await(pendingPaymentRefusal(state.get(), chain(Chains::Bitcoin), bitcoin)).refusal;
        if (unreadable) {
            const bool everyAccount = row.kind == Kind::list || row.kind == Kind::noAccount;
            EXPECT_EQ(mine.refusal, unreadableHoldText());
            EXPECT_EQ(mine.wayForward, std::optional(WayForward{WayForward::Kind::letGoUnreadable}));
            EXPECT_EQ(other, everyAccount ? std::optional(unreadableHoldText()) : std::nullopt);
            EXPECT_TRUE(isHoldText(unreadableHoldText()));
        } else {
            EXPECT_EQ(mine.refusal, pendingPaymentText(hash));
            EXPECT_EQ(mine.wayForward, std::nullopt);
            EXPECT_EQ(other, std::nullopt);
            // Never posted again, and offered its way forward once its depth has passed.
            EXPECT_TRUE(net.reposted.empty());
            net.head = 1006;
            const HeldPaymentsCheck late = check(account.asset);
            ASSERT_TRUE(late.wayForward);
            EXPECT_EQ(late.wayForward->kind, row.family == Family::evm ? WayForward::Kind::cancel : WayForward::Kind::letGo);
        }

        // The next write keeps what did not read exactly as it was stored.
        PendingPayment another;
        another.chain = another.network = Chains::Bitcoin;
        another.address = bitcoin;
        another.hash = QString(64, QLatin1Char('e'));
        payments.remember(another);
        const QString after = stored();
        if (row.kind == Kind::list) {
            EXPECT_EQ(after, row.stored);
        } else {
            const QString entry = row.stored.mid(1, row.stored.size() - 2);
            EXPECT_TRUE(after.contains(entry)) << after.left(400).toStdString();
            EXPECT_TRUE(after.contains(another.hash));
        }
        // A restart finds it as it was.
        restart();
        EXPECT_EQ(PendingPayments::of(*state).hasUnreadable(), unreadable);
        // Only the user lets it go; then the accounts are free and the next write leaves it out.
        if (unreadable) {
            letGo(state.get(), WayForward{WayForward::Kind::letGoUnreadable});
            EXPECT_FALSE(PendingPayments::of(*state).hasUnreadable());
            EXPECT_EQ(check(account.asset).refusal, std::nullopt);
            EXPECT_FALSE(stored().contains(row.stored.mid(1, 30)));
        }
        setWayForwardUi(nullptr);
        restartEmpty();
    }
}

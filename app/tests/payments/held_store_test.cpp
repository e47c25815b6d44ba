#include "../loaded_state.h"
#include "../test_support.h"

#include "app_state.h"
#include "payments/held_store.h"
#include "platform/fakes/memory_secure_store.h"

#include <QRegularExpression>

using namespace pelko::platform;
using pelko::test::await;
using pelko::test::decodeLines;
using pelko::test::Loaded;

namespace {

// Each family's hash of a signed payment, as the families write them.
const QString kBtcHash = QString(60, QLatin1Char('a')) + QStringLiteral("aa11");
const QString kEvmHash = QStringLiteral("0x") + QString(60, QLatin1Char('b')) + QStringLiteral("bb22");
const QString kCosmosHash = QString(60, QLatin1Char('C')) + QStringLiteral("CC33");
const QString kSolanaHash = QStringLiteral("2omt37n9Gg1v7dhZnbaxMFyvvYramkgJDwMUWPMb2XsmdppJJqWT5bjH11EeD8kLpTytD1SEpbwY785acJKBQFAZ");

PendingPayment pendingPayment(Chains chain, Chains network, const QString &address, const QString &hash)
{
    PendingPayment p;
    p.chain = chain;
    p.network = network;
    p.address = address;
    p.hash = hash;
    return p;
}

// A store whose writes fail while `failing` is set.
class BrokenWrites : public MemorySecureStore
{
public:
    bool failing = false;
    QCoro::Task<> write(QString key, QString value) override
    {
        if (failing)
            throw SecureStoreError(QStringLiteral("Secure store write of \"%1\" failed").arg(key));
        co_await MemorySecureStore::write(key, value);
    }
};

} // namespace

// What a pending payment spends outlives the process: each family's own part (outputs, nonce,
// sequence, blockhash) and its signed bytes come back as kept, and a settled one stays forgotten.
TEST(AppState, PendingPaymentsSurviveARestartWithWhatTheySpend)
{
    MemorySecureStore store;
    auto btc = pendingPayment(Chains::Bitcoin, Chains::Bitcoin, QStringLiteral("bc1qsender"), kBtcHash);
    btc.outputs = {{QStringLiteral("f00d"), 0}, {QStringLiteral("beef"), 4294967295u}};
    auto eth = pendingPayment(Chains::USDC, Chains::ArbitrumEth, QStringLiteral("0xAbC0000000000000000000000000000000000001"),
                              kEvmHash);
    eth.nonce = QStringLiteral("41");
    auto rune = pendingPayment(Chains::Rune, Chains::Rune, QStringLiteral("thor1sender"), kCosmosHash);
    rune.sequence = QStringLiteral("7");
    auto sol = pendingPayment(Chains::Solana, Chains::Solana, QStringLiteral("So1sender"), kSolanaHash);
    sol.blockhash = QStringLiteral("EkSnNWid2cvwEVnVx9aBqawnmiCNiDgp3gUdkDPTKN1N");
    sol.signedBytes = QStringLiteral("01a0ff");
    eth.signedBytes = QStringLiteral("02f8") + QString(2000, QLatin1Char('e'));
    // What the user was shown of it, and when it was handed over; rune's entry has none, as one
    // stored by an earlier version.
    btc.amount = QStringLiteral("0.00012345");
    btc.recipient = QStringLiteral("bc1qrecipient");
    btc.since = 1750000000000;
    eth.amount = QStringLiteral("1234.123456789012345678");
    eth.recipient = QStringLiteral("0xFeed000000000000000000000000000000000002");
    {
        CVAppState state;
        await(state.initializePersistedState(&store));
        for (const auto &p : {btc, eth, rune, sol})
            PendingPayments::of(state).remember(p);
        // Kept again under its hash: replaced, not doubled.
        PendingPayments::of(state).remember(btc);
        await(state.flushWrites());
    }
    {
        CVAppState again;
        await(again.initializePersistedState(&store));
        EXPECT_EQ(PendingPayments::of(again).list(), (QList<PendingPayment>{btc, eth, rune, sol}));
        // One EVM account whatever the case of its hex; the network is part of the account.
        PendingPayments::of(again).forget(Chains::ArbitrumEth, QStringLiteral("0xabc0000000000000000000000000000000000001"),
                             {kEvmHash});
        PendingPayments::of(again).forget(Chains::Ethereum, QStringLiteral("bc1qsender"), {kBtcHash});
        await(again.flushWrites());
    }
    CVAppState third;
    await(third.initializePersistedState(&store));
    EXPECT_EQ(PendingPayments::of(third).list(), (QList<PendingPayment>{btc, rune, sol}));
    EXPECT_TRUE(CVAppState::knownSecureStoreKeys().contains(PendingPayments::storeKey));
}

TEST(AppState, AFailedWriteOfAPendingPaymentIsLoggedAndItIsStillHeld)
{
    BrokenWrites store;
    CVAppState state;
    await(state.initializePersistedState(&store));
    store.failing = true;
    const auto p = pendingPayment(Chains::Ethereum, Chains::Ethereum, QStringLiteral("0x01"), kEvmHash);
    PendingPayments::of(state).remember(p);
    await(state.flushWrites());
    EXPECT_EQ(PendingPayments::of(state).list(), QList<PendingPayment>{p});
    EXPECT_FALSE(pelko::test::logLines().filter(QStringLiteral("Could not save pendingPayments")).isEmpty())
        << pelko::test::logLines().join('\n').toStdString();
    // The next change that lands stores everything held.
    store.failing = false;
    PendingPayments::of(state).remember(pendingPayment(Chains::Solana, Chains::Solana, QStringLiteral("So1"), kSolanaHash));
    await(state.flushWrites());
    CVAppState again;
    await(again.initializePersistedState(&store));
    EXPECT_EQ(PendingPayments::of(again).list().size(), 2);
}

// What of the held payments does not read is kept and reported, never left out: an entry that does
// not decode stays as it was stored (holding its account), one with a field that does not read is
// held without that field; a list that does not read is kept whole.
TEST(AppState, DamagedPendingPaymentEntriesAreKeptAndReported)
{
    const QString good = QStringLiteral(R"({"chain":"Bitcoin","network":"Bitcoin","address":"bc1q","hash":"$btc",)"
                                        R"("outputs":[{"txid":"cd","index":1}]})");
    const struct
    {
        const char *name;
        QString stored;
        int held;       // payments held
        int unreadable; // entries kept as stored
        bool listKept = false;
    } cases[] = {
        {"whole list", QStringLiteral("[") + good + QStringLiteral("]"), 1, 0},
        {"unknown chain", QStringLiteral(R"([{"chain":"Doge","network":"Doge","address":"D1","hash":"ab"},)") + good + "]", 1, 1},
        {"no hash", QStringLiteral(R"([{"chain":"Bitcoin","network":"Bitcoin","address":"bc1q"}])"), 0, 1},
        {"negative index", QStringLiteral(R"([{"chain":"Bitcoin","network":"Bitcoin","address":"a","hash":"$btc",)"
                                          R"("outputs":[{"txid":"cd","index":-1}]}])"), 0, 1},
        {"nonce not a number", QStringLiteral(R"([{"chain":"Ethereum","network":"Ethereum","address":"a","hash":"$evm",)"
                                              R"("nonce":"1e3"}])"), 0, 1},
        {"height not a number", QStringLiteral(R"([{"chain":"Ethereum","network":"Ethereum","address":"a","hash":"$evm",)"
                                               R"("signedAtHeight":"18446744073709551616"}])"), 0, 1},
        // Still held, only never posted again.
        {"signed bytes not lowercase hex",
         QStringLiteral(R"([{"chain":"Bitcoin","network":"Bitcoin","address":"a","hash":"$btc","signedBytes":"0A1"}])"), 1, 0},
        {"signed bytes of no text",
         QStringLiteral(R"([{"chain":"Bitcoin","network":"Bitcoin","address":"a","hash":"$btc","signedBytes":12}])"), 1, 0},
        {"blockhash not Base58", QStringLiteral(R"([{"chain":"Solana","network":"Solana","address":"a","hash":"$sol",)"
                                                R"("blockhash":"0OIl"}])"), 0, 1},
        // Still held, named by its hash alone.
        {"amount not a decimal", QStringLiteral(R"([{"chain":"Bitcoin","network":"Bitcoin","address":"a","hash":"$btc",)"
                                                R"("amount":"1e3","recipient":"bc1q"}])"), 1, 0},
        {"recipient of no text", QStringLiteral(R"([{"chain":"Bitcoin","network":"Bitcoin","address":"a","hash":"$btc",)"
                                                R"("amount":"1","recipient":7}])"), 1, 0},
        {"time out of range", QStringLiteral(R"([{"chain":"Bitcoin","network":"Bitcoin","address":"a","hash":"$btc",)"
                                             R"("since":-5}])"), 1, 0},
        {"no list", QStringLiteral(R"({"chain":"Bitcoin"})"), 0, 0, true},
        {"too deep", QString(5000, QLatin1Char('[')), 0, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        pelko::test::logLines().clear();
        // Each entry names its hash in its family's form.
        const QString stored = QString(c.stored)
                                   .replace(QStringLiteral("$btc"), kBtcHash)
                                   .replace(QStringLiteral("$evm"), kEvmHash)
                                   .replace(QStringLiteral("$sol"), kSolanaHash);
        Loaded s({{PendingPayments::storeKey, stored}});
        const auto &payments = PendingPayments::of(s.state);
        EXPECT_EQ(payments.list().size(), c.held);
        EXPECT_EQ(payments.unreadable().size(), c.unreadable);
        EXPECT_EQ(payments.listUnreadable(), c.listKept);
        for (const auto &p : payments.list()) {
            EXPECT_TRUE(p.signedBytes.isEmpty());
            EXPECT_TRUE(p.amount.isEmpty() || p.recipient.isEmpty());
            EXPECT_FALSE(p.since);
        }
        EXPECT_EQ(decodeLines(), QString::fromLatin1(c.name) == "whole list" ? 0 : 1);
    }
}

// 63 bytes of 0x5a in Base58.
const QString kShortSignature =
    QStringLiteral("Qjo12Y595mAKGZkgLAWJjN49xhgpkRmEMUJ7CryeWCW9Ltx8DMGRc4EbSRqkz37kqFhbtknGmcvGSAeXCdHrg1");

// A stored hash not of its family's form names no payment any node could show: its entry is
// unreadable (kept as stored, holding its account), never a payment looked up for good. Each
// family's own form reads.
TEST(AppState, AStoredHashNotOfItsFamilysFormIsAnUnreadableEntry)
{
    const struct
    {
        Chains chain, network;
        QString hash;
        bool reads;
    } rows[] = {
        {Chains::Bitcoin, Chains::Bitcoin, kBtcHash, true},
        {Chains::Litecoin, Chains::Litecoin, kBtcHash.toUpper(), true},
        {Chains::Bitcoin, Chains::Bitcoin, QStringLiteral("b"), false},
        {Chains::Dash, Chains::Dash, kBtcHash.left(63), false},
        {Chains::Bitcoin, Chains::Bitcoin, QStringLiteral("0x") + kBtcHash, false},
        {Chains::Cardano, Chains::Cardano, kBtcHash, true},
        {Chains::Cardano, Chains::Cardano, kBtcHash + QStringLiteral("00"), false},
        {Chains::USDT, Chains::Ethereum, kEvmHash, true},
        {Chains::Binance, Chains::Binance, kEvmHash.toUpper(), true},
        {Chains::USDT, Chains::Ethereum, QStringLiteral("0x1234"), false},
        {Chains::Arbitrum, Chains::ArbitrumEth, kEvmHash.mid(2), false},
        {Chains::Rune, Chains::Rune, kCosmosHash, true},
        {Chains::Kuji, Chains::Kuji, kCosmosHash.toLower(), false},
        {Chains::Cacao, Chains::Cacao, kEvmHash, false},
        {Chains::Solana, Chains::Solana, kSolanaHash, true},
        // 64 bytes, the first 0; the 63 after it alone.
        {Chains::Solana, Chains::Solana, QStringLiteral("1") + kShortSignature, true},
        {Chains::Solana, Chains::Solana, kShortSignature, false},
        {Chains::Solana, Chains::Solana, kSolanaHash + QStringLiteral("2"), false},
        {Chains::Solana, Chains::Solana, kBtcHash, false},
        {Chains::Solana, Chains::Solana, kSolanaHash.left(87) + QStringLiteral("0"), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.hash.toStdString());
        const QString entry = QStringLiteral(R"({"chain":"%1","network":"%2","address":"sender","hash":"%3"})")
                                  .arg(enumName(row.chain), enumName(row.network), row.hash);
        Loaded s({{PendingPayments::storeKey, QLatin1Char('[') + entry + QLatin1Char(']')}});
        const auto &payments = PendingPayments::of(s.state);
        EXPECT_EQ(payments.list().size(), row.reads ? 1 : 0);
        ASSERT_EQ(payments.unreadable().size(), row.reads ? 0 : 1);
        if (row.reads)
            continue;
        EXPECT_EQ(payments.unreadable()[0].storedText, entry);
        EXPECT_TRUE(payments.unreadableHolds(row.network, QStringLiteral("sender")));
        EXPECT_FALSE(payments.unreadableHolds(row.network, QStringLiteral("another")));
    }
}

// A swap's sale keeps its terms (network, vault, quote expiry, what it buys), its fee, and once found
// the reason it is never posted again; a failed one's outcome stays in the not-sent list. An entry
// stored before these were kept reads without them; swap terms or a reason that do not read leave
// a sale that is never posted again.
TEST(AppState, AHeldSwapSaleKeepsItsTermsAndWhyItIsNotPostedAgain)
{
    auto sale = pendingPayment(Chains::Ethereum, Chains::Ethereum, QStringLiteral("0xAbC0000000000000000000000000000000000001"),
                               kEvmHash);
    sale.nonce = QStringLiteral("4");
    sale.amount = QStringLiteral("1");
    sale.recipient = QStringLiteral("0x90f79bf6eb2c4f870365e785982e1f101e93b906");
    sale.swap = HeldSwap{SwapProviders::Maya, sale.recipient, 1750000900000, Chains::Bitcoin};
    sale.fee = QStringLiteral("0.00042");
    auto failed = pendingPayment(Chains::Rune, Chains::Rune, QStringLiteral("thor1sender"), kCosmosHash);
    failed.failed = true;
    failed.fee = QStringLiteral("0.02");

    const auto decoded = decodeStoredPayments(encodePendingPayments({sale, failed}));
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->payments.size(), 2);
    EXPECT_EQ(decoded->payments[0], sale);
    EXPECT_EQ(decoded->payments[1], failed);
    EXPECT_EQ(decoded->damaged, 0);

    sale.notResent = NotResent::expired;
    const QString text = encodePendingPayments({sale});
    EXPECT_TRUE(text.contains(QStringLiteral("\"notResent\":\"expired\""))) << text.toStdString();
    EXPECT_EQ(decodeStoredPayments(text)->payments.value(0), sale);

    const struct
    {
        const char *name;
        QString stored;
        bool swap;
        NotResent why;
    } rows[] = {
        {"stored before the terms were kept",
         QString(text).remove(QRegularExpression(QStringLiteral(",\"swap\":\\{[^}]*\\}"))).remove(QStringLiteral(",\"notResent\":\"expired\"")),
         false, NotResent::none},
        {"terms that do not read", QString(text).replace(QStringLiteral("\"Maya\""), QStringLiteral("7")), true,
         NotResent::expired},
        {"terms that do not read, no reason yet",
         QString(text).replace(QStringLiteral("\"Maya\""), QStringLiteral("7")).remove(QStringLiteral(",\"notResent\":\"expired\"")),
         true, NotResent::vaultChanged},
        {"a reason that does not read", QString(text).replace(QStringLiteral("\"expired\""), QStringLiteral("\"later\"")), true,
         NotResent::vaultChanged},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.stored, text);
        const auto read = decodeStoredPayments(row.stored);
        ASSERT_TRUE(read.has_value());
        ASSERT_EQ(read->payments.size(), 1);
        EXPECT_EQ(read->payments[0].swap.has_value(), row.swap);
        EXPECT_EQ(read->payments[0].notResent, row.why);
        EXPECT_EQ(read->payments[0].hash, kEvmHash);
    }
}


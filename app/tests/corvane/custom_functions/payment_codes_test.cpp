#include "corvane/custom_functions/amount_text.h"
#include "corvane/custom_functions/payment_codes.h"

#include "fixtures.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

QList<ChainDataStructPtr> chains()
{
    return {chainEntry(Chains::Bitcoin, 1e8, QStringLiteral("bitcoin")), chainEntry(Chains::Ethereum, 1e18, QStringLiteral("ethereum")),
            chainEntry(Chains::Litecoin, 1e8, QStringLiteral("litecoin"))};
}

bool isEmptyCode(const QrStruct &code)
{
    return code == QrStruct() && !code.hasAmount() && !code.hasMemo() && !code.chain();
}

// What the receive screens write, a scan reads back: the chain from the prefix, the address, the
// amount and the memo.
TEST(PaymentCode, EveryCodeWrittenReadsBack)
{
    const QString btc = QStringLiteral("bc1qxy2kgdygjrsqtzq2n0yrf2493p83kkfjhx0wlh");
    const QString eth = QStringLiteral("0x52908400098527886E0F7030069857D2E4169EE7");
    const struct
    {
        QString prefix;
        Chains chain;
        QString address;
        std::optional<QString> amount; // decimal text, as the amount sheet holds it
        QString memo;
    } cases[] = {
        {QStringLiteral("bitcoin"), Chains::Bitcoin, btc, {}, {}},
        {QStringLiteral("bitcoin"), Chains::Bitcoin, btc, QStringLiteral("0.5"), {}},
        {QStringLiteral("bitcoin"), Chains::Bitcoin, btc, QStringLiteral("2"), QStringLiteral("invoice 42")},
        {QStringLiteral("bitcoin"), Chains::Bitcoin, btc, QStringLiteral("0.00000015"), QStringLiteral("küche ☕")},
        {QStringLiteral("bitcoin"), Chains::Bitcoin, btc, QStringLiteral("21000000"), {}},
        {QStringLiteral("litecoin"), Chains::Litecoin, QStringLiteral("ltc1qg82tqx3vxk3y4mwrxy2ufd2jhdmzfx3c4v5kqz"),
         QStringLiteral("0.00012345"), {}},
        {QStringLiteral("ethereum"), Chains::Ethereum, eth, QStringLiteral("1000000000000000000000"), QStringLiteral("note with spaces")},
        {QStringLiteral("ethereum"), Chains::Ethereum, eth, QStringLiteral("0"), {}},
        {QStringLiteral("ethereum"), Chains::Ethereum, eth, {}, QStringLiteral("memo only")},
    };
    for (const auto &c : cases) {
        const QString code = encodePaymentCode(c.prefix, c.address, c.amount, c.memo);
        SCOPED_TRACE(code.toStdString());
        EXPECT_TRUE(code.startsWith(c.prefix + u':' + c.address));
        const QrStruct back = decodeQr(code, chains());
        EXPECT_EQ(back.chain(), std::optional<Chains>(c.chain));
        EXPECT_EQ(back.address(), c.address);
        EXPECT_EQ(back.hasAmount(), c.amount.has_value());
        if (c.amount) {
            EXPECT_EQ(back.amount(), c.amount->toDouble());
        }
        EXPECT_EQ(back.hasMemo(), !c.memo.isEmpty());
        EXPECT_EQ(back.memo(), c.memo);
    }
}

// Other wallets read these codes: the amount in the standard number form, written from its own
// digits (no digit of a long amount is lost to a double), the memo after it.
TEST(PaymentCode, TheAmountIsWrittenInTheStandardFormFromItsDigits)
{
    const QString A = QStringLiteral("bc1qaddress");
    EXPECT_EQ(encodePaymentCode(QStringLiteral("bitcoin"), A, QStringLiteral("2"), QStringLiteral("M")),
              QStringLiteral("bitcoin:bc1qaddress?amount=2.0&memo=M"));
    EXPECT_EQ(encodePaymentCode(QStringLiteral("bitcoin"), A, QStringLiteral("0.00000015"), {}),
              QStringLiteral("bitcoin:bc1qaddress?amount=1.5e-7"));
    EXPECT_EQ(encodePaymentCode(QStringLiteral("bitcoin"), A, QStringLiteral("0.123456789012345678"), {}),
              QStringLiteral("bitcoin:bc1qaddress?amount=0.123456789012345678"));
    EXPECT_EQ(encodePaymentCode(QStringLiteral("bitcoin"), A, {}, {}), QStringLiteral("bitcoin:bc1qaddress"));
}

// A scan of something that is not a code of an offered chain gives an empty code (the scan flow
// says so), or a bare address for a text without a scheme; a broken part is dropped, never guessed.
TEST(PaymentCode, WhatIsNotACodeOfAnOfferedChainIsRefused)
{
    const QString A = QStringLiteral("bc1qaddress");
    for (const QString &text : {QString(), QStringLiteral("abcd"), QStringLiteral("Bitcoin:") + A, QStringLiteral("BITCOIN:") + A,
                                QStringLiteral("dogecoin:") + A, QStringLiteral(":") + A})
        EXPECT_TRUE(isEmptyCode(decodeQr(text, chains()))) << text.toStdString();
    // A code of a chain the wallet does not offer, although another wallet wrote it well.
    EXPECT_TRUE(isEmptyCode(decodeQr(encodePaymentCode(QStringLiteral("solana"), A, QStringLiteral("1"), {}), chains())));

    const QrStruct bare = decodeQr(A, chains());
    EXPECT_EQ(bare.address(), A);
    EXPECT_FALSE(bare.chain());
    EXPECT_FALSE(bare.hasAmount());

    const QrStruct badAmount = decodeQr(QStringLiteral("bitcoin:") + A + QStringLiteral("?amount=abc&memo=x"), chains());
    EXPECT_EQ(badAmount.address(), A);
    EXPECT_FALSE(badAmount.hasAmount());
    EXPECT_EQ(badAmount.memo(), QStringLiteral("x"));
    // Nothing is escaped in a code, so a memo ends at the next separator.
    EXPECT_EQ(decodeQr(QStringLiteral("bitcoin:") + A + QStringLiteral("?memo=a&b"), chains()).memo(), QStringLiteral("a"));
    EXPECT_EQ(decodeQr(QStringLiteral("bitcoin:") + A + QStringLiteral("?amount=1?memo=lost"), chains()).hasMemo(), false);
}

TEST(RequestShareString, ExactTexts)
{
    auto account = std::make_shared<AccountStruct>();
    account->setAddress(QStringLiteral("A"));
    EXPECT_EQ(getRequestShareString(QStringLiteral("0.25"), QStringLiteral("12"), account, QStringLiteral("BTC")),
              QStringLiteral("Send: 0.25 BTC\nTo my address: \nA With this memo: 12"));
    EXPECT_EQ(getRequestShareString(std::nullopt, QStringLiteral("12"), account, QStringLiteral("BTC")), QStringLiteral("A"));
    EXPECT_EQ(getRequestShareString(QStringLiteral("1"), std::nullopt, account, QStringLiteral("BTC")),
              QStringLiteral("Send: 1.0 BTC\nTo my address: \nA "));
    EXPECT_EQ(getRequestShareString(QStringLiteral("1"), QString(), nullptr, QStringLiteral("ETH")),
              QStringLiteral("Send: 1.0 ETH\nTo my address: \n With this memo: "));
    EXPECT_EQ(getRequestShareString(std::nullopt, std::nullopt, nullptr, QStringLiteral("ETH")), QString());
    EXPECT_EQ(getRequestShareString(QStringLiteral("0.12346"), QStringLiteral("a&b=c"), account, QStringLiteral("BTC")),
              QStringLiteral("Send: 0.12346 BTC\nTo my address: \nA With this memo: a&b=c"));
}

TEST(MemoToDigest, Table)
{
    const auto full = memoToDigest(QStringLiteral("=:BTC.BTC:bc1qxyz:1000/3/0:t:30"));
    EXPECT_EQ(full, MemoDigestStruct(QStringLiteral("BTC"), QStringLiteral("BTC.BTC"), QStringLiteral("bc1qxyz"),
                                     QStringLiteral("1000/3/0"), QStringLiteral("t"), QStringLiteral("30")));
    EXPECT_EQ(memoToDigest(QStringLiteral("=:ETH.ETH:0xabc")),
              MemoDigestStruct(QStringLiteral("ETH"), QStringLiteral("ETH.ETH"), QStringLiteral("0xabc"), {}, {}, {}));
    EXPECT_EQ(memoToDigest(QStringLiteral("=:ETH.ETH:0xabc::t:50")),
              MemoDigestStruct(QStringLiteral("ETH"), QStringLiteral("ETH.ETH"), QStringLiteral("0xabc"), {}, QStringLiteral("t"),
                               QStringLiteral("50")));
    EXPECT_EQ(memoToDigest(QStringLiteral("SWAP: THOR : dest ")).chain(), QStringLiteral("THOR"));
    EXPECT_EQ(memoToDigest(QStringLiteral("SWAP: THOR : dest ")).destination(), QStringLiteral("dest"));
    EXPECT_THROW(memoToDigest(QStringLiteral("=:BTC.BTC")), HelperError);
}

// The swap details read the bought asset from the quote's memo, in the providers' notation: a
// chain's own coin, a token with its contract or in its short form. Anything else (another
// chain's token of the same name, another spelling, an asset the wallet does not offer) falls
// back to Cacao, never to a look-alike.
TEST(SwapAssetToChainId, TheMemoOfAQuoteNamesTheAssetBought)
{
    const auto bought = [](const char *asset) {
        return swapAssetToChainId(memoToDigest(QStringLiteral("=:%1:dest:0/1/0:t:30").arg(QLatin1String(asset))).asset());
    };
    EXPECT_EQ(bought("BTC.BTC"), Chains::Bitcoin);
    EXPECT_EQ(bought("ETH.ETH"), Chains::Ethereum);
    EXPECT_EQ(bought("ARB.ETH"), Chains::ArbitrumEth); // ether on Arbitrum is not ether on Ethereum
    EXPECT_EQ(bought("SOL.SOL"), Chains::Solana);
    EXPECT_EQ(bought("ETH.USDT-0XDAC17F958D2EE523A2206206994597C13D831EC7"), Chains::USDT);
    EXPECT_EQ(bought("ETH.USDT"), Chains::USDT);
    EXPECT_EQ(bought("ARB.USDC-0XAF88D065E77C8CC2239327C5EDB3A432268E5831"), Chains::USDC);
    EXPECT_EQ(bought("KUJI.USK"), Chains::USK);
    EXPECT_EQ(bought("MAYA.CACAO"), Chains::Cacao);

    for (const char *other : {"ETH.USDC-0XA0B86991C6218B36C1D19D4A2E9EB0CE3606EB48", "btc.btc", "DOGE.DOGE",
                              "ETH.USDT-0X0000000000000000000000000000000000000000", ""})
        EXPECT_EQ(swapAssetToChainId(QString::fromLatin1(other)), Chains::Cacao) << other;

    // Every application asset but the fallback is reachable from some name: none is lost to Cacao.
    QSet<Chains> reached;
    for (const char *name : {"BTC.BTC", "DASH.DASH", "LTC.LTC", "ETH.ETH", "ARB.ETH", "ARB.ARB", "BSC.BNB", "THOR.RUNE",
                             "MAYA.MAYA", "KUJI.KUJI", "KUJI.USK", "SOL.SOL", "ADA.ADA", "ETH.USDT", "ARB.USDC"})
        reached.insert(swapAssetToChainId(QString::fromLatin1(name)));
    for (const Chains chain : enumValues<Chains>())
        EXPECT_EQ(reached.contains(chain), chain != Chains::Cacao) << enumName(chain).toStdString();
}

TEST(ShortFormatAddress, Lengths)
{
    EXPECT_EQ(shortFormatAddress(QStringLiteral("abcdefghij")), QStringLiteral("abcdefghij"));
    EXPECT_EQ(shortFormatAddress(QStringLiteral("abcdefghijk")), QStringLiteral("abcdefg...ijk"));
    EXPECT_EQ(shortFormatAddress(QStringLiteral("bc1qxy2kgdygjrsqtzq2n0yrf2493p83kkfjhx0wlh")).size(), 13);
    EXPECT_EQ(shortFormatAddress(QString()), QString());
}

} // namespace

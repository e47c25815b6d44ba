/*
 * Pins down the text formats around payments by comparing results with exact expected values:
 * payment codes read and written, the text for sharing a request, swap memos, asset names and
 * shortened addresses. Most tests walk a table of inputs, and one feeds the encoder's output back
 * into the decoder. The tests share two small builders and no mutable state, so they can run in
 * any order. Because whole strings are compared, a changed space, line break or number form fails
 * here.
 */
#include "corvane/custom_functions/amount_text.h"
#include "corvane/custom_functions/payment_codes.h"

#include "fixtures.h"

#include <gtest/gtest.h>

namespace {

// The chains offered to decodeQr. A prefix outside these two counts as unknown in these tests,
// which is why the `dogecoin:` case decodes to an empty result.
QList<ChainDataStructPtr> chains()
{
    return {chainEntry(Chains::Bitcoin, 1e8, QStringLiteral("bitcoin")), chainEntry(Chains::Ethereum, 1e18, QStringLiteral("ethereum"))};
}

// Builds an expected result. Parts left out are passed on as nullopt, so a case names just what
// the decoder should have found; an empty QString is a value that was given, as in the bare
// `bitcoin:` case.
QrStruct qr(std::optional<QString> address, std::optional<Chains> chain = {}, std::optional<double> amount = {},
            std::optional<QString> memo = {})
{
    QrStruct q;
    q.setAddress(address).setChain(chain).setAmount(amount).setMemo(memo);
    return q;
}

// A text without a colon is taken as a plain address from five characters on: `abcd` gives
// nothing, `abcde` an address without a chain. Prefixes are case-sensitive, so `Bitcoin:` is
// rejected whole. An unreadable amount is dropped while the memo after it is still read. A memo
// ends at the next colon or ampersand (`a:b` gives `a`), a second `?` does not start new
// parameters, and of `amount=1&amount=x` the 1 is kept.
TEST(DecodeQr, Table)
{
    const QString A = QStringLiteral("bc1qaddress");
    const struct
    {
        QString text;
        QrStruct expected;
    } cases[] = {
        {QString(), QrStruct()},
        {QStringLiteral("abcd"), QrStruct()},
        {QStringLiteral("abcde"), qr(QStringLiteral("abcde"))},
        {QStringLiteral("Bitcoin:") + A, QrStruct()},
        {QStringLiteral("dogecoin:") + A, QrStruct()},
        {QStringLiteral("bitcoin:") + A, qr(A, Chains::Bitcoin)},
        {QStringLiteral("bitcoin:"), qr(QString(), Chains::Bitcoin)},
        {QStringLiteral("bitcoin:") + A + QStringLiteral("?amount=0.5"), qr(A, Chains::Bitcoin, 0.5)},
        {QStringLiteral("bitcoin:") + A + QStringLiteral("?amount=1e-7&memo=hi"), qr(A, Chains::Bitcoin, 1e-7, QStringLiteral("hi"))},
        {QStringLiteral("bitcoin:") + A + QStringLiteral("?amount=abc&memo=x"), qr(A, Chains::Bitcoin, {}, QStringLiteral("x"))},
        {QStringLiteral("bitcoin:") + A + QStringLiteral("?memo=a:b"), qr(A, Chains::Bitcoin, {}, QStringLiteral("a"))},
        {QStringLiteral("bitcoin:") + A + QStringLiteral("?memo=a&b"), qr(A, Chains::Bitcoin, {}, QStringLiteral("a"))},
        {QStringLiteral("bitcoin:") + A + QStringLiteral("?amount=1&amount=x"), qr(A, Chains::Bitcoin, 1.0)},
        {QStringLiteral("bitcoin:") + A + QStringLiteral("?amount=1?memo=lost"), qr(A, Chains::Bitcoin, 1.0)},
        {QStringLiteral("bitcoin:") + A + QStringLiteral("?"), qr(A, Chains::Bitcoin)},
        {QStringLiteral("ethereum:0xabc?memo=note with spaces"), qr(QStringLiteral("0xabc"), Chains::Ethereum, {}, QStringLiteral("note with spaces"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QrStruct decoded = decodeQr(c.text, chains());
        EXPECT_EQ(decoded, c.expected) << decoded.toString().toStdString();
        // Presence is compared on its own too, so the check does not rest on equality telling an
        // absent amount or memo from a default one.
        EXPECT_EQ(decoded.hasAmount(), c.expected.hasAmount());
        EXPECT_EQ(decoded.hasMemo(), c.expected.hasMemo());
    }
}

TEST(PaymentCode, WrittenCodesReadBack)
{
    const QString A = QStringLiteral("bc1qaddress");
    EXPECT_EQ(encodePaymentCode(QStringLiteral("bitcoin"), A, QStringLiteral("0.5"), {}), QStringLiteral("bitcoin:bc1qaddress?amount=0.5"));
    EXPECT_EQ(encodePaymentCode(QStringLiteral("bitcoin"), A, {}, QStringLiteral("M")), QStringLiteral("bitcoin:bc1qaddress?memo=M"));
    // A whole number gains a decimal part: `2` is written as `2.0`. Amount comes before memo,
    // joined by an ampersand.
    EXPECT_EQ(encodePaymentCode(QStringLiteral("bitcoin"), A, QStringLiteral("2"), QStringLiteral("M")),
              QStringLiteral("bitcoin:bc1qaddress?amount=2.0&memo=M"));
    EXPECT_EQ(encodePaymentCode(QStringLiteral("bitcoin"), A, {}, {}), QStringLiteral("bitcoin:bc1qaddress"));
    // The doubles are compared exactly, without tolerance: the trip through decimal text, code and
    // back must return the very same value, for tiny amounts as well.
    for (double amount : {0.5, 2.0, 1e-7, 0.00012345}) {
        const QrStruct back = decodeQr(
            encodePaymentCode(QStringLiteral("bitcoin"), A, amounttext::fromDouble(amount), QStringLiteral("m")), chains());
        EXPECT_EQ(back.amount(), amount);
        EXPECT_EQ(back.memo(), QStringLiteral("m"));
    }
}

// Nothing is escaped: the memo `a&b=c ?:` goes into the code as it stands. An empty prefix still
// leaves its colon, giving `:bc1qaddress`.
TEST(PaymentCode, AmountTextFormsMemosAndPrefixesAreWrittenVerbatim)
{
    const QString A = QStringLiteral("bc1qaddress");
    const struct
    {
        QString prefix;
        // No amount leaves the parameter out, whereas `0` is written as `0.0`. Plain decimals hold
        // down to 0.000001; the smaller 0.00000015 becomes `1.5e-7`, and a one with 21 zeros
        // becomes `1e+21`.
        std::optional<QString> amount; // decimal text
        QString memo;
        QString code;
    } cases[] = {
        {QStringLiteral("bitcoin"), {}, QStringLiteral("abc"), QStringLiteral("bitcoin:bc1qaddress?memo=abc")},
        {QStringLiteral("bitcoin"), QStringLiteral("0.5"), QStringLiteral("abc"), QStringLiteral("bitcoin:bc1qaddress?amount=0.5&memo=abc")},
        {QStringLiteral("bitcoin"), QStringLiteral("0.00000015"), {}, QStringLiteral("bitcoin:bc1qaddress?amount=1.5e-7")},
        {QStringLiteral("bitcoin"), QStringLiteral("0.000001"), {}, QStringLiteral("bitcoin:bc1qaddress?amount=0.000001")},
        {QStringLiteral("bitcoin"), QStringLiteral("1000000000000000000000"), {}, QStringLiteral("bitcoin:bc1qaddress?amount=1e+21")},
        {QStringLiteral("bitcoin"), QStringLiteral("0"), {}, QStringLiteral("bitcoin:bc1qaddress?amount=0.0")},
        {QStringLiteral("bitcoin"), QStringLiteral("3.3333333333333335"), {}, QStringLiteral("bitcoin:bc1qaddress?amount=3.3333333333333335")},
        // Written from the digits, so no digit of a long amount is lost to a double.
        {QStringLiteral("bitcoin"), QStringLiteral("0.123456789012345678"), {}, QStringLiteral("bitcoin:bc1qaddress?amount=0.123456789012345678")},
        {QStringLiteral("bitcoin"), QStringLiteral("2"), QStringLiteral("a&b=c ?:"), QStringLiteral("bitcoin:bc1qaddress?amount=2.0&memo=a&b=c ?:")},
        {QString(), {}, {}, QStringLiteral(":bc1qaddress")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(encodePaymentCode(c.prefix, A, c.amount, c.memo), c.code);
}

// Without an amount the text is just the address, and the memo is ignored; with one, it is the
// full request.
TEST(RequestShareString, ExactTexts)
{
    auto account = std::make_shared<AccountStruct>();
    account->setAddress(QStringLiteral("A"));
    EXPECT_EQ(getRequestShareString(0.25, QStringLiteral("12"), account, QStringLiteral("BTC")),
              QStringLiteral("Send: 0.25 BTC\nTo my address: \nA With this memo: 12"));
    EXPECT_EQ(getRequestShareString(std::nullopt, QStringLiteral("12"), account, QStringLiteral("BTC")), QStringLiteral("A"));
    // An absent memo drops the memo phrase but keeps the space after the address. An empty memo,
    // as in the next case, keeps the phrase with nothing behind it.
    EXPECT_EQ(getRequestShareString(1, std::nullopt, account, QStringLiteral("BTC")),
              QStringLiteral("Send: 1.0 BTC\nTo my address: \nA "));
    EXPECT_EQ(getRequestShareString(1, QString(), nullptr, QStringLiteral("ETH")),
              QStringLiteral("Send: 1.0 ETH\nTo my address: \n With this memo: "));
    // Neither amount nor account leaves an empty text, so a null account must be accepted on this
    // path as well.
    EXPECT_EQ(getRequestShareString(std::nullopt, std::nullopt, nullptr, QStringLiteral("ETH")), QString());
    EXPECT_EQ(getRequestShareString(0.12346, QStringLiteral("a&b=c"), account, QStringLiteral("BTC")),
              QStringLiteral("Send: 0.12346 BTC\nTo my address: \nA With this memo: a&b=c"));
}

// Fields are separated by colons, and the chain is the part of the asset before its dot: `BTC.BTC`
// gives `BTC`. An empty field keeps its place, so in `0xabc::t:50` the `t` and `50` do not move
// forward.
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
    // Spaces around a field are trimmed, and an asset without a dot is itself the chain.
    EXPECT_EQ(memoToDigest(QStringLiteral("SWAP: THOR : dest ")).chain(), QStringLiteral("THOR"));
    EXPECT_EQ(memoToDigest(QStringLiteral("SWAP: THOR : dest ")).destination(), QStringLiteral("dest"));
    // The destination is required: a memo that ends after the asset throws instead of giving a
    // partial digest.
    EXPECT_THROW(memoToDigest(QStringLiteral("=:BTC.BTC")), HelperError);
}

// Cacao is both a real answer, for `MAYA.CACAO`, and the fallback for unknown, empty or lower-case
// names, so the result alone does not tell a caller whether the asset was recognised.
TEST(SwapAssetToChainId, KnowsEveryOfferedAssetAndFallsBackToCacao)
{
    const std::pair<const char *, Chains> cases[] = {
        {"BTC.BTC", Chains::Bitcoin},
        {"DASH.DASH", Chains::Dash},
        {"ETH.ETH", Chains::Ethereum},
        {"KUJI.KUJI", Chains::Kuji},
        {"ARB.ARB-0X912CE59144191C1204E64559FE8253A0E49E6548", Chains::Arbitrum},
        {"MAYA.CACAO", Chains::Cacao},
        {"THOR.RUNE", Chains::Rune},
        {"ETH.USDT-0XDAC17F958D2EE523A2206206994597C13D831EC7", Chains::USDT},
        {"ETH.USDT", Chains::USDT},
        {"BSC.BNB", Chains::Binance},
        {"ARB.ETH", Chains::ArbitrumEth},
        {"ARB.ARB", Chains::Arbitrum},
        {"LTC.LTC", Chains::Litecoin},
        {"KUJI.USK", Chains::USK},
        {"MAYA.MAYA", Chains::Maya},
        {"SOL.SOL", Chains::Solana},
        {"ADA.ADA", Chains::Cardano},
        {"ARB.USDC-0XAF88D065E77C8CC2239327C5EDB3A432268E5831", Chains::USDC},
        // USDC on Ethereum is not offered; it must not pass for USDC on Arbitrum.
        {"ETH.USDC-0XA0B86991C6218B36C1D19D4A2E9EB0CE3606EB48", Chains::Cacao},
        {"btc.btc", Chains::Cacao},
        {"DOGE.DOGE", Chains::Cacao},
        {"", Chains::Cacao},
    };
    for (const auto &[text, chain] : cases)
        EXPECT_EQ(swapAssetToChainId(QString::fromLatin1(text)), chain) << text;
}

// Up to ten characters stay as they are. Longer addresses keep the first seven and last three
// around three dots, 7 + 3 + 3 = 13 characters whatever the input's length; at eleven characters
// the result is therefore longer than the address.
TEST(ShortFormatAddress, Lengths)
{
    EXPECT_EQ(shortFormatAddress(QStringLiteral("abcdefghij")), QStringLiteral("abcdefghij"));
    EXPECT_EQ(shortFormatAddress(QStringLiteral("abcdefghijk")), QStringLiteral("abcdefg...ijk"));
    EXPECT_EQ(shortFormatAddress(QStringLiteral("bc1qxy2kgdygjrsqtzq2n0yrf2493p83kkfjhx0wlh")).size(), 13);
    EXPECT_EQ(shortFormatAddress(QString()), QString());
}

} // namespace

/*
 * These tests pin the amount helpers that work with chain and account records: coin to base units
 * and back, input checks, rounding, fiat totals, fees and the exact balance of an account. Most
 * take their conversion factors and prices from the chain list built by chains(), so changing a
 * number there changes expected values in several tests. Bad input mostly shows up as a
 * HelperError, and a few tests also compare its text. Division by zero is different: it follows
 * floating-point rules and gives infinity or NaN.
 */
#include "corvane/custom_functions/amounts.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace {

// The fee tests pick entries by position: 0 is Bitcoin, 1 Ethereum and 2 USDC. Dash has a factor
// of 0 and no providers, for the cases without a known factor. Solana is left out on purpose, as
// the chain that cannot be found.
QList<ChainDataStructPtr> chains()
{
    return {chainEntry(Chains::Bitcoin, 1e8, QStringLiteral("bitcoin"), 50000, {providerEntry(SwapProviders::Thor, 100000000)}),
            chainEntry(Chains::Ethereum, 1e18, QStringLiteral("ethereum"), 2000, {providerEntry(SwapProviders::Uniswap, 1000000000000000000)}),
            chainEntry(Chains::USDC, 1e6, {}, 1, {providerEntry(SwapProviders::Uniswap, 1000000)}),
            chainEntry(Chains::Dash, 0)};
}

// Extra digits are cut toward zero on both sides: -0.000000051 × 1e8 is -5.1 and gives "-5", where
// rounding down would give "-6". A tiny negative amount becomes "0", without a minus sign.
TEST(NormalizeAmount, ToUnitIsExactFromTheDecimalText)
{
    const struct
    {
        Chains chain;
        double amount;
        const char *units;
    } cases[] = {
        {Chains::Bitcoin, 0.29, "29000000"},   // the double product lies just below; the typed value is exact
        {Chains::Bitcoin, 0.1, "10000000"},
        {Chains::Bitcoin, 1.0, "100000000"},
        {Chains::Bitcoin, 0.123456789, "12345678"}, // truncated toward zero
        {Chains::Bitcoin, -0.000000051, "-5"},
        {Chains::Bitcoin, 1e-9, "0"},
        {Chains::Bitcoin, -1e-9, "0"},
        {Chains::Bitcoin, 21000000, "2100000000000000"},
        {Chains::Ethereum, 0.3, "300000000000000000"},
        {Chains::Ethereum, 1.5e-7, "150000000000"},
        {Chains::Ethereum, 123456.789, "123456789000000000000000"},
        {Chains::USDC, 4.35, "4350000"},
        {Chains::Dash, 12.5, "0"}, // no factor
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalizeAmount(c.chain, NormalizeAction::toUnit, chains(), c.amount), QString::fromLatin1(c.units))
            << c.units;
}

// The text is shifted as decimal digits, so all 18 decimals of the first row arrive in the result.
// Unlike the amount field, this parser takes surrounding spaces, signs and exponents: "2.5E+3"
// with a factor of 100 gives 250000. A factor of 0 gives "0" and no error.
TEST(DecimalTextToWholeUnits, KeepsEveryTypedDigit)
{
    const struct
    {
        const char *text;
        double factor;
        const char *units;
    } cases[] = {
        {"1.123456789012345678", 1e18, "1123456789012345678"},
        {"0.29", 1e8, "29000000"},
        {" 5. ", 1e8, "500000000"},
        {".5", 1e6, "500000"},
        {"1e-7", 1e8, "10"},
        {"2.5E+3", 1e2, "250000"},
        {"-0.000000019", 1e8, "-1"},
        {"0.0000000001", 1e8, "0"},
        {"12", 0, "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decimalTextToWholeUnits(QString::fromLatin1(c.text), c.factor), QString::fromLatin1(c.units)) << c.text;
    // "NaN" and "Infinity" have no whole number of units, so they throw here although
    // checkDoubleInput accepts them. The huge exponent also throws, instead of being written out
    // as a hundred million digits.
    for (const char *bad : {"", ".", "1,5", "abc", "NaN", "Infinity", "1e", "1e99999999", "--1"})
        EXPECT_THROW(decimalTextToWholeUnits(QString::fromLatin1(bad), 1e8), HelperError) << bad;
}

// toToken divides by the chain's factor and writes the double in standard form, exponent included:
// 1 / 1e8 is "1e-8". With Dash's factor of 0 the division gives "Infinity", or "NaN" for 0 / 0,
// and does not throw.
TEST(NormalizeAmount, ToTokenWritesTheStandardText)
{
    EXPECT_EQ(normalizeAmount(Chains::Bitcoin, NormalizeAction::toToken, chains(), 1.5e8), QStringLiteral("1.5"));
    EXPECT_EQ(normalizeAmount(Chains::Bitcoin, NormalizeAction::toToken, chains(), 1e8), QStringLiteral("1.0"));
    EXPECT_EQ(normalizeAmount(Chains::Bitcoin, NormalizeAction::toToken, chains(), 1), QStringLiteral("1e-8"));
    EXPECT_EQ(normalizeAmount(Chains::Bitcoin, NormalizeAction::toToken, chains(), 12345), QStringLiteral("0.00012345"));
    EXPECT_EQ(normalizeAmount(Chains::Dash, NormalizeAction::toToken, chains(), 5), QStringLiteral("Infinity"));
    EXPECT_EQ(normalizeAmount(Chains::Dash, NormalizeAction::toToken, chains(), 0), QStringLiteral("NaN"));
}

// Each failure is a HelperError. An unknown chain and a missing provider are told apart by their
// text.
TEST(NormalizeAmount, Errors)
{
    try {
        normalizeAmount(Chains::Solana, NormalizeAction::toUnit, chains(), 1);
        // Reached when nothing was thrown; FAIL() records the failure and returns from the test.
        FAIL();
    } catch (const HelperError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Unknown chain"));
    }
    try {
        // Bitcoin is in the list but offers Thor alone, so the lookup fails at the provider and
        // not at the chain.
        normalizeAmountSwap(Chains::Bitcoin, NormalizeAction::toUnit, SwapProviders::Maya, chains(), 1);
        FAIL();
    } catch (const HelperError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("No provider data found"));
    }
    EXPECT_THROW(normalizeAmount(Chains::Bitcoin, NormalizeAction::toUnit, chains(), std::numeric_limits<double>::infinity()),
                 HelperError);
    EXPECT_THROW(normalizeAmount(Chains::Bitcoin, NormalizeAction::toUnit, chains(), std::nan("")), HelperError);
    // 1e300 is finite, but times 1e18 it passes the largest double, about 1.8e308, and an error is
    // expected.
    EXPECT_THROW(normalizeAmount(Chains::Ethereum, NormalizeAction::toUnit, chains(), 1e300), HelperError);
}

// The factor comes from the provider entry inside the chain, so 2500000 units at Uniswap's 1000000
// for USDC are 2.5.
TEST(NormalizeAmountSwap, UsesTheProviderFactor)
{
    EXPECT_EQ(normalizeAmountSwap(Chains::Bitcoin, NormalizeAction::toUnit, SwapProviders::Thor, chains(), 0.29),
              QStringLiteral("29000000"));
    EXPECT_EQ(normalizeAmountSwap(Chains::USDC, NormalizeAction::toToken, SwapProviders::Uniswap, chains(), 2500000),
              QStringLiteral("2.5"));
}

// Spaces around the number are allowed but not within it, so " 7 " passes while "1 000" and "- 1"
// fail. This check is wider than the amount field's rule, which refuses signs, exponents and NaN.
TEST(CheckDoubleInput, Table)
{
    for (const char *ok : {"5.", ".5", " 7 ", "1e3", "2.5E-3", "-1", "+2", "0", "NaN", "Infinity", "-Infinity"})
        EXPECT_TRUE(checkDoubleInput(QString::fromLatin1(ok))) << ok;
    for (const char *bad : {"", ".", "1,5", "12abc", "1 000", "e5", "abc", "1e", "0x10", "- 1"})
        EXPECT_FALSE(checkDoubleInput(QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(parseDoubleInput(QStringLiteral(" 2.5 ")), 2.5);
    EXPECT_THROW(parseDoubleInput(QStringLiteral("1,5")), HelperError);
}

// The stored double decides, not the decimal as written: 1.005 lies slightly below its half and
// goes to 1.0, while 0.125 is exact and goes up to 0.13. Negative decimals round to the left of
// the point, so 1250 at -2 becomes 1300.
TEST(RoundToDecimal, HalvesAwayFromZeroOnTheDouble)
{
    const struct
    {
        double value;
        int decimals;
        double expected;
    } cases[] = {
        {-2.5, 0, -3.0}, {2.5, 0, 3.0}, {1.005, 2, 1.0}, {1.2345, 2, 1.23}, {0.125, 2, 0.13},
        {1234.5, -2, 1200.0}, {1250, -2, 1300.0}, {0.123456, 5, 0.12346}, {-0.0049, 2, -0.0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(roundToDecimal(c.value, c.decimals), c.expected) << c.value << " " << c.decimals;
    // A missing value stays missing and does not turn into 0.
    EXPECT_EQ(roundToDecimal(std::nullopt, 2), std::nullopt);
}

TEST(SmallNumberHelpers, Table)
{
    // One basis point is 1/10000, so 50 of them on 2 give 0.01.
    EXPECT_EQ(bpsToTokenAmount(50, 2), 0.01);
    // The gap is measured against the smaller value, 20 / 80, so both argument orders give 25.
    // With a 0 on one side that is a division by zero: infinity for (0, 5), NaN for (0, 0).
    EXPECT_EQ(getPercentageDifference(100, 80), 25.0);
    EXPECT_EQ(getPercentageDifference(80, 100), 25.0);
    EXPECT_TRUE(std::isinf(getPercentageDifference(0, 5)));
    EXPECT_TRUE(std::isnan(getPercentageDifference(0, 0)));
    // true asks for the minimum, false for the maximum; an empty list has neither and throws.
    EXPECT_EQ(getIntListMaxOrMin({3, 9, 1}, true), 1);
    EXPECT_EQ(getIntListMaxOrMin({3, 9, 1}, false), 9);
    EXPECT_EQ(getDoubleListMaxOrMin({3.5, -1, 2}, true), -1);
    EXPECT_THROW(getIntListMaxOrMin({}, true), HelperError);
    EXPECT_THROW(getDoubleListMaxOrMin({}, false), HelperError);
    EXPECT_EQ(divide(1, 0), std::numeric_limits<double>::infinity());
    EXPECT_EQ(multiply(3, 0.5), 1.5);
}

// The first and last prices count and those between are ignored: 200 to 250 is +50.0, and the 300
// has no effect. The percentage is taken on the first price, so 250 to 200 is 50 / 250, or 20.0%.
// The sign goes on the difference alone, and no change carries none.
TEST(PriceDifference, Texts)
{
    EXPECT_EQ(getPriceDifferenceFormattedString({200, 300, 250}), QStringLiteral("+50.0 (25.0%)"));
    EXPECT_EQ(getPriceDifferenceFormattedString({250, 200}), QStringLiteral("-50.0 (20.0%)"));
    EXPECT_EQ(getPriceDifferenceFormattedString({7, 7}), QStringLiteral("0.0 (0.0%)"));
    EXPECT_EQ(getPriceDifferenceFormattedString({3, 4}), QStringLiteral("+1.0 (33.33%)"));
    EXPECT_THROW(getPriceDifferenceFormattedString({}), HelperError);
}

// Each balance is multiplied by its chain's price, here 0.5 × 50000. Solana is not in the list and
// the Ethereum account has no balance, so both add 0 without an error.
TEST(FiatValues, BalancesAndUsdc)
{
    auto btc = std::make_shared<AccountStruct>();
    btc->setChain(Chains::Bitcoin).setBalance(0.5);
    auto sol = std::make_shared<AccountStruct>();
    sol->setChain(Chains::Solana).setBalance(10);
    auto eth = std::make_shared<AccountStruct>();
    eth->setChain(Chains::Ethereum);
    EXPECT_EQ(addBalanceToFiat(chains(), {btc, sol, eth}), 25000.0);
    EXPECT_EQ(addBalanceToFiat(chains(), {sol}), 0.0);
    EXPECT_EQ(getUSDCFiatValue(chains()), 1.0);
    // The USDC price must come from the list; without an entry there is no fallback of 1.
    EXPECT_THROW(getUSDCFiatValue({}), HelperError);
}

TEST(FiatValues, FeesOfAQuote)
{
    const auto list = chains();
    SwapFeesStruct thorFees;
    // Outbound and affiliate fees are in wei, so 2e15 is 0.002 ETH. Slippage comes to 250 and the
    // fees to 6, 256 together.
    thorFees.setSlippageBps(QStringLiteral("50")).setOutbound(2e15).setAffiliate(1e15);
    // slippage 0.005 × 1 BTC × 50000 + (0.002 + 0.001) ETH × 2000
    EXPECT_DOUBLE_EQ(calculateFeesInFiat(*list[0], *list[1], thorFees, SwapProviders::Thor, nullptr, list, 1.0), 256.0);
    SwapFeesStruct noSlippage;
    // For Thor the slippage must be present; a missing one throws and is not counted as 0.
    EXPECT_THROW(calculateFeesInFiat(*list[0], *list[1], noSlippage, SwapProviders::Thor, nullptr, list, 1.0), HelperError);

    SwapFeesStruct uniFees;
    // The network fee, in wei, is priced with the chain passed after the provider, and 3000000
    // units at 6 decimals are 3 USDC.
    uniFees.setNetworkFee(1e15).setProviderFee(3000000);
    // 0.001 ETH × 2000 + 3 USDC × 1
    EXPECT_DOUBLE_EQ(calculateFeesInFiat(*list[2], *list[1], uniFees, SwapProviders::Uniswap, list[1], list, 10), 5.0);
    // Without that chain the network fee cannot be priced, so the call throws.
    EXPECT_THROW(calculateFeesInFiat(*list[2], *list[1], uniFees, SwapProviders::Uniswap, nullptr, list, 10), HelperError);
}

// An account can hold both the exact base units and a rounded figure for display. The base units
// win when present and valid; otherwise the figure's digits are used, and balanceIsExact tells the
// caller whether a fresh read is worthwhile.
TEST(ExactBalance, BaseUnitsAsGivenOrTheFigureOfAnOldRecord)
{
    const auto eth = chainEntry(Chains::Ethereum, 1e18);
    const auto btc = chainEntry(Chains::Bitcoin, 1e8);
    AccountStruct account;
    // The figure 0.1 is one wei more than the account holds, so checking a spend against it would
    // approve too much.
    account.setChain(Chains::Ethereum).setExactBalance(QStringLiteral("99999999999999999"), 0.1);
    EXPECT_EQ(exactBalance(&account, *eth), QStringLiteral("0.099999999999999999"));
    EXPECT_FALSE(balanceCovers(&account, *eth, QStringLiteral("0.1"))) << "one wei above the balance";
    EXPECT_TRUE(balanceCovers(&account, *eth, QStringLiteral("0.099999999999999999")));

    // Stored and read back, the base units stay; a display figure set alone drops them.
    const auto stored = AccountStruct::fromSerializableMap(QJsonDocument::fromJson(account.serialize().toUtf8()).object());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->balanceBaseUnits(), QStringLiteral("99999999999999999"));
    EXPECT_EQ(exactBalance(stored.get(), *eth), QStringLiteral("0.099999999999999999"));
    // Keeping the old base units would leave them contradicting the new figure, so they are
    // dropped and the balance becomes 0.5.
    account.setBalance(0.5);
    EXPECT_EQ(account.balanceBaseUnits(), std::nullopt);
    EXPECT_EQ(exactBalance(&account, *eth), QStringLiteral("0.5"));

    // Records stored before the base units were kept, and base units no chain gives: the figure's
    // digits, never above the figure shown (5 decimals), cut at the asset's decimals. Never a crash.
    struct Old
    {
        const char *json;
        const char *exact;
    };
    // "0.123456789" is cut to Bitcoin's 8 decimals. "0.1234549" shows as 0.12345 at 5 decimals,
    // and its own digits are above that, so the lower figure is used. Base units that are not
    // plain digits are ignored in favour of the figure.
    const Old olds[] = {
        {R"({"chain":"Bitcoin","address":"bc1q","balance":"0.29"})", "0.29"},
        {R"({"chain":"Bitcoin","balance":"0.123456789"})", "0.12345678"},
        {R"({"chain":"Bitcoin","balance":"0.1234549"})", "0.12345"},
        {R"({"chain":"Bitcoin","balance":"999999999.99999999"})", "1000000000"},
        {R"({"chain":"Bitcoin","balance":"1e-9"})", "0"},
        {R"({"chain":"Bitcoin"})", "0"},
        {R"({"chain":"Bitcoin","balance":"abc"})", "0"},
        {R"({"chain":"Bitcoin","balance":"0.5","balanceBaseUnits":"12abc"})", "0.5"},
        {R"({"chain":"Bitcoin","balance":"0.5","balanceBaseUnits":"-5"})", "0.5"},
        {R"({"chain":"Bitcoin","balance":"0.5","balanceBaseUnits":""})", "0.5"},
    };
    for (const Old &o : olds) {
        const auto old = AccountStruct::fromSerializableMap(QJsonDocument::fromJson(o.json).object());
        ASSERT_TRUE(old) << o.json;
        EXPECT_EQ(exactBalance(old.get(), *btc), QString::fromLatin1(o.exact)) << o.json;
        EXPECT_FALSE(balanceIsExact(old.get(), *btc)) << o.json << ": to be read again";
    }
    // Having valid base units is enough here, even though the chain passed is not the account's
    // own.
    EXPECT_TRUE(balanceIsExact(stored.get(), *btc));
    // A chain whose factor is no power of ten keeps the figure's own digits; no account holds 0.
    const auto odd = chainEntry(Chains::Dash, 3);
    EXPECT_EQ(exactBalance(stored.get(), *odd), QStringLiteral("0.1"));
    EXPECT_TRUE(balanceIsExact(&account, *odd)) << "no read makes it exact";
    EXPECT_EQ(exactBalance(nullptr, *btc), QStringLiteral("0"));
    EXPECT_TRUE(balanceIsExact(nullptr, *btc));
}

} // namespace

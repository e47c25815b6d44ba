/*
 * These tests pin how amounts are handled as decimal text, from the characters a field accepts to
 * conversion, multiplication and comparison. Most are tables whose rows go straight into one or
 * more amounttext functions, with the input streamed into the failure message so that a bad row
 * can be found. The expected values are exact strings, because passing through a double would lose
 * digits that a coin with 18 decimals needs. Input that cannot be used is expected to give an
 * empty string or nullopt, depending on the function, and never an exception.
 */
#include "corvane/custom_functions/amount_text.h"
#include "corvane/custom_functions/amounts.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Accepted text is kept as typed apart from the comma, so half-finished entries such as "5." and
// "." survive while the user is still writing. "1,2.3" is refused because the comma becomes a
// second point.
TEST(AmountFieldRule, ACommaIsThePointAndAnythingElseIsRefusedWhole)
{
    struct Case
    {
        const char *edited; // the whole text an edit would leave
        const char *kept;   // nullptr: refused, the field stays as it was
    };
    const Case cases[] = {
        {"", ""},         {"1", "1"},           {"1.5", "1.5"},     {"1,5", "1.5"},     {",5", ".5"},
        {"5.", "5."},     {".", "."},           {"007.50", "007.50"}, {"1.2.3", nullptr}, {"1,2.3", nullptr},
        {"1,2,3", nullptr}, {"-1", nullptr},    {"+1", nullptr},    {"1e3", nullptr},   {"1E3", nullptr},
        {" 1", nullptr},  {"1 000", nullptr},   {"0x10", nullptr},  {"NaN", nullptr},   {"Infinity", nullptr},
        {"\u0661", nullptr}, // an Arabic-Indic one: a digit, but not one an amount is written with
    };
    for (const Case &c : cases) {
        // UTF-8 is needed here, as the Arabic-Indic digit in the last row has no Latin-1 form.
        const auto kept = amounttext::acceptInput(QString::fromUtf8(c.edited));
        // An emptied field is an accepted value, "", and is distinct from nullopt, which means the
        // edit is refused.
        EXPECT_EQ(kept, c.kept ? std::optional(QString::fromUtf8(c.kept)) : std::nullopt) << c.edited;
    }
}

// One input is checked in three forms. For "0.00000015" the canonical form keeps plain digits, the
// standard form turns to "1.5e-7", and rounding to 5 decimals leaves "0". Standard form also gives
// whole numbers a ".0", as in "2.0", until they reach the exponent range at 1e+21.
TEST(AmountText, FormsAreWrittenFromTheDigits)
{
    struct Case
    {
        const char *amount;
        // The rounded form rounds halves up and carries: "9.999995" at 5 decimals becomes "10",
        // with no trailing zeros.
        const char *canonical, *standard, *rounded5;
    };
    const Case cases[] = {
        {"0.123456789012345678", "0.123456789012345678", "0.123456789012345678", "0.12346"},
        {"007.50", "7.5", "7.5", "7.5"},
        {"2", "2", "2.0", "2"},
        {".5", "0.5", "0.5", "0.5"},
        {"5.", "5", "5.0", "5"},
        {"0", "0", "0.0", "0"},
        {"0.000", "0", "0.0", "0"},
        {"0.00000015", "0.00000015", "1.5e-7", "0"},
        {"0.000001", "0.000001", "0.000001", "0"},
        {"0.000005", "0.000005", "0.000005", "0.00001"},
        {"9.999995", "9.999995", "9.999995", "10"},
        {"1000000000000000000000", "1000000000000000000000", "1e+21", "1000000000000000000000"},
        {"123456789012345678901.5", "123456789012345678901.5", "123456789012345678901.5", "123456789012345678901.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        const QString amount = QString::fromLatin1(c.amount);
        EXPECT_EQ(amounttext::canonical(amount), QString::fromLatin1(c.canonical));
        EXPECT_EQ(amounttext::standardForm(amount), QString::fromLatin1(c.standard));
        EXPECT_EQ(amounttext::rounded(amount, 5), QString::fromLatin1(c.rounded5));
    }
    // The field rule lets "" and "." stand while typing, but neither is an amount yet. "1,5" is no
    // amount here either, because the comma is replaced earlier, by acceptInput.
    for (const char *notAnAmount : {"", ".", "1,5", "-1", "1e3"}) {
        EXPECT_FALSE(amounttext::isAmount(QString::fromLatin1(notAnAmount))) << notAnAmount;
        EXPECT_EQ(amounttext::canonical(QString::fromLatin1(notAnAmount)), QString()) << notAnAmount;
    }
}

// fromDouble uses the fewest digits that read back as the same double, which is 17 significant
// digits for 10.0 / 3, and writes them without an exponent.
TEST(AmountText, DoublesAreWrittenWithTheirShortestDigitsInPlainNotation)
{
    EXPECT_EQ(amounttext::fromDouble(10.0 / 3), QStringLiteral("3.3333333333333335"));
    EXPECT_EQ(amounttext::fromDouble(1.5e-7), QStringLiteral("0.00000015"));
    EXPECT_EQ(amounttext::fromDouble(1e21), QStringLiteral("1000000000000000000000"));
    EXPECT_EQ(amounttext::fromDouble(12), QStringLiteral("12"));
    // Negative and infinite values have no amount text. QString() compares equal to "", so these
    // checks accept either.
    EXPECT_EQ(amounttext::fromDouble(-1), QString());
    EXPECT_EQ(amounttext::fromDouble(std::numeric_limits<double>::infinity()), QString());
    // What a field is given keeps the standard text unless that has an exponent.
    EXPECT_EQ(amounttext::fieldText(12.0), QStringLiteral("12.0"));
    // The standard text of this value would be "2.5e-7", which the field rule refuses because of
    // the "e", so the plain form is used.
    EXPECT_EQ(amounttext::fieldText(2.5e-7), QStringLiteral("0.00000025"));
    EXPECT_EQ(amounttext::fromVariant(QVariant(0.25)), QStringLiteral("0.25"));
    EXPECT_EQ(amounttext::fromVariant(QVariant(3.0)), QStringLiteral("3.0"));
    // fromVariant reports an unusable value as nullopt, where fromDouble gives an empty string for
    // the same -1.
    EXPECT_EQ(amounttext::fromVariant(QVariant(-1.0)), std::nullopt);
    // Text passes through with all 18 decimals; reading it as a double first would lose the last
    // ones.
    EXPECT_EQ(amounttext::fromVariant(QVariant(QStringLiteral("0.123456789012345678"))),
              QStringLiteral("0.123456789012345678"));
    EXPECT_EQ(amounttext::fromVariant(QVariant(QStringLiteral("1e3"))), std::nullopt);
    EXPECT_EQ(amounttext::fromVariant(QVariant()), std::nullopt);
}

// The smallest amount that can move is 1 / factor. With 1e8 that is 0.00000001, so "0.000000009",
// which is 0.9 of a unit, gets the minimum warning, while exactly one unit passes. Zero has its
// own message, whatever the number of zeros written.
TEST(MinimumAmount, ZeroAndLessThanOneBaseUnitMoveNothing)
{
    struct Case
    {
        const char *amount;
        // Base units in one whole coin; 0 stands for unknown, and then no minimum can be worked
        // out.
        double factor;
        const char *abbreviation;
        // Empty means no warning, which is also the answer for text that is not an amount.
        const char *warning;
    };
    const Case cases[] = {
        {"0", 1e8, "BTC", "The amount must be greater than 0"},
        {"0.0000", 1e18, "ETH", "The amount must be greater than 0"},
        {"0.000000009", 1e8, "BTC", "The amount must be at least 0.00000001 BTC"},
        {"0.00000001", 1e8, "BTC", ""},
        {"0.0000005", 1e6, "USDC", "The amount must be at least 0.000001 USDC"},
        {"0.0000000009", 1e9, "SOL", "The amount must be at least 0.000000001 SOL"},
        {"0.0000000000000000009", 1e18, "ETH", "The amount must be at least 0.000000000000000001 ETH"},
        {"0.000000000000000001", 1e18, "ETH", ""},
        {"0.5", 1, "X", "The amount must be at least 1 X"},
        // Without a known factor only 0 can be judged.
        {"0.0000001", 0, "X", ""},
        {"not an amount", 1e8, "BTC", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(minimumAmountWarning(QString::fromLatin1(c.amount), c.factor, QString::fromLatin1(c.abbreviation)),
                  QString::fromLatin1(c.warning))
            << c.amount;
}

// The fiat amount is divided by the rate and cut at the decimals the factor implies. 100 / 60000
// is 0.0016666…, and 1e8 allows 8 decimals, so 0.00166666 remains. Cutting down keeps the coin
// amount from being worth more than the fiat entered.
TEST(FiatToCoin, DividesInDecimalAndRoundsDownToTheAssetsSmallestUnit)
{
    struct Case
    {
        const char *fiat;
        // rate is the fiat price of one coin. Zero or infinity gives no result, whereas a factor
        // of 0 still gives one, with 18 decimals.
        double rate, factor;
        const char *coin; // "" for none
    };
    const Case cases[] = {
        {"30000", 60000, 1e8, "0.5"},
        {"100", 60000, 1e8, "0.00166666"},           // 0.0016666…, down, never up to …67
        {"1", 3, 1e18, "0.333333333333333333"},      // all of the asset's 18 decimals
        {"0.3", 0.1, 1e8, "3"},                      // a double gives 2.9999999999999996
        {"0.7", 0.07, 1e6, "10"},                    // and 9.999999999999998 here
        {"1234567.89", 1, 1e2, "1234567.89"},
        {"0.01", 1e9, 1e8, "0"},                     // below one satoshi: 0, for the minimum rule
        {"5", 2, 1, "2"},                            // a whole-unit asset
        {"0", 60000, 1e8, "0"},
        {"1,5", 1, 1e8, ""},                         // not an amount (the field's rule made it "1.5")
        {"10", 0, 1e8, ""},                          // no price: no coin amount
        {"10", std::numeric_limits<double>::infinity(), 1e8, ""},
        {"10", 3, 0, "3.333333333333333333"},        // no factor: the most decimals any asset has
        {"0.011", 1, 1e8, "0.011"},                  // digits after zeros are decimal, not octal
        {"1", 0.08, 1e2, "12.5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(amounttext::fiatToCoin(QString::fromLatin1(c.fiat), c.rate, c.factor), QString::fromLatin1(c.coin))
            << c.fiat << " / " << c.rate;
}

// Whole-number strings, products and ordering are checked on values that differ beyond the
// precision of a double, so an implementation that went through one would fail here.
TEST(AmountText, BaseUnitsProductsAndComparisonsAreExact)
{
    // Base units on an asset's decimals, every digit kept.
    EXPECT_EQ(amounttext::fromBaseUnits(QStringLiteral("99999999999999999"), 18), QStringLiteral("0.099999999999999999"));
    // The last 18 of the 22 digits form the fraction and its trailing zero is dropped, leaving
    // 9996.56623700000000369.
    EXPECT_EQ(amounttext::fromBaseUnits(QStringLiteral("9996566237000000003690"), 18), QStringLiteral("9996.56623700000000369"));
    EXPECT_EQ(amounttext::fromBaseUnits(QStringLiteral("29000000"), 8), QStringLiteral("0.29"));
    EXPECT_EQ(amounttext::fromBaseUnits(QStringLiteral("0"), 6), QStringLiteral("0"));
    EXPECT_EQ(amounttext::fromBaseUnits(QStringLiteral("42"), 0), QStringLiteral("42"));
    // Leading zeros do not shift the point: "0019" is 19 units, and 2 decimals make that 0.19.
    EXPECT_EQ(amounttext::fromBaseUnits(QStringLiteral("0019"), 2), QStringLiteral("0.19"));
    // Base units must consist of digits alone, so a sign, a point, an exponent or a space gives an
    // empty result.
    for (const char *bad : {"", "-1", "1.5", "1e3", " 1"})
        EXPECT_EQ(amounttext::fromBaseUnits(QString::fromLatin1(bad), 8), QString()) << bad;

    // A product cut toward zero at the decimals asked; beyond its own decimals it stays whole.
    struct Product
    {
        const char *amount;
        double factor;
        // An upper limit on decimals, not a padded width. 0.099999999999999999 × 3000 is
        // 299.999999999999997: limit 2 cuts it to 299.99, and limit 100 leaves it whole.
        int decimals;
        const char *product;
    };
    const Product products[] = {
        {"0.099999999999999999", 3000, 2, "299.99"},   // a double product reads 300
        {"0.099999999999999999", 3000, 100, "299.999999999999997"},
        {"0.123456", 64250, 5, "7932.048"},
        {"1.1", 0.1, 5, "0.11"},                       // the rate's own digits, not its binary value
        {"7", 0, 2, "0"},
        {"abc", 2, 2, ""},
        {"1", -1, 2, ""},
        {"1", std::numeric_limits<double>::quiet_NaN(), 2, ""},
    };
    for (const Product &p : products)
        EXPECT_EQ(amounttext::times(QString::fromLatin1(p.amount), p.factor, p.decimals), QString::fromLatin1(p.product))
            << p.amount << " x " << p.factor;

    // sign is 1 when a is larger, -1 when b is larger and 0 when they are equal in value, whatever
    // zeros are written.
    struct Order
    {
        const char *a, *b;
        int sign;
    };
    // Text that is not an amount counts as zero, so "" equals "0" and "x" is below "0.000001". The
    // last pair differs after 30 whole digits, which two doubles could not show.
    const Order orders[] = {
        {"0.1", "0.099999999999999999", 1}, {"0.099999999999999999", "0.1", -1}, {"007.50", "7.5", 0},
        {"10", "9.999", 1},                 {"", "0", 0},                       {"x", "0.000001", -1},
        {"123456789012345678901234567890.1", "123456789012345678901234567890.01", 1},
    };
    for (const Order &o : orders)
        EXPECT_EQ(amounttext::compare(QString::fromLatin1(o.a), QString::fromLatin1(o.b)), o.sign) << o.a << " vs " << o.b;
}

} // namespace

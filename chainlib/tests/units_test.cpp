/*
 * Pins down the conversions between decimal text, whole base units, hex and 256-bit integers. The
 * tables pair an input with its exact expected text, so a rounding error of a single unit shows
 * up. Malformed or out-of-range input must throw ChainError and never yield a number.
 */
#include <chainlib/errors.h>
#include <chainlib/units.h>

#include <gtest/gtest.h>

using namespace chainlib;

TEST(Units, ToBaseUnitsIsExactAndTruncates) {
    // Digits beyond the given decimals are cut, not rounded: 1.999999999 with 8 decimals is
    // 199999999.9 units and gives 199999999. A negative value cut to nothing gives "0" without a
    // sign. The last case is 2^256 - 1.
    const std::tuple<const char*, unsigned, const char*> cases[] = {
        {"0.29", 8, "29000000"},  // a binary double would give 28999999
        {"1", 18, "1000000000000000000"},
        {"123456789.123456789123456789", 18, "123456789123456789123456789"},
        {"0.0000000009", 8, "0"},
        {"1.999999999", 8, "199999999"},
        {"-0.5", 0, "0"},
        {"-1.5", 1, "-15"},
        {"1e3", 0, "1000"},
        {"2.5E-1", 2, "25"},
        {".5", 1, "5"},
        {"5.", 1, "50"},
        {"115792089237316195423570985008687907853269984665640564039457.584007913129639935", 18,
         "115792089237316195423570985008687907853269984665640564039457584007913129639935"},
    };
    for (auto [amount, decimals, expected] : cases) {
        SCOPED_TRACE(amount);
        EXPECT_EQ(toDecimalString(toBaseUnits(amount, decimals)), expected);
    }
    EXPECT_EQ(toDecimalString(truncateDecimal("1500.9")), "1500");
    EXPECT_EQ(toDecimalString(truncateDecimal("-1500.9")), "-1500");
    // 1e99999 is well formed but refused for its size.
    for (const char* bad : {"", "-", "abc", "1.2.3", "1e", "1e+", "0x10", " 1", "1 ", "1e99999", "NaN", "Infinity"})
        EXPECT_THROW(toBaseUnits(bad, 8), ChainError) << bad;
}

TEST(Units, FromBaseUnitsGivesShortestExactText) {
    EXPECT_EQ(fromBaseUnits(29000000, 8), "0.29");
    EXPECT_EQ(fromBaseUnits(100000000, 8), "1");
    EXPECT_EQ(fromBaseUnits(1, 18), "0.000000000000000001");
    EXPECT_EQ(fromBaseUnits(-15, 1), "-1.5");
    EXPECT_EQ(fromBaseUnits(0, 6), "0");
    EXPECT_EQ(fromBaseUnits(42, 0), "42");
}

TEST(Units, IntegersHexAndUint256Range) {
    EXPECT_EQ(toDecimalString(parseInteger("-42")), "-42");
    EXPECT_THROW(parseInteger("4.2"), ChainError);
    EXPECT_THROW(parseInteger(""), ChainError);
    EXPECT_EQ(toDecimalString(parseHexQuantity("0x1a")), "26");
    EXPECT_EQ(toHexQuantity(26), "0x1a");
    EXPECT_EQ(toHexQuantity(0), "0x0");
    EXPECT_THROW(parseHexQuantity("0xg"), ChainError);
    // 2^256 - 1 is the largest value that fits; one more must throw, not wrap to 0.
    BigInt max = (BigInt(1) << 256) - 1;
    EXPECT_EQ(toUint256(max), Uint256(max));
    EXPECT_THROW(toUint256(max + 1), ChainError);
    EXPECT_THROW(toUint256(-1), ChainError);
    // Short values are padded with zeros in front, and a value wider than the requested length
    // throws instead of losing its high bytes.
    EXPECT_EQ(toBigEndian(BigInt(0x0102), 4), (Bytes{0, 0, 1, 2}));
    EXPECT_EQ(fromBigEndian(Bytes{1, 0}), 256);
    EXPECT_THROW(toBigEndian(BigInt(0x010203), 2), ChainError);
}

TEST(Units, APaymentAmountIsAWholeNumberOfBaseUnitsAboveZero) {
    // The value counts, not the spelling: 1.5e3 is the whole number 1500, while 15e-1 below is 1.5
    // and is refused.
    const std::pair<const char*, const char*> taken[] = {
        {"1", "1"}, {"1500", "1500"}, {"1500.000", "1500"}, {"1.5e3", "1500"}, {"+7", "7"}, {"007", "7"},
    };
    for (const auto& [text, value] : taken) EXPECT_EQ(paymentAmount(text), BigInt(value)) << text;
    for (const char* text : {"0", "0.0", "-1", "0.001", "1.5", "1500.0001", "15e-1", "", "abc", "1,5", "1e999"})
        EXPECT_THROW(paymentAmount(text), ChainError) << text;
}

/*
 * Pins how doubles are written as text, how number and integer texts are read, and how doubles are
 * hashed. Writer and reader are checked as a pair: what one writes, the other must turn back into
 * the same double.
 */
#include "corvane/values/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct TextCase
{
    double value;
    const char *text;
};

TEST(StandardNumberText, WritesTableAndReadsBack)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Whole numbers keep a ".0". Plain digits reach from 0.000001 to below 1e21, so 1e20 is
    // written out in full, while 1e21 and 1e-7 take an exponent.
    const TextCase cases[] = {
        {1.0, "1.0"}, {250.0, "250.0"}, {0.5, "0.5"}, {0.000001, "0.000001"}, {1e-7, "1e-7"}, {1.5e-8, "1.5e-8"},
        {1e21, "1e+21"}, {1.2345e25, "1.2345e+25"}, {1e20, "100000000000000000000.0"}, {0.0, "0.0"},
        {-0.0, "-0.0"}, {-2.5, "-2.5"}, {0.1, "0.1"}, {0.1 + 0.2, "0.30000000000000004"}, {123.456, "123.456"},
        {5e-324, "5e-324"}, {1.7976931348623157e308, "1.7976931348623157e+308"}, {-1e-7, "-1e-7"},
        {nan, "NaN"}, {inf, "Infinity"}, {-inf, "-Infinity"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cv::standardNumberText(c.value), QString::fromLatin1(c.text));
        const auto back = cv::parseNumberText(QString::fromLatin1(c.text));
        ASSERT_TRUE(back.has_value());
        // NaN is unequal even to itself, so comparing values would fail.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(*back));
        } else {
            EXPECT_EQ(*back, c.value);
            // 0.0 == -0.0 holds, so a lost minus sign shows only here.
            EXPECT_EQ(std::signbit(*back), std::signbit(c.value));
        }
    }
}

TEST(StandardNumberText, RoundTripsAwkwardValues)
{
    // 9007199254740993 is 2^53 + 1, which no double can hold; the nearest double is what has to
    // survive.
    for (double v : {1.0 / 3.0, 2.0 / 3.0, 1e-6 * 3, 123456789012345680.0, 9007199254740993.0, 4.35, 0.29, 1e300})
        EXPECT_EQ(cv::parseNumberText(cv::standardNumberText(v)), v) << cv::standardNumberText(v).toStdString();
}

TEST(NumberTextReading, AcceptsAndRejects)
{
    EXPECT_EQ(cv::parseNumberText(QStringLiteral(" 1.5 ")), 1.5);
    EXPECT_EQ(cv::parseNumberText(QStringLiteral("+3")), 3.0);
    EXPECT_EQ(cv::parseNumberText(QStringLiteral(".5")), 0.5);
    EXPECT_EQ(cv::parseNumberText(QStringLiteral("1E3")), 1000.0);
    // The special values are read only in the spelling the writer uses, so "inf" and "nan" are
    // refused. A valid beginning is not enough either, as in "1.5.2".
    for (const char *bad : {"", "abc", "1,5", "0x10", "inf", "nan", "1.5.2", "1e", "--1", "1 2", "Infinityx"})
        EXPECT_FALSE(cv::parseNumberText(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(IntegerTextReading, OnlyWholeNumbersIn64Bits)
{
    EXPECT_EQ(cv::parseIntegerText(QStringLiteral("100000000")), 100000000);
    EXPECT_EQ(cv::parseIntegerText(QStringLiteral("-42")), -42);
    EXPECT_EQ(cv::parseIntegerText(QStringLiteral("9223372036854775807")), std::numeric_limits<qint64>::max());
    // "1e8" and "1.0" are whole in value but not in form, and 2^63 is refused instead of wrapping
    // round.
    for (const char *bad : {"1e8", "1.0", "", "-", "9223372036854775808", "12a", "0x1f"})
        EXPECT_FALSE(cv::parseIntegerText(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(HashDouble, NegativeZeroHashesLikeZero)
{
    // The two zeros are equal but differ in their bits, and equal keys must have equal hashes.
    EXPECT_EQ(cv::hashDouble(0.0), cv::hashDouble(-0.0));
    EXPECT_NE(cv::hashDouble(1.0), cv::hashDouble(2.0));
}

} // namespace

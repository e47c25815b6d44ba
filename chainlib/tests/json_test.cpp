#include <chainlib/json.h>

#include <gtest/gtest.h>

using namespace chainlib;

TEST(JsonExact, BigIntegersKeepEveryDigit) {
    auto j = parseJsonExact(R"({"small":5,"neg":-7,"big":123456789012345678901234567890,"bigneg":-99999999999999999999,"f":1.5,"e":1e3,"s":"9"})");
    EXPECT_EQ(jsonToBigInt(j["small"]), BigInt(5));
    EXPECT_EQ(jsonToBigInt(j["neg"]), BigInt(-7));
    EXPECT_EQ(toDecimalString(*jsonToBigInt(j["big"])), "123456789012345678901234567890");
    EXPECT_EQ(toDecimalString(*jsonToBigInt(j["bigneg"])), "-99999999999999999999");
    EXPECT_TRUE(jsonIsInteger(j["big"]));
    EXPECT_FALSE(jsonToBigInt(j["f"]).has_value());
    EXPECT_FALSE(jsonToBigInt(j["e"]).has_value());  // written as a float
    EXPECT_FALSE(jsonToBigInt(j["s"]).has_value());
    EXPECT_THROW(parseJsonExact("{"), nlohmann::json::parse_error);
    EXPECT_EQ(parseJsonExact("[1,2]").size(), 2u);
}

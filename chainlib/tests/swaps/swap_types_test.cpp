// The swap records: reading quote answers, their text forms and the asset tables.
#include <chainlib/swaps/swap_types.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace chainlib;

namespace {

// The members mix JSON types on purpose: amounts and total_bps are strings, slippage_bps is a
// number. The total is the sum of the parts: 10 + 2.5 + 300 = 312.5.
Json fees() {
  return Json::parse(R"({"affiliate":"10","asset":"BTC.BTC","liquidity":"2.5","outbound":"300",
                         "slippage_bps":7,"total":"312.5","total_bps":"9"})");
}

}  // namespace

TEST(SwapQuote, ReadsEveryMemberOfAQuoteAnswer) {
  Json j = {{"expected_amount_out", "150000000.5"}, {"memo", "=:BTC.BTC:bc1q"}, {"expiry", 1700000000},
            {"fees", fees()},                       {"inbound_address", "vault"}};
  SwapQuote q = SwapQuote::fromJson(j);
  // Half a unit is exact in a double at this size, so plain equality holds.
  EXPECT_EQ(q.amountOut, 150000000.5);
  EXPECT_EQ(q.memo, "=:BTC.BTC:bc1q");
  ASSERT_TRUE(q.expiresAt);
  EXPECT_EQ(std::chrono::system_clock::to_time_t(*q.expiresAt), 1700000000);
  ASSERT_TRUE(q.fees);
  EXPECT_EQ(q.fees->affiliate, 10);
  EXPECT_EQ(q.fees->liquidity, 2.5);
  EXPECT_EQ(q.fees->outbound, 300);
  EXPECT_EQ(q.fees->total, 312.5);
  EXPECT_EQ(q.fees->asset, "BTC.BTC");
  // Basis points are kept as text whichever way they arrive: the number 7 becomes "7", and the
  // string "9" stays 9 without its quotes.
  EXPECT_EQ(q.fees->slippageBps, "7");
  EXPECT_EQ(q.fees->totalBps, "9");
  EXPECT_EQ(q.inboundAddress, "vault");
  EXPECT_FALSE(q.error);
  EXPECT_FALSE(q.uniswapFees);
}

// A missing top-level member leaves its optional empty, while a member that is present but
// malformed fails the whole read with ChainError.
TEST(SwapQuote, MissingMembersAreAbsentAndWrongTypesFail) {
  SwapQuote errorOnly = SwapQuote::fromJson(Json{{"error", "not enough asset to pay for fees"}});
  EXPECT_EQ(errorOnly.error, "not enough asset to pay for fees");
  EXPECT_FALSE(errorOnly.amountOut || errorOnly.memo || errorOnly.expiresAt || errorOnly.fees ||
               errorOnly.inboundAddress || errorOnly.uniswapFees);

  SwapQuote noFees = SwapQuote::fromJson(Json{{"memo", "m"}});
  EXPECT_FALSE(noFees.fees);

  // Once a fees object is present its asset is required, unlike the fees object itself.
  Json noAsset = fees();
  noAsset.erase("asset");
  EXPECT_THROW(SwapQuote::fromJson(Json{{"fees", noAsset}}), ChainError);
  // Fee amounts are read from strings only, so the number 10 is refused where "10" passes.
  Json numericFee = fees();
  numericFee["affiliate"] = 10;
  EXPECT_THROW(SwapFees::fromJson(numericFee), ChainError);
  // An absent basis-point member is tolerated: it turns into the text "null" instead of failing.
  Json absentBps = fees();
  absentBps.erase("slippage_bps");
  EXPECT_EQ(SwapFees::fromJson(absentBps).slippageBps, "null");

  // These cover a number where text is due, trailing characters after a number, expiries that are
  // not numbers or are out of range, and an answer that is not an object.
  for (const char* bad : {R"({"expected_amount_out": 5})", R"({"expected_amount_out": "5x"})",
                          R"({"memo": 3})", R"({"expiry": "soon"})", R"({"expiry": 1e300})",
                          R"({"expiry": 99999999999999999999999})",
                          R"({"expiry": 9999999999})" /* 2286: past the clock's end */, R"({"error": {"code": 1}})", "[]"})
    EXPECT_THROW(SwapQuote::fromJson(Json::parse(bad)), ChainError) << bad;
}

TEST(SwapQuote, TextForms) {
  // The expiry is printed in local time, so the zone must be fixed before toString runs; tzset
  // makes the C library read TZ again. In UTC 1700000000 is 2023-11-14 22:13:20. The setting stays
  // in place for later tests in the process.
  setenv("TZ", "UTC", 1);
  tzset();
  SwapQuote q = SwapQuote::fromJson(Json{{"expiry", 1700000000}, {"expected_amount_out", "2"}});
  EXPECT_EQ(q.toString(),
            "{amountOut: 2.0, memo: null, expiresAt: 2023-11-14 22:13:20.000, fees: null, uniswapFees: null, "
            "inboundAddress: null, error: null}");
  // Whole doubles keep a ".0" in the text, and an empty optional prints as null.
  EXPECT_EQ((UniswapFees{.lpTier = 0.3, .uniswap = std::nullopt, .network = 0}).toString(),
            "{lpTier: 0.3, uniswap: null, network: 0.0}");
  EXPECT_EQ(SwapFees::fromJson(fees()).toString(),
            "{affiliate: 10.0, asset: BTC.BTC, outbound: 300.0, liquidity: 2.5, slippageBps: 7, totalBps: 9, "
            "total: 312.5}");
  // The text has enough digits to read back as the same double, so the rounding error of 0.1 + 0.2
  // stays visible.
  EXPECT_EQ(swapNumberText(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(swapNumberText(1e21), "1e+21");
}

TEST(SwapTables, FactoryNamesEvmKeysAndAmounts) {
  EXPECT_EQ(getSuppChainFactoryId(SupportedChains::rune), "thor");
  EXPECT_EQ(getSuppChainFactoryId(SupportedChains::cacao), "maya");
  EXPECT_EQ(getSuppChainFactoryId(SupportedChains::bnb), "binance");
  EXPECT_EQ(getSuppChainFactoryId(SupportedChains::arb_eth), "arbitrum_eth");
  // These assets exist in the enum but have no chain in the factory, so asking for one throws
  // instead of returning a default.
  EXPECT_THROW(getSuppChainFactoryId(SupportedChains::pepe), UnimplementedOperation);
  EXPECT_THROW(getSuppChainFactoryId(SupportedChains::wsteth), UnimplementedOperation);

  GetQuoteParams p;
  p.from = SupportedChains::bnb;
  p.to = SupportedChains::btc;
  // Each side converts on its own: bnb maps to bsc, while btc has no EVM chain and throws.
  EXPECT_EQ(p.fromAssetToEvm(), EvmChains::bsc);
  EXPECT_THROW(p.toAssetToEvm(), ChainError);
  EXPECT_EQ(toString(SupportedChains::arb_eth), "SupportedChains.arb_eth");
  EXPECT_EQ(toString(SwapperType::uniswap), "SwapperType.uniswap");

  EXPECT_EQ(baseUnitsAmount("150000000"), "150000000");
  // Leading zeros are dropped and the other 21 digits survive, although the value exceeds 64 bits
  // and a double's precision.
  EXPECT_EQ(baseUnitsAmount("000100000000000000000001"), "100000000000000000001");
  // 78 digits is the longest amount accepted. The last bad case below has the value 1 but 401
  // characters, so leading zeros do not get round the length limit.
  EXPECT_EQ(baseUnitsAmount(std::string(78, '9')), std::string(78, '9'));
  for (const std::string& bad : std::vector<std::string>{"", "0", "000", "-1", "+1", "1.5", "1e20", "nan", " 1", "1 ",
                                                         std::string(79, '9'), std::string(400, '0') + "1"})
    EXPECT_THROW(baseUnitsAmount(bad), ChainError) << bad;
}

// The swapper pointers are compared: two factories of one type must hold the same provider object,
// and another type must hold a different one.
TEST(SwapFactory, SharesOneProviderPerTypeWithTheAffiliateName) {
  SwapFactory a(SwapperType::maya), b(SwapperType::maya), t(SwapperType::thor);
  EXPECT_EQ(a.swapper, b.swapper);
  EXPECT_NE(a.swapper, t.swapper);
  EXPECT_EQ(a.swapper->affiliateName(), "pelko");
  EXPECT_EQ(t.swapper->affiliateName(), "pelko");
}

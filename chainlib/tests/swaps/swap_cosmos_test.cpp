// CACAO and RUNE sales reach a Cosmos node double as one signed MsgDeposit carrying the memo,
// paying at most the fee shown.
#include "cosmos_test_support.h"
#include <chainlib/swaps/maya/maya_swaps.h>

#include <gtest/gtest.h>

using namespace chainlib;
using namespace chainlib::test;

TEST(CosmosSwap, NativeSalesSendOneDepositMessage) {
  for (const std::string key : {"cacao", "rune"}) {
    SCOPED_TRACE(key);
    CosmosWorld w(key);
    (key == "rune" ? w.node.http : w.midgard)
        .reply("GET", key == "rune" ? "/thorchain/constants" : "/v2/mayachain/constants",
               Reply::json(cosmosConstants(2000000)));
    const std::string account = cosmosFixture()["accounts"][key == "rune" ? 2 : 0]["address"];
    w.node.setAccount(account, 1, 0);

    ChainSettings settings = w.settings;
    settings.values["swaps.mayaExplorerTxUrl"] = "https://maya.example/tx/";
    settings.values["swaps.thorExplorerTxUrl"] = "https://thor.example/tx/";
    ChainFactory& factory = ChainFactory::initialize("maya");
    factory.setSettings(settings);
    factory.setRegistry(nullptr);
    factory.setApiToken("token-1");
    factory.setProviderKey("");

    MakeSwapParams p;
    p.from = key == "rune" ? SupportedChains::rune : SupportedChains::cacao;
    p.to = SupportedChains::btc;
    p.amount = "5000";
    p.memo = "=:BTC.BTC:bc1qxyz";
    p.destination = "bc1qxyz";
    p.privateKey = w.keyHex();
    // Shown half the network's native fee: refused before signing.
    p.shownFee = "1000000";
    SwapResponse refused = SwapFactory(key == "rune" ? SwapperType::thor : SwapperType::maya).make(p);
    EXPECT_EQ(refused.error, std::string(kFeeAboveShown));
    EXPECT_TRUE(w.node.executed().empty());
    p.shownFee = "2000000";
    // Native deposits name no vault: the quote carries none.
    SwapResponse r = SwapFactory(key == "rune" ? SwapperType::thor : SwapperType::maya).make(p);
    ASSERT_FALSE(r.error) << *r.error;

    ASSERT_EQ(w.node.executed().size(), 1u);
    const auto tx = w.node.executed()[0];
    EXPECT_TRUE(tx.problems.empty());
    EXPECT_EQ(tx.messageTypes, std::vector<std::string>{"/types.MsgDeposit"});
    EXPECT_EQ(tx.messageMemo, "=:BTC.BTC:bc1qxyz");
    EXPECT_EQ(tx.coinAmount, "5000");
    EXPECT_EQ(tx.depositAsset, key == "rune" ? "THOR.RUNE" : "MAYA.CACAO");
    ASSERT_TRUE(r.hash);
    EXPECT_EQ(r.explorerUrl, (key == "rune" ? "https://thor.example/tx/" : "https://maya.example/tx/") + *r.hash);
  }
}

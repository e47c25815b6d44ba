// A BTC sale through THORChain reaches the indexer double as one signed transaction paying the
// vault, with the memo in its data output.
#include "bitcoin/fixtures.h"
#include "doubles/btc_indexer_double.h"
#include "doubles/swap_quote_double.h"
#include <chainlib/swaps/maya/maya_swaps.h>

#include <chainlib/chain_factory.h>
#include <chainlib/encoding.h>
#include <chainlib/held_payments.h>

#include <gtest/gtest.h>

using namespace chainlib;

namespace {

// The seller's one output on an indexer double, and THORChain listing the BTC vault.
struct SaleWorld {
  const Json& me = btctest::fixtures()["keys"][0]["bitcoin"];
  const Json& vault = btctest::fixtures()["keys"][1]["bitcoin"];
  doubles::BtcIndexerDouble::Config config = [this] {
    doubles::BtcIndexerDouble::Config c;
    c.chainName = "btc";
    c.ownerAddress = me["address"];
    c.ownerPublicKey = fromHex(me["publicKey"].get<std::string>());
    const std::string raw = doubles::makePrevTx(fromHex(me["script"].get<std::string>()), 0, 300000, 0);
    c.utxos.push_back({doubles::txIdOf(raw), 0, 300000, raw});
    return c;
  }();
  doubles::BtcIndexerDouble indexer{config};
  test::SwapQuoteDouble thor{"/thorchain"};

  SaleWorld() {
    thor.listVaults(Json::array({test::SwapQuoteDouble::vaultEntry("BTC", vault["address"])}));
    ChainSettings settings;
    settings.values["bitcoin.indexerUrl"] = indexer.urlTemplate();
    settings.values["bitcoin.broadcastToken"] = config.token;
    settings.values["swaps.thorExplorerTxUrl"] = "https://thor.example/tx/";
    settings.values["swaps.thorNodeUrl"] = thor.url();
    ChainFactory& factory = ChainFactory::initialize("bitcoin");
    factory.setSettings(settings);
    factory.setRegistry(nullptr);
    factory.setApiToken("");
    factory.setProviderKey("");
  }

  // The quote of that sale, priced for the seller.
  GetQuoteParams quoteAsk() const {
    GetQuoteParams ask;
    ask.from = SupportedChains::btc;
    ask.to = SupportedChains::eth;
    ask.amount = "140000";
    ask.address = me["address"];
    ask.destination = "0xabc";
    ask.fromAddress = me["address"];
    return ask;
  }

  // 140000 sats of the seller's for ETH, paid to "0xabc".
  MakeSwapParams sale() const {
    MakeSwapParams p;
    p.from = SupportedChains::btc;
    p.to = SupportedChains::eth;
    p.amount = "140000";
    p.destination = "0xabc";
    p.privateKey = me["privateKey"];
    return p;
  }
};

}  // namespace

TEST(BitcoinSwap, SaleSendsTheMemoOutputToTheVault) {
  SaleWorld w;
  const Json& vault = w.vault;
  auto& indexer = w.indexer;

  MakeSwapParams p = w.sale();
  p.memo = "=:ETH.ETH:0xabc:0/1/0:pelko:30";
  p.inboundAddress = vault["address"];
  SwapResponse r = SwapFactory(SwapperType::thor).make(p);
  ASSERT_FALSE(r.error) << *r.error;

  ASSERT_EQ(indexer.sendVerdicts(), std::vector<std::string>{""});
  ASSERT_EQ(indexer.broadcastHashes(), std::vector<std::string>{*r.hash});
  EXPECT_EQ(r.explorerUrl, "https://thor.example/tx/" + *r.hash);
  bool paid = false, memo = false;
  for (const auto& req : indexer.requests()) {
    if (req.path.size() < 8 || req.path.substr(req.path.size() - 8) != "/txs/new") continue;
    const Json body = Json::parse(req.body);
    for (const auto& o : body["outputs"]) {
      if (o.contains("addresses") && o["addresses"][0] == vault["address"] && o["value"] == 140000) paid = true;
      if (o.value("data_hex", "") == toHex(toBytes(*p.memo))) memo = true;
    }
  }
  EXPECT_TRUE(paid);
  EXPECT_TRUE(memo);
}

// The sale's fee is what the indexer assembles for the seller at quote time; the transfer pays at
// most it (with the margin of a send) and is refused unsigned above it.
TEST(BitcoinSwap, TheQuoteNamesTheSalesFeeAndTheTransferPaysNoMore) {
  SaleWorld w;
  w.thor.answerHonestly();
  auto& indexer = w.indexer;

  GetQuoteParams ask = w.quoteAsk();
  const SwapQuote quote = SwapFactory(SwapperType::thor).quote(ask);
  ASSERT_FALSE(quote.error) << *quote.error;
  EXPECT_EQ(quote.networkFee, std::to_string(w.config.fee));

  MakeSwapParams p = w.sale();
  p.memo = quote.memo;
  p.inboundAddress = quote.inboundAddress.value_or("");
  p.expectedAmountOut = quote.expectedAmountOut;
  // Shown a third of what the transfer now costs: refused before signing.
  p.shownFee = std::to_string(w.config.fee / 3);
  SwapResponse refused = SwapFactory(SwapperType::thor).make(p);
  EXPECT_EQ(refused.error, std::string(kFeeAboveShown));
  EXPECT_TRUE(indexer.broadcastHashes().empty());

  p.shownFee = quote.networkFee;
  SwapResponse paid = SwapFactory(SwapperType::thor).make(p);
  ASSERT_FALSE(paid.error) << *paid.error;
  EXPECT_EQ(indexer.broadcastHashes(), std::vector<std::string>{*paid.hash});
}

// Beside a held payment no node shows, the sale is priced on the transaction that names one of
// the held payment's outputs, as the sale will be signed; when none can be named, the quote fails
// with the refusal the sale would meet.
TEST(BitcoinSwap, BesideAHeldPaymentTheQuotePricesTheSaleThatNamesItsOutput) {
  SaleWorld w;
  w.thor.answerHonestly();
  const auto& held = w.config.utxos[0];

  GetQuoteParams ask = w.quoteAsk();
  ask.spendOneOf = {{OutPoint{held.prevHash, held.outputIndex}}};
  const SwapQuote quote = SwapFactory(SwapperType::thor).quote(ask);
  ASSERT_FALSE(quote.error) << *quote.error;
  EXPECT_EQ(quote.networkFee, std::to_string(w.config.fee));
  bool named = false;
  for (const auto& req : w.indexer.requests()) {
    if (req.path.size() < 8 || req.path.substr(req.path.size() - 8) != "/txs/new") continue;
    const Json body = Json::parse(req.body);
    for (const auto& in : body["inputs"])
      if (in.value("prev_hash", "") == held.prevHash && in.value("output_index", -1) == static_cast<int>(held.outputIndex))
        named = true;
  }
  EXPECT_TRUE(named) << "the skeleton request names the held output";

  ask.spendOneOf = {{OutPoint{std::string(64, 'a'), 0}}};
  const SwapQuote refused = SwapFactory(SwapperType::thor).quote(ask);
  EXPECT_EQ(refused.error, std::string(SpendsNoHeldOutput(0).what()));
}

// A BTC or LTC sale through THORChain reaches the indexer double as one signed transaction paying
// the vault, with the memo in its data output.
#include "bitcoin/bitcoin_test_support.h"
#include "doubles/btc_indexer_double.h"
#include "doubles/swap_quote_double.h"
#include <chainlib/swaps/maya/maya_swaps.h>

#include <chainlib/chain_factory.h>
#include <chainlib/encoding.h>
#include <chainlib/held_payments.h>

#include <gtest/gtest.h>

using namespace chainlib;

namespace {

// The seller's one output on an indexer double (paid by another wallet's SegWit transaction, as
// the network pays it), and THORChain listing the chain's vault.
struct SaleWorld {
  explicit SaleWorld(const std::string& chainName = "bitcoin") : chain(chainName) {
    thor.listVaults(Json::array({test::SwapQuoteDouble::vaultEntry(chain == "litecoin" ? "LTC" : "BTC", vault["address"])}));
    settings.values["bitcoin.indexerUrl"] = indexer.urlTemplate();
    settings.values["bitcoin.broadcastToken"] = config.token;
    settings.values["swaps.thorExplorerTxUrl"] = "https://thor.example/tx/";
    settings.values["swaps.thorNodeUrl"] = thor.url();
    ChainFactory& factory = ChainFactory::initialize(chain);
    factory.setSettings(settings);
    factory.setRegistry(nullptr);
    factory.setApiToken("");
    factory.setProviderKey("");
  }

  const std::string chain;
  const Json& me = btctest::me(chain);
  const Json& vault = btctest::other(chain);
  doubles::BtcIndexerDouble::Config config = btctest::configFor(chain, {300000});
  doubles::BtcIndexerDouble indexer{config};
  test::SwapQuoteDouble thor{"/thorchain"};
  ChainSettings settings;

  SupportedChains sold() const { return chain == "litecoin" ? SupportedChains::ltc : SupportedChains::btc; }

  // The quote of that sale, priced for the seller.
  GetQuoteParams quoteAsk() const {
    GetQuoteParams ask;
    ask.from = sold();
    ask.to = SupportedChains::eth;
    ask.amount = "140000";
    ask.address = me["address"];
    ask.destination = "0xabc";
    ask.fromAddress = me["address"];
    return ask;
  }

  // 140000 base units of the seller's for ETH, paid to "0xabc".
  MakeSwapParams sale() const {
    MakeSwapParams p;
    p.from = sold();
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

// After a send, the indexer builds the sale from that send's change: the sale proves the change's
// value from the wallet's own SegWit transaction, served with its witness, and its record carries
// the tip's height read when it was signed.
TEST(BitcoinSwap, ASaleSpendsTheChangeOfTheWalletsOwnSend) {
  for (const std::string chain : {"bitcoin", "litecoin"}) {
    SCOPED_TRACE(chain);
    SaleWorld w(chain);
    auto seller = btctest::makeChain(chain, ChainContext{.settings = w.settings});
    PaymentRecord sent;
    seller->makeTransation(w.me["privateKey"], btctest::to(chain), "100000", {.record = &sent});
    w.indexer.catchUp();  // the funding output is spent: only the change is left
    w.indexer.mine(2);

    MakeSwapParams p = w.sale();
    p.memo = "=:ETH.ETH:0xabc:0/1/0:pelko:30";
    p.inboundAddress = w.vault["address"];
    const SwapResponse r = SwapFactory(SwapperType::thor).make(p);
    ASSERT_FALSE(r.error) << *r.error;
    ASSERT_TRUE(r.record);
    EXPECT_EQ(r.record->outputs, (std::vector<OutPoint>{{sent.hash, 1}}));
    EXPECT_EQ(r.record->signedAtHeight, std::to_string(w.indexer.tip()));
    EXPECT_EQ(w.indexer.sendVerdicts(), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(w.indexer.broadcastHashes(), (std::vector<std::string>{sent.hash, *r.hash}));
  }
}

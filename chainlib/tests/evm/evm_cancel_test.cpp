// The way forward from a held EVM payment: a cancel, ether 0 from the account to itself at the held
// payment's nonce. Its fee is shown before it is signed and bounds it; it outbids the held payment
// where a node may still hold that one; its own mining takes the nonce, so the held payment then
// reads gone once deep. A payment without a nonce, or whose nonce a mined transaction used, is
// refused with nothing signed.
#include "evm_test_support.h"
#include "scripted_node.h"
#include "doubles/evm_balancer.h"
#include "doubles/send_outcome.h"

#include "chains/evm/utils/abi.h"
#include "chains/evm/utils/evm_address.h"
#include "chains/evm/utils/evm_transaction.h"

#include <chainlib/chains/evm/erc20.h>
#include <chainlib/chains/evm/ethereum.h>
#include <chainlib/encoding.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace chainlib;
using namespace chainlib::evm;
using namespace chainlib::test;

namespace {

U256 q(const Json& v) { return fromQuantity(v.get<std::string>()); }

// A payment of the wallet at `nonce` signed with these fees, as its record holds it.
PaymentRecord heldPayment(TxType type, U256 chainId, U256 nonce, U256 feeCap, U256 tip) {
  UnsignedTransaction tx;
  tx.type = type;
  tx.chainId = chainId;
  tx.nonce = nonce;
  tx.gasLimit = 21000;
  if (type == TxType::eip1559) {
    tx.maxFeePerGas = feeCap;
    tx.maxPriorityFeePerGas = tip;
  } else {
    tx.gasPrice = feeCap;
  }
  tx.to = requireAddress(kRecipient);
  tx.value = 777;
  const Bytes raw = signTransaction(tx, SecretBytes(fromHex(kWalletKey)));
  return {.hash = transactionHash(raw), .from = kWallet, .nonce = nonce.str(), .signedAtHeight = "990",
          .signedBytes = toHex(raw)};
}

}  // namespace

// What the cancel signs, on a node whose fees give a tip of 11 and a max fee of 27 (legacy: a gas
// price of 1 gwei): the held nonce, to the account itself, nothing moved, and a bid that beats
// the held payment's by a tenth wherever the held one bids more; the estimate is the most it can
// cost, and the record is handed over before the post.
TEST(EvmCancel, TheCancelTakesTheHeldNonceAndOutbidsTheHeldPayment) {
  const U256 gwei = 1000000000;
  struct Row {
    std::string name;
    std::string chain;
    PaymentRecord held;
    std::optional<Json> pooled;  // what the node shows of the held payment in its pool
    U256 feeCap;                 // what the cancel bids: max fee per gas (gas price)
    U256 tip;
  };
  PaymentRecord bare = heldPayment(TxType::eip1559, 1, 7, 100, 20);
  bare.signedBytes.clear();
  const std::vector<Row> rows = {
      {"the held payment bids less than the network now", "ethereum", heldPayment(TxType::eip1559, 1, 7, 10, 1),
       std::nullopt, 27, 11},
      {"the held payment bids more", "ethereum", heldPayment(TxType::eip1559, 1, 7, 100, 20), std::nullopt, 110, 22},
      {"a tenth of a small bid rounds up", "ethereum", heldPayment(TxType::eip1559, 1, 7, 27, 11), std::nullopt, 30,
       13},
      {"a legacy network, the held gas price higher", "binance", heldPayment(TxType::legacy, 56, 7, 2 * gwei, 2 * gwei),
       std::nullopt, 22 * gwei / 10, 0},
      {"no bytes kept, the node's pool shows the held payment", "ethereum", bare,
       Json{{"hash", bare.hash}, {"nonce", "0x7"}, {"blockNumber", nullptr}, {"maxFeePerGas", "0x64"},
            {"maxPriorityFeePerGas", "0x14"}, {"gasPrice", "0x64"}},
       110, 22},
      {"no bytes kept, no node shows it", "ethereum", bare, std::nullopt, 27, 11},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedNode node;
    if (row.pooled) node.pool[row.held.hash] = *row.pooled;
    const std::string url = node.http.url();
    auto chain = row.chain == "ethereum" ? buildChain("ethereum", evmSettings(url, "", "", 5, 5000))
                                         : buildChain("binance", evmSettings("", "", url, 5, 5000));
    EXPECT_TRUE(chain->canCancel());
    const std::string fee = chain->getCancelFeeEstimate(kWalletKey, row.held);
    EXPECT_EQ(fee, (U256(21000) * row.feeCap).str());
    EXPECT_TRUE(node.rawSent.empty()) << "the estimate sends nothing";

    PaymentRecord record;
    bool postedBeforeHandOver = false;
    const std::string hash = chain->cancelPayment(kWalletKey, row.held, {.shownFee = fee, .record = &record,
        .onSigned = [&](const PaymentRecord&) { postedBeforeHandOver = !node.rawSent.empty(); }});
    EXPECT_FALSE(postedBeforeHandOver);
    EXPECT_EQ(hash, transactionHash(fromHex(node.rawSent)));
    EXPECT_EQ(record.hash, hash);
    EXPECT_EQ(record.nonce, "7");
    EXPECT_EQ(record.signedAtHeight, "1000");
    EXPECT_EQ("0x" + record.signedBytes, node.rawSent);
    const UnsignedTransaction cancel = decodeSigned(fromHex(node.rawSent));
    EXPECT_EQ(cancel.nonce, 7);
    EXPECT_EQ(cancel.to, requireAddress(kWallet));
    EXPECT_EQ(cancel.value, 0);
    EXPECT_TRUE(cancel.data.empty());
    EXPECT_EQ(cancel.gasLimit, 21000);
    if (row.chain == "ethereum") {
      EXPECT_EQ(cancel.maxFeePerGas, row.feeCap);
      EXPECT_EQ(cancel.maxPriorityFeePerGas, row.tip);
    } else {
      EXPECT_EQ(cancel.type, TxType::legacy);
      EXPECT_EQ(cancel.chainId, 56);
      EXPECT_EQ(cancel.gasPrice, row.feeCap);
    }
  }
}

// Nothing is signed for a payment that names no nonce, is another account's or another network's,
// or whose nonce a mined transaction used; nor above the fee shown.
TEST(EvmCancel, RefusalsSignNothing) {
  const PaymentRecord held = heldPayment(TxType::eip1559, 1, 7, 10, 1);
  PaymentRecord noNonce = held;
  noNonce.nonce.reset();
  PaymentRecord another = held;
  another.from = kDevAccount1;
  const PaymentRecord arbitrum = heldPayment(TxType::eip2930, 42161, 7, 10, 10);
  struct Row {
    std::string name;
    PaymentRecord held;
    std::string latestNonce;
    std::string text;
  };
  const std::vector<Row> rows = {
      {"no nonce", noNonce, "0x7", "The held payment names no nonce, so it cannot be cancelled."},
      {"another account's", another, "0x7", "The held payment is not from this account."},
      {"signed for Arbitrum", arbitrum, "0x7", "The held payment was signed for another network; it is not cancelled here."},
      {"its nonce used by a mined transaction", held, "0x8",
       "The held payment's nonce is already used by a mined transaction: the payment is settled and cannot be "
       "cancelled."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedNode node;
    node.latestNonce = row.latestNonce;
    auto eth = buildChain("ethereum", evmSettings(node.http.url(), "", "", 5, 5000));
    EXPECT_EQ(errorOf([&] { eth->getCancelFeeEstimate(kWalletKey, row.held); }), row.text);
    EXPECT_EQ(errorOf([&] { eth->cancelPayment(kWalletKey, row.held); }), row.text);
    EXPECT_TRUE(node.rawSent.empty());
  }
  // Above the fee shown (21000 at 27 per gas): refused with both figures, nothing signed.
  ScriptedNode node;
  auto eth = buildChain("ethereum", evmSettings(node.http.url(), "", "", 5, 5000));
  try {
    eth->cancelPayment(kWalletKey, held, {.shownFee = "500000"});
    FAIL() << "signed above the fee shown";
  } catch (const FeeRefused& e) {
    EXPECT_EQ(e.fee(), BigInt(567000));
    EXPECT_EQ(e.shown(), BigInt(500000));
  }
  EXPECT_TRUE(node.rawSent.empty());
}

// On a real node: a held payment no node shows (it was never posted) is cancelled from the coin's
// object and from a token's (whose cancel pays in its host network's coin); the cancel is mined
// for at most the fee shown, the held payment reads pending while the cancel is shallow and gone
// once it is deep, and the recipient is never paid. The settled payment cannot be cancelled again.
TEST(EvmCancel, OnANodeAHeldPaymentNoNodeShowsIsCancelledAndThenReadsGone) {
  EvmNetwork net(1);
  const std::string usdt = "0xdAC17F958D2ee523a2206206994597C13D831ec7";
  net.node.setCode(usdt, readPeerJson("contracts.json")["TestToken"]);
  net.node.sendFrom(kDevAccount1, usdt,
                    toPrefixedHex(evm::abi::call("mint(address,uint256)",
                                            evm::abi::Encoder().address(requireAddress(kWallet)).uint(U256(1000000)))));
  ChainSettings settings = evmSettings(net.proxy.url(), net.proxy.url(), net.proxy.url());
  settings.values["evm.goneDepth"] = "5";
  for (const std::string asset : {"ethereum", "usdt"}) {
    SCOPED_TRACE(asset);
    auto chain = buildChain(asset, settings);
    const U256 recipientBefore = q(net.node.rpc("eth_getBalance", {kRecipient, "latest"}));
    const PaymentRecord held = signedOnly(*chain, "777");
    ASSERT_TRUE(held.nonce);
    EXPECT_EQ(chain->paymentState(held), PaymentState::unseen);

    const std::string fee = chain->getCancelFeeEstimate(kWalletKey, held);
    PaymentRecord record;
    std::optional<PaymentRecord> handed;
    net.proxy.beforeForward([&](const Json& request) {
      if (request["method"] == "eth_sendRawTransaction") EXPECT_TRUE(handed) << "posted before the hand-over";
    });
    const std::string hash = chain->cancelPayment(kWalletKey, held, {.shownFee = fee, .record = &record,
        .onSigned = [&](const PaymentRecord& r) { handed = r; }});
    net.proxy.beforeForward(nullptr);
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->hash, hash);
    EXPECT_EQ(record.nonce, held.nonce);
    const Json receipt = net.node.rpc("eth_getTransactionReceipt", {hash});
    EXPECT_EQ(receipt["status"], "0x1");
    EXPECT_EQ(record.signedAtHeight, (q(receipt["blockNumber"]) - 1).str());
    EXPECT_LE(q(receipt["gasUsed"]) * q(receipt["effectiveGasPrice"]), U256(parseInteger(fee))) << "at most the fee shown";
    const Json tx = net.node.rpc("eth_getTransactionByHash", {hash});
    EXPECT_EQ(tx["to"], tx["from"]);
    EXPECT_EQ(q(tx["value"]), 0);

    EXPECT_EQ(chain->paymentState(record), PaymentState::mined);
    EXPECT_EQ(chain->paymentState(held), PaymentState::pending);
    net.node.rpc("anvil_mine", {"0x5"});
    EXPECT_EQ(chain->paymentState(held), PaymentState::gone);
    EXPECT_EQ(chain->repost(held), PaymentState::gone);
    EXPECT_EQ(q(net.node.rpc("eth_getBalance", {kRecipient, "latest"})), recipientBefore);
    EXPECT_NE(errorOf([&] { chain->cancelPayment(kWalletKey, held); }).find("already used by a mined transaction"),
              std::string::npos);
  }
}

// A node that still holds the held payment in its pool takes the cancel in its place: the cancel
// bids a tenth more, is mined, and the held payment never is.
TEST(EvmCancel, ACancelReplacesTheHeldPaymentANodeStillHolds) {
  EvmNetwork net(1, /*automine=*/false);
  ChainSettings settings = evmSettings(net.proxy.url(), "", "", 20, 300);
  settings.values["evm.goneDepth"] = "3";
  auto eth = buildChain<Ethereum>("ethereum", settings);
  PaymentRecord held;
  ASSERT_EQ(sendOutcome([&] { return eth->makeTransation(kWalletKey, kRecipient, "777", {.record = &held}); }).kind,
            "pending");
  ASSERT_FALSE(net.node.rpc("eth_getTransactionByHash", {held.hash}).is_null());
  const UnsignedTransaction heldTx = decodeSigned(fromHex(held.signedBytes));

  const std::string fee = eth->getCancelFeeEstimate(kWalletKey, held);
  EXPECT_GE(U256(parseInteger(fee)), U256(21000) * (heldTx.maxFeePerGas + heldTx.maxFeePerGas / 10));
  PaymentRecord record;
  const SendOutcome out = sendOutcome([&] { return eth->cancelPayment(kWalletKey, held, {.shownFee = fee, .record = &record}); });
  ASSERT_EQ(out.kind, "pending") << out.text;
  EXPECT_EQ(out.hash, record.hash);
  const UnsignedTransaction cancelTx = decodeSigned(fromHex(record.signedBytes));
  EXPECT_GE(cancelTx.maxPriorityFeePerGas * 10, heldTx.maxPriorityFeePerGas * 11);
  EXPECT_TRUE(net.node.rpc("eth_getTransactionByHash", {held.hash}).is_null()) << "replaced in the pool";

  net.node.rpc("evm_mine");
  EXPECT_EQ(net.node.rpc("eth_getTransactionReceipt", {record.hash})["status"], "0x1");
  EXPECT_TRUE(net.node.rpc("eth_getTransactionReceipt", {held.hash}).is_null());
  net.node.rpc("anvil_mine", {"0x3"});
  EXPECT_EQ(eth->paymentState(held), PaymentState::gone);
}

// The held payment mined while its cancel is made. From a replica one block behind (the count
// shows the nonce free, the receipt is not there yet) the cancel is signed, and its post is
// refused for a used nonce, or taken into that replica's pool and never mined; mined while the
// cancel's post is on its way, it is found right after the post, not at the end of the wait; on
// a current node the count shows the nonce used before anything is signed. Each ends with
// HeldPaymentMined: nothing was cancelled, the recipient is paid once, the held payment reads
// mined, and a cancel record handed over reads gone once deep.
TEST(EvmCancel, AHeldPaymentMinedBeforeItsCancelEndsTheCancel) {
  struct Row {
    std::string name;
    bool minedFirst;            // the held payment is mined before the cancel starts; else during its post
    bool lagging;               // counts at "latest" and look-ups by hash from a replica one block behind
    std::optional<Reply> post;  // the replica's answer to the cancel's post, not forwarded
    bool signs;
  };
  const Reply takenIntoPool = Reply::json({{"jsonrpc", "2.0"}, {"id", 1}, {"result", "0x" + std::string(64, '0')}});
  const std::vector<Row> rows = {
      {"a replica one block behind, the post refused: nonce too low", true, true, std::nullopt, true},
      {"a replica one block behind takes the cancel into its pool", true, true, takenIntoPool, true},
      {"mined while the cancel's post is on its way", false, false, takenIntoPool, true},
      {"a current node", true, false, std::nullopt, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    AnvilNode node(AnvilNode::Options{1, row.minedFirst});
    EvmBalancer balancer(node.url());
    // A wait that, run out, would take far longer than the look-ups that end the cancel.
    ChainSettings settings = evmSettings(balancer.url(), balancer.url(), balancer.url(), 20, row.minedFirst ? 300 : 20000);
    settings.values["evm.goneDepth"] = "3";
    auto chain = buildChain<Ethereum>("ethereum", settings);
    const U256 recipientBefore = q(node.rpc("eth_getBalance", {kRecipient, "latest"}));
    const PaymentRecord held = signedOnly(*chain, "777");
    node.rpc("eth_sendRawTransaction", {"0x" + held.signedBytes});
    if (row.minedFirst) node.waitReceipt(held.hash);
    if (row.lagging)
      balancer.lagFor(1, [](const Json& r) {
        return EvmBalancer::byHash(r) || (r["method"] == "eth_getTransactionCount" && r["params"][1] == "latest");
      });
    if (row.post) balancer.answerNextPost(*row.post, false, [&] {
      if (!row.minedFirst) node.rpc("evm_mine");
    });
    if (!row.signs) EXPECT_THROW(chain->getCancelFeeEstimate(kWalletKey, held), HeldPaymentMined);

    PaymentRecord cancel;
    bool handed = false;
    std::string ended = "<no error>";
    const std::size_t before = balancer.methods().size();
    try {
      chain->cancelPayment(kWalletKey, held,
                           {.record = &cancel, .onSigned = [&](const PaymentRecord&) { handed = true; }});
    } catch (const HeldPaymentMined& e) {
      ended = e.what();
    } catch (const std::exception& e) {
      ended = std::string("another error: ") + e.what();
    }
    EXPECT_EQ(ended, "The payment went through before the cancel; nothing was cancelled.");
    EXPECT_EQ(handed, row.signs);
    if (!row.minedFirst) {
      const auto methods = balancer.methods();
      EXPECT_LE(std::count(methods.begin() + before, methods.end(), "eth_getTransactionReceipt"), 4)
          << "the held payment's receipt ends the cancel before its wait runs out";
    }
    EXPECT_EQ(q(node.rpc("eth_getBalance", {kRecipient, "latest"})) - recipientBefore, U256(777));

    balancer.lagFor(0, nullptr);
    EXPECT_EQ(chain->paymentState(held), PaymentState::mined);
    if (handed) {
      EXPECT_TRUE(node.rpc("eth_getTransactionReceipt", {cancel.hash}).is_null());
      node.rpc("anvil_mine", {"0x3"});
      EXPECT_EQ(chain->paymentState(cancel), PaymentState::gone);
    }
  }
}

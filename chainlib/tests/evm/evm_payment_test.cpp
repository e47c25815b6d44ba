// An EVM payment handed to the node: recorded (hash, sender, nonce) before the broadcast, a
// server error settled by the node's word at the end of the wait, the payment's state from the
// node, and one nonce per send when two sends of one account run at once.
#include "dropping_proxy.h"
#include "evm_test_support.h"
#include "scripted_node.h"
#include "doubles/send_outcome.h"

#include "chains/evm/utils/evm_address.h"
#include "chains/evm/utils/evm_transaction.h"

#include <chainlib/chains/evm/ethereum.h>
#include <chainlib/encoding.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace chainlib;
using namespace chainlib::evm;
using namespace chainlib::test;

namespace {

SendOutcome sendOnce(Chain& chain, const std::string& to, PaymentRecord* record = nullptr) {
  return sendOutcome([&] { return chain.makeTransation(kWalletKey, to, "1000", {.record = record}); });
}

U256 quantityOf(const Json& v) { return fromQuantity(v.get<std::string>()); }

ChainSettings settingsFor(const std::string& url, int pollLimitMs = 20000) {
  return evmSettings(url, url, url, 20, pollLimitMs);
}

const char* const kNotTaken = "The network did not take the transaction; nothing was sent. Try again later.";

}  // namespace

// After a 5xx the node's word at the end of the wait decides: knowing neither the transaction
// nor its nonce, it never took it (a failure, nothing pending); a dropped connection is never
// such proof; a refusal in the node's own words is final at once.
TEST(EvmPayment, AServerErrorIsSettledByTheNodesWordAtTheEndOfTheWait) {
  struct Case {
    std::string name;
    std::function<Json(const std::string&)> answer;
    bool takes;
    bool mined;
    std::string expected;
    std::string text;  // for failures
  };
  const auto raw = [](Reply r) { return [r](const std::string&) -> Json { throw RawReply{r}; }; };
  const Reply page{503, "<html>Service Unavailable</html>", "text/html"};
  const Reply rpc503 = Reply::json({{"jsonrpc", "2.0"}, {"id", 1}, {"error", {{"code", -32603}, {"message", "upstream down"}}}}, 503);
  const std::vector<Case> cases = {
      {"503 page, nothing forwarded", raw(page), false, false, "failed", kNotTaken},
      {"503 JSON-RPC error, nothing forwarded", raw(rpc503), false, false, "failed", kNotTaken},
      {"502 page, taken and mined", raw(Reply{502, "bad gateway", "text/plain"}), true, true, "sent", ""},
      {"503 page, taken, still waiting", raw(page), true, false, "pending", ""},
      {"500 with the node's own refusal", raw(Reply::json({{"jsonrpc", "2.0"}, {"id", 1}, {"error", {{"code", -32000}, {"message", "nonce too low"}}}}, 500)),
       false, false, "failed", "The transaction nonce is lower than expected. This can happen if there are pending transactions with a lower nonce."},
      {"400 page", raw(Reply{400, "<html>bad request</html>", "text/html"}), false, false, "failed",
       "The network refused the transaction; nothing was sent."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedNode node;
    node.sendAnswer = c.answer;
    node.takes = c.takes;
    node.neverMined = !c.mined;
    auto eth = buildChain("ethereum", evmSettings(node.http.url(), "", "", 5, 200));
    PaymentRecord record;
    const SendOutcome out = sendOnce(*eth, kRecipient, &record);
    EXPECT_EQ(out.kind, c.expected) << out.text;
    if (out.kind == "failed") {
      EXPECT_EQ(out.text, c.text);
    } else {
      EXPECT_EQ(out.hash, transactionHash(fromHex(node.rawSent)));
    }
    EXPECT_EQ(record.hash, transactionHash(fromHex(node.rawSent)));
    EXPECT_EQ(record.nonce, "7");
    const auto tags = node.nonceTags();
    const bool askedLatest = std::find(tags.begin(), tags.end(), "latest") != tags.end();
    if (c.text.empty() || c.text == kNotTaken) {
      // Waited for, and unless mined, settled by the node's word on the hash and the nonce.
      EXPECT_GT(node.receiptQueries.load(), 0);
      EXPECT_EQ(askedLatest, !c.mined);
    } else {
      EXPECT_EQ(node.receiptQueries.load(), 0) << "a refusal is final at once";
    }
  }
}

// A dropped connection is never proof that nothing was taken, even when the node knows nothing.
TEST(EvmPayment, ADroppedConnectionStaysPending) {
  ScriptedNode node;
  node.takes = false;
  DroppingProxy lossy(node.http.url() + "/", {"eth_sendRawTransaction"}, /*forward=*/false);
  auto eth = buildChain("ethereum", evmSettings(lossy.url(), "", "", 5, 200));
  PaymentRecord record;
  const SendOutcome out = sendOnce(*eth, kRecipient, &record);
  EXPECT_EQ(out.kind, "pending") << out.text;
  EXPECT_EQ(out.hash, record.hash);
  EXPECT_EQ(lossy.dropped(), 1u);
}

// On a real node: the gateway's 503 before the node saw anything is a failure and leaves the
// nonce free for the next send; a 503 after the node took it ends mined.
TEST(EvmPayment, A503BeforeTheNodeIsAFailureAndAfterItIsWaitedFor) {
  EvmNetwork net(1);
  auto eth = buildChain("ethereum", settingsFor(net.proxy.url(), 500));
  const Reply page{503, "<html>Service Unavailable</html>", "text/html"};

  net.proxy.answerNext("eth_sendRawTransaction", page, /*forward=*/false);
  PaymentRecord refused;
  const SendOutcome out = sendOnce(*eth, kRecipient, &refused);
  EXPECT_EQ(out.kind, "failed") << out.text;
  EXPECT_EQ(out.text, kNotTaken);
  EXPECT_EQ(refused.nonce, "0");
  EXPECT_TRUE(net.node.rpc("eth_getTransactionByHash", {refused.hash}).is_null());

  net.proxy.answerNext("eth_sendRawTransaction", page, /*forward=*/true);
  PaymentRecord taken;
  const SendOutcome mined = sendOnce(*eth, kRecipient, &taken);
  EXPECT_EQ(mined.kind, "sent") << mined.text;
  EXPECT_EQ(mined.hash, taken.hash);
  EXPECT_EQ(taken.nonce, "0");  // the refused one's nonce, never used
  EXPECT_EQ(net.node.rpc("eth_getTransactionReceipt", {taken.hash})["status"], "0x1");
}

TEST(EvmPayment, TheRecordIsFilledBeforeTheBroadcast) {
  EvmNetwork net(42161);
  auto arb = buildChain("arbitrum", settingsFor(net.proxy.url()));
  PaymentRecord record;
  PaymentRecord atBroadcast;
  net.proxy.beforeForward([&](const Json& request) {
    if (request["method"] == "eth_sendRawTransaction") atBroadcast = record;
  });
  const std::string hash = arb->makeTransation(kWalletKey, kRecipient, "5", {.record = &record});
  EXPECT_EQ(atBroadcast.hash, hash);
  EXPECT_EQ(atBroadcast.from, kWallet);
  EXPECT_EQ(atBroadcast.nonce, "0");
  EXPECT_FALSE(atBroadcast.sequence);
  EXPECT_TRUE(atBroadcast.outputs.empty());
}

TEST(EvmPayment, PaymentStateAsksTheNode) {
  EvmNetwork net(1, /*automine=*/false);
  auto eth = buildChain<Ethereum>("ethereum", settingsFor(net.proxy.url(), 200));

  PaymentRecord first;
  ASSERT_EQ(sendOnce(*eth, kRecipient, &first).kind, "pending");
  EXPECT_EQ(eth->paymentState(first), PaymentState::pending);
  net.node.rpc("evm_mine");
  EXPECT_EQ(eth->paymentState(first), PaymentState::mined);

  // Dropped from the pool and its nonce mined by another transaction: it can never be mined.
  PaymentRecord second;
  ASSERT_EQ(sendOnce(*eth, kRecipient, &second).kind, "pending");
  EXPECT_EQ(second.nonce, "1");
  net.node.rpc("anvil_dropTransaction", {second.hash});
  // Nothing proves it gone yet, but nothing holds it either.
  EXPECT_EQ(eth->paymentState(second), PaymentState::unseen);
  net.node.rpc("eth_sendTransaction", {{{"from", kWallet}, {"to", kDevAccount1}, {"value", "0x1"}, {"nonce", "0x1"}}});
  net.node.rpc("evm_mine");
  EXPECT_EQ(eth->paymentState(second), PaymentState::gone);

  // A record without its nonce is never proven gone; a failed query throws.
  EXPECT_EQ(eth->paymentState({.hash = second.hash, .from = kWallet}), PaymentState::unseen);
  auto unreachable = buildChain<Ethereum>("ethereum", settingsFor("http://127.0.0.1:1/"));
  EXPECT_THROW(unreachable->paymentState(first), Failure);
}

// Two sends of one account started together: the second reads the nonce only after the first
// was broadcast, so they take two nonces and both are mined.
TEST(EvmPayment, TwoSendsFromOneAccountTakeTwoNonces) {
  EvmNetwork net(1);
  std::mutex m;
  std::condition_variable cv;
  int nonceReads = 0;
  // Holds each broadcast until both sends have read their nonce, or a second has passed: without
  // the account's lock both read the same nonce in that time.
  net.proxy.beforeForward([&](const Json& request) {
    std::unique_lock lock(m);
    if (request["method"] == "eth_getTransactionCount" && request["params"][1] == "pending") {
      ++nonceReads;
      cv.notify_all();
    }
    if (request["method"] == "eth_sendRawTransaction")
      cv.wait_for(lock, std::chrono::seconds(1), [&] { return nonceReads >= 2; });
  });
  SendOutcome results[2];
  PaymentRecord records[2];
  std::thread threads[2];
  for (int i = 0; i < 2; ++i) {
    threads[i] = std::thread([&, i] {
      auto eth = buildChain("ethereum", settingsFor(net.proxy.url()));
      results[i] = sendOnce(*eth, i == 0 ? kRecipient : kDevAccount1, &records[i]);
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(results[i].kind, "sent") << results[i].text;
    EXPECT_EQ(net.node.rpc("eth_getTransactionReceipt", {records[i].hash})["status"], "0x1");
  }
  EXPECT_NE(records[0].nonce, records[1].nonce);
  EXPECT_EQ(quantityOf(net.node.rpc("eth_getTransactionCount", {kWallet, "latest"})), 2);
}

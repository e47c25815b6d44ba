// An EVM payment handed to the node: recorded (hash, sender, nonce, signed bytes) and handed over
// before the broadcast; failed only on a known refusal, every other answer looked up; posted
// again with the same bytes and let go only on proof; its state from the node; one nonce per send
// when two sends of one account run at once.
#include "dropping_proxy.h"
#include "evm_test_support.h"
#include "scripted_node.h"
#include "doubles/send_outcome.h"

#include "chains/evm/eth_error_dictionary.h"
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

SendOutcome sendOnce(Chain& chain, const std::string& to, PaymentRecord* record = nullptr,
                     const std::string& amount = "1000") {
  return sendOutcome([&] { return chain.makeTransation(kWalletKey, to, amount, {.record = record}); });
}

U256 quantityOf(const Json& v) { return fromQuantity(v.get<std::string>()); }

ChainSettings settingsFor(const std::string& url, int pollLimitMs = 20000) {
  return evmSettings(url, url, url, 20, pollLimitMs);
}

const char* const kNotTaken = "The network did not take the transaction; nothing was sent. Try again later.";
const char* const kRefused = "The network refused the transaction; nothing was sent.";

std::string describe(const char* nodeText) { return *ETHErrorDictionary().find(nodeText); }

Json rpcErrorBody(int code, const std::string& message) {
  return {{"jsonrpc", "2.0"}, {"id", 1}, {"error", {{"code", code}, {"message", message}}}};
}

// The broadcast answered with a JSON-RPC error inside an HTTP answer of `status`.
std::function<Json(const std::string&)> rpcError(int code, const std::string& message, int status = 200) {
  return [=](const std::string&) -> Json {
    if (status == 200) throw RpcFailure{code, message};
    throw RawReply{Reply::json(rpcErrorBody(code, message), status)};
  };
}

std::function<Json(const std::string&)> page(int status, const std::string& body, const std::string& type) {
  return [=](const std::string&) -> Json { throw RawReply{Reply{status, body, type}}; };
}

U256 balanceOf(const AnvilNode& node, const std::string& address) {
  return quantityOf(node.rpc("eth_getBalance", {address, "latest"}));
}

}  // namespace

// Every answer outside the refusals is looked up: the payment ends sent when the node took it
// and mined it, pending with the signed hash otherwise, and never failed. Only a known refusal
// (in any letter case, whatever status carried it) or a 4xx fails at once; a used nonce is looked
// up too, as it may be this very transaction's.
TEST(EvmPayment, OnlyAKnownRefusalFailsAndEveryOtherAnswerIsLookedUp) {
  struct Answer {
    std::string name;
    std::function<Json(const std::string&)> reply;  // none: the connection drops
  };
  const std::vector<Answer> uncertain = {
      {"-32603 Internal error in a 200", rpcError(-32603, "Internal error")},
      {"-32000 upstream request timeout in a 200", rpcError(-32000, "upstream request timeout")},
      {"503 page", page(503, "<html>Service Unavailable</html>", "text/html")},
      {"502 without a body", page(502, "", "text/plain")},
      {"500 with a JSON-RPC error", rpcError(-32603, "Internal error", 500)},
      {"429 with a JSON-RPC error", rpcError(-32005, "request rate exceeded", 429)},
      {"a gateway's own text", page(504, "upstream connect error or disconnect/reset before headers", "text/plain")},
      {"dropped connection", nullptr},
  };
  enum class Fate { minedAfterTaking, heldUnmined, notTaken };
  struct Row {
    std::string name;
    std::function<Json(const std::string&)> reply;
    Fate fate;
    std::string expected;
    std::string text;  // of a failure
  };
  std::vector<Row> rows;
  for (const auto& a : uncertain) {
    rows.push_back({a.name + ", taken and mined", a.reply, Fate::minedAfterTaking, "sent", ""});
    rows.push_back({a.name + ", taken, not mined yet", a.reply, Fate::heldUnmined, "pending", ""});
    rows.push_back({a.name + ", not taken", a.reply, Fate::notTaken, "pending", ""});
  }
  const std::string funds = describe("insufficient funds");
  rows.insert(rows.end(), {
      {"nonce too low, nothing in its place", rpcError(-32000, "nonce too low: address 0xf39F, tx: 7 state: 8"),
       Fate::notTaken, "pending", ""},
      {"anvil's Insufficient funds", rpcError(-32003, "Insufficient funds for gas * price + value"), Fate::notTaken, "failed", funds},
      {"INSUFFICIENT FUNDS in a 500", rpcError(-32000, "INSUFFICIENT FUNDS FOR GAS * PRICE + VALUE", 500), Fate::notTaken,
       "failed", funds},
      {"400 page", page(400, "<html>bad request</html>", "text/html"), Fate::notTaken, "failed", kRefused},
      {"401 JSON-RPC error", rpcError(-32000, "missing token", 401), Fate::notTaken, "failed", kRefused},
      // A provider that retried behind one endpoint: the nonce is used by this very transaction.
      {"nonce too low for a transaction the node holds", rpcError(-32000, "nonce too low"), Fate::minedAfterTaking, "sent", ""},
  });

  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedNode node;
    node.takes = row.fate != Fate::notTaken;
    node.neverMined = row.fate != Fate::minedAfterTaking;
    std::unique_ptr<DroppingProxy> lossy;
    if (row.reply) node.sendAnswer = row.reply;
    else lossy = std::make_unique<DroppingProxy>(node.http.url() + "/", std::set<std::string>{"eth_sendRawTransaction"},
                                                 /*forward=*/row.fate != Fate::notTaken);
    auto eth = buildChain("ethereum", evmSettings(lossy ? lossy->url() : node.http.url(), "", "", 5, 200));
    PaymentRecord record;
    int handedOver = 0;
    bool postedBeforeHandOver = false;
    const SendOutcome out = sendOutcome([&] {
      return eth->makeTransation(kWalletKey, kRecipient, "1000", {.record = &record, .onSigned = [&](const PaymentRecord& r) {
        ++handedOver;
        postedBeforeHandOver = !node.http.requests().empty() &&
                               node.http.requests().back().json()["method"] == "eth_sendRawTransaction";
        EXPECT_EQ(r.signedBytes, record.signedBytes);
      }});
    });
    const std::string signedHash = transactionHash(fromHex(record.signedBytes));
    EXPECT_EQ(out.kind, row.expected) << out.text;
    EXPECT_EQ(handedOver, 1);
    EXPECT_FALSE(postedBeforeHandOver);
    EXPECT_EQ(record.hash, signedHash);
    EXPECT_EQ(record.nonce, "7");
    // What reached the node is exactly the recorded bytes (a connection dropped on the way
    // delivers nothing).
    if (!lossy || row.fate != Fate::notTaken) EXPECT_EQ("0x" + record.signedBytes, node.rawSent);
    if (out.kind == "failed") {
      EXPECT_EQ(out.text, row.text);
      EXPECT_EQ(node.receiptQueries.load(), 0) << "a refusal is final at once";
    } else {
      EXPECT_EQ(out.hash, signedHash);
      EXPECT_GT(node.receiptQueries.load(), 0);
    }
    if (out.kind == "pending")
      EXPECT_EQ(out.text, "Transaction " + signedHash + " was sent but not mined within 200 milliseconds; it may still be confirmed later.");
  }
}

// On a real node, whatever the broadcast's answer, the recipient is paid once: a payment taken is
// sent; one not taken is pending, and then either posted again with the same bytes (mined once) or
// overtaken by a new send at its nonce, after which posting it again proves it gone.
TEST(EvmPayment, OnAnvilTheRecipientIsPaidOnceWhateverTheAnswer) {
  struct Answer {
    std::string name;
    std::optional<Reply> reply;  // none: the connection drops
  };
  const std::vector<Answer> answers = {
      {"-32603 Internal error in a 200", Reply::json(rpcErrorBody(-32603, "Internal error"))},
      {"-32000 upstream request timeout in a 200", Reply::json(rpcErrorBody(-32000, "upstream request timeout"))},
      {"503 page", Reply{503, "<html>Service Unavailable</html>", "text/html"}},
      {"502 without a body", Reply{502, "", "text/plain"}},
      {"dropped connection", std::nullopt},
  };
  EvmNetwork net(1);
  auto direct = buildChain<Ethereum>("ethereum", settingsFor(net.proxy.url(), 500));
  for (const auto& a : answers) {
    for (const bool taken : {true, false}) {
      for (const bool repostFirst : {true, false}) {
        if (taken && !repostFirst) continue;
        SCOPED_TRACE(a.name + (taken ? ", taken" : repostFirst ? ", not taken, posted again" : ", not taken, overtaken"));
        std::unique_ptr<DroppingProxy> lossy;
        if (a.reply) net.proxy.answerNext("eth_sendRawTransaction", *a.reply, /*forward=*/taken);
        else lossy = std::make_unique<DroppingProxy>(net.proxy.url() + "/", std::set<std::string>{"eth_sendRawTransaction"}, taken);
        auto eth = buildChain<Ethereum>("ethereum", settingsFor(lossy ? lossy->url() : net.proxy.url(), 500));
        const U256 before = balanceOf(net.node, kRecipient);
        PaymentRecord record;
        const SendOutcome out = sendOnce(*eth, kRecipient, &record, "777");
        EXPECT_EQ(out.hash, record.hash);
        if (taken) {
          EXPECT_EQ(out.kind, "sent") << out.text;
          // Posted again once mined: the node's refusal is settled by the receipt.
          EXPECT_EQ(direct->repost(record), PaymentState::mined);
          EXPECT_EQ(balanceOf(net.node, kRecipient), before + 777);
          continue;
        }
        EXPECT_EQ(out.kind, "pending") << out.text;
        EXPECT_EQ(direct->paymentState(record), PaymentState::unseen);
        if (repostFirst) {
          // The same bytes, taken now and mined; a second post changes nothing.
          EXPECT_EQ(direct->repost(record), PaymentState::pending);
          net.node.waitReceipt(record.hash);
          EXPECT_EQ(direct->repost(record), PaymentState::mined);
          EXPECT_EQ(direct->paymentState(record), PaymentState::mined);
          EXPECT_EQ(balanceOf(net.node, kRecipient), before + 777);
          continue;
        }
        // A new send takes the same nonce: at most one of the two can ever be mined.
        PaymentRecord retry;
        ASSERT_EQ(sendOnce(*direct, kRecipient, &retry, "555").kind, "sent");
        EXPECT_EQ(retry.nonce, record.nonce);
        // Let go only once the other transaction is deep enough (64 blocks by default).
        EXPECT_EQ(direct->repost(record), PaymentState::pending);
        net.node.rpc("anvil_mine", {"0x40"});
        EXPECT_EQ(direct->repost(record), PaymentState::gone);
        EXPECT_EQ(direct->paymentState(record), PaymentState::gone);
        EXPECT_EQ(balanceOf(net.node, kRecipient), before + 555);
      }
    }
  }
}

// anvil's own words for a send above the balance: a known refusal in its letter case, so the
// payment fails at once and holds nothing.
TEST(EvmPayment, AnvilsInsufficientFundsIsAKnownRefusal) {
  EvmNetwork net(1);
  auto eth = buildChain("ethereum", settingsFor(net.proxy.url()));
  const std::string everything = toDecimalString(BigInt(balanceOf(net.node, kWallet)));
  PaymentRecord record;
  const SendOutcome out = sendOnce(*eth, kRecipient, &record, everything);
  EXPECT_EQ(out.kind, "failed") << out.text;
  EXPECT_EQ(out.text, describe("insufficient funds for gas * price + value"));
  const auto methods = net.proxy.methods();
  EXPECT_EQ(std::count(methods.begin(), methods.end(), "eth_getTransactionReceipt"), 0);
  EXPECT_TRUE(net.node.rpc("eth_getTransactionByHash", {record.hash}).is_null());
}

// The record, signed bytes included, reaches the caller before any byte is posted; a caller that
// cannot keep it stops the send with its own failure, and the nonce stays free.
TEST(EvmPayment, TheRecordIsHandedOverBeforeTheBroadcast) {
  EvmNetwork net(42161);
  auto arb = buildChain("arbitrum_eth", settingsFor(net.proxy.url()));
  std::optional<PaymentRecord> handed;
  std::string posted;
  net.proxy.beforeForward([&](const Json& request) {
    if (request["method"] == "eth_sendRawTransaction") {
      EXPECT_TRUE(handed.has_value()) << "posted before the hand-over";
      posted = request["params"][0];
    }
  });
  const std::string hash =
      arb->makeTransation(kWalletKey, kRecipient, "5", {.onSigned = [&](const PaymentRecord& r) { handed = r; }});
  ASSERT_TRUE(handed);
  EXPECT_EQ(handed->hash, hash);
  EXPECT_EQ(handed->from, kWallet);
  EXPECT_EQ(handed->nonce, "0");
  EXPECT_EQ("0x" + handed->signedBytes, posted);
  EXPECT_FALSE(handed->sequence);
  EXPECT_TRUE(handed->outputs.empty());

  struct StoreFull : std::runtime_error {
    StoreFull() : std::runtime_error("store full") {}
  };
  net.proxy.clear();
  EXPECT_THROW(arb->makeTransation(kWalletKey, kRecipient, "5", {.onSigned = [](const PaymentRecord&) { throw StoreFull(); }}),
               StoreFull);
  const auto methods = net.proxy.methods();
  EXPECT_EQ(std::count(methods.begin(), methods.end(), "eth_sendRawTransaction"), 0);
  PaymentRecord next;
  ASSERT_EQ(sendOnce(*arb, kRecipient, &next).kind, "sent");
  EXPECT_EQ(next.nonce, "1");
}

// A held payment posted again: pending unless the node refuses the bytes and the look-up then
// proves it mined or failed (its receipt, or the block that used its nonce lists it and that
// block's receipts say which) or gone (that block lists another transaction, the set depth under
// the head). Its block without receipts proves only that the nonce is used: unproven once deep.
TEST(EvmPayment, APostAgainIsPendingUnlessTheLookUpProvesMinedOrGone) {
  UnsignedTransaction tx;
  tx.chainId = 1;
  tx.nonce = 4;
  tx.gasLimit = 21000;
  tx.maxFeePerGas = 10;
  tx.maxPriorityFeePerGas = 1;
  tx.to = requireAddress(kRecipient);
  tx.value = 1;
  const Bytes raw = signTransaction(tx, SecretBytes(fromHex(kWalletKey)));
  const PaymentRecord held{.hash = transactionHash(raw), .from = kWallet, .nonce = "4", .signedBytes = toHex(raw)};
  // A chain at height 1000 whose block `1000 - depth` took nonce 4 with `taker` (none: nonce 4
  // is free), as every answer that states a height shows it.
  const std::uint64_t head = 1000;
  const std::string another = "0x" + std::string(64, 'b');
  struct Row {
    std::string name;
    std::function<Json(const std::string&)> answer;  // to the post; none: the node takes it
    std::optional<std::string> taker;
    std::uint64_t depth;
    bool receipt;
    PaymentState expected;
    std::string status = "0x1";  // of the payment's receipt, by hash and in its block's receipts
    bool blockReceipts = true;   // whether the node serves a block's receipts
  };
  const std::vector<Row> rows = {
      {"taken", nullptr, std::nullopt, 0, false, PaymentState::pending},
      {"already known", rpcError(-32000, "already known"), std::nullopt, 0, false, PaymentState::pending},
      {"Nethermind's AlreadyKnown", rpcError(-32010, "AlreadyKnown"), std::nullopt, 0, false, PaymentState::pending},
      // Answers that are no refusal prove nothing, whatever the blocks show.
      {"503 page", page(503, "<html>down</html>", "text/html"), another, 9, false, PaymentState::pending},
      {"unknown error in a 200", rpcError(-32603, "Internal error"), another, 9, false, PaymentState::pending},
      {"nonce too low, mined itself", rpcError(-32000, "nonce too low"), held.hash, 0, true, PaymentState::mined},
      {"nonce too low, mined itself, its receipt not shown yet", rpcError(-32000, "nonce too low"), held.hash, 0, false,
       PaymentState::mined},
      {"nonce too low, mined itself and failed", rpcError(-32000, "nonce too low"), held.hash, 0, true,
       PaymentState::failed, "0x0"},
      {"nonce too low, mined itself and failed, its receipt not shown yet", rpcError(-32000, "nonce too low"), held.hash,
       0, false, PaymentState::failed, "0x0"},
      {"nonce too low, its own block without receipts, shallow", rpcError(-32000, "nonce too low"), held.hash, 2, false,
       PaymentState::pending, "0x1", false},
      {"nonce too low, its own block without receipts, 3 blocks deep", rpcError(-32000, "nonce too low"), held.hash, 3,
       false, PaymentState::unproven, "0x1", false},
      {"Nonce Too Low, taken by another 3 blocks deep", rpcError(-32000, "Nonce Too Low"), another, 3, false,
       PaymentState::gone},
      {"nonce too low, taken by another 2 blocks deep", rpcError(-32000, "nonce too low"), another, 2, false,
       PaymentState::pending},
      {"nonce too low from a node that lags", rpcError(-32000, "nonce too low"), std::nullopt, 0, false,
       PaymentState::pending},
      {"insufficient funds, nonce still free", rpcError(-32000, "insufficient funds for gas * price + value"),
       std::nullopt, 0, false, PaymentState::pending},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::uint64_t usedIn = head - row.depth;
    const auto count = [&](std::uint64_t height) { return Json(row.taker && height >= usedIn ? "0x5" : "0x4"); };
    HttpDouble node;
    std::string posted;
    node.jsonRpc("/", {
        {"eth_sendRawTransaction", [&](const Json& p) -> Json {
           posted = p[0];
           if (row.answer) return row.answer(posted);
           return Json(held.hash);
         }},
        {"eth_blockNumber", [&](const Json&) { return Json(toQuantity(head)); }},
        {"eth_getTransactionCount", [&](const Json& p) {
           if (p[1] == "pending") return Json("0x5");
           return count(p[1] == "latest" ? head : static_cast<std::uint64_t>(quantityOf(p[1])));
         }},
        {"eth_getBlockByNumber", [&](const Json& p) {
           const auto number = static_cast<std::uint64_t>(quantityOf(p[0]));
           Json txs = Json::array();
           if (row.taker && number == usedIn) txs.push_back({{"from", kWallet}, {"nonce", "0x4"}, {"hash", *row.taker}});
           return Json{{"number", toQuantity(number)}, {"transactions", txs}};
         }},
        {"eth_getTransactionReceipt", [&](const Json& p) -> Json {
           if (!row.receipt) return nullptr;
           return Json{{"transactionHash", p[0]}, {"status", row.status}, {"blockNumber", toQuantity(head - row.depth)}};
         }},
        {"eth_getBlockReceipts", [&](const Json& p) -> Json {
           if (!row.blockReceipts) throw RpcFailure{-32601, "the method eth_getBlockReceipts does not exist/is not available"};
           const auto number = static_cast<std::uint64_t>(quantityOf(p[0]));
           Json receipts = Json::array();
           if (row.taker && number == usedIn)
             receipts.push_back({{"transactionHash", *row.taker}, {"blockNumber", toQuantity(number)}, {"status", row.status}});
           return receipts;
         }},
        {"eth_getTransactionByHash", [&](const Json&) -> Json { return nullptr; }},
    });
    ChainSettings settings = evmSettings(node.url(), "", "");
    settings.values["evm.goneDepth"] = "3";
    auto eth = buildChain<Ethereum>("ethereum", settings);
    // A post again settles what it proves of the payment; that its outcome is not proven is the
    // check's to say.
    const bool unproven = row.expected == PaymentState::unproven;
    EXPECT_EQ(eth->repost(held), unproven ? PaymentState::pending : row.expected);
    EXPECT_EQ(posted, "0x" + held.signedBytes) << "the same bytes";
    if (unproven) EXPECT_EQ(eth->paymentState(held), PaymentState::unproven);
  }
  // Nothing to post, or bytes that are another payment's: nothing is posted.
  auto eth = buildChain<Ethereum>("ethereum", evmSettings("http://127.0.0.1:1/", "", ""));
  PaymentRecord bare = held;
  bare.signedBytes.clear();
  EXPECT_THROW(eth->repost(bare), ChainError);
  PaymentRecord other = held;
  other.hash = "0x" + std::string(64, 'a');
  EXPECT_THROW(eth->repost(other), ChainError);
  // An unreachable node proves nothing.
  EXPECT_EQ(eth->repost(held), PaymentState::pending);
}

TEST(EvmPayment, PaymentStateAsksTheNode) {
  EvmNetwork net(1, /*automine=*/false);
  auto eth = buildChain<Ethereum>("ethereum", settingsFor(net.proxy.url(), 200));

  PaymentRecord first;
  ASSERT_EQ(sendOnce(*eth, kRecipient, &first).kind, "pending");
  EXPECT_EQ(eth->paymentState(first), PaymentState::pending);
  // Posted again while the node holds it: still pending.
  EXPECT_EQ(eth->repost(first), PaymentState::pending);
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
  // Gone once that transaction's block is 64 blocks under the head, the default depth.
  EXPECT_EQ(eth->paymentState(second), PaymentState::pending);
  net.node.rpc("anvil_mine", {"0x3f"});
  EXPECT_EQ(eth->paymentState(second), PaymentState::pending);
  net.node.rpc("evm_mine");
  EXPECT_EQ(eth->paymentState(second), PaymentState::gone);

  // A record without its nonce is never proven gone; a failed query throws.
  EXPECT_EQ(eth->paymentState({.hash = second.hash, .from = kWallet}), PaymentState::unseen);
  auto unreachable = buildChain<Ethereum>("ethereum", settingsFor("http://127.0.0.1:1/"));
  EXPECT_THROW(unreachable->paymentState(first), Failure);
}

// A node whose "pending" block is the latest one lists mined transactions there: the look-up
// names only a transaction whose nonce is not yet mined, or none.
TEST(EvmPayment, ThePendingLookUpNamesOnlyATransactionNotYetMined) {
  const std::string minedHash = "0x" + std::string(64, '1');
  const std::string heldHash = "0x" + std::string(64, '2');
  const std::string strangerHash = "0x" + std::string(64, '3');
  const Json minedTx = {{"from", "0xf39fd6e51aad88f6f4ce6ab8827279cfffb92266"}, {"hash", minedHash}, {"nonce", "0x2"}};
  const Json heldTx = {{"from", kWallet}, {"hash", heldHash}, {"nonce", "0x3"}};
  const Json strangerTx = {{"from", kDevAccount1}, {"hash", strangerHash}, {"nonce", "0x3"}};
  struct Row {
    std::string name;
    std::string pendingCount;
    Json block;
    bool pending;
    std::optional<std::string> hash;
  };
  const std::vector<Row> rows = {
      {"pending block is the latest, one held elsewhere", "0x4", {{"transactions", {minedTx, strangerTx}}}, true, std::nullopt},
      {"pending block lists the held one after a mined one", "0x4", {{"transactions", {minedTx, heldTx}}}, true, heldHash},
      {"nothing held, the latest lists a mined one", "0x3", {{"transactions", {minedTx}}}, false, std::nullopt},
      {"no nonce in the entry", "0x4", {{"transactions", {{{"from", kWallet}, {"hash", heldHash}}}}}, true, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    HttpDouble node;
    node.jsonRpc("/", {
        {"eth_getTransactionCount", [&](const Json& p) { return Json(p[1] == "latest" ? "0x3" : row.pendingCount); }},
        {"eth_getBlockByNumber", [&](const Json& p) {
           EXPECT_EQ(p[0], "pending");
           return row.block;
         }},
    });
    auto eth = buildChain<Ethereum>("ethereum", evmSettings(node.url(), "", ""));
    const auto found = eth->pendingTransaction(kWallet);
    ASSERT_EQ(found.has_value(), row.pending);
    if (found) EXPECT_EQ(found->hash, row.hash);
  }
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

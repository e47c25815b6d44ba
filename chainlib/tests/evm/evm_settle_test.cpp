// EVM payments behind a provider that balances calls over backends at different heights, or whose
// look-ups by hash trail the chain: a payment the network took is never read as not sent, and is
// let go only on proof read at one height (the block that used its nonce). On anvil, with the
// recipient paid once whatever the user did after the answer.
#include "evm_test_support.h"
#include "doubles/evm_balancer.h"
#include "doubles/send_outcome.h"

#include "chains/evm/eth_error_dictionary.h"
#include "chains/evm/evm_sender.h"
#include "chains/evm/utils/abi.h"
#include "chains/evm/utils/evm_address.h"
#include "utils/answer_text.h"

#include <chainlib/chains/evm/ethereum.h>
#include <chainlib/encoding.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace chainlib;
using namespace chainlib::evm;
using namespace chainlib::test;

namespace {

const std::string kUsdt = "0xdAC17F958D2ee523a2206206994597C13D831ec7";
const char* const kRefused = "The network refused the transaction; nothing was sent.";

U256 q(const Json& v) { return fromQuantity(v.get<std::string>()); }

Reply rpcError(int status, const std::string& message, int code = -32000) {
  return Reply::json({{"jsonrpc", "2.0"}, {"id", 1}, {"error", {{"code", code}, {"message", message}}}}, status);
}

// Settings for a chain behind `url`: a receipt wait of `waitMs` (short where it must run out), and
// another transaction at a payment's nonce counted as proof once `goneDepth` blocks deep.
ChainSettings behind(const std::string& url, int waitMs = 300, int goneDepth = 3) {
  ChainSettings s = evmSettings(url, url, url, 20, waitMs);
  s.values["evm.goneDepth"] = std::to_string(goneDepth);
  return s;
}

// What the recipient holds of the asset a chain object sends.
U256 held(const AnvilNode& node, const std::string& asset) {
  if (asset == "ethereum") return q(node.rpc("eth_getBalance", {kRecipient, "latest"}));
  Json r = node.rpc("eth_call", {{{"to", kUsdt}, {"data", toPrefixedHex(evm::abi::balanceOf(requireAddress(kRecipient)))}}, "latest"});
  return evm::abi::decodeUint(fromHex(r.get<std::string>()));
}

// A fresh node on chain 1; Tether in place with units for the wallet when `asset` is "usdt".
std::unique_ptr<AnvilNode> nodeFor(const std::string& asset) {
  auto node = std::make_unique<AnvilNode>(AnvilNode::Options{1, true});
  if (asset == "usdt") {
    node->setCode(kUsdt, readPeerJson("contracts.json")["TestToken"]);
    node->sendFrom(kDevAccount1, kUsdt,
                   toPrefixedHex(evm::abi::call("mint(address,uint256)",
                                           evm::abi::Encoder().address(requireAddress(kWallet)).uint(U256(1000000)))));
  }
  return node;
}

// A chain scripted for the proof of a used nonce, in the nodes' answer shapes: the wallet's
// nonce 4 used by the payment `hash` in block `minedIn`, the counts at block numbers saying it used
// from `countsUsedFrom` on (a backend on another fork, or a block behind, may say so a block
// early), the payment's receipt by hash shown or not (or answered as a node still building its
// index answers it), and every block and block's receipts served.
struct ScriptedChain {
  HttpDouble http;
  std::string hash = "0x" + std::string(64, 'a');
  std::uint64_t head = 1000;
  std::optional<std::uint64_t> minedIn = 960;
  std::uint64_t countsUsedFrom = 959;
  std::string status = "0x1";
  // What a look-up by hash answers: "none" (null), "receipt", or "indexing" (the error).
  std::string byHash = "none";

  static std::string blockHash(std::uint64_t n) {
    std::string digits = toHexQuantity(BigInt(n)).substr(2);
    return "0x" + std::string(64 - digits.size(), 'e') + digits;
  }
  bool lists(std::uint64_t n) const { return minedIn && n == *minedIn; }

  ScriptedChain() {
    const std::string wallet = lowered(kWallet);
    http.jsonRpc("/", {
        {"eth_blockNumber", [this](const Json&) { return Json(toHexQuantity(BigInt(head))); }},
        {"eth_getTransactionCount", [this](const Json& p) {
           const std::string tag = p[1];
           if (tag == "latest" || tag == "pending") return Json("0x5");
           const auto n = static_cast<std::uint64_t>(parseHexQuantity(tag));
           if (n > head) throw RpcFailure{-32000, "header not found"};
           return Json(n >= countsUsedFrom ? "0x5" : "0x4");
         }},
        {"eth_getTransactionReceipt", [this](const Json& p) -> Json {
           if (byHash == "indexing") throw RpcFailure{-32000, EvmBalancer::kIndexing};
           if (byHash == "none" || !minedIn) return nullptr;
           return receipt(*minedIn, p[0]);
         }},
        {"eth_getTransactionByHash", [this](const Json&) -> Json {
           if (byHash == "indexing") throw RpcFailure{-32000, EvmBalancer::kIndexing};
           return nullptr;
         }},
        {"eth_getBlockByNumber", [this, wallet](const Json& p) -> Json {
           const auto n = static_cast<std::uint64_t>(parseHexQuantity(p[0].get<std::string>()));
           if (n > head) return nullptr;
           Json txs = Json::array();
           if (lists(n))
             txs.push_back({{"blockHash", blockHash(n)}, {"blockNumber", toHexQuantity(BigInt(n))}, {"from", wallet},
                            {"gas", "0x5208"}, {"hash", hash}, {"nonce", "0x4"}, {"to", lowered(kRecipient)},
                            {"transactionIndex", "0x0"}, {"type", "0x2"}, {"value", "0x309"}});
           return Json{{"hash", blockHash(n)}, {"number", toHexQuantity(BigInt(n))}, {"transactions", txs}};
         }},
        {"eth_getBlockReceipts", [this](const Json& p) -> Json {
           const auto n = static_cast<std::uint64_t>(parseHexQuantity(p[0].get<std::string>()));
           if (n > head) return nullptr;
           Json receipts = Json::array();
           if (lists(n)) receipts.push_back(receipt(n, hash));
           return receipts;
         }},
    });
  }

  Json receipt(std::uint64_t n, const std::string& of) const {
    return {{"blockHash", blockHash(n)}, {"blockNumber", toHexQuantity(BigInt(n))}, {"contractAddress", nullptr},
            {"cumulativeGasUsed", "0x5208"}, {"effectiveGasPrice", "0x44103f3"}, {"from", lowered(kWallet)},
            {"gasUsed", "0x5208"}, {"logs", Json::array()}, {"status", status}, {"to", lowered(kRecipient)},
            {"transactionHash", of}, {"transactionIndex", "0x0"}, {"type", "0x2"}};
  }
  PaymentRecord record() const {
    return {.hash = hash, .from = kWallet, .nonce = "4", .signedAtHeight = "900"};
  }
  std::size_t requestCount() const { return http.requests().size(); }
};

// Another transaction of the wallet (to someone else), mined at the next nonce.
void spendNonceElsewhere(const AnvilNode& node) {
  node.waitReceipt(node.rpc("eth_sendTransaction", {{{"from", kWallet}, {"to", kDevAccount1}, {"value", "0x1"}}}));
}

}  // namespace

// The provider's answers that made a payment the network took read as "not sent", each with the
// recipient paid once: a payment taken is sent or pending (never failed), and where the user
// would try again after a failure, the retry goes straight to the node. Control rows: refusals
// of a first post no node holds, and a nonce another transaction took deep enough, still fail.
TEST(EvmSettle, BehindABalancerTheRecipientIsPaidOnce) {
  struct Row {
    std::string name;
    std::function<void(EvmBalancer&, const AnvilNode&)> arrange;
    std::string outcome;
    std::string text;  // of a failure
  };
  const std::string nonceLow = *ETHErrorDictionary().find("nonce too low");
  const std::vector<Row> taken = {
      {"the wait ends with the count passed while look-ups by hash trail",
       [](EvmBalancer& b, const AnvilNode&) { b.lagFor(1000, EvmBalancer::byHash); }, "pending", ""},
      {"a gateway posted the bytes again once mined: nonce too low, look-ups by hash trail",
       [](EvmBalancer& b, const AnvilNode&) {
         b.postNextTwice();
         b.lagFor(1000, EvmBalancer::byHash);
       },
       "pending", ""},
      {"HTTP 400 carrying the JSON-RPC error already known",
       [](EvmBalancer& b, const AnvilNode&) { b.answerNextPost(rpcError(400, "already known"), true); }, "sent", ""},
      {"HTTP 400 carrying Besu's Known transaction",
       [](EvmBalancer& b, const AnvilNode&) { b.answerNextPost(rpcError(400, "Known transaction"), true); }, "sent", ""},
      {"HTTP 403 carrying ALREADY KNOWN",
       [](EvmBalancer& b, const AnvilNode&) { b.answerNextPost(rpcError(403, "ALREADY KNOWN"), true); }, "sent", ""},
      {"HTTP 400 carrying the words in the error's data",
       [](EvmBalancer& b, const AnvilNode&) {
         b.answerNextPost(Reply::json({{"jsonrpc", "2.0"}, {"id", 1},
                                       {"error", {{"code", -32000}, {"message", "rejected"}, {"data", "already known"}}}},
                                      400),
                          true);
       },
       "sent", ""},
      {"a relay's plain-text 409: transaction already in the block chain",
       [](EvmBalancer& b, const AnvilNode&) {
         b.answerNextPost(Reply{409, "transaction already in the block chain", "text/plain"}, true);
       },
       "sent", ""},
  };
  const std::vector<Row> controls = {
      {"HTML 400, nothing forwarded",
       [](EvmBalancer& b, const AnvilNode&) { b.answerNextPost(Reply{400, "<html>bad request</html>", "text/html"}, false); },
       "failed", kRefused},
      {"a first post refused for funds, no node holds it",
       [](EvmBalancer& b, const AnvilNode&) {
         b.answerNextPost(rpcError(400, "insufficient funds for gas * price + value"), false);
       },
       "failed", *ETHErrorDictionary().find("insufficient funds")},
      {"nonce too low: taken by another transaction three blocks deep (a backend gave a stale nonce)",
       [](EvmBalancer& b, const AnvilNode& node) {
         spendNonceElsewhere(node);
         node.rpc("anvil_mine", {"0x3"});
         b.lagFor(10, EvmBalancer::pendingCount);
       },
       "failed", nonceLow},
  };
  struct Case {
    std::string asset;
    const Row* row;
  };
  std::vector<Case> cases;
  for (const auto& asset : {"ethereum", "usdt"})
    for (const auto& row : taken) cases.push_back({asset, &row});
  for (const auto& row : controls) cases.push_back({"ethereum", &row});

  for (const auto& c : cases) {
    const Row& row = *c.row;
    SCOPED_TRACE(c.asset + ": " + row.name);
    auto node = nodeFor(c.asset);
    EvmBalancer balancer(node->url());
    row.arrange(balancer, *node);
    // A wait that ends only where nothing can show the receipt.
    auto chain = buildChain<Ethereum>(c.asset, behind(balancer.url(), row.outcome == "pending" ? 300 : 20000));
    const std::string amount = c.asset == "ethereum" ? "777" : "250000";
    const U256 before = held(*node, c.asset);

    PaymentRecord record;
    const SendOutcome out = sendOutcome([&] { return chain->makeTransation(kWalletKey, kRecipient, amount, {.record = &record}); });
    EXPECT_EQ(out.kind, row.outcome) << out.text;
    if (out.kind == "failed") {
      EXPECT_EQ(out.text, row.text);
      // Nothing is held: the user sends again, once the backends agree.
      auto direct = buildChain(c.asset, behind(node->url(), 20000));
      EXPECT_EQ(sendOutcome([&] { return direct->makeTransation(kWalletKey, kRecipient, amount); }).kind, "sent");
    } else {
      EXPECT_EQ(out.hash, record.hash);
      node->waitReceipt(record.hash);
      // Held under its hash: behind the balancer the block that used its nonce shows it mined.
      EXPECT_EQ(chain->paymentState(record), PaymentState::mined);
      EXPECT_EQ(chain->repost(record), PaymentState::mined);
    }
    EXPECT_EQ(held(*node, c.asset) - before, U256(parseInteger(amount))) << "the recipient is paid once";
  }
}

// Another transaction at a payment's nonce lets the payment go only once its block is the set
// depth under the head, as a later answer states it; before that, and when the blocks cannot be
// read at one height (a backend that lags answers every count), the payment stays held.
TEST(EvmSettle, AnotherTransactionAtTheNonceLetsThePaymentGoOnlyOnceDeep) {
  AnvilNode node(AnvilNode::Options{1, false});
  EvmBalancer balancer(node.url());
  auto chain = buildChain<Ethereum>("ethereum", behind(balancer.url(), 300, 4));
  PaymentRecord record;
  ASSERT_EQ(sendOutcome([&] { return chain->makeTransation(kWalletKey, kRecipient, "777", {.record = &record}); }).kind,
            "pending");
  EXPECT_EQ(record.nonce, "0");
  // The node drops it, and the wallet's other transaction takes its nonce.
  node.rpc("anvil_dropTransaction", {record.hash});
  node.rpc("eth_sendTransaction", {{{"from", kWallet}, {"to", kDevAccount1}, {"value", "0x1"}, {"nonce", "0x0"}}});
  node.rpc("evm_mine");
  const U256 before = q(node.rpc("eth_getBalance", {kRecipient, "latest"}));
  for (int depth = 0; depth < 4; ++depth) {
    SCOPED_TRACE(depth);
    EXPECT_EQ(chain->paymentState(record), PaymentState::pending);
    EXPECT_EQ(chain->repost(record), PaymentState::pending);
    node.rpc("evm_mine");
  }
  // Four blocks deep. A backend four blocks behind answers every count and block while the head
  // comes from another: nothing is proven.
  balancer.lagFor(4, [](const Json& r) { return r["method"] != "eth_blockNumber"; });
  EXPECT_EQ(chain->paymentState(record), PaymentState::pending);
  balancer.lagFor(0, nullptr);
  EXPECT_EQ(chain->paymentState(record), PaymentState::gone);
  EXPECT_EQ(chain->repost(record), PaymentState::gone);
  EXPECT_EQ(q(node.rpc("eth_getBalance", {kRecipient, "latest"})), before);
}

// On a node that keeps the state of recent blocks only, the counts cannot find the block that took
// a payment's nonce once it is older than the kept states; the block bodies can. A payment whose
// nonce another transaction took reads gone once that block is deep enough, found among the
// blocks after its signing (or, for an older record without that height, below the oldest count
// shown used), within the bound; its own block shows it mined; beyond the bound nothing is
// proven, and as its bytes can never be mined later it reads unproven.
TEST(EvmSettle, OnANodeKeepingRecentStateOnlyTheBlocksProveTheNonceTaken) {
  struct Row {
    std::string name;
    std::string words;   // the node's answer for a count at a block no longer kept
    int before;          // blocks mined between the signing and the block that takes the nonce
    int after;           // blocks mined after it
    bool ownMined;       // the payment itself takes its nonce (its look-ups by hash trail)
    bool withHeight;     // the record keeps the head at signing
    int goneDepth;
    int proofBlocks;
    PaymentState expected;
  };
  const std::string headerNotFound = "header not found";
  const std::vector<Row> rows = {
      {"taken 20 blocks deep, 8 states kept", EvmBalancer::kMissingTrieNode, 3, 20, false, true, 4, 256, PaymentState::gone},
      {"the node says header not found", headerNotFound, 3, 20, false, true, 4, 256, PaymentState::gone},
      {"taken, not yet deep enough", EvmBalancer::kMissingTrieNode, 3, 20, false, true, 30, 256, PaymentState::pending},
      {"taken far from both ends of a small bound", EvmBalancer::kMissingTrieNode, 40, 40, false, true, 4, 10,
       PaymentState::unproven},
      {"an older record without its height: read down from the oldest count", EvmBalancer::kMissingTrieNode, 40, 20,
       false, false, 4, 256, PaymentState::gone},
      {"its own block, look-ups by hash trailing", EvmBalancer::kMissingTrieNode, 3, 20, true, true, 4, 256,
       PaymentState::mined},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    AnvilNode node(AnvilNode::Options{1, true});
    node.rpc("anvil_mine", {"0x5"});
    EvmBalancer balancer(node.url());
    ChainSettings settings = behind(balancer.url(), 20000, row.goneDepth);
    settings.values["evm.proofBlocks"] = std::to_string(row.proofBlocks);
    auto chain = buildChain<Ethereum>("ethereum", settings);
    PaymentRecord record;
    if (!row.ownMined) {
      record = signedOnly(*chain, "777");
      EXPECT_EQ(record.signedAtHeight, "5");
      node.rpc("anvil_mine", {toQuantity(U256(row.before))});
      spendNonceElsewhere(node);
    } else {
      node.rpc("anvil_mine", {toQuantity(U256(row.before))});
      chain->makeTransation(kWalletKey, kRecipient, "777", {.record = &record});
      balancer.lagFor(1000, EvmBalancer::byHash);
    }
    ASSERT_EQ(record.nonce, "0");
    node.rpc("anvil_mine", {toQuantity(U256(row.after))});
    if (!row.withHeight) record.signedAtHeight.reset();
    balancer.keepStates(8, row.words);
    EXPECT_EQ(chain->paymentState(record), row.expected);
    if (row.expected == PaymentState::gone) {
      EXPECT_EQ(chain->repost(record), PaymentState::gone);
    }
  }
}

// A nonce used at the head means the held bytes can never be mined later, so the hold ends. On a
// node that keeps the state of its last 128 blocks, a nonce taken more than 128 blocks after the
// signing lies past the counts and, checked 300 or 1000 blocks later, past both ends of one
// check's reading: the blocks are read a few per check, each check going on where the last one
// stopped (the record's proofProgress), until the taker is found (gone, or mined when it is the
// payment itself) or the bound is spent (unproven). Every check costs a bounded number of
// requests. Control: an archive node's counts find the taking block in the first check.
TEST(EvmSettle, AUsedNonceEndsTheHoldAtABoundedCostPerCheck) {
  struct Row {
    std::string name;
    bool recentStatesOnly;
    bool ownTakes;      // the payment itself takes the nonce, its look-ups by hash trailing
    int afterTaker;     // blocks mined after the one that takes the nonce
    int proofBlocks;    // the bound over all checks; 0: the default
    PaymentState expected;
    int checks;         // the most checks until it is settled
  };
  const std::vector<Row> rows = {
      {"archive node, another transaction, +1000", false, false, 1000, 0, PaymentState::gone, 1},
      {"128 states, another transaction, +300: not met within the default bound", true, false, 300, 0,
       PaymentState::unproven, 8},
      {"128 states, another transaction, +1000", true, false, 1000, 0, PaymentState::unproven, 8},
      {"128 states, another transaction, +300, a wider bound", true, false, 300, 1024, PaymentState::gone, 12},
      {"128 states, the payment itself, +300, a wider bound", true, true, 300, 1024, PaymentState::mined, 12},
  };
  // A receipt and the head, the counts that find the oldest kept state, a check's 32 blocks and
  // the head again.
  constexpr std::size_t kMostRequests = 48;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    AnvilNode node(AnvilNode::Options{1, true});
    node.rpc("anvil_mine", {"0x5"});
    EvmBalancer balancer(node.url());
    ChainSettings settings = behind(balancer.url(), 20000, 64);
    if (row.proofBlocks) settings.values["evm.proofBlocks"] = std::to_string(row.proofBlocks);
    auto chain = buildChain<Ethereum>("ethereum", settings);
    PaymentRecord record = signedOnly(*chain, "777");
    ASSERT_EQ(record.signedAtHeight, "5");
    node.rpc("anvil_mine", {toQuantity(U256(200))});
    if (row.ownTakes) {
      node.waitReceipt(node.rpc("eth_sendRawTransaction", {"0x" + record.signedBytes}).get<std::string>());
      balancer.lagFor(100000, EvmBalancer::byHash);
    } else {
      spendNonceElsewhere(node);
    }
    node.rpc("anvil_mine", {toQuantity(U256(row.afterTaker))});
    if (row.recentStatesOnly) balancer.keepStates(128);

    PaymentState state = PaymentState::pending;
    int checks = 0;
    while (state == PaymentState::pending && checks < row.checks + 1) {
      ++checks;
      const std::size_t before = balancer.methods().size();
      state = chain->paymentState(record);
      EXPECT_LE(balancer.methods().size() - before, kMostRequests) << "check " << checks;
    }
    EXPECT_EQ(state, row.expected);
    EXPECT_LE(checks, row.checks);
    // Settled for good: a later check, from the kept progress, reads the same.
    EXPECT_EQ(chain->paymentState(record), row.expected);
  }
}

// The stored progress is read only as this code writes it for the payment's own nonce: anything
// else (empty, another nonce's, heights past the head, a block that lists nothing at the nonce,
// an empty range turned round, blocks above the range that lie below it) starts the proof again,
// which finds the taker as if none were kept.
TEST(EvmSettle, StoredProgressThatDoesNotFitStartsTheProofAgain) {
  AnvilNode node(AnvilNode::Options{1, true});
  node.rpc("anvil_mine", {"0x5"});
  EvmBalancer balancer(node.url());
  auto chain = buildChain<Ethereum>("ethereum", behind(balancer.url(), 20000, 4));
  const PaymentRecord held = signedOnly(*chain, "777");
  node.rpc("anvil_mine", {"0x3"});
  spendNonceElsewhere(node);
  node.rpc("anvil_mine", {"0x14"});
  balancer.keepStates(8);
  for (const std::string stored :
       {"", "garbage", "evm nonce=1 low=- top=20 read=999", "evm nonce=0 low=- top=99999999999 read=0",
        "evm nonce=0 taker=3", "evm nonce=0 low=25 top=20 read=0", "evm nonce=0 low=5 top=20 read=99999999999999999999",
        "evm nonce=0 nonce=0 taker=9", "evm nonce=0 low=5 top=20 read=0 used=99999",
        "evm nonce=0 low=5 top=20 read=0 used=10 past=3", "evm nonce=0 low=5 top=20 read=0 used=10 past=99999"}) {
    SCOPED_TRACE(stored);
    PaymentRecord record = held;
    record.proofProgress = stored;
    EXPECT_EQ(chain->paymentState(record), PaymentState::gone);
    EXPECT_EQ(record.proofProgress, "evm nonce=0 taker=9");
  }
}

// A payment the network took but failed (a receipt with status 0) is its own outcome, beside a
// successful one, on every road that looks it up: the check, the post again, and the cancel's
// look-up before anything is signed. Where the look-ups by hash trail, or the node is still
// building its transaction index (go-ethereum answers each such look-up with -32000 "transaction
// indexing is in progress" for hours after a restart), the block that used the nonce and that
// block's receipts, which need no index, say the same. On anvil.
TEST(EvmSettle, APaymentTheNetworkTookButFailedReadsFailedOnEveryRoad) {
  struct LookUps {
    std::string name;
    std::function<void(EvmBalancer&)> arrange;
  };
  const std::vector<LookUps> lookUps = {
      {"look-ups by hash answer", [](EvmBalancer&) {}},
      {"look-ups by hash trail", [](EvmBalancer& b) { b.lagFor(100000, EvmBalancer::byHash); }},
      {"transaction indexing is in progress",
       [](EvmBalancer& b) { b.failFor(EvmBalancer::byHash, -32000, EvmBalancer::kIndexing); }},
  };
  for (const bool reverts : {false, true}) {
    for (const auto& l : lookUps) {
      SCOPED_TRACE(std::string(reverts ? "reverted, " : "succeeded, ") + l.name);
      AnvilNode node(AnvilNode::Options{1, true});
      EvmBalancer balancer(node.url());
      auto chain = buildChain<Ethereum>("ethereum", behind(balancer.url(), 20000, 3));
      const PaymentRecord held = signedOnly(*chain, "777");
      // Code at the recipient that reverts every call: the payment, signed as a plain transfer,
      // fails once mined, its fee paid.
      if (reverts) node.setCode(kRecipient, "0x60006000fd");
      const U256 before = q(node.rpc("eth_getBalance", {kRecipient, "latest"}));
      node.waitReceipt(node.rpc("eth_sendRawTransaction", {"0x" + held.signedBytes}).get<std::string>());
      ASSERT_EQ(node.rpc("eth_getTransactionReceipt", {held.hash})["status"], reverts ? "0x0" : "0x1");
      l.arrange(balancer);

      const PaymentState expected = reverts ? PaymentState::failed : PaymentState::mined;
      EXPECT_EQ(chain->paymentState(held), expected);
      EXPECT_EQ(chain->repost(held), expected);
      const auto posts = [&] {
        const auto methods = balancer.methods();
        return std::count(methods.begin(), methods.end(), "eth_sendRawTransaction");
      };
      const auto postedBefore = posts();
      bool signedOne = false;
      const std::string ended = errorOf([&] {
        chain->cancelPayment(kWalletKey, held, {.onSigned = [&](const PaymentRecord&) { signedOne = true; }});
      });
      EXPECT_EQ(ended, reverts ? kHeldPaymentFailedText : kHeldPaymentMinedText);
      EXPECT_FALSE(signedOne);
      EXPECT_EQ(posts(), postedBefore) << "the cancel posts nothing";
      EXPECT_EQ(q(node.rpc("eth_getBalance", {kRecipient, "latest"})) - before, U256(reverts ? 0 : 777));
    }
  }
}

// One count that contradicts the block it names proves nothing. The count at block 959 says the
// nonce used while block 959 lists nothing at it (the payment is in 960: a backend a block behind,
// or on another fork): the check leaves the payment pending, never unproven, and the next check
// reads it from its receipt; where no receipt comes (the node builds its index), the search of the
// blocks goes on from its cursor across checks, never narrowed to the block the counts named,
// and finds it mined or failed from its block's receipts, at a bounded cost per check. A nonce
// that no block shows taken reads unproven only once its use is as deep as "gone" needs.
TEST(EvmSettle, ACountThatContradictsItsBlockProvesNothing) {
  struct Row {
    std::string name;
    std::string byHash;                    // the look-ups by hash from the second check on
    std::string status;                    // of the payment's receipt
    std::optional<std::uint64_t> minedIn;  // none: no block lists the nonce
    PaymentState expected;
    int checks;                            // the most checks until it reads so
  };
  const std::vector<Row> rows = {
      {"the receipt shows at the next check", "receipt", "0x1", 960, PaymentState::mined, 2},
      {"the receipt shows at the next check, failed", "receipt", "0x0", 960, PaymentState::failed, 2},
      {"no receipt: its block found by the search", "indexing", "0x1", 960, PaymentState::mined, 4},
      {"no receipt: its block found by the search, failed", "indexing", "0x0", 960, PaymentState::failed, 4},
      {"no receipt, low in the range: found from the signing up", "none", "0x1", 930, PaymentState::mined, 4},
  };
  constexpr std::size_t kMostRequests = 64;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedChain net;
    net.minedIn = row.minedIn;
    net.countsUsedFrom = *row.minedIn - 1;
    net.status = row.status;
    ChainSettings settings = behind(net.http.url() + "/", 20000, 3);
    auto chain = buildChain<Ethereum>("ethereum", settings);
    const PaymentRecord record = net.record();
    EXPECT_EQ(chain->paymentState(record), PaymentState::pending) << "one contradicting count proves nothing";
    EXPECT_TRUE(record.proofProgress);
    net.byHash = row.byHash;
    PaymentState state = PaymentState::pending;
    int checks = 1;
    while (state == PaymentState::pending && checks < row.checks + 1) {
      ++checks;
      const std::size_t before = net.requestCount();
      state = chain->paymentState(record);
      EXPECT_LE(net.requestCount() - before, kMostRequests) << "check " << checks;
    }
    EXPECT_EQ(state, row.expected);
    EXPECT_LE(checks, row.checks);
    EXPECT_EQ(chain->paymentState(record), row.expected) << "settled for good";
  }

  // The nonce used at the head, and no block from the signing up lists it: pending once the
  // blocks are all read, until the head is three blocks (the depth) past the first check.
  ScriptedChain net;
  net.minedIn.reset();
  net.byHash = "indexing";
  auto chain = buildChain<Ethereum>("ethereum", behind(net.http.url() + "/", 20000, 3));
  const PaymentRecord record = net.record();
  for (int check = 1; check <= 6; ++check) {
    SCOPED_TRACE(check);
    EXPECT_EQ(chain->paymentState(record), PaymentState::pending);
  }
  net.head = 1002;
  EXPECT_EQ(chain->paymentState(record), PaymentState::pending);
  net.head = 1003;
  EXPECT_EQ(chain->paymentState(record), PaymentState::unproven);
}

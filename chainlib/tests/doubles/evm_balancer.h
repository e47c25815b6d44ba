#pragma once
// A loopback stand-in for an EVM provider that spreads calls over several backends behind one
// address: the upstream node as it is, and the same node seen some blocks behind, as a backend
// that lags or whose transaction index trails its state. The test chooses which calls go behind,
// may have a broadcast answered as a relay or a retrying gateway would answer it, and may have the
// backends keep the state of recent blocks only, as full nodes do.
//
//   EvmBalancer balancer(node.url());
//   balancer.lagFor(1000, EvmBalancer::byHash);  // receipts and look-ups by hash see nothing new
//   ... chain settings pointing at balancer.url() ...
#include "doubles/http_double.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace chainlib::test {

class EvmBalancer {
 public:
  explicit EvmBalancer(std::string upstreamUrl);

  std::string url() const { return http_.url() + "/"; }

  // Requests for which `behind` answers true are answered as a backend `blocks` under the
  // upstream's head answers them: its head, counts, blocks and blocks' receipts are those of that
  // height (a number above it: an error, or no block); a receipt or transaction look-up finds
  // only what was mined at or below it.
  void lagFor(std::uint64_t blocks, std::function<bool(const Json& request)> behind);
  // Reads of state (counts, balances, calls, code) at a block number more than `blocks` under the
  // upstream's head are answered with the JSON-RPC error `words`, as a node that keeps only the
  // state of recent blocks answers them; blocks themselves are still served.
  void keepStates(std::uint64_t blocks, std::string words = kMissingTrieNode);
  static constexpr const char* kMissingTrieNode =
      "missing trie node 4a7c6e2b9f3d1c0e8b5a7f6d4c3b2a1908f7e6d5c4b3a29180f7e6d5c4b3a291 (path ) <nil>";

  // Requests for which `which` answers true are answered with the JSON-RPC error `code` and
  // `message` (its data the message again, as go-ethereum gives it), as a node still building its
  // transaction index answers every look-up by hash ("transaction indexing is in progress").
  void failFor(std::function<bool(const Json& request)> which, int code, std::string message);
  static constexpr const char* kIndexing = "transaction indexing is in progress";

  // The next broadcast is forwarded to the upstream (or not) and answered with `reply` instead;
  // `meanwhile` runs first (the chain moving on while the post is on its way).
  void answerNextPost(Reply reply, bool forward, std::function<void()> meanwhile = {});
  // The next broadcast is forwarded, and once the upstream has mined it forwarded again with
  // the same bytes; the second answer is returned (a gateway that retried after a time-out).
  void postNextTwice();

  // Every JSON-RPC method received, in order.
  std::vector<std::string> methods() const;

  // Look-ups by hash: the receipt and the transaction.
  static bool byHash(const Json& request);
  // A count at "pending": the nonce a send takes.
  static bool pendingCount(const Json& request);

 private:
  Reply handle(const RecordedRequest& request);
  Json forward(const Json& request) const;
  Json behind(const Json& request, std::uint64_t lag) const;
  Reply post(const Json& request);
  // The upstream's head.
  std::uint64_t upstreamHead() const;
  // Whether `request` reads state at a block no longer kept.
  bool pruned(const Json& request) const;

  std::string upstream_;
  mutable std::mutex mutex_;
  std::uint64_t lag_ = 0;
  std::function<bool(const Json&)> behind_;
  std::function<bool(const Json&)> failing_;
  int failCode_ = 0;
  std::string failMessage_;
  std::optional<std::uint64_t> keptStates_;
  std::string prunedWords_;
  struct Instead {
    Reply reply;
    bool forward;
    std::function<void()> meanwhile;
  };
  std::optional<Instead> nextPost_;
  bool postTwice_ = false;
  std::vector<std::string> methods_;
  HttpDouble http_;
};

}  // namespace chainlib::test

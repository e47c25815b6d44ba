/*
 * Each request posted to the loopback server is recorded by method name and then takes one road. A
 * broadcast goes to post(), which may replace its answer or send its bytes twice. Any other call
 * is tried against the failure predicate, then the pruning rule, then the lag predicate, and the
 * first that matches decides the answer; what none of them claims is forwarded as it came.
 * Settings are copied out under the mutex, so no upstream call and no test callback runs while it
 * is held.
 */
#include "doubles/evm_balancer.h"

#include <chainlib/encoding.h>
#include <chainlib/hash.h>
#include <chainlib/http_client.h>
#include <chainlib/units.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace chainlib::test {
namespace {

// How often the upstream is asked whether a broadcast was mined (every 10 ms) before a second
// post goes anyway.
constexpr int kMinedLooks = 3000;

// Throws when the value is not a JSON string, a null result for instance; inside a request
// HttpDouble turns that into a 500 answer.
std::uint64_t number(const Json& quantity) {
  return static_cast<std::uint64_t>(parseHexQuantity(quantity.get<std::string>()));
}

std::string quantity(std::uint64_t n) { return toHexQuantity(BigInt(n)); }

// The id is echoed because JSON-RPC pairs an answer with its request by it; a request without one
// gets id 1.
Json answer(const Json& request, Json result) {
  return {{"jsonrpc", "2.0"}, {"id", request.value("id", Json(1))}, {"result", std::move(result)}};
}

Json failure(const Json& request, int code, const std::string& message) {
  return {{"jsonrpc", "2.0"}, {"id", request.value("id", Json(1))}, {"error", {{"code", code}, {"message", message}}}};
}

}  // namespace

EvmBalancer::EvmBalancer(std::string upstreamUrl) : upstream_(std::move(upstreamUrl)) {
  // The handler uses the other members through `this`. http_ is declared last, so it is destroyed
  // first and its server thread has ended before the mutex and settings go.
  http_.handle("POST", "/", [this](const RecordedRequest& r) { return handle(r); });
}

void EvmBalancer::lagFor(std::uint64_t blocks, std::function<bool(const Json&)> behind) {
  std::lock_guard lock(mutex_);
  lag_ = blocks;
  behind_ = std::move(behind);
}

void EvmBalancer::keepStates(std::uint64_t blocks, std::string words) {
  std::lock_guard lock(mutex_);
  keptStates_ = blocks;
  prunedWords_ = std::move(words);
}

void EvmBalancer::failFor(std::function<bool(const Json&)> which, int code, std::string message) {
  std::lock_guard lock(mutex_);
  failing_ = std::move(which);
  failCode_ = code;
  failMessage_ = std::move(message);
}

// Holds for one broadcast: a second call before that broadcast arrives replaces the first.
void EvmBalancer::answerNextPost(Reply reply, bool forward, std::function<void()> meanwhile) {
  std::lock_guard lock(mutex_);
  nextPost_ = Instead{std::move(reply), forward, std::move(meanwhile)};
}

void EvmBalancer::postNextTwice() {
  std::lock_guard lock(mutex_);
  postTwice_ = true;
}

std::vector<std::string> EvmBalancer::methods() const {
  std::lock_guard lock(mutex_);
  return methods_;
}

bool EvmBalancer::byHash(const Json& request) {
  const std::string method = request.value("method", "");
  return method == "eth_getTransactionReceipt" || method == "eth_getTransactionByHash";
}

bool EvmBalancer::pendingCount(const Json& request) {
  // The method is tested first because operator[] on a const Json needs the key to exist; the size
  // test guards the index in the same way.
  return request.value("method", "") == "eth_getTransactionCount" && request["params"].size() > 1 &&
         request["params"][1] == "pending";
}

Reply EvmBalancer::handle(const RecordedRequest& recorded) {
  const Json request = recorded.json();
  std::function<bool(const Json&)> behind;
  std::function<bool(const Json&)> failing;
  std::uint64_t lag = 0;
  {
    // The predicates are copied so that they run unlocked: one that called methods() under this
    // mutex would deadlock. The lag is copied in the same step, so it belongs to the predicate it
    // was set with.
    std::lock_guard lock(mutex_);
    methods_.push_back(request.value("method", ""));
    behind = behind_;
    failing = failing_;
    lag = lag_;
  }
  // Broadcasts leave here, so the predicates of failFor and lagFor never see one.
  if (request.value("method", "") == "eth_sendRawTransaction") return post(request);
  if (failing && failing(request)) {
    std::lock_guard lock(mutex_);
    Json error = failure(request, failCode_, failMessage_);
    error["error"]["data"] = failMessage_;
    return Reply::json(error);
  }
  if (pruned(request)) {
    std::lock_guard lock(mutex_);
    return Reply::json(failure(request, -32000, prunedWords_));
  }
  // The local copy hides the member function of the same name, hence `this->`.
  if (behind && behind(request)) return Reply::json(this->behind(request, lag));
  return Reply::json(forward(request));
}

Json EvmBalancer::forward(const Json& request) const {
  // The client is local to the call, so requests served at the same time share no connection
  // state.
  HttpClient client(HttpClient::Options{.baseUrl = "", .headers = {}, .acceptAllStatus = true});
  return Json::parse(client.post(upstream_, request.dump(), {{"Content-Type", "application/json"}}).body);
}

std::uint64_t EvmBalancer::upstreamHead() const {
  return number(forward({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "eth_blockNumber"}, {"params", Json::array()}})["result"]);
}

bool EvmBalancer::pruned(const Json& request) const {
  std::optional<std::uint64_t> kept;
  {
    // Only the limit is read under the lock; upstreamHead() below is a network call.
    std::lock_guard lock(mutex_);
    kept = keptStates_;
  }
  const std::string method = request.value("method", "");
  if (!kept || (method != "eth_getTransactionCount" && method != "eth_getBalance" && method != "eth_call" &&
                method != "eth_getCode"))
    return false;
  const Json& params = request["params"];
  if (params.size() < 2 || !params[1].is_string()) return false;
  const std::string tag = params[1].get<std::string>();
  if (tag.rfind("0x", 0) != 0) return false;  // latest, pending, safe...
  // With 128 states kept and the head at 1000, block 872 is still served (872 + 128 = 1000) and
  // block 871 is refused. Adding to the block rather than subtracting from the head keeps the
  // unsigned numbers from wrapping on a chain shorter than the limit.
  return number(params[1]) + *kept < upstreamHead();
}

Json EvmBalancer::behind(const Json& request, std::uint64_t lag) const {
  const std::uint64_t upstream = upstreamHead();
  // A lag longer than the chain gives height 0 instead of wrapping round.
  const std::uint64_t head = upstream > lag ? upstream - lag : 0;
  const std::string method = request.value("method", "");
  // A block tag read at this backend's height; none above it.
  const auto at = [&](const Json& tag) -> std::optional<std::uint64_t> {
    const std::string text = tag.get<std::string>();
    if (text == "latest" || text == "pending" || text == "safe" || text == "finalized") return head;
    if (text == "earliest") return 0;
    const std::uint64_t n = number(tag);
    if (n > head) return std::nullopt;
    return n;
  };
  if (method == "eth_blockNumber") return answer(request, quantity(head));
  if (method == "eth_getTransactionCount" || method == "eth_getBlockByNumber" || method == "eth_getBlockReceipts") {
    // The tag is rewritten as a number and the upstream does the rest. With its head at 1000 and a
    // lag of 10, "latest" is asked as 0x3de (990). "pending" becomes the same number, so a count
    // leaves out transactions still in the mempool.
    Json moved = request;
    const std::size_t tagAt = method == "eth_getTransactionCount" ? 1 : 0;
    const auto n = at(request["params"][tagAt]);
    // Above this head a count is an error, while a block or its receipts are a null result.
    if (!n)
      return method == "eth_getTransactionCount" ? failure(request, -32000, "header not found") : answer(request, nullptr);
    moved["params"][tagAt] = quantity(*n);
    return forward(moved);
  }
  if (byHash(request)) {
    Json found = forward(request);
    const Json& result = found["result"];
    if (result.is_object()) {
      const auto block = result.find("blockNumber");
      // A transaction still in the mempool has a null block number and is hidden like one mined
      // above this head.
      if (block == result.end() || block->is_null() || number(*block) > head) return answer(request, nullptr);
    }
    return found;
  }
  // Other methods the predicate picks, eth_call and eth_getBalance among them, are answered at the
  // upstream's own head.
  return forward(request);
}

Reply EvmBalancer::post(const Json& request) {
  std::optional<Instead> instead;
  bool twice = false;
  {
    std::lock_guard lock(mutex_);
    // Swapping takes the one-shot settings and clears them in one step, so two broadcasts arriving
    // together cannot both use them.
    std::swap(instead, nextPost_);
    std::swap(twice, postTwice_);
  }
  if (instead) {
    if (instead->meanwhile) instead->meanwhile();
    if (instead->forward) forward(request);
    return instead->reply;
  }
  if (!twice) return Reply::json(forward(request));
  forward(request);
  // The hash is computed from the signed bytes, so the look-up does not depend on what the first
  // post answered.
  const std::string hash = "0x" + toHex(keccak256(fromHex(request["params"][0].get<std::string>())));
  const Json lookUp = {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "eth_getTransactionReceipt"}, {"params", {hash}}};
  // The sleeps add up to 30 seconds at most (3000 times 10 ms); the loop ends early at the first
  // receipt that is not null.
  for (int look = 0; look < kMinedLooks && forward(lookUp)["result"].is_null(); ++look)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return Reply::json(forward(request));
}

}  // namespace chainlib::test

#pragma once
// A Maya/THORChain quote endpoint on loopback: answers GET <prefix>/quote/swap with a scripted
// reply, or honestly for what was asked, and records the query of every request.
#include "doubles/http_double.h"

#include <mutex>
#include <optional>

namespace chainlib::test {

class SwapQuoteDouble {
 public:
  // `prefix` is the network path, "/mayachain" or "/thorchain".
  explicit SwapQuoteDouble(std::string prefix);

  // The answer every quote request gets from now on.
  void answer(Reply reply);
  // From now on every request gets typicalQuote() swapping to its own `to_asset` and paying its
  // own `destination`, after `delay`.
  void answerHonestly(std::chrono::milliseconds delay = std::chrono::milliseconds(0));
  // A typical successful answer of the node.
  static Json typicalQuote();

  std::string url() const { return http_.url(); }
  std::vector<RecordedRequest> quoteRequests() const { return http_.requests("GET", prefix_ + "/quote/swap"); }
  // Requests whose answer is decided (a later answer() no longer changes theirs).
  std::size_t requestCount() const {
    std::lock_guard l(mutex_);
    return answered_;
  }

 private:
  std::string prefix_;
  HttpDouble http_;
  mutable std::mutex mutex_;
  std::optional<Reply> fixed_;
  std::chrono::milliseconds honestDelay_{0};
  std::size_t answered_ = 0;
};

// The base URL of a port that refuses connections (a double that was started and stopped).
std::string unreachableUrl();

}  // namespace chainlib::test

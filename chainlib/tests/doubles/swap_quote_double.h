#pragma once
// A Maya/THORChain quote endpoint on loopback: answers GET <prefix>/quote/swap with a scripted
// reply and records the query of every request.
#include "doubles/http_double.h"

namespace chainlib::test {

class SwapQuoteDouble {
 public:
  // `prefix` is the network path, "/mayachain" or "/thorchain".
  explicit SwapQuoteDouble(std::string prefix) : prefix_(std::move(prefix)) {}

  // The answer every quote request gets from now on.
  void answer(Reply reply) { http_.reply("GET", prefix_ + "/quote/swap", std::move(reply)); }
  // A typical successful answer of the node.
  static Json typicalQuote();

  std::string url() const { return http_.url(); }
  std::vector<RecordedRequest> quoteRequests() const { return http_.requests("GET", prefix_ + "/quote/swap"); }
  std::size_t requestCount() const { return http_.requestCount(); }

 private:
  std::string prefix_;
  HttpDouble http_;
};

// The base URL of a port that refuses connections (a double that was started and stopped).
std::string unreachableUrl();

}  // namespace chainlib::test

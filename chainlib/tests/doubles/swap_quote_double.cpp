#include "doubles/swap_quote_double.h"

namespace chainlib::test {

SwapQuoteDouble::SwapQuoteDouble(std::string prefix) : prefix_(std::move(prefix)) {
  http_.handle("GET", prefix_ + "/quote/swap", [this](const RecordedRequest& r) {
    std::lock_guard l(mutex_);
    ++answered_;
    if (fixed_) return *fixed_;
    auto param = [&](const char* name) {
      auto it = r.params.find(name);
      return it == r.params.end() ? std::string() : it->second;
    };
    Json quote = typicalQuote();
    quote["memo"] = "=:" + param("to_asset") + ":" + param("destination") + ":0/3/0:pelko:50";
    quote["fees"]["asset"] = param("to_asset");
    Reply reply = Reply::json(quote);
    reply.delay = honestDelay_;
    return reply;
  });
}

void SwapQuoteDouble::answer(Reply reply) {
  std::lock_guard l(mutex_);
  fixed_ = std::move(reply);
}

void SwapQuoteDouble::answerHonestly(std::chrono::milliseconds delay) {
  std::lock_guard l(mutex_);
  fixed_.reset();
  honestDelay_ = delay;
}

Json SwapQuoteDouble::typicalQuote() {
  return Json::parse(R"({
    "inbound_address": "bc1qvaultaddressxyz",
    "expected_amount_out": "123456789",
    "expiry": 1700000000,
    "fees": {"affiliate": "1000", "asset": "ETH.ETH", "liquidity": "2000", "outbound": "300",
             "slippage_bps": 12, "total": "3300", "total_bps": "45"},
    "memo": "=:ETH.ETH:0xdest:0/3/0:pelko:50",
    "recommended_min_amount_in": "10000"
  })");
}

std::string unreachableUrl() {
  HttpDouble closed;
  std::string url = closed.url();
  closed.stop();
  return url;
}

}  // namespace chainlib::test

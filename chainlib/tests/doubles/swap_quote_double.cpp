#include "doubles/swap_quote_double.h"

namespace chainlib::test {

Json SwapQuoteDouble::typicalQuote() {
  return Json::parse(R"({
    "inbound_address": "bc1qvaultaddressxyz",
    "expected_amount_out": "123456789",
    "expiry": 1700000000,
    "fees": {"affiliate": "1000", "asset": "ETH.ETH", "liquidity": "2000", "outbound": "300",
             "slippage_bps": 12, "total": "3300", "total_bps": "45"},
    "memo": "=:ETH.ETH:0xabc:0/3/0:pelko:50",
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

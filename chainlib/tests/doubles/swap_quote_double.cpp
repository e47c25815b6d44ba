#include "doubles/swap_quote_double.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace chainlib::test {

SwapQuoteDouble::SwapQuoteDouble(std::string prefix)
    : prefix_(std::move(prefix)), vaults_(standardVaults()), pools_(thorchainPools()) {
  http_.handle("GET", prefix_ + "/quote/swap", [this](const RecordedRequest& r) {
    std::lock_guard l(mutex_);
    ++answered_;
    if (fixed_) return *fixed_;
    auto param = [&](const char* name, const std::string& otherwise = "") {
      auto it = r.params.find(name);
      return it == r.params.end() ? otherwise : it->second;
    };
    Json quote = typicalQuote();
    quote["memo"] = "=:" + param("to_asset") + ":" + param("destination") + ":0/" + param("streaming_interval", "3") +
                    "/" + param("streaming_quantity", "0") + ":" + param("affiliate") + ":" +
                    param("affiliate_bps", "0");
    quote["fees"]["asset"] = param("to_asset");
    const std::string from = param("from_asset");
    const std::string chain = from.substr(0, from.find('.'));
    for (const Json& entry : vaults_) {
      if (!entry.is_object() || entry.value("chain", "") != chain) continue;
      quote["inbound_address"] = entry.value("address", "");
      if (entry.contains("router")) quote["router"] = entry["router"];
    }
    Reply reply = Reply::json(quote);
    reply.delay = honestDelay_;
    return reply;
  });
  http_.handle("GET", prefix_ + "/inbound_addresses", [this](const RecordedRequest&) {
    std::lock_guard l(mutex_);
    return fixedVaults_ ? *fixedVaults_ : Reply::json(vaults_);
  });
  http_.handle("GET", prefix_ + "/pools", [this](const RecordedRequest&) {
    std::lock_guard l(mutex_);
    return fixedPools_ ? *fixedPools_ : Reply::json(pools_);
  });
}

void SwapQuoteDouble::listPools(Json list) {
  std::lock_guard l(mutex_);
  fixedPools_.reset();
  pools_ = std::move(list);
}

void SwapQuoteDouble::answerPools(Reply reply) {
  std::lock_guard l(mutex_);
  fixedPools_ = std::move(reply);
}

Json SwapQuoteDouble::thorchainPools() {
  // Beside the swap tests that read it; every program that links this double finds it from here.
  std::ifstream in(std::filesystem::path(__FILE__).parent_path() / ".." / "swaps" / "answers" / "thorchain_pools.json");
  if (!in) throw std::runtime_error("thorchain_pools.json not found");
  std::stringstream text;
  text << in.rdbuf();
  return Json::parse(text.str());
}

Json SwapQuoteDouble::poolEntry(const std::string& asset) {
  Json entry = thorchainPools().at(0);
  entry["asset"] = asset;
  entry.erase("short_code");
  return entry;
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

void SwapQuoteDouble::listVaults(Json list) {
  std::lock_guard l(mutex_);
  fixedVaults_.reset();
  vaults_ = std::move(list);
}

void SwapQuoteDouble::answerVaults(Reply reply) {
  std::lock_guard l(mutex_);
  fixedVaults_ = std::move(reply);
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

Json SwapQuoteDouble::vaultEntry(const std::string& chain, const std::string& address, const std::string& router) {
  Json entry = {{"chain", chain},
                {"pub_key", "pubvault"},
                {"address", address},
                {"halted", false},
                {"global_trading_paused", false},
                {"chain_trading_paused", false},
                {"chain_lp_actions_paused", false},
                {"gas_rate", "10"},
                {"dust_threshold", "10000"}};
  if (!router.empty()) entry["router"] = router;
  return entry;
}

Json SwapQuoteDouble::standardVaults() {
  return Json::array({vaultEntry("BTC", kBtcVault), vaultEntry("LTC", "ltc1qvaultaddress"),
                      vaultEntry("DASH", "XvaultAddressDash"), vaultEntry("KUJI", "kujira1vaultaddress"),
                      vaultEntry("BSC", kEvmVault, "0x1111111111111111111111111111111111111111"),
                      vaultEntry("ETH", kEvmVault, kEthRouter), vaultEntry("ARB", kEvmVault, kArbRouter)});
}

std::string SwapQuoteDouble::standardVault(const std::string& chain) {
  for (const Json& entry : standardVaults())
    if (entry["chain"] == chain) return entry["address"];
  return "";
}

std::string unreachableUrl() {
  HttpDouble closed;
  std::string url = closed.url();
  closed.stop();
  return url;
}

}  // namespace chainlib::test

#include "doubles/swap_quote_double.h"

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
  Json pools = Json::array();
  for (const char* asset : {"AVAX.AVAX", "AVAX.USDC-0XB97EF9EF8734C71904D8002F8B6BC66DD9C48A6E", "BCH.BCH", "BSC.BNB",
                            "BSC.USDT-0X55D398326F99059FF775485246999027B3197955", "BTC.BTC", "DOGE.DOGE", "ETH.ETH",
                            "ETH.USDC-0XA0B86991C6218B36C1D19D4A2E9EB0CE3606EB48",
                            "ETH.USDT-0XDAC17F958D2EE523A2206206994597C13D831EC7", "GAIA.ATOM", "LTC.LTC"})
    pools.push_back(poolEntry(asset));
  return pools;
}

Json SwapQuoteDouble::poolEntry(const std::string& asset) {
  return Json{{"asset", asset},
              {"status", "Available"},
              {"decimals", 8},
              {"pending_inbound_asset", "0"},
              {"pending_inbound_rune", "0"},
              {"balance_asset", "112384128412"},
              {"balance_rune", "612384128412341"},
              {"asset_tor_price", "99991234"},
              {"pool_units", "1873412908127365"},
              {"LP_units", "1510389472981337"},
              {"synth_units", "363023435146028"},
              {"synth_supply", "0"},
              {"savers_depth", "0"},
              {"savers_units", "0"},
              {"savers_fill_bps", "0"},
              {"savers_capacity_remaining", "0"},
              {"synth_mint_paused", true},
              {"synth_supply_remaining", "0"},
              {"loan_collateral", "0"},
              {"loan_collateral_remaining", "0"},
              {"loan_cr", "0"},
              {"derived_depth_bps", "0"},
              {"trading_halted", false}};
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

#include <chainlib/swaps/swap_types.h>

#include <chainlib/bytes.h>
#include <chainlib/chain_factory.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace chainlib {
namespace {

std::optional<std::string> optionalText(const Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end()) return std::nullopt;
  if (!it->is_string()) throw ChainError(std::string("Quote member ") + key + " is not a text");
  return it->get<std::string>();
}

double numberFromText(const std::string& text, const char* key) {
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    throw ChainError(std::string("Quote member ") + key + " is not a number");
  return value;
}

double requiredNumberText(const Json& json, const char* key) {
  auto text = optionalText(json, key);
  if (!text) throw ChainError(std::string("Quote fees have no ") + key);
  return numberFromText(*text, key);
}

std::string anyText(const Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return "null";
  if (it->is_string()) return it->get<std::string>();
  return it->dump();
}

template <typename T>
std::string orNull(const std::optional<T>& v) {
  if (!v) return "null";
  if constexpr (std::is_same_v<T, double>) {
    return swapNumberText(*v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return *v;
  } else if constexpr (std::is_same_v<T, std::chrono::system_clock::time_point>) {
    return swapTimeText(*v);
  } else {
    return v->toString();
  }
}

}  // namespace

std::string toString(SupportedChains c) {
  static const char* names[] = {"btc",  "dash", "eth",   "pepe", "usdc", "usdt",    "wsteth", "kuji",
                                "usk",  "rune", "cacao", "arb",  "arb_eth", "bnb", "ltc"};
  return std::string("SupportedChains.") + names[static_cast<int>(c)];
}

std::string toString(SwapperType t) {
  switch (t) {
    case SwapperType::maya: return "SwapperType.maya";
    case SwapperType::thor: return "SwapperType.thor";
    case SwapperType::uniswap: return "SwapperType.uniswap";
  }
  return "SwapperType.maya";
}

std::string getSuppChainFactoryId(SupportedChains c) {
  switch (c) {
    case SupportedChains::btc: return "bitcoin";
    case SupportedChains::dash: return "dash";
    case SupportedChains::eth: return "ethereum";
    case SupportedChains::arb_eth: return "arbitrum_eth";
    case SupportedChains::usdc: return "usdc";
    case SupportedChains::usdt: return "usdt";
    case SupportedChains::kuji: return "kujira";
    case SupportedChains::usk: return "usk";
    case SupportedChains::rune: return "thor";
    case SupportedChains::cacao: return "maya";
    case SupportedChains::arb: return "arbitrum";
    case SupportedChains::bnb: return "binance";
    case SupportedChains::ltc: return "litecoin";
    case SupportedChains::pepe:
    case SupportedChains::wsteth: break;
  }
  throw UnimplementedOperation();
}

EvmChains swapAssetToEvm(SupportedChains c) {
  switch (c) {
    case SupportedChains::arb: return EvmChains::arb;
    case SupportedChains::bnb: return EvmChains::bsc;
    case SupportedChains::arb_eth: return EvmChains::arb_eth;
    case SupportedChains::eth: return EvmChains::eth;
    case SupportedChains::usdc: return EvmChains::usdc;
    case SupportedChains::usdt: return EvmChains::usdt;
    default: break;
  }
  throw ChainError(toString(c) + " is not an EVM asset");
}

GetQuoteParams::~GetQuoteParams() { secureWipe(privateKey); }
MakeSwapParams::~MakeSwapParams() { secureWipe(privateKey); }

SwapFees SwapFees::fromJson(const Json& json) {
  if (!json.is_object()) throw ChainError("Quote fees are not an object");
  SwapFees f;
  f.affiliate = requiredNumberText(json, "affiliate");
  f.liquidity = requiredNumberText(json, "liquidity");
  f.outbound = requiredNumberText(json, "outbound");
  f.total = requiredNumberText(json, "total");
  auto asset = optionalText(json, "asset");
  if (!asset) throw ChainError("Quote fees have no asset");
  f.asset = *asset;
  f.slippageBps = anyText(json, "slippage_bps");
  f.totalBps = anyText(json, "total_bps");
  return f;
}

std::string SwapFees::toString() const {
  return "{affiliate: " + swapNumberText(affiliate) + ", asset: " + asset + ", outbound: " + swapNumberText(outbound) +
         ", liquidity: " + swapNumberText(liquidity) + ", slippageBps: " + slippageBps + ", totalBps: " + totalBps +
         ", total: " + swapNumberText(total) + "}";
}

std::string UniswapFees::toString() const {
  return "{lpTier: " + swapNumberText(lpTier) + ", uniswap: " + orNull(uniswap) + ", network: " +
         swapNumberText(network) + "}";
}

SwapQuote SwapQuote::fromJson(const Json& json) {
  if (!json.is_object()) throw ChainError("Quote answer is not a JSON object");
  SwapQuote q;
  if (auto out = optionalText(json, "expected_amount_out")) {
    q.amountOut = numberFromText(*out, "expected_amount_out");
    // The exact figure, when it is the whole number of base units it should be.
    if (!out->empty() && out->size() <= 78 && out->find_first_not_of("0123456789") == std::string::npos)
      q.expectedAmountOut = *out;
  }
  if (auto it = json.find("recommended_min_amount_in"); it != json.end() && !it->is_null()) {
    const auto least = optionalText(json, "recommended_min_amount_in");
    if (least->empty() || least->size() > 78 || least->find_first_not_of("0123456789") != std::string::npos)
      throw ChainError("Quote member recommended_min_amount_in is not a whole number");
    q.recommendedMinAmountIn = *least;
  }
  q.memo = optionalText(json, "memo");
  if (auto it = json.find("expiry"); it != json.end()) {
    auto seconds = jsonToBigInt(*it);
    // The clock counts nanoseconds in 64 bits, which ends in 2262; a later time would overflow it.
    constexpr auto kLatestSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::duration::max()).count();
    if (!seconds || *seconds < 0 || *seconds > BigInt(kLatestSeconds))
      throw ChainError("Quote member expiry is not a time");
    q.expiresAt = std::chrono::system_clock::time_point(std::chrono::seconds(seconds->convert_to<long long>()));
  }
  if (auto it = json.find("fees"); it != json.end()) q.fees = SwapFees::fromJson(*it);
  q.inboundAddress = optionalText(json, "inbound_address");
  q.router = optionalText(json, "router");
  q.error = optionalText(json, "error");
  q.providerError = q.error.has_value();
  return q;
}

std::string SwapQuote::toString() const {
  return "{amountOut: " + orNull(amountOut) + ", memo: " + orNull(memo) + ", expiresAt: " + orNull(expiresAt) +
         ", fees: " + orNull(fees) + ", uniswapFees: " + orNull(uniswapFees) + ", inboundAddress: " +
         orNull(inboundAddress) + ", error: " + orNull(error) + "}";
}

std::string swapNumberText(double value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  std::string s(buf, ec == std::errc() ? end : buf);
  if (std::isfinite(value) && s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

std::string swapTimeText(std::chrono::system_clock::time_point t) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  long millis = static_cast<long>(ms % 1000);
  if (millis < 0) {
    millis += 1000;
    seconds -= 1;
  }
  std::tm local{};
  localtime_r(&seconds, &local);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03ld", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
  return buf;
}

std::string baseUnitsAmount(const std::string& amount) {
  constexpr std::size_t kMaxDigits = 78;
  if (amount.empty() || amount.size() > 4 * kMaxDigits) throw ChainError(kInvalidSwapAmount);
  for (char c : amount)
    if (c < '0' || c > '9') throw ChainError(kInvalidSwapAmount);
  const std::size_t first = amount.find_first_not_of('0');
  if (first == std::string::npos) throw ChainError(kInvalidSwapAmount);
  std::string digits = amount.substr(first);
  if (digits.size() > kMaxDigits) throw ChainError(kInvalidSwapAmount);
  return digits;
}

ChainSettings swapSettings() {
  if (auto* f = ChainFactory::instance()) return f->settings();
  return {};
}

std::string Swapper::affiliateName() const {
  std::lock_guard lock(mutex_);
  return affiliateName_;
}

void Swapper::setAffiliateName(std::string name) {
  std::lock_guard lock(mutex_);
  affiliateName_ = std::move(name);
}

SwapFactory::SwapFactory(SwapperType type) : swapper(swapperClass().at(type)) { swapper->setAffiliateName("pelko"); }

}  // namespace chainlib

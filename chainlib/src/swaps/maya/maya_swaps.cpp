#include <chainlib/swaps/maya/maya_swaps.h>

#include <chainlib/chain_factory.h>
#include <chainlib/chains/evm/erc20.h>
#include <chainlib/http_client.h>

namespace chainlib {
namespace {

std::chrono::milliseconds quoteTimeout(const ChainSettings& s) {
  try {
    return std::chrono::milliseconds(std::stoll(s.value("swaps.quoteTimeoutMs", "30000")));
  } catch (const std::exception&) {
    return std::chrono::milliseconds(30000);
  }
}

std::string withoutHexPrefix(const std::string& hash) {
  return hash.rfind("0x", 0) == 0 || hash.rfind("0X", 0) == 0 ? hash.substr(2) : hash;
}

std::optional<std::string> linkFor(const std::string& prefix, const std::string& hash) {
  if (prefix.empty()) return std::nullopt;
  return prefix + urlEncode(hash);
}

bool isTokenKind(TransactionTypes t) {
  return t == TransactionTypes::approval || t == TransactionTypes::depositWithExpiry;
}

std::unique_ptr<Chain> buildSellingChain(const std::string& factoryName) {
  ChainFactory* factory = ChainFactory::instance();
  if (!factory) factory = &ChainFactory::initialize(factoryName);
  return factory->build(factoryName, factory->apiToken().value_or(""), factory->providerKey().value_or(""));
}

}  // namespace

std::string swapAssetName(SupportedChains c) {
  switch (c) {
    case SupportedChains::btc: return "BTC.BTC";
    case SupportedChains::dash: return "DASH.DASH";
    case SupportedChains::eth: return "ETH.ETH";
    case SupportedChains::arb_eth: return "ARB.ETH";
    case SupportedChains::pepe: return "ETH.PEPE-0X6982508145454CE325DDBE47A25D4EC3D2311933";
    case SupportedChains::usdc: return "ETH.USDC-0XA0B86991C6218B36C1D19D4A2E9EB0CE3606EB48";
    case SupportedChains::usdt: return "ETH.USDT-0XDAC17F958D2EE523A2206206994597C13D831EC7";
    case SupportedChains::wsteth: return "ETH.WSTETH-0X7F39C581F595B53C5CB19BD0B3F8DA6C935E2CA0";
    case SupportedChains::kuji: return "KUJI.KUJI";
    case SupportedChains::usk: return "KUJI.USK";
    case SupportedChains::rune: return "THOR.RUNE";
    case SupportedChains::cacao: return "MAYA.CACAO";
    case SupportedChains::arb: return "ARB.ARB";
    case SupportedChains::ltc: return "LTC.LTC";
    case SupportedChains::bnb: return "BSC.BNB";
  }
  throw ChainError("Unknown swap asset");
}

std::string MayaSwaps::baseUrl() const { return swapSettings().value("swaps.mayaQuoteUrl") + "/mayachain"; }

std::optional<std::string> MayaSwaps::fallbackUrl() const {
  return swapSettings().value("swaps.mayaNodeUrl") + "/mayachain";
}

std::string ThorSwaps::baseUrl() const { return swapSettings().value("swaps.thorNodeUrl") + "/thorchain"; }

std::vector<TransactionTypes> MayaSwaps::getTxType(SupportedChains c) const {
  using T = TransactionTypes;
  switch (c) {
    case SupportedChains::usdc:
    case SupportedChains::usdt:
    case SupportedChains::arb: return {T::approval, T::depositWithExpiry};
    case SupportedChains::cacao: return {T::deposit};
    default: return {T::regular};
  }
}

std::vector<TransactionTypes> ThorSwaps::getTxType(SupportedChains c) const {
  using T = TransactionTypes;
  switch (c) {
    case SupportedChains::rune: return {T::deposit};
    // Tokens sent as a plain transfer to the vault are not credited: every token sale goes
    // through the router.
    case SupportedChains::usdc:
    case SupportedChains::usdt:
    case SupportedChains::arb: return {T::approval, T::depositWithExpiry};
    default: return {T::regular};
  }
}

std::optional<std::string> MayaSwaps::explorerLink(const std::string& hash, SupportedChains sold) const {
  bool strip = sold == SupportedChains::eth || sold == SupportedChains::arb || sold == SupportedChains::arb_eth ||
               sold == SupportedChains::usdt;
  return linkFor(swapSettings().value("swaps.mayaExplorerTxUrl"), strip ? withoutHexPrefix(hash) : hash);
}

std::optional<std::string> ThorSwaps::explorerLink(const std::string& hash, SupportedChains sold) const {
  return linkFor(swapSettings().value("swaps.thorExplorerTxUrl"),
                 sold == SupportedChains::eth ? withoutHexPrefix(hash) : hash);
}

SwapQuote MayaSwaps::getQuote(const GetQuoteParams& p) {
  HttpQuery query;
  try {
    query = {{"from_asset", swapAssetName(p.from)},
             {"to_asset", swapAssetName(p.to)},
             {"amount", wholeAmountText(p.amount)}};
  } catch (const Failure& e) {
    return SwapQuote{.error = e.what()};
  }
  if (p.destination) query.emplace_back("destination", *p.destination);
  query.emplace_back("affiliate", affiliateName());
  query.emplace_back("affiliate_bps", std::to_string(p.affiliateBps));
  query.emplace_back("streaming_interval", std::to_string(p.streamingInterval.value_or(3)));
  query.emplace_back("streaming_quantity", std::to_string(p.streamingQuantity.value_or(0)));

  auto timeout = quoteTimeout(swapSettings());
  auto ask = [&](const std::string& base) {
    HttpClient client(HttpClient::Options{.baseUrl = base, .timeout = timeout, .acceptAllStatus = true});
    return client.get("/quote/swap", query);
  };
  std::optional<HttpResponse> answer;
  std::string failure;
  try {
    answer = ask(baseUrl());
  } catch (const Failure& e) {
    failure = e.what();
    if (auto fallback = fallbackUrl()) {
      try {
        answer = ask(*fallback);
      } catch (const Failure& second) {
        failure = second.what();
      }
    }
  }
  if (!answer) return SwapQuote{.error = failure, .requestFailed = true};
  Json body;
  try {
    body = parseJsonExact(answer->body);
  } catch (const std::exception&) {
    throw ChainError("Quote answer is not JSON (HTTP " + std::to_string(answer->status) + ")");
  }
  return SwapQuote::fromJson(body);
}

SwapResponse MayaSwaps::makeSwap(const MakeSwapParams& p) {
  std::string factoryName = getSuppChainFactoryId(p.from);
  std::unique_ptr<Chain> chain = buildSellingChain(factoryName);
  try {
    std::string amount = wholeAmountText(p.amount);
    if (amount == "0") throw ChainError("Invalid swap amount");
    // Without the vault or the memo the network cannot credit the deposit: the funds would be lost.
    // A native deposit message names no vault, so only it goes without one.
    auto kinds = getTxType(p.from);
    bool needsVault = kinds != std::vector<TransactionTypes>{TransactionTypes::deposit};
    if (needsVault && p.inboundAddress.empty()) throw ChainError("The quote has no inbound address");
    if (!p.memo || p.memo->empty()) throw ChainError("The quote has no memo");
    bool viaRouter = false;
    for (auto k : kinds) viaRouter = viaRouter || isTokenKind(k);
    if (viaRouter) {
      auto* token = dynamic_cast<ERC20*>(chain.get());
      if (!token) throw ChainError("The selling asset is not a token");
      // The token's own entry names the router of its network (USDT's differs from plain ether's).
      if (token->routerAddress().empty()) throw ChainError("No router address for this token");
    }
    std::string hash;
    for (auto kind : kinds) {
      std::string sent = chain->makeTransation(p.privateKey, p.inboundAddress, amount, {.memo = *p.memo, .type = kind});
      if (!sent.empty()) hash = sent;  // an approval already in place sends nothing
    }
    return SwapResponse{.hash = hash, .explorerUrl = explorerLink(hash, p.from)};
  } catch (const std::exception& e) {
    return SwapResponse{.error = e.what()};
  }
}

}  // namespace chainlib

#include <chainlib/swaps/maya/maya_swaps.h>

#include <chainlib/chain_factory.h>
#include <chainlib/chains/evm/erc20.h>
#include <chainlib/http_client.h>

#include <cctype>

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

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::vector<std::string> memoParts(const std::string& memo) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t colon = memo.find(':', start);
    parts.push_back(memo.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos) return parts;
    start = colon + 1;
  }
}

// Whether a memo's asset names `wanted` in one of the forms the networks read: the full name in
// any case, a short code, a gas asset by its chain ("BTC"), a token by its symbol alone
// ("ETH.USDC") or with the end of its contract ("ETH.USDC-EB48"). Synths ("ETH/ETH") and trade
// assets are other assets.
bool namesAsset(const std::string& asset, const std::string& wanted, const std::map<std::string, std::string>& shortCodes) {
  const std::string name = upper(asset);
  if (name == wanted) return true;
  for (const auto& [code, full] : shortCodes)
    if (full == wanted && upper(code) == name) return true;
  const std::size_t dot = wanted.find('.');
  const std::string chain = wanted.substr(0, dot);
  const std::string rest = wanted.substr(dot + 1);
  const std::size_t dash = rest.find('-');
  if (dash == std::string::npos) return rest == chain && name == chain;
  const std::string symbol = chain + "." + rest.substr(0, dash);
  if (name == symbol) return true;
  if (name.rfind(symbol + "-", 0) != 0) return false;
  const std::string tail = name.substr(symbol.size() + 1);
  const std::string contract = rest.substr(dash + 1);
  return !tail.empty() && tail.size() <= contract.size() &&
         contract.compare(contract.size() - tail.size(), tail.size(), tail) == 0;
}

bool samePayee(const std::string& paid, const std::string& wanted) {
  if (paid == wanted) return true;
  // A hex EVM address names the same account in any letter case; other address forms do not.
  const bool hex = wanted.size() == 42 && (wanted.rfind("0x", 0) == 0 || wanted.rfind("0X", 0) == 0);
  return hex && paid.size() == wanted.size() && upper(paid) == upper(wanted);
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

const std::map<std::string, std::string>& MayaSwaps::shortAssetCodes() const {
  static const std::map<std::string, std::string> codes{{"b", "BTC.BTC"}, {"e", "ETH.ETH"}};
  return codes;
}

const std::map<std::string, std::string>& ThorSwaps::shortAssetCodes() const {
  static const std::map<std::string, std::string> codes{
      {"b", "BTC.BTC"}, {"e", "ETH.ETH"}, {"l", "LTC.LTC"}, {"r", "THOR.RUNE"}, {"s", "BSC.BNB"}};
  return codes;
}

void MayaSwaps::verifyMemo(const std::string& memo, SupportedChains to, const std::string& destination) const {
  if (memo.empty()) throw ChainError(kMemoWrongAddress);
  const std::vector<std::string> parts = memoParts(memo);
  const std::string operation = upper(parts[0]);
  if (operation != "=" && operation != "S" && operation != "SWAP") throw ChainError(kMemoWrongAsset);
  if (parts.size() < 2 || !namesAsset(parts[1], swapAssetName(to), shortAssetCodes())) throw ChainError(kMemoWrongAsset);
  // A missing or empty payee, a name, or a refund address after "/" is not the address shown.
  if (destination.empty() || parts.size() < 3 || !samePayee(parts[2], destination))
    throw ChainError(kMemoWrongAddress);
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
  SwapQuote quote = SwapQuote::fromJson(body);
  if (quote.error) return quote;
  try {
    verifyMemo(quote.memo.value_or(""), p.to, p.destination.value_or(p.address));
  } catch (const ChainError& e) {
    return SwapQuote{.error = e.what()};
  }
  return quote;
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
    verifyMemo(*p.memo, p.to, p.destination.value_or(""));
    bool viaRouter = false;
    for (auto k : kinds) viaRouter = viaRouter || isTokenKind(k);
    if (viaRouter) {
      auto* token = dynamic_cast<ERC20*>(chain.get());
      if (!token) throw ChainError("The selling asset is not a token");
      // The token's own entry names the router of its network (USDT's differs from plain ether's).
      if (token->routerAddress().empty()) throw ChainError("No router address for this token");
    }
    std::string hash;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      std::string sent;
      try {
        sent = chain->makeTransation(p.privateKey, p.inboundAddress, amount, {.memo = *p.memo, .type = kinds[i]});
      } catch (const NotYetConfirmed& e) {
        // Only the last transaction is the swap; an approval still waiting is a failure to retry.
        if (i + 1 < kinds.size()) throw;
        return SwapResponse{.hash = e.hash(), .explorerUrl = explorerLink(e.hash(), p.from), .pending = true};
      }
      if (!sent.empty()) hash = sent;  // an approval already in place sends nothing
    }
    return SwapResponse{.hash = hash, .explorerUrl = explorerLink(hash, p.from)};
  } catch (const std::exception& e) {
    return SwapResponse{.error = e.what()};
  }
}

}  // namespace chainlib

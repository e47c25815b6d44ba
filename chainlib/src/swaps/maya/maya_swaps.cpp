#include <chainlib/swaps/maya/maya_swaps.h>

#include "chains/evm/evm_sender.h"
#include "chains/evm/utils/abi.h"
#include "chains/evm/utils/evm_address.h"
#include "swaps/swap_failure.h"

#include <chainlib/chain_factory.h>
#include <chainlib/chains/bitcoin/bitcoin.h>
#include <chainlib/chains/evm/erc20.h>
#include <chainlib/held_payments.h>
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

// Whether a memo's asset names `wanted` in one of the forms the networks define exactly: the full
// name (any letter case, the whole contract) or one of the network's short codes. A bare chain
// ("ARB" reads as ARB.ETH there), a symbol without its contract or a cut contract lets the
// network pick a pool, so it is refused; synths ("ETH/ETH") and trade assets are other assets.
bool namesAsset(const std::string& asset, const std::string& wanted, const std::map<std::string, std::string>& shortCodes) {
  const std::string name = upper(asset);
  if (name == wanted) return true;
  for (const auto& [code, full] : shortCodes)
    if (full == wanted && upper(code) == name) return true;
  return false;
}

// A token named as the networks shorten it in a memo: CHAIN.TICKER, or CHAIN.TICKER-<the end of
// its contract>. Synths ("ETH/USDT"), trade assets and anything else are no short form.
struct ShortForm {
  std::string chain, ticker, suffix;
};

std::optional<ShortForm> shortFormOf(const std::string& asset) {
  const std::string name = upper(asset);
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos || dot == 0 || name.find_first_of("/~:") != std::string::npos) return std::nullopt;
  const std::string symbol = name.substr(dot + 1);
  const std::size_t dash = symbol.find('-');
  ShortForm form{name.substr(0, dot), symbol.substr(0, dash), dash == std::string::npos ? "" : symbol.substr(dash + 1)};
  if (form.ticker.empty() || form.ticker.find('.') != std::string::npos ||
      form.suffix.find_first_of(".-") != std::string::npos)
    return std::nullopt;
  return form;
}

// Whether the network reads `form` as the pool `pool` may be: the same chain and ticker, and the
// pool's symbol ending in the form's suffix (any pool of the ticker when there is none).
bool shortFormNames(const ShortForm& form, const std::string& pool) {
  const std::string name = upper(pool);
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos || name.substr(0, dot) != form.chain) return false;
  const std::string symbol = name.substr(dot + 1);
  if (symbol.substr(0, symbol.find('-')) != form.ticker) return false;
  return symbol.size() >= form.suffix.size() &&
         symbol.compare(symbol.size() - form.suffix.size(), std::string::npos, form.suffix) == 0;
}

bool isWholeNumber(const std::string& text, std::size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// An expected output as a whole number of base units; none when it is not one.
std::optional<BigInt> wholeUnits(const std::optional<std::string>& text) {
  if (!text || !isWholeNumber(*text, 78)) return std::nullopt;
  return parseInteger(*text);
}

// The memo's limit part. A limit guards the user's minimum output, so it may be anything up to the
// output the quote expects; one above it can only end in a refund that costs the fees. The
// streaming values must be the ones asked. Forms the networks define: empty (no limit), "LIM",
// "LIM/INTERVAL/QUANTITY"; scientific and other short forms are refused rather than guessed at.
bool limitAsAsked(const std::string& part, const MemoRequest& asked) {
  if (part.empty()) return true;
  const std::vector<std::string> values = [&] {
    std::vector<std::string> v;
    std::size_t start = 0;
    while (true) {
      std::size_t slash = part.find('/', start);
      v.push_back(part.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
      if (slash == std::string::npos) return v;
      start = slash + 1;
    }
  }();
  if (values.size() != 1 && values.size() != 3) return false;
  if (!isWholeNumber(values[0], 40)) return false;
  const BigInt limit = parseInteger(values[0]);
  if (limit > asked.expectedOut.value_or(0)) return false;
  if (values.size() == 1) return true;
  for (std::size_t i = 1; i < 3; ++i)
    if (!isWholeNumber(values[i], 9)) return false;
  if (asked.streamingInterval && std::stoi(values[1]) != *asked.streamingInterval) return false;
  if (asked.streamingQuantity && std::stoi(values[2]) != *asked.streamingQuantity) return false;
  return true;
}

// The affiliate parts (name, fee): exactly our own name and the fee asked; none, or our own with
// fee 0, when no fee was asked.
bool affiliateAsAsked(const std::vector<std::string>& parts, const MemoRequest& asked, const std::string& ownName) {
  if (parts.size() <= 4) return !asked.affiliateBps || *asked.affiliateBps == 0;
  if (parts.size() != 6 || ownName.empty() || parts[4] != ownName || !isWholeNumber(parts[5], 5)) return false;
  const int fee = std::stoi(parts[5]);
  if (asked.affiliateBps) return fee == *asked.affiliateBps && parts[5] == std::to_string(fee);
  return fee <= kOwnAffiliateCeilingBps;
}

bool isEvmAddress(const std::string& text) {
  if (text.size() != 42 || (text.rfind("0x", 0) != 0 && text.rfind("0X", 0) != 0)) return false;
  for (std::size_t i = 2; i < text.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

// A hex EVM address names the same account in any letter case; other address forms do not.
bool sameAddress(const std::string& a, const std::string& b) {
  if (a == b) return true;
  return isEvmAddress(a) && isEvmAddress(b) && upper(a) == upper(b);
}

bool samePayee(const std::string& paid, const std::string& wanted) { return sameAddress(paid, wanted); }

// A refusal in the form current nodes give it, {"code":3,"message":"...","details":[]}: the
// provider's own words, as the older {"error":"..."} is. Only an answer that holds no quote.
std::optional<std::string> gatewayRefusal(const Json& body) {
  if (!body.is_object() || body.contains("error") || body.contains("expected_amount_out") || body.contains("memo"))
    return std::nullopt;
  const auto message = body.find("message");
  if (message != body.end() && message->is_string() && !message->get_ref<const std::string&>().empty())
    return message->get<std::string>();
  const auto code = body.find("code");
  const auto value = code == body.end() ? std::nullopt : jsonToInt64(*code);
  if (value && *value != 0) return "The node refused the quote (code " + std::to_string(*value) + ")";
  return std::nullopt;
}

std::unique_ptr<Chain> buildSellingChain(const std::string& factoryName) {
  ChainFactory* factory = ChainFactory::instance();
  if (!factory) factory = &ChainFactory::initialize(factoryName);
  return factory->build(factoryName, factory->apiToken().value_or(""), factory->providerKey().value_or(""));
}

// The shown fee of a token sale shared between its approval and its router deposit: the deposit
// keeps what the quote priced for it, the approval the rest (halved where the token is zeroed
// first, as two approvals then go), and an allowance in place leaves it all to the deposit. Each
// pays at most its share with the margin, so together at most the shown fee with the margin.
std::vector<std::optional<std::string>> routerFeeShares(ERC20& token, const std::string& privateKey,
                                                        const std::string& amount, const std::string& shown) {
  const BigInt total = parseInteger(shown);
  const std::string router = token.routerAddress();
  const std::string owner = evm::checksumAddress(Ethereum::addressOfKey(token.getPrivateKeyFromHex(privateKey)));
  const evm::U256 current = readNode(kAllowanceUnreadable, [&] { return token.allowance(owner, router); });
  if (current >= evm::parseTruncatedAmount(amount)) return {"0", shown};
  BigInt deposit = readNode(kFeeNotPriced, [&] {
    return BigInt(token.sender().feePerGas() * evm::U256(MayaSwaps::kDepositGasWithoutAllowance));
  });
  if (deposit > total) deposit = total;
  BigInt approval = total - deposit;
  if (token.specs().zeroAllowanceFirst && current != 0) approval /= 2;
  return {toDecimalString(approval), toDecimalString(deposit)};
}

}  // namespace

std::string swapAssetName(SupportedChains c) {
  switch (c) {
    case SupportedChains::btc: return "BTC.BTC";
    case SupportedChains::dash: return "DASH.DASH";
    case SupportedChains::eth: return "ETH.ETH";
    case SupportedChains::arb_eth: return "ARB.ETH";
    case SupportedChains::pepe: return "ETH.PEPE-0X6982508145454CE325DDBE47A25D4EC3D2311933";
    // USDC is held on Arbitrum: its chain object signs for Arbitrum.
    case SupportedChains::usdc: return "ARB.USDC-0XAF88D065E77C8CC2239327C5EDB3A432268E5831";
    case SupportedChains::usdt: return "ETH.USDT-0XDAC17F958D2EE523A2206206994597C13D831EC7";
    case SupportedChains::wsteth: return "ETH.WSTETH-0X7F39C581F595B53C5CB19BD0B3F8DA6C935E2CA0";
    case SupportedChains::kuji: return "KUJI.KUJI";
    case SupportedChains::usk: return "KUJI.USK";
    case SupportedChains::rune: return "THOR.RUNE";
    case SupportedChains::cacao: return "MAYA.CACAO";
    case SupportedChains::arb: return "ARB.ARB-0X912CE59144191C1204E64559FE8253A0E49E6548";
    case SupportedChains::ltc: return "LTC.LTC";
    case SupportedChains::bnb: return "BSC.BNB";
  }
  throw ChainError("Unknown swap asset");
}

std::string swapAssetChain(SupportedChains c) {
  const std::string name = swapAssetName(c);
  return name.substr(0, name.find('.'));
}

std::string chainHaltedText(const std::string& chain) { return "Swaps from " + chain + " are halted right now"; }

std::string MayaSwaps::baseUrl() const { return swapSettings().value("swaps.mayaQuoteUrl") + "/mayachain"; }

std::optional<std::string> MayaSwaps::fallbackUrl() const {
  return swapSettings().value("swaps.mayaNodeUrl") + "/mayachain";
}

std::string ThorSwaps::baseUrl() const { return swapSettings().value("swaps.thorNodeUrl") + "/thorchain"; }

std::string MayaSwaps::nodeUrl() const { return swapSettings().value("swaps.mayaNodeUrl") + "/mayachain"; }

std::string ThorSwaps::nodeUrl() const { return swapSettings().value("swaps.thorNodeUrl") + "/thorchain"; }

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

// The node's own table: one-letter codes and the two-letter ones beside them.
const std::map<std::string, std::string>& MayaSwaps::shortAssetCodes() const {
  static const std::map<std::string, std::string> codes{
      {"a", "ARB.ETH"},
      {"b", "BTC.BTC"},
      {"c", "MAYA.CACAO"},
      {"d", "DASH.DASH"},
      {"e", "ETH.ETH"},
      {"k", "KUJI.KUJI"},
      {"r", "THOR.RUNE"},
      {"x", "XRD.XRD"},
      {"z", "ZEC.ZEC"},
      {"ae", "ARB.ETH"},
      {"at", "ARB.USDT-0XFD086BC7CD5C481DCC9C85EBE478A1C0B69FCBB9"},
      {"ac", "ARB.USDC-0XAF88D065E77C8CC2239327C5EDB3A432268E5831"},
      {"ad", "ARB.DAI-0XDA10009CBD5D07DD0CECC66161FC93D7C9000DA1"},
      {"ap", "ARB.PEPE-0X25D887CE7A35172C62FEBFD67A1856F20FAEBB00"},
      {"aw", "ARB.WSTETH-0X5979D7B546E38E414F7E9822514BE443A4800529"},
      {"ab", "ARB.WBTC-0X2F2A2543B76A4166549F7AAB2E75BEF0AEFC5B0F"},
      {"bb", "BTC.BTC"},
      {"dd", "DASH.DASH"},
      {"et", "ETH.USDT-0XDAC17F958D2EE523A2206206994597C13D831EC7"},
      {"ec", "ETH.USDC-0XA0B86991C6218B36C1D19D4A2E9EB0CE3606EB48"},
      {"ep", "ETH.PEPE-0X6982508145454CE325DDBE47A25D4EC3D2311933"},
      {"ew", "ETH.WSTETH-0X7F39C581F595B53C5CB19BD0B3F8DA6C935E2CA0"},
      {"ee", "ETH.ETH"},
      {"ku", "KUJI.USK"},
      {"kk", "KUJI.KUJI"},
      {"mc", "MAYA.CACAO"},
      {"tr", "THOR.RUNE"},
      {"xx", "XRD.XRD"},
      {"zz", "ZEC.ZEC"}};
  return codes;
}

const std::map<std::string, std::string>& ThorSwaps::shortAssetCodes() const {
  static const std::map<std::string, std::string> codes{
      {"b", "BTC.BTC"}, {"e", "ETH.ETH"}, {"l", "LTC.LTC"}, {"r", "THOR.RUNE"}, {"s", "BSC.BNB"}};
  return codes;
}

void MayaSwaps::verifyMemo(const std::string& memo, const MemoRequest& asked) const {
  if (memo.empty()) throw ChainError(kMemoWrongAddress);
  const std::vector<std::string> parts = memoParts(memo);
  const std::string operation = upper(parts[0]);
  if (operation != "=" && operation != "S" && operation != "SWAP") throw ChainError(kMemoWrongAsset);
  if (parts.size() < 2) throw ChainError(kMemoWrongAsset);
  const std::string wanted = swapAssetName(asked.to);
  if (!namesAsset(parts[1], wanted, shortAssetCodes()) && !shortNameIs(parts[1], wanted))
    throw ChainError(kMemoWrongAsset);
  // A missing or empty payee, a name, or a refund address after "/" is not the address shown.
  if (asked.destination.empty() || parts.size() < 3 || !samePayee(parts[2], asked.destination))
    throw ChainError(kMemoWrongAddress);
  if (parts.size() > 3 && !limitAsAsked(parts[3], asked)) throw ChainError(kMemoWrongTerms);
  if (!affiliateAsAsked(parts, asked, affiliateName())) throw ChainError(kMemoWrongTerms);
}

bool MayaSwaps::shortNameIs(const std::string& asset, const std::string& wanted) const {
  if (!readsShortenedTokens()) return false;
  const std::optional<ShortForm> form = shortFormOf(asset);
  // What could not name the asset shown asks nothing of the network.
  if (!form || !shortFormNames(*form, wanted)) return false;
  std::vector<std::string> named;
  for (const std::string& pool : listedPools())
    if (shortFormNames(*form, pool)) named.push_back(upper(pool));
  // Where two pools answer to the form the network picks the deeper one, which may change by the
  // time the swap lands: only a form that names one pool, the one shown, is taken.
  return named.size() == 1 && named.front() == wanted;
}

std::vector<std::string> MayaSwaps::listedPools() const {
  HttpResponse answer;
  try {
    HttpClient client(HttpClient::Options{
        .baseUrl = nodeUrl(), .timeout = quoteTimeout(swapSettings()), .maxResponseBytes = 2u << 20});
    answer = client.get("/pools");
  } catch (const Failure&) {
    throw ChainError(kPoolListUnreadable);
  }
  Json list;
  try {
    list = parseJsonExact(answer.body);
  } catch (const std::exception&) {
    throw ChainError(kPoolListUnreadable);
  }
  if (!list.is_array() || list.size() > 1024) throw ChainError(kPoolListUnreadable);
  std::vector<std::string> pools;
  for (const Json& entry : list) {
    const auto asset = entry.is_object() ? entry.find("asset") : entry.end();
    if (!entry.is_object() || asset == entry.end() || !asset->is_string() ||
        asset->get_ref<const std::string&>().size() > 128)
      throw ChainError(kPoolListUnreadable);
    pools.push_back(asset->get<std::string>());
  }
  return pools;
}

ListedVault MayaSwaps::listedVault(SupportedChains sold) const {
  const std::string chain = swapAssetChain(sold);
  HttpResponse answer;
  try {
    HttpClient client(HttpClient::Options{
        .baseUrl = nodeUrl(), .timeout = quoteTimeout(swapSettings()), .maxResponseBytes = 1u << 20});
    answer = client.get("/inbound_addresses");
  } catch (const Failure&) {
    throw ChainError(kVaultListUnreadable);
  }
  Json list;
  try {
    list = parseJsonExact(answer.body);
  } catch (const std::exception&) {
    throw ChainError(kVaultListUnreadable);
  }
  if (!list.is_array() || list.size() > 256) throw ChainError(kVaultListUnreadable);
  auto text = [](const Json& entry, const char* key, bool required) {
    auto it = entry.find(key);
    if (it == entry.end() || it->is_null()) {
      if (required) throw ChainError(kVaultListUnreadable);
      return std::string();
    }
    if (!it->is_string() || it->get_ref<const std::string&>().size() > 128) throw ChainError(kVaultListUnreadable);
    return it->get<std::string>();
  };
  std::optional<ListedVault> found;
  for (const Json& entry : list) {
    if (!entry.is_object()) throw ChainError(kVaultListUnreadable);
    if (text(entry, "chain", true) != chain) continue;
    // Two entries for one chain leave no one vault to trust.
    if (found) throw ChainError(kVaultListUnreadable);
    for (const char* flag : {"halted", "global_trading_paused", "chain_trading_paused"}) {
      auto it = entry.find(flag);
      if (it == entry.end() || it->is_null()) continue;
      if (!it->is_boolean()) throw ChainError(kVaultListUnreadable);
      if (it->get<bool>()) throw ChainError(chainHaltedText(chain));
    }
    ListedVault v{text(entry, "address", true), text(entry, "router", false)};
    if (v.address.empty()) throw ChainError(kVaultNotListed);
    found = std::move(v);
  }
  if (!found) throw ChainError(kVaultNotListed);
  return *found;
}

void MayaSwaps::verifyVault(const ListedVault& listed, const std::string& inbound, const std::string& router) {
  if (inbound.empty() || !sameAddress(inbound, listed.address)) throw ChainError(kVaultNotListed);
  if (!router.empty() && (listed.router.empty() || !sameAddress(router, listed.router)))
    throw ChainError(kRouterNotListed);
}

std::optional<BigInt> MayaSwaps::evmSaleFee(SupportedChains sold, const std::string& seller,
                                            const std::string& inbound, const std::string& memo,
                                            const std::string& amount) const {
  try {
    swapAssetToEvm(sold);
  } catch (const ChainError&) {
    return std::nullopt;
  }
  std::unique_ptr<Chain> chain = buildSellingChain(getSuppChainFactoryId(sold));
  auto* evmChain = dynamic_cast<Ethereum*>(chain.get());
  if (!evmChain) return std::nullopt;
  evm::EvmSender fees = evmChain->sender();
  const evm::Address from = evm::requireAddress(seller);
  if (auto* token = dynamic_cast<ERC20*>(evmChain)) {
    const std::string router = token->routerAddress();
    const evm::U256 deposit = fees.feePerGas() * evm::U256(kDepositGasWithoutAllowance);
    // An allowance left by an earlier try covers the sale: no approval is signed. (A token zeroed
    // first also refuses to simulate an approval over a non-zero allowance.)
    const evm::U256 current = token->allowance(seller, router);
    if (current >= evm::parseTruncatedAmount(amount)) return BigInt(deposit);
    evm::CallRequest approve;
    approve.from = from;
    approve.to = token->assetAddress();
    approve.data = evm::abi::approve(evm::requireAddress(router), evm::U256(1));
    evm::U256 approvals = fees.estimateFee(approve);
    if (token->specs().zeroAllowanceFirst && current != 0) approvals *= 2;
    return BigInt(approvals + deposit);
  }
  evm::CallRequest transfer;
  transfer.from = from;
  transfer.to = evm::requireAddress(inbound);
  transfer.data = toBytes(memo.empty() ? std::string("PELKOPAY") : memo);
  return BigInt(fees.estimateFee(transfer));
}

std::optional<BigInt> MayaSwaps::saleFee(const GetQuoteParams& p, const SwapQuote& quote) const {
  const std::string inbound = quote.inboundAddress.value_or("");
  const std::string memo = quote.memo.value_or("");
  if (auto fee = evmSaleFee(p.from, *p.fromAddress, inbound, memo, baseUnitsAmount(p.amount))) return fee;
  std::unique_ptr<Chain> chain;
  switch (p.from) {
    case SupportedChains::btc:
    case SupportedChains::ltc:
    case SupportedChains::dash: {
      chain = buildSellingChain(getSuppChainFactoryId(p.from));
      auto* utxo = dynamic_cast<Bitcoin*>(chain.get());
      if (!utxo) return std::nullopt;
      // The skeleton the sale asks for beside the account's held payments, so the fee shown is the one signed.
      const Json skeleton = utxo->skeletonFor(
          *p.fromAddress, inbound, baseUnitsAmount(p.amount),
          TransactionOptions{.memo = memo, .avoidOutputs = p.avoidOutputs, .spendOneOf = p.spendOneOf});
      const Json* fees = nullptr;
      if (skeleton.is_object() && skeleton.contains("tx") && skeleton["tx"].is_object() && skeleton["tx"].contains("fees"))
        fees = &skeleton["tx"]["fees"];
      const std::optional<BigInt> fee = fees ? jsonToBigInt(*fees) : std::nullopt;
      if (!fee || *fee < 0) throw ChainError("The indexer named no fee for the sale");
      return fee;
    }
    case SupportedChains::rune:
    case SupportedChains::cacao:
      // The deposit's fee is the network's native one, whoever pays it.
      chain = buildSellingChain(getSuppChainFactoryId(p.from));
      return parseInteger(chain->getFeeEstimate("", "", "", memo));
    default: return std::nullopt;
  }
}

SwapQuote MayaSwaps::getQuote(const GetQuoteParams& p) {
  HttpQuery query;
  std::string amount;
  try {
    amount = baseUnitsAmount(p.amount);
    query = {{"from_asset", swapAssetName(p.from)}, {"to_asset", swapAssetName(p.to)}, {"amount", amount}};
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
  if (auto refusal = gatewayRefusal(body)) return SwapQuote{.error = *refusal, .providerError = true};
  SwapQuote quote = SwapQuote::fromJson(body);
  if (quote.error) return quote;
  // Below the network's minimum a swap is likely refunded less the fees: not offered.
  if (quote.recommendedMinAmountIn && parseInteger(amount) < parseInteger(*quote.recommendedMinAmountIn))
    return SwapQuote{.error = kBelowNetworkMinimum, .recommendedMinAmountIn = quote.recommendedMinAmountIn};
  try {
    verifyMemo(quote.memo.value_or(""), MemoRequest{.to = p.to,
                                                    .destination = p.destination.value_or(p.address),
                                                    .affiliateBps = p.affiliateBps,
                                                    .streamingInterval = p.streamingInterval.value_or(3),
                                                    .streamingQuantity = p.streamingQuantity.value_or(0),
                                                    .expectedOut = wholeUnits(quote.expectedAmountOut)});
    // A native deposit message names no vault; every other sale pays the quote's vault, which must
    // be the one the network itself lists.
    if (getTxType(p.from) != std::vector<TransactionTypes>{TransactionTypes::deposit})
      verifyVault(listedVault(p.from), quote.inboundAddress.value_or(""), quote.router.value_or(""));
  } catch (const ChainError& e) {
    return SwapQuote{.error = e.what()};
  }
  if (p.fromAddress) {
    try {
      if (auto fee = saleFee(p, quote)) quote.networkFee = toDecimalString(*fee);
    } catch (const SpendsNoHeldOutput& e) {
      return SwapQuote{.error = e.what()};  // the caller names the held payment
    } catch (const std::exception& e) {
      swapSettings().debugLog(std::string("A swap's network fee could not be priced: ") + e.what());
      return SwapQuote{.error = kFeeNotPriced};
    }
  }
  return quote;
}

SwapResponse MayaSwaps::makeSwap(const MakeSwapParams& p) {
  std::string factoryName = getSuppChainFactoryId(p.from);
  std::unique_ptr<Chain> chain = buildSellingChain(factoryName);
  // A transaction handed to the network and not known mined: the caller remembers what it spends.
  std::optional<PaymentRecord> handed;
  // An approval the network mined: paid for, and its allowance stays whatever follows.
  std::optional<std::string> approvalHash;
  HandOver handOver(p.onSigned);
  try {
    const std::string amount = baseUnitsAmount(p.amount);
    // Without the vault or the memo the network cannot credit the deposit: the funds would be lost.
    // A native deposit message names no vault, so only it goes without one.
    auto kinds = getTxType(p.from);
    const bool vault = kinds != std::vector<TransactionTypes>{TransactionTypes::deposit};
    if (vault && p.inboundAddress.empty()) throw ChainError("The quote has no inbound address");
    if (!p.memo || p.memo->empty()) throw ChainError("The quote has no memo");
    verifyMemo(*p.memo, MemoRequest{.to = p.to,
                                    .destination = p.destination.value_or(""),
                                    .affiliateBps = p.affiliateBps,
                                    .streamingInterval = p.streamingInterval,
                                    .streamingQuantity = p.streamingQuantity,
                                    .expectedOut = wholeUnits(p.expectedAmountOut)});
    bool viaRouter = false;
    for (auto k : kinds) viaRouter = viaRouter || isTokenKind(k);
    std::string router;
    std::vector<std::optional<std::string>> feeShares(kinds.size(), p.shownFee);
    if (viaRouter) {
      auto* token = dynamic_cast<ERC20*>(chain.get());
      if (!token) throw ChainError("The selling asset is not a token");
      // The token's own entry names the router of its network (USDT's differs from plain ether's).
      router = token->routerAddress();
      if (router.empty()) throw ChainError("No router address for this token");
      if (p.shownFee && kinds.size() == 2) feeShares = routerFeeShares(*token, p.privateKey, amount, *p.shownFee);
    }
    std::string hash;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      if (vault) {
        // Read again just before each signature: a vault retired or a chain halted since the quote,
        // or during an approval's wait, is refused.
        const ListedVault listed = listedVault(p.from);
        if (viaRouter && listed.router.empty()) throw ChainError(kRouterNotListed);
        verifyVault(listed, p.inboundAddress, router);
      }
      PaymentRecord record;
      TransactionOptions options{.memo = *p.memo,
                                 .type = kinds[i],
                                 .shownFee = feeShares[i],
                                 .avoidOutputs = p.avoidOutputs,
                                 .spendOneOf = p.spendOneOf,
                                 .record = &record,
                                 .onSigned = handOver.callback()};
      std::string sent;
      try {
        sent = chain->makeTransation(p.privateKey, p.inboundAddress, amount, options);
      } catch (const NotYetConfirmed& e) {
        if (!record.hash.empty()) handed = record;
        // Only the last transaction is the swap; an approval still waiting is a failure to retry.
        if (i + 1 < kinds.size()) throw;
        return SwapResponse{
            .hash = e.hash(), .explorerUrl = explorerLink(e.hash(), p.from), .pending = true, .record = handed};
      }
      if (sent.empty()) continue;  // an approval already in place sends nothing
      hash = sent;
      if (kinds[i] == TransactionTypes::approval) approvalHash = sent;
      // An approval that returned is mined; the last transaction may only be accepted.
      if (i + 1 == kinds.size() && !record.hash.empty()) handed = record;
    }
    return SwapResponse{.hash = hash, .explorerUrl = explorerLink(hash, p.from), .record = handed};
  } catch (const std::exception& e) {
    if (handOver.failed()) throw;
    return SwapResponse{.error = swapFailureText(e), .record = handed, .approvalHash = approvalHash};
  }
}

}  // namespace chainlib

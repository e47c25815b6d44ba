/*
 * Turns token operations on an EVM chain into contract calls that are either read from a node or
 * signed and sent. Sending starts in makeTransation, which parses the key, has
 * buildTransactionParameters encode the call and hands it to the sender, while approvals go
 * through ensureAllowance instead. Swaps, deposits and approvals share the stored router address,
 * so router() has to select the right one before they are built. History items take a separate
 * path through parseApiToTxDetails, which makes no network call.
 */
#include <chainlib/chains/evm/erc20.h>

#include "chains/evm/eth_rpc.h"
#include "chains/evm/evm_sender.h"
#include "chains/evm/utils/abi.h"
#include "chains/evm/utils/evm_address.h"

#include <chrono>

namespace chainlib {
namespace {

// Uniswap counts fees in millionths, so 3000 is 0.30%. The quote and the swap share this value so
// that both address the same pool.
constexpr std::uint32_t kUniswapFeeTier = 3000;

// Contract deadlines are compared with block time, which is Unix seconds, hence the system clock.
// At 1700000000, an argument of 900 gives 1700000900.
evm::U256 secondsFromNow(long long seconds) {
  auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return evm::U256(now.count() + seconds);
}

// A missing key and a JSON null both give nullopt, while an empty string still counts as present.
// Any other non-string value throws, so a changed field type is not mistaken for an absent one.
std::optional<std::string> optionalText(const Json& item, const char* key) {
  auto it = item.find(key);
  if (it == item.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw ChainError(std::string("History item field ") + key + " is not a text");
  return it->get<std::string>();
}

// For fields that must be there: absence throws, and so does a bare JSON number, because
// optionalText accepts only strings.
BigInt decimalField(const Json& item, const char* key) {
  auto text = optionalText(item, key);
  if (!text) throw ChainError(std::string("History item has no ") + key);
  return parseInteger(*text);
}

}  // namespace

std::string toString(SwapRouter r) { return r == SwapRouter::maya ? "SwapRouter.maya" : "SwapRouter.uniswap"; }

// Without an L2, the chain's own specs and asset type fill the L2 members, so the other methods
// need no separate case for it.
ERC20::ERC20(ChainContext context, EvmChains chain, EvmChains L2)
    : Ethereum(std::move(context), chain),
      routerAddress_(specs().depositRouter),
      L2Specs_(L2 == EvmChains::none ? specs() : chainSpec(L2, evmSettings())),
      L2AssetType_(L2 == EvmChains::none ? chain : L2) {
  // Reads have to reach the network where the token contract lives, so the endpoint follows the L2
  // specs.
  useRpcEndpoint(L2Specs_.rpcUrl);
}

// The contract map belongs to the main chain's specs and is keyed by the network the token is on.
// An entry with an empty address is treated like a missing one.
std::string ERC20::getAssetAddressInChain() const {
  auto it = specs().contracts.find(L2AssetType_);
  if (it == specs().contracts.end() || it->second.empty())
    throw ChainError("No token contract is set for " + toString(chain()) + " on " + toString(L2AssetType_));
  return it->second;
}

evm::Address ERC20::assetAddress() const { return evm::requireAddress(getAssetAddressInChain()); }

void ERC20::router(SwapRouter which) {
  routerAddress_ = which == SwapRouter::maya ? L2Specs_.depositRouter : L2Specs_.uniswapRouter;
}

// The result is the contract's raw integer, not scaled by the token's decimals: with 6 decimals,
// 1500000 means 1.5 tokens.
std::string ERC20::getBalance(const std::string& address) {
  evm::Address owner = evm::requireAddress(address);
  evm::CallRequest call;
  call.to = assetAddress();
  call.data = evm::abi::balanceOf(owner);
  return toDecimalString(BigInt(evm::abi::decodeUint(rpc().call(call, "latest"))));
}

// Reading at "latest" means an approval still waiting to be mined is not counted.
evm::U256 ERC20::allowance(const std::string& owner, const std::string& spender) {
  evm::CallRequest call;
  call.to = assetAddress();
  call.data = evm::abi::allowance(evm::requireAddress(owner), evm::requireAddress(spender));
  return evm::abi::decodeUint(rpc().call(call, "latest"));
}

// The recipient is parsed before the switch, so even an approval, which does not use it
// afterwards, needs a valid one. Encoding happens here; nothing is sent.
evm::CallRequest ERC20::buildTransactionParameters(const SecretBytes& privateKey, const std::string& to,
                                                   const std::string& amountText, TransactionTypes type,
                                                   const TransactionOptions& options) {
  using namespace evm;
  Address recipient = requireAddress(to);
  CallRequest call;
  switch (type) {
    case TransactionTypes::quoteExactInputSingle: {
      U256 amount = parseTruncatedAmount(amountText);
      // A quote needs no signature, so the sender is the recipient's address and the private key
      // is not touched. The final 0 in the call data sets no price limit.
      call.from = recipient;
      call.to = requireAddress(L2Specs_.uniswapQuoter);
      call.data = abi::quoteExactInputSingle(assetAddress(), requireAddress(options.toAssetAddress), kUniswapFeeTier,
                                             amount, 0);
      return call;
    }
    case TransactionTypes::exactInputSingle: {
      U256 amount = parsePaymentAmount(amountText);
      call.from = addressOfKey(privateKey);
      // This is whichever router was last selected, so router(SwapRouter::uniswap) must come
      // before building a swap.
      call.to = requireAddress(routerAddress_);
      abi::ExactInputSingleParams p;
      p.tokenIn = assetAddress();
      p.tokenOut = requireAddress(options.toAssetAddress);
      p.fee = kUniswapFeeTier;
      p.recipient = recipient;
      // The swap expires after 900 seconds, or 15 minutes, so one mined later reverts instead of
      // trading at an old price.
      p.deadline = secondsFromNow(900);
      p.amountIn = amount;
      call.data = abi::exactInputSingle(p);
      return call;
    }
    case TransactionTypes::depositWithExpiry: {
      U256 amount = parsePaymentAmount(amountText);
      call.from = addressOfKey(privateKey);
      call.to = requireAddress(routerAddress_);
      // The call goes to the router, with the recipient passed inside the data. The router moves
      // the tokens itself, so it needs an allowance first. The deposit expires after 3600 seconds,
      // one hour.
      call.data = abi::depositWithExpiry(recipient, assetAddress(), amount, options.memo, secondsFromNow(3600));
      return call;
    }
    case TransactionTypes::approval: {
      U256 amount = parsePaymentAmount(amountText);
      call.from = addressOfKey(privateKey);
      call.to = assetAddress();
      call.data = abi::approve(requireAddress(routerAddress_), amount);
      return call;
    }
    case TransactionTypes::regular: {
      U256 amount = parsePaymentAmount(amountText);
      call.from = addressOfKey(privateKey);
      // A token transfer is addressed to the token contract; the receiver appears only in the
      // encoded data.
      call.to = assetAddress();
      call.data = abi::transfer(recipient, amount, options.memo);
      return call;
    }
    default:
      throw ChainError("Unknown transaction type");
  }
}

// Returns an empty string when the existing allowance already covers the amount, so callers must
// not take every result for a transaction hash.
std::string ERC20::ensureAllowance(const SecretBytes& privateKey, const std::string& spender,
                                   const evm::U256& amount, const TransactionOptions& options) {
  evm::Address spenderAddress = evm::requireAddress(spender);
  evm::Address owner = addressOfKey(privateKey);
  evm::U256 current;
  try {
    current = allowance(evm::checksumAddress(owner), spender);
  } catch (const std::exception& e) {
    // A failed read is not treated as a zero allowance, since that could trigger a needless
    // approval. The details go to the debug log and the caller gets a fixed message.
    settings().debugLog(std::string("The allowance could not be read: ") + e.what());
    throw ChainError(kAllowanceUnreadable);
  }
  if (current >= amount) return "";
  auto approveCall = [&](const evm::U256& value) {
    evm::CallRequest call;
    call.from = owner;
    call.to = assetAddress();
    call.data = evm::abi::approve(spenderAddress, value);
    return call;
  };
  auto send = [&](const evm::CallRequest& call) {
    return sender()
        .withRecord(options.record, options.onSigned)
        .sendAndWait(call, privateKey, maxSendFee(options), shownSendFee(options));
  };
  // Some tokens refuse to change one non-zero allowance directly into another. With 50 approved
  // and 80 wanted, approve(0) goes out before approve(80), and only the second result is returned.
  if (specs().zeroAllowanceFirst && current != 0) send(approveCall(0));
  return send(approveCall(amount));
}

std::string ERC20::makeTransation(const std::string& privateKeyHex, const std::string& to,
                                  const std::string& amount, const TransactionOptions& options) {
  SecretBytes key = getPrivateKeyFromHex(privateKeyHex);
  // A quote is answered by eth_call; signing it would spend gas on a transaction that does nothing.
  if (options.type == TransactionTypes::quoteExactInputSingle)
    throw ChainError("A quote is read with a call and is never sent as a transaction");
  // For an approval this call is built but not sent; building it still checks the recipient and
  // the amount before the allowance is read.
  evm::CallRequest call = buildTransactionParameters(key, to, amount, options.type, options);
  if (options.type == TransactionTypes::approval)
    return ensureAllowance(key, routerAddress_, evm::parsePaymentAmount(amount), options);
  return sender().withRecord(options.record, options.onSigned).sendAndWait(call, key, maxSendFee(options),
                                                                         shownSendFee(options));
}

// Returning nullopt tells the caller to skip the item, whereas malformed data throws.
std::optional<TxDetails> ERC20::parseApiToTxDetails(const Json& item) {
  if (!item.is_object()) throw ChainError("History item is not an object");
  // Approvals move no tokens, so they are left out. The match is exact and case-sensitive, and
  // items without a textual method carry on.
  if (auto m = item.find("method"); m != item.end() && m->is_string() && m->get<std::string>() == "approve")
    return std::nullopt;
  TxDetails d;
  d.hash = optionalText(item, "hash");
  if (auto a = item.find("amount"); a != item.end() && !a->is_null()) {
    auto v = jsonToBigInt(*a);
    if (!v) throw ChainError("History item field amount is not an integer");
    d.amount = *v;
  }
  if (auto t = item.find("date"); t != item.end() && !t->is_null()) {
    auto ms = jsonToBigInt(*t);
    if (!ms) throw ChainError("History item field date is not an integer");
    d.date = TxDetails::dateFromMs(*ms);
  }
  d.toAddress = optionalText(item, "to_address");
  d.fromAddress = optionalText(item, "from_address");
  // The fee is gas times gas price: 21000 at 2000000000 gives 42000000000000. Once gas is present,
  // a missing gas_price throws rather than leaving the fee unset.
  if (auto g = item.find("gas"); g != item.end() && !g->is_null()) d.fee = decimalField(item, "gas") * decimalField(item, "gas_price");
  return d;
}

}  // namespace chainlib

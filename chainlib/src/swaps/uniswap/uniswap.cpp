#include <chainlib/swaps/uniswap/uniswap.h>

#include "chains/evm/eth_rpc.h"
#include "chains/evm/evm_sender.h"
#include "chains/evm/utils/abi.h"
#include "chains/evm/utils/evm_address.h"
#include "swaps/swap_failure.h"

#include <chainlib/chain_factory.h>
#include <chainlib/chains/evm/erc20.h>

namespace chainlib {
namespace {

struct Pair {
  std::unique_ptr<ERC20> selling;
  evm::Address tokenOut{};
};

std::unique_ptr<ERC20> buildToken(EvmChains key) {
  auto it = evmFactories().find(key);
  if (it == evmFactories().end()) throw ChainError("No token object for " + toString(key));
  ChainFactory* factory = ChainFactory::instance();
  if (!factory) factory = &ChainFactory::initialize(it->second);
  auto chain = factory->build(it->second, factory->apiToken().value_or(""), factory->providerKey().value_or(""));
  auto* token = dynamic_cast<ERC20*>(chain.get());
  if (!token) throw ChainError(toString(key) + " is not a token");
  chain.release();
  return std::unique_ptr<ERC20>(token);
}

Pair setUp(EvmChains from, EvmChains to) {
  Pair p;
  p.selling = buildToken(from);
  p.selling->router(SwapRouter::uniswap);
  p.tokenOut = buildToken(to)->assetAddress();
  return p;
}

evm::U256 quoteOutput(ERC20& selling, const evm::Address& tokenOut, const evm::U256& amount) {
  evm::CallRequest call;
  call.to = evm::requireAddress(selling.networkSpecs().uniswapQuoter);
  call.data = evm::abi::quoteExactInputSingle(selling.assetAddress(), tokenOut, Uniswap::kFeeTier, amount, 0);
  return readNode(kPriceUnreadable, [&] { return evm::abi::decodeUint(selling.rpc().call(call, "latest")); });
}

evm::U256 allowanceOf(ERC20& selling, const evm::Address& owner, const std::string& router) {
  return readNode(kAllowanceUnreadable, [&] { return selling.allowance(evm::checksumAddress(owner), router); });
}

evm::CallRequest swapCall(ERC20& selling, const evm::Address& from, const evm::Address& recipient,
                          const evm::Address& tokenOut, const evm::U256& amount, const evm::U256& minimumOut) {
  auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  evm::abi::ExactInputSingleParams p;
  p.tokenIn = selling.assetAddress();
  p.tokenOut = tokenOut;
  p.fee = Uniswap::kFeeTier;
  p.recipient = recipient;
  p.deadline = evm::U256(now.count() + 900);
  p.amountIn = amount;
  p.amountOutMinimum = minimumOut;
  evm::CallRequest call;
  call.from = from;
  call.to = evm::requireAddress(selling.routerAddress());
  call.data = evm::abi::exactInputSingle(p);
  return call;
}

// The request's amount, digit for digit; above 2^256 - 1 it is no amount.
evm::U256 positiveAmount(const std::string& amount) {
  try {
    return toUint256(parseInteger(baseUnitsAmount(amount)));
  } catch (const ChainError&) {
    throw ChainError(kInvalidSwapAmount);
  }
}

// The receiving address the user set, else the selling account itself.
evm::Address payee(const std::optional<std::string>& destination, const evm::Address& owner) {
  if (!destination || destination->empty()) return owner;
  return evm::requireAddress(*destination);
}

double toDouble(const evm::U256& v) { return std::stod(toDecimalString(BigInt(v))); }

// The swap's transactions together would pay `fee`, above the fee shown: nothing more is signed.
[[noreturn]] void refuseFee(const evm::U256& fee, const std::optional<evm::U256>& shown) {
  throw FeeRefused(kFeeAboveShown, BigInt(fee), BigInt(shown.value_or(fee)));
}

}  // namespace

unsigned Uniswap::slippageBps() {
  try {
    long long bps = std::stoll(swapSettings().value("swaps.uniswapSlippageBps", "50"));
    if (bps >= 0 && bps <= 10000) return static_cast<unsigned>(bps);
  } catch (const std::exception&) {
  }
  return 50;
}

std::optional<std::string> Uniswap::getScannerUrl(const std::string& hash, EvmChains network) {
  std::string key = network == EvmChains::arb   ? "swaps.arbitrumExplorerTxUrl"
                    : network == EvmChains::eth ? "swaps.ethereumExplorerTxUrl"
                                                : "";
  if (key.empty()) return std::nullopt;
  std::string prefix = swapSettings().value(key);
  if (prefix.empty()) return std::nullopt;
  return prefix + urlEncode(hash);
}

SwapQuote Uniswap::getQuote(const GetQuoteParams& params) {
  Pair pair = setUp(params.fromAssetToEvm(), params.toAssetToEvm());
  ERC20& selling = *pair.selling;
  evm::Address owner = evm::requireAddress(params.address);
  evm::Address recipient = payee(params.destination, owner);
  evm::U256 amount = positiveAmount(params.amount);

  try {
    evm::U256 out = quoteOutput(selling, pair.tokenOut, amount);

    // Priced, never sent: a quote must not spend gas or change the allowance.
    evm::U256 network = readNode(kFeeNotPriced, [&] {
      auto fees = selling.sender();
      std::string router = selling.routerAddress();
      if (allowanceOf(selling, owner, router) >= amount)
        return fees.withGasHeadroom(kSwapGasHeadroomPercent)
            .estimateFee(swapCall(selling, owner, recipient, pair.tokenOut, amount, 0));
      evm::CallRequest approve;
      approve.from = owner;
      approve.to = selling.assetAddress();
      approve.data = evm::abi::approve(evm::requireAddress(router), amount);
      return fees.estimateFee(approve) + fees.feePerGas() * evm::U256(kSwapGasWithoutAllowance);
    });
    SwapQuote quote;
    quote.amountOut = toDouble(out);
    quote.expectedAmountOut = toDecimalString(BigInt(out));
    quote.networkFee = toDecimalString(BigInt(network));
    quote.uniswapFees = UniswapFees{.lpTier = 0.3, .uniswap = std::stod(toDecimalString(BigInt(amount) * 3)) / 1000, .network = toDouble(network)};
    return quote;
  } catch (const NodeReadFailed& e) {
    return SwapQuote{.error = e.what()};
  }
}

SwapResponse Uniswap::makeSwap(const MakeSwapParams& params) {
  Pair pair = setUp(params.fromAssetToEvm(), params.toAssetToEvm());
  ERC20& selling = *pair.selling;
  SecretBytes key = selling.getPrivateKeyFromHex(params.privateKey);
  evm::Address owner = Ethereum::addressOfKey(key);
  evm::Address recipient = payee(params.destination, owner);
  evm::U256 amount = positiveAmount(params.amount);

  // The floor is what the user was shown less the tolerance, never a quoter answer read now.
  if (!params.expectedAmountOut) throw ChainError(kNoQuotedOutput);
  evm::U256 shown;
  try {
    shown = toUint256(parseInteger(baseUnitsAmount(*params.expectedAmountOut)));
  } catch (const ChainError&) {
    throw ChainError(kNoQuotedOutput);
  }
  const evm::U256 minimumOut = shown * evm::U256(10000 - slippageBps()) / evm::U256(10000);
  auto checkPrice = [&] {
    if (quoteOutput(selling, pair.tokenOut, amount) < minimumOut) throw ChainError(kPriceMoved);
  };

  // The approval and the swap together pay at most the fee shown with the quote, margin included.
  const TransactionOptions shownFee{.shownFee = params.shownFee};
  const std::optional<evm::U256> limit = selling.maxSendFee(shownFee);
  const std::optional<evm::U256> shownAsIs = selling.shownSendFee(shownFee);
  // The last transaction signed, handed to the caller before it is posted.
  std::optional<PaymentRecord> record;
  HandOver handOver(params.onSigned);
  // A sender that notes what it signs: the record of the payment and, when asked, its most cost.
  auto noting = [&](evm::U256* cost) {
    evm::EvmSender sender = selling.sender();
    sender.onSigned([&record, cost](const evm::UnsignedTransaction& tx, const PaymentRecord& signedOne) {
      record = signedOne;
      if (cost) *cost = evm::EvmSender::maxCost(tx);
    });
    sender.withRecord(nullptr, handOver.callback());
    return sender;
  };

  checkPrice();
  evm::U256 spent = 0;
  std::optional<std::string> approvalHash;
  const std::string router = selling.routerAddress();
  if (allowanceOf(selling, owner, router) < amount) {
    evm::CallRequest approve;
    approve.from = owner;
    approve.to = selling.assetAddress();
    approve.data = evm::abi::approve(evm::requireAddress(router), amount);
    std::optional<evm::U256> approvalLimit;
    evm::U256 reserve = 0;
    if (limit) {
      // The swap cannot be simulated before the approval: its share is priced as the quote priced it.
      auto fees = selling.sender();
      const evm::U256 total = readNode(kFeeNotPriced, [&] {
        reserve = fees.feePerGas() * evm::U256(kSwapGasWithoutAllowance);
        return fees.estimateFee(approve) + reserve;
      });
      if (total > *limit) refuseFee(total, shownAsIs);
      approvalLimit = *limit - reserve;
    }
    try {
      approvalHash = noting(&spent).sendAndWait(approve, key, approvalLimit, shownAsIs);
    } catch (const FeeRefused& e) {
      refuseFee(toUint256(e.fee().value_or(0)) + reserve, shownAsIs);
    } catch (const NotYetConfirmed& e) {
      // Nothing was swapped yet; the approval still holds the account's nonce.
      return SwapResponse{.error = e.what(), .record = record};
    }
  }
  std::string hash;
  try {
    // The approval's wait may have been long: the price is read again before the swap is signed.
    if (approvalHash) checkPrice();
    std::optional<evm::U256> swapLimit;
    if (limit) {
      if (spent >= *limit) refuseFee(spent, shownAsIs);
      swapLimit = *limit - spent;
    }
    try {
      hash = noting(nullptr)
                 .withGasHeadroom(kSwapGasHeadroomPercent)
                 .sendAndWait(swapCall(selling, owner, recipient, pair.tokenOut, amount, minimumOut), key, swapLimit,
                              shownAsIs);
    } catch (const FeeRefused& e) {
      refuseFee(spent + toUint256(e.fee().value_or(0)), shownAsIs);
    }
  } catch (const NotYetConfirmed& e) {
    return SwapResponse{.hash = e.hash(),
                        .explorerUrl = getScannerUrl(e.hash(), selling.L2AssetType()),
                        .pending = true,
                        .record = record};
  } catch (const std::exception& e) {
    // The approval is mined and paid for, and its allowance stays: the answer says so.
    if (!approvalHash || handOver.failed()) throw;
    return SwapResponse{.error = swapFailureText(e), .approvalHash = approvalHash};
  }
  // The swap is mined: its hash is returned even when no explorer link can be made.
  return SwapResponse{.hash = hash, .explorerUrl = getScannerUrl(hash, selling.L2AssetType()), .record = record};
}

}  // namespace chainlib

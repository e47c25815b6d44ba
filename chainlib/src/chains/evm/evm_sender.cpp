#include "chains/evm/evm_sender.h"

#include <thread>

namespace chainlib::evm {
namespace {

// Raised by the receipt wait with a final text that must not go through the dictionary again.
class FinalError : public ChainError {
 public:
  using ChainError::ChainError;
};

std::string secondsText(std::chrono::milliseconds d) {
  auto ms = d.count();
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " seconds";
  return std::to_string(ms) + " milliseconds";
}

}  // namespace

UnsignedTransaction EvmSender::complete(const CallRequest& call) {
  if (!call.from) throw ChainError("The transaction has no sender");
  UnsignedTransaction tx;
  tx.type = type_;
  tx.chainId = chainId_;
  tx.to = call.to;
  tx.value = call.value;
  tx.data = call.data;
  tx.nonce = rpc_.getTransactionCount(*call.from, "latest");
  tx.gasLimit = rpc_.estimateGas(call, "pending");
  tx.gasLimit += tx.gasLimit * U256(headroomPercent_) / U256(100);
  if (ceilings_.maxGas != 0 && tx.gasLimit > ceilings_.maxGas)
    throw FinalError("The network asks a gas limit of " + tx.gasLimit.str() + ", above this chain's limit of " +
                     ceilings_.maxGas.str() + "; nothing was sent");
  fillFees(tx);
  return tx;
}

void EvmSender::fillFees(UnsignedTransaction& tx) {
  if (type_ == TxType::eip1559) {
    FeeHistory h = rpc_.feeHistory(10, "pending", {25, 50, 75});
    U256 sum = 0;
    std::size_t count = 0;
    for (const auto& row : h.reward) {
      if (row.size() < 2) continue;
      sum += row[1];
      ++count;
    }
    if (h.baseFeePerGas.empty() || count == 0) throw ChainError("The network does not support EIP-1559");
    tx.maxPriorityFeePerGas = sum / count;
    tx.maxFeePerGas = tx.maxPriorityFeePerGas + h.baseFeePerGas.back();
  } else {
    tx.gasPrice = rpc_.gasPrice();
  }
  const U256 perGas = type_ == TxType::eip1559 ? tx.maxFeePerGas : tx.gasPrice;
  if (ceilings_.maxFeePerGas != 0 && perGas > ceilings_.maxFeePerGas)
    throw FinalError("The network asks a fee of " + perGas.str() + " wei per gas, above this chain's limit of " +
                     ceilings_.maxFeePerGas.str() + "; nothing was sent");
}

U256 EvmSender::maxCost(const UnsignedTransaction& tx) {
  return tx.gasLimit * (tx.type == TxType::eip1559 ? tx.maxFeePerGas : tx.gasPrice);
}

std::string EvmSender::sendAndWait(const CallRequest& call, ByteView privateKey32, std::optional<U256> maxFee) {
  ETHErrorDictionary dictionary;
  try {
    UnsignedTransaction tx = complete(call);
    if (maxFee && maxCost(tx) > *maxFee)
      throw FinalError("The fee is now up to " + maxCost(tx).str() + ", above the fee shown; nothing was sent");
    Bytes raw = signTransaction(tx, privateKey32);
    std::string hash = rpc_.sendRawTransaction(raw);
    return waitForReceipt(hash);
  } catch (const FinalError&) {
    throw;
  } catch (const NotYetConfirmed&) {
    throw;
  } catch (const std::exception& e) {
    throw ChainError(dictionary.getErrorDescription(e.what()));
  }
}

std::string EvmSender::waitForReceipt(const std::string& hash) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + wait_.limit;
  for (;;) {
    std::optional<Receipt> receipt;
    try {
      receipt = rpc_.getTransactionReceipt(hash);
    } catch (const std::exception&) {
      // A failed query counts as an answer without a receipt.
    }
    if (receipt) {
      if (!receipt->success) {
        throw FinalError(ETHErrorDictionary().getErrorDescription("execution reverted") +
                         " Transaction hash: " + receipt->transactionHash);
      }
      return receipt->transactionHash;
    }
    auto now = Clock::now();
    if (now >= deadline) break;
    std::this_thread::sleep_for(std::min<Clock::duration>(wait_.interval, deadline - now));
  }
  throw NotYetConfirmed(hash, "Transaction " + hash + " was sent but not mined within " +
                                   secondsText(wait_.limit) + "; it may still be confirmed later.");
}

U256 EvmSender::estimateFee(const CallRequest& call) { return maxCost(complete(call)); }

U256 EvmSender::feePerGas() {
  UnsignedTransaction tx;
  tx.type = type_;
  fillFees(tx);
  return type_ == TxType::eip1559 ? tx.maxFeePerGas : tx.gasPrice;
}

}  // namespace chainlib::evm

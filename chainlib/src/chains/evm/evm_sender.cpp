#include "chains/evm/evm_sender.h"

#include <chainlib/chain.h>
#include <chainlib/http_client.h>
#include <chainlib/rpc_service.h>

#include <algorithm>
#include <cctype>
#include <thread>

namespace chainlib::evm {
namespace {

// Raised by the receipt wait with a final text that must not go through the dictionary again.
class FinalError : public ChainError {
 public:
  using ChainError::ChainError;
};

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The node already holds these very bytes (the hash is theirs): geth "already known", Parity and
// others "already imported", Nethermind "AlreadyKnown".
bool alreadyHeld(const RPCError& e) {
  const std::string text = lowered(e.message());
  return text.find("already known") != std::string::npos || text.find("alreadyknown") != std::string::npos ||
         text.find("already imported") != std::string::npos;
}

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
  // At "pending": a nonce the node already holds would replace a transaction reported as sent.
  tx.nonce = rpc_.getTransactionCount(*call.from, "pending");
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

std::string EvmSender::sendAndWait(const CallRequest& call, ByteView privateKey32, std::optional<U256> maxFee,
                                   std::optional<U256> shownFee) {
  std::string hash;
  try {
    UnsignedTransaction tx = complete(call);
    if (maxFee && maxCost(tx) > *maxFee)
      throw FeeRefused("The fee is now up to " + maxCost(tx).str() + ", above the fee shown; nothing was sent",
                       BigInt(maxCost(tx)), BigInt(shownFee.value_or(*maxFee)));
    Bytes raw = signTransaction(tx, privateKey32);
    // The node's answer is not trusted for the hash: it is the hash of what was signed.
    hash = transactionHash(raw);
    if (onSigned_) onSigned_(tx, hash);
    try {
      const std::string answered = rpc_.sendRawTransaction(raw);
      if (lowered(answered) != hash) log("The node answered another hash for the broadcast of " + hash);
    } catch (const RPCError& e) {
      if (!alreadyHeld(e)) throw;
      log("The node already holds transaction " + hash);
    } catch (const std::exception& e) {
      // Time-out, dropped connection, unreadable answer: the node may have taken it.
      log("The answer to the broadcast of " + hash + " was lost (" + e.what() + "); waiting for it");
    }
  } catch (const FinalError&) {
    throw;
  } catch (const FeeRefused&) {
    throw;
  } catch (const std::exception& e) {
    throw ChainError(describe(e));
  }
  return waitForReceipt(hash);
}

std::string EvmSender::describe(const std::exception& e) const {
  const std::string raw = e.what();
  if (auto known = ETHErrorDictionary().find(raw)) return *known;
  if (dynamic_cast<const RPCError*>(&e)) {
    log("The node refused the transaction: " + raw);
    return "The network refused the transaction; nothing was sent.";
  }
  if (dynamic_cast<const HttpError*>(&e)) {
    log("The node could not be reached: " + raw);
    return "The network could not be reached; nothing was sent. Try again later.";
  }
  // The library's own texts are written for the user.
  if (dynamic_cast<const Failure*>(&e)) return raw;
  log("The node's answer could not be read: " + raw);
  return "The network's answer could not be read; nothing was sent.";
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
                         " Transaction hash: " + hash);
      }
      return hash;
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

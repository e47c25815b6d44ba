#include "chains/evm/evm_sender.h"

#include <chainlib/chain.h>
#include <chainlib/http_client.h>
#include <chainlib/rpc_service.h>

#include "chains/evm/utils/evm_address.h"
#include "utils/answer_text.h"
#include "utils/polling.h"

#include <chainlib/encoding.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace chainlib::evm {
namespace {

// Raised by the receipt wait with a final text that must not go through the dictionary again.
class FinalError : public ChainError {
 public:
  using ChainError::ChainError;
};

// The node already holds these very bytes (the hash is theirs): geth "already known", Parity and
// others "already imported", Nethermind "AlreadyKnown".
bool alreadyHeld(const RPCError& e) {
  const std::string text = lowered(e.message());
  return text.find("already known") != std::string::npos || text.find("alreadyknown") != std::string::npos ||
         text.find("already imported") != std::string::npos;
}

// One lock per network and account for the whole process: the nonce is read and its transaction
// broadcast under it. Entries go once no send holds them.
std::shared_ptr<std::mutex> accountLock(const U256& chainId, const Address& from) {
  static std::mutex guard;
  static std::map<std::string, std::weak_ptr<std::mutex>> locks;
  const std::string key = chainId.str() + ":" + toHex(ByteView(from.data(), from.size()));
  std::lock_guard lock(guard);
  std::erase_if(locks, [](const auto& entry) { return entry.second.expired(); });
  auto& slot = locks[key];
  auto found = slot.lock();
  if (!found) {
    found = std::make_shared<std::mutex>();
    slot = found;
  }
  return found;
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
  U256 nonce = 0;
  bool afterServerError = false;
  try {
    if (!call.from) throw ChainError("The transaction has no sender");
    const auto lock = accountLock(chainId_, *call.from);
    std::lock_guard held(*lock);
    UnsignedTransaction tx = complete(call);
    if (maxFee && maxCost(tx) > *maxFee)
      throw FeeRefused("The fee is now up to " + maxCost(tx).str() + ", above the fee shown; nothing was sent",
                       BigInt(maxCost(tx)), BigInt(shownFee.value_or(*maxFee)));
    Bytes raw = signTransaction(tx, privateKey32);
    // The node's answer is not trusted for the hash: it is the hash of what was signed.
    hash = transactionHash(raw);
    nonce = tx.nonce;
    if (record_) {
      *record_ = PaymentRecord{.hash = hash, .from = checksumAddress(*call.from), .nonce = nonce.str()};
    }
    if (onSigned_) onSigned_(tx, hash);
    afterServerError = broadcast(raw, hash);
  } catch (const FinalError&) {
    throw;
  } catch (const FeeRefused&) {
    throw;
  } catch (const std::exception& e) {
    throw ChainError(describe(e));
  }
  return waitForReceipt(hash, *call.from, nonce, afterServerError);
}

bool EvmSender::broadcast(const Bytes& raw, const std::string& hash) {
  try {
    const Json answered = rpc_.sendRawTransaction(raw);
    if (!answered.is_string() || lowered(answered.get<std::string>()) != hash)
      log("The node answered another hash for the broadcast of " + hash);
    return false;
  } catch (const std::exception& e) {
    const auto* refusal = dynamic_cast<const RPCError*>(&e);
    if (refusal && alreadyHeld(*refusal)) {
      log("The node already holds transaction " + hash);
      return false;
    }
    PostFailure failure = postFailureOf(e);
    // The node's own words of a refusal count whatever status carried them.
    if (refusal && ETHErrorDictionary().find(refusal->message())) failure = PostFailure::refused;
    if (failure == PostFailure::refused) throw;
    // Time-out, dropped connection, a server error: the node may have taken it.
    log("The answer to the broadcast of " + hash + " was lost (" + e.what() + "); waiting for it");
    return failure == PostFailure::serverError;
  }
}

std::string EvmSender::describe(const std::exception& e) const {
  const std::string raw = e.what();
  if (auto known = ETHErrorDictionary().find(raw)) return *known;
  if (dynamic_cast<const RPCError*>(&e)) {
    log("The node refused the transaction: " + raw);
    return "The network refused the transaction; nothing was sent.";
  }
  if (const auto* answer = dynamic_cast<const RPCAnswerError*>(&e)) {
    const long status = answer->httpStatus();
    if (status >= 400 && status < 500) {
      log("The node refused the transaction: " + raw);
      return "The network refused the transaction; nothing was sent.";
    }
    if (status >= 500) {
      log("The node could not be reached: " + raw);
      return kUnreachedText;
    }
  }
  if (dynamic_cast<const HttpError*>(&e)) {
    log("The node could not be reached: " + raw);
    return kUnreachedText;
  }
  // The library's own texts are written for the user.
  if (dynamic_cast<const Failure*>(&e) && !dynamic_cast<const RPCAnswerError*>(&e)) return raw;
  log("The node's answer could not be read: " + raw);
  return "The network's answer could not be read; nothing was sent.";
}

std::string EvmSender::waitForReceipt(const std::string& hash, const Address& from, const U256& nonce,
                                      bool afterServerError) {
  const long long polls = pollCount(wait_.interval, wait_.limit);
  for (long long poll = 1;; ++poll) {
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
    if (poll >= polls) break;
    std::this_thread::sleep_for(wait_.interval);
  }
  if (afterServerError && neverTaken(hash, from, nonce)) {
    log("The node holds neither transaction " + hash + " nor its nonce after a server error");
    throw FinalError("The network did not take the transaction; nothing was sent. Try again later.");
  }
  throw NotYetConfirmed(hash, "Transaction " + hash + " was sent but not mined within " +
                                   waitText(wait_.limit) + "; it may still be confirmed later.");
}

bool EvmSender::neverTaken(const std::string& hash, const Address& from, const U256& nonce) {
  try {
    // Gone: its nonce mined by another transaction, so this one can never be. Unseen: neither the
    // node's pool nor its pending count holds it.
    const PaymentState state = paymentState(hash, from, nonce);
    return state == PaymentState::gone || state == PaymentState::unseen;
  } catch (const std::exception& e) {
    log(std::string("The look-up after a server error failed: ") + e.what());
    return false;
  }
}

PaymentState EvmSender::paymentState(const std::string& hash, const Address& from, const std::optional<U256>& nonce) {
  // The count first: a receipt missing after the nonce was seen used is proof of another
  // transaction in its place, never of one mined in between.
  const std::optional<U256> mined =
      nonce ? std::optional<U256>(rpc_.getTransactionCount(from, "latest")) : std::nullopt;
  if (rpc_.getTransactionReceipt(hash)) return PaymentState::mined;
  if (mined && *mined > *nonce) return PaymentState::gone;
  if (rpc_.knowsTransaction(hash)) return PaymentState::pending;
  return nonce && rpc_.getTransactionCount(from, "pending") > *nonce ? PaymentState::pending : PaymentState::unseen;
}

U256 EvmSender::estimateFee(const CallRequest& call) { return maxCost(complete(call)); }

U256 EvmSender::feePerGas() {
  UnsignedTransaction tx;
  tx.type = type_;
  fillFees(tx);
  return type_ == TxType::eip1559 ? tx.maxFeePerGas : tx.gasPrice;
}

}  // namespace chainlib::evm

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

// Raised with a final text that must not go through the dictionary again.
class FinalError : public ChainError {
 public:
  using ChainError::ChainError;
};

const char* const kRefusedText = "The network refused the transaction; nothing was sent.";
const char* const kNotTakenText = "The network did not take the transaction; nothing was sent. Try again later.";

// What a failed broadcast says of the transaction. refused: the node answered that it did not
// take it (a known refusal, a 4xx other than 408 and 429); notPosted: nothing left this machine;
// uncertain: anything else, the node may hold it.
struct PostVerdict {
  enum Kind { refused, notPosted, uncertain } kind;
  const EvmRefusal* known = nullptr;  // the dictionary's entry of a known refusal
};

PostVerdict judgePost(const std::exception& e) {
  // The node's own words of a refusal count whatever status carried them.
  if (const auto* rpc = dynamic_cast<const RPCError*>(&e))
    if (const EvmRefusal* known = ETHErrorDictionary().match(rpc->message())) return {PostVerdict::refused, known};
  switch (postFailureOf(e)) {
    case PostFailure::notPosted: return {PostVerdict::notPosted};
    case PostFailure::refused: return {PostVerdict::refused};
    default: return {PostVerdict::uncertain};
  }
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
  if (!call.from) throw ChainError("The transaction has no sender");
  PaymentRecord record;
  U256 nonce = 0;
  {
    const auto lock = accountLock(chainId_, *call.from);
    std::lock_guard held(*lock);
    UnsignedTransaction tx;
    Bytes raw;
    try {
      tx = complete(call);
      if (maxFee && maxCost(tx) > *maxFee)
        throw FeeRefused("The fee is now up to " + maxCost(tx).str() + ", above the fee shown; nothing was sent",
                         BigInt(maxCost(tx)), BigInt(shownFee.value_or(*maxFee)));
      raw = signTransaction(tx, privateKey32);
    } catch (const FinalError&) {
      throw;
    } catch (const FeeRefused&) {
      throw;
    } catch (const std::exception& e) {
      throw ChainError(describe(e));
    }
    // The node's answer is not trusted for the hash: it is the hash of what was signed.
    record = PaymentRecord{.hash = transactionHash(raw),
                           .from = checksumAddress(*call.from),
                           .nonce = tx.nonce.str(),
                           .signedBytes = toHex(raw)};
    nonce = tx.nonce;
    if (record_) *record_ = record;
    if (onSigned_) onSigned_(tx, record);
    // The caller stores the record here; when it cannot, nothing is posted.
    if (handOver_) handOver_(record);
    broadcast(raw, record.hash);
  }
  return waitForReceipt(record.hash, *call.from, nonce);
}

void EvmSender::broadcast(const Bytes& raw, const std::string& hash) {
  try {
    const Json answered = rpc_.sendRawTransaction(raw);
    if (!answered.is_string() || lowered(answered.get<std::string>()) != hash)
      log("The node answered another hash for the broadcast of " + hash);
    return;
  } catch (const std::exception& e) {
    const PostVerdict verdict = judgePost(e);
    if (verdict.kind == PostVerdict::uncertain) {
      // A time-out, a lost connection, a server error, an error outside the refusals, or the
      // node holds it already: it may have been taken.
      log("The broadcast of " + hash + " was answered with no refusal (" + e.what() + "); waiting for it");
      return;
    }
    if (verdict.kind == PostVerdict::notPosted) {
      log("Transaction " + hash + " was not posted: " + e.what());
      throw FinalError(kUnreachedText);
    }
    log("The node refused transaction " + hash + ": " + e.what());
    if (verdict.known && verdict.known->nonceUsed) {
      // Its nonce is used: by another transaction, or by this one if an earlier post of it was
      // taken (a provider that retries behind one endpoint). Only the node's word on the hash decides.
      try {
        if (!rpc_.knowsTransaction(hash)) throw FinalError(verdict.known->description);
      } catch (const FinalError&) {
        throw;
      } catch (const std::exception& lookUp) {
        log(std::string("The look-up after a nonce refusal failed: ") + lookUp.what());
        return;
      }
      log("The node holds transaction " + hash + " whose nonce it called used; waiting for it");
      return;
    }
    throw FinalError(verdict.known ? verdict.known->description : std::string(kRefusedText));
  }
}

PaymentState EvmSender::repost(const PaymentRecord& record) {
  if (record.signedBytes.empty()) throw ChainError("The payment has no signed bytes to post again");
  Bytes raw;
  try {
    raw = fromHex(record.signedBytes);
  } catch (const std::exception&) {
    throw ChainError("The payment's signed bytes are not readable");
  }
  if (transactionHash(raw) != lowered(record.hash)) throw ChainError("The payment's signed bytes are not its own");
  const Address from = requireAddress(record.from);
  std::optional<U256> nonce;
  if (record.nonce) nonce = parseWholeAmount(*record.nonce);
  try {
    rpc_.sendRawTransaction(raw);
    return PaymentState::pending;
  } catch (const std::exception& e) {
    if (judgePost(e).kind != PostVerdict::refused) {
      log("The post of held transaction " + record.hash + " again proved nothing: " + e.what());
      return PaymentState::pending;
    }
    log("The node refused held transaction " + record.hash + " again: " + e.what());
  }
  // A refusal alone proves nothing of this payment (the node may lag, or hold another
  // transaction at its nonce): the look-up decides.
  try {
    const PaymentState state = paymentState(record.hash, from, nonce);
    if (state == PaymentState::mined || state == PaymentState::gone) return state;
  } catch (const std::exception& e) {
    log(std::string("The look-up after a refused post failed: ") + e.what());
  }
  return PaymentState::pending;
}

std::string EvmSender::describe(const std::exception& e) const {
  const std::string raw = e.what();
  if (auto known = ETHErrorDictionary().find(raw)) return *known;
  if (dynamic_cast<const RPCError*>(&e)) {
    log("The node refused the transaction: " + raw);
    return kRefusedText;
  }
  if (const auto* answer = dynamic_cast<const RPCAnswerError*>(&e)) {
    const long status = answer->httpStatus();
    if (status >= 400 && status < 500) {
      log("The node refused the transaction: " + raw);
      return kRefusedText;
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

std::string EvmSender::waitForReceipt(const std::string& hash, const Address& from, const U256& nonce) {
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
  // Nothing but its nonce mined by another transaction proves that it will never be.
  try {
    if (paymentState(hash, from, nonce) == PaymentState::gone) {
      log("The nonce of transaction " + hash + " was mined by another transaction");
      throw FinalError(kNotTakenText);
    }
  } catch (const FinalError&) {
    throw;
  } catch (const std::exception& e) {
    log(std::string("The look-up at the end of the wait failed: ") + e.what());
  }
  throw NotYetConfirmed(hash, "Transaction " + hash + " was sent but not mined within " +
                                   waitText(wait_.limit) + "; it may still be confirmed later.");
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

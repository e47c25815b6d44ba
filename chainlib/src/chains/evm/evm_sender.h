#pragma once
// Completes a call from the node (nonce, gas, fees), signs it, broadcasts it and waits for its
// receipt. Shared by the native-coin and token objects and by the swap providers.
#include "chains/evm/eth_rpc.h"
#include "chains/evm/eth_error_dictionary.h"
#include "chains/evm/utils/evm_transaction.h"

#include <chainlib/chain.h>

#include <chrono>
#include <functional>

namespace chainlib::evm {

struct ReceiptWait {
  std::chrono::milliseconds interval{1000};
  std::chrono::milliseconds limit{300000};
};

class EvmSender {
 public:
  EvmSender(EthRpc& rpc, U256 chainId, TxType type, ReceiptWait wait, FeeCeilings ceilings = {})
      : rpc_(rpc), chainId_(chainId), type_(type), wait_(wait), ceilings_(ceilings) {}

  // Raises every later gas limit by this share of the node's estimate. For contract calls whose gas
  // depends on the block they land in: a Uniswap pool writes its price oracle only in a block with
  // a new timestamp, so an estimate made within the second of the pool's last write falls short
  // once the clock has moved (on chains such as Arbitrum many blocks share a second).
  EvmSender& withGasHeadroom(unsigned percent) {
    headroomPercent_ = percent;
    return *this;
  }
  // Called by sendAndWait after signing and before the broadcast, with the signed transaction and
  // its hash: what a caller needs to remember the payment (its nonce) or to count what it may cost.
  EvmSender& onSigned(std::function<void(const UnsignedTransaction&, const std::string& hash)> observer) {
    onSigned_ = std::move(observer);
    return *this;
  }
  // Where raw node texts go (never to the user); none by default.
  EvmSender& withLog(std::function<void(const std::string&)> log) {
    log_ = std::move(log);
    return *this;
  }
  // Filled (hash, sender, nonce) by every later send after signing and before the broadcast.
  EvmSender& withRecord(PaymentRecord* record) {
    record_ = record;
    return *this;
  }
  // Nonce at "pending" (a transaction the node holds is never replaced), gas limit at "pending" (plus the headroom), then fees: the fee history for
  // type 2, else eth_gasPrice. `call.from` must be set. A gas limit or fee per gas above its
  // ceiling throws ChainError.
  UnsignedTransaction complete(const CallRequest& call);
  // The most a transaction can pay: gas limit times gas price (max fee per gas for type 2).
  static U256 maxCost(const UnsignedTransaction& tx);
  // The fee per gas a send would sign now (max fee per gas for type 2), within its ceiling.
  U256 feePerGas();
  // Completes, signs, broadcasts and waits until mined. Refuses before signing when the most
  // the transaction can pay is above `maxFee` (FeeRefused carrying that cost and `shownFee`).
  // The nonce is read and the transaction broadcast under the account's process-wide lock, so
  // two sends of one account never take the same nonce.
  // The hash is computed from the signed bytes; a broadcast whose answer was lost, or that the
  // node says it already holds, is waited for like an accepted one, so it ends mined or
  // NotYetConfirmed. After a server error (5xx) the wait ends in a failure only when the node
  // then knows neither the transaction nor its nonce: a later send takes that same nonce, so
  // the two can never both be mined. Every failure before the broadcast is a ChainError in
  // plain words (the error dictionary's, or a general sentence, the node's text only logged);
  // a reverted transaction and a wait that runs out name the hash.
  std::string sendAndWait(const CallRequest& call, ByteView privateKey32,
                          std::optional<U256> maxFee = std::nullopt, std::optional<U256> shownFee = std::nullopt);
  // What the node says now of the transaction `hash` that took `nonce` from `from`: mined when
  // it has a receipt (reverted or not), gone when the nonce was mined by another transaction,
  // pending otherwise. Throws on a failed query.
  PaymentState paymentState(const std::string& hash, const Address& from, const std::optional<U256>& nonce);
  // The most the send of `call` can pay (maxCost of the completed transaction), in wei.
  U256 estimateFee(const CallRequest& call);

 private:
  // Fee fields from the node, within the ceiling.
  void fillFees(UnsignedTransaction& tx);
  // Polls for the receipt until the wait runs out. `afterServerError`: the broadcast was answered
  // with a 5xx, so a node that by then knows neither the hash nor the nonce never took it.
  std::string waitForReceipt(const std::string& hash, const Address& from, const U256& nonce, bool afterServerError);
  // Broadcasts `raw` (whose hash is `hash`); returns whether the answer was a server error.
  // A refusal throws.
  bool broadcast(const Bytes& raw, const std::string& hash);
  // After a server error and the whole wait: the node knows neither the transaction nor its
  // nonce (or the nonce went to another transaction). A failed look-up says no.
  bool neverTaken(const std::string& hash, const Address& from, const U256& nonce);
  // The text a user reads for a failure before or at the broadcast.
  std::string describe(const std::exception& e) const;
  void log(const std::string& line) const {
    if (log_) log_(line);
  }

  EthRpc& rpc_;
  U256 chainId_;
  TxType type_;
  ReceiptWait wait_;
  FeeCeilings ceilings_;
  unsigned headroomPercent_ = 0;
  std::function<void(const std::string&)> log_;
  std::function<void(const UnsignedTransaction&, const std::string&)> onSigned_;
  PaymentRecord* record_ = nullptr;
};

}  // namespace chainlib::evm

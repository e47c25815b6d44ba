#pragma once
// Completes a call from the node (nonce, gas, fees), signs it, broadcasts it and waits for its
// receipt. Shared by the native-coin and token objects and by the swap providers.
#include "chains/evm/eth_rpc.h"
#include "chains/evm/eth_error_dictionary.h"
#include "chains/evm/utils/evm_transaction.h"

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
  // The hash is computed from the signed bytes; a broadcast whose answer was lost, or that the
  // node says it already holds, is waited for like an accepted one, so it ends mined or
  // NotYetConfirmed, never as a failure. Every failure before the broadcast is a ChainError in
  // plain words (the error dictionary's, or a general sentence, the node's text only logged);
  // a reverted transaction and a wait that runs out name the hash.
  std::string sendAndWait(const CallRequest& call, ByteView privateKey32,
                          std::optional<U256> maxFee = std::nullopt, std::optional<U256> shownFee = std::nullopt);
  // The most the send of `call` can pay (maxCost of the completed transaction), in wei.
  U256 estimateFee(const CallRequest& call);

 private:
  // Fee fields from the node, within the ceiling.
  void fillFees(UnsignedTransaction& tx);
  std::string waitForReceipt(const std::string& hash);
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
};

}  // namespace chainlib::evm

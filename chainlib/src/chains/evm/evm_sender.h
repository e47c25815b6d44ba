#pragma once
// Completes a call from the node (nonce, gas, fees), signs it, broadcasts it and waits for its
// receipt. Shared by the native-coin and token objects and by the swap providers.
#include "chains/evm/eth_rpc.h"
#include "chains/evm/eth_error_dictionary.h"
#include "chains/evm/utils/evm_transaction.h"

#include <chainlib/chain.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace chainlib::evm {

// Why a replacement of a held payment ends with nothing replaced (HeldPaymentMined).
inline constexpr const char* kHeldPaymentMinedText =
    "The payment went through before the cancel; nothing was cancelled.";
// Why it ends when the held payment took its nonce but failed: a ChainError, the held payment
// stays held until its own check reads it failed.
inline constexpr const char* kHeldPaymentFailedText =
    "The payment reached the network before the cancel but failed there; only its fee was paid. Nothing was "
    "cancelled.";

struct ReceiptWait {
  std::chrono::milliseconds interval{1000};
  std::chrono::milliseconds limit{300000};
  // How many blocks under the head another transaction at a payment's nonce must be before the
  // payment counts as gone (a shallower block may still be replaced by one that holds it).
  std::uint64_t goneDepth = 64;
  // Where the node keeps no state for counts at old heights, the block that used a payment's
  // nonce is looked for among block bodies: at most proofBlocks of them for one payment over all
  // its checks, and at most proofBlocksPerCheck in one check.
  std::uint64_t proofBlocks = 256;
  std::uint64_t proofBlocksPerCheck = 32;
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
  // its record: what a caller needs to count what the transaction may cost.
  EvmSender& onSigned(std::function<void(const UnsignedTransaction&, const PaymentRecord&)> observer) {
    onSigned_ = std::move(observer);
    return *this;
  }
  // Where raw node texts go (never to the user); none by default.
  EvmSender& withLog(std::function<void(const std::string&)> log) {
    log_ = std::move(log);
    return *this;
  }
  // Every later send fills `record` (hash, sender, nonce, signed bytes, head at signing) after
  // signing and hands it to `handOver` before any byte is posted; an exception from `handOver`
  // propagates as it is and nothing is posted.
  EvmSender& withRecord(PaymentRecord* record, std::function<void(const PaymentRecord&)> handOver = {}) {
    record_ = record;
    handOver_ = std::move(handOver);
    return *this;
  }
  // Every later transaction takes `nonce`, the nonce of the held payment `held`, instead of the
  // next one, and bids at least what the nodes ask of a replacement (`bid`, its fee cap and tip,
  // each raised by a tenth and by at least 1 wei), so that a node still holding `held` takes it.
  // The held payment may be mined while the replacement is made: its own receipt is looked for
  // before signing, after posting and at each poll of the wait, and a used-nonce refusal or the
  // end of the wait is read through its look-up (paymentState); where it took the nonce,
  // sendAndWait throws HeldPaymentMined, or where it failed there, a ChainError
  // (kHeldPaymentFailedText).
  EvmSender& replacing(const PaymentRecord& held, U256 nonce, std::optional<FeeBid> bid) {
    replaced_ = held;
    replacesNonce_ = nonce;
    replacesBid_ = bid;
    return *this;
  }
  // Nonce at "pending" (a transaction the node holds is never replaced; a replacement's own
  // nonce), gas limit at "pending" (plus the headroom), then fees: for type 2 the tip from the
  // fee history and a max fee per gas of the tip plus twice the next base fee, room for the base
  // fee to rise for several full blocks (12.5% each) while the transaction waits; else
  // eth_gasPrice; a replacement's raised to outbid the held one. `call.from` must be set. A gas
  // limit or fee per gas above its ceiling throws ChainError.
  UnsignedTransaction complete(const CallRequest& call);
  // The most a transaction can pay: gas limit times gas price (max fee per gas for type 2).
  static U256 maxCost(const UnsignedTransaction& tx);
  // The fee per gas a send would sign now (max fee per gas for type 2), within its ceiling.
  U256 feePerGas();
  // Reads the head (the record's signedAtHeight), completes, signs, broadcasts and waits until
  // mined. Refuses before signing when the most the transaction can pay is above `maxFee`
  // (FeeRefused carrying that cost and `shownFee`).
  // The nonce is read and the transaction broadcast under the account's process-wide lock, so
  // two sends of one account never take the same nonce.
  // The hash is computed from the signed bytes. At the broadcast the node's words are read
  // first, in whatever form (failureWords) and HTTP status they came: "already held" phrases mean
  // the node holds it; a known refusal of the dictionary fails, except a used nonce, which may be
  // this very transaction's (a gateway that posted the bytes again after they were mined): it is
  // looked up and fails only when paymentState proves the payment gone. Then a 4xx other than
  // 408 and 429, or nothing posted, is a failure; every other answer (an unknown error, a 5xx, a
  // gateway's page, a lost connection) is waited for like an accepted one. The wait ends mined,
  // reverted (a failure naming the hash), gone by paymentState's proof (a failure) or
  // NotYetConfirmed: its end proves nothing; paymentState's failed at its end counts as a
  // reverted receipt would. Every failure is a ChainError in plain words (the
  // dictionary's, or a general sentence, the node's text only logged).
  std::string sendAndWait(const CallRequest& call, ByteView privateKey32,
                          std::optional<U256> maxFee = std::nullopt, std::optional<U256> shownFee = std::nullopt);
  // Posts the signed bytes of a held payment again. pending unless the node refuses them and
  // the look-up that follows proves the payment mined, failed or gone (paymentState).
  PaymentState repost(const PaymentRecord& record);
  // What the network says now of the transaction `hash` that took `nonce` from `from`, signed when
  // the head was `signedAt`. mined or failed: its receipt (status 1 or 0), or the block that used
  // its nonce lists it and that block's receipts (eth_getBlockReceipts) say which. gone: the block
  // that used its nonce lists another transaction of the sender at that nonce, and a later answer
  // puts the head at least goneDepth blocks above that block. Each of these is read from answers
  // that state their height (counts at a block number to find the block, that block itself), so
  // look-ups from backends at other heights, or whose index trails, never combine into a proof.
  // A look-up by hash that fails (a node still building its transaction index) proves nothing and
  // never stops that proof. Where the node keeps no state for the counts at older heights, or a
  // count names a block that lists nothing at the nonce, the block is looked for among block
  // bodies (which full nodes keep) from `signedAt` up to the head, proofBlocksPerCheck per check,
  // going on where `progress` says the last check stopped (and saying there where this one did):
  // first below the oldest height whose count shows the nonce used, then, should those counts
  // have been wrong, above it; after a contradicting count, the whole range. A nonce used at the
  // head means the payment's bytes can never be mined later: pending while the search goes on
  // within its bound, or the block is found but not deep enough; unproven once the search is over
  // without it, or found listing this payment whose receipts no node gives, and the nonce's use
  // lies goneDepth blocks deep. Without a used nonce: pending when the node holds it, unseen
  // otherwise. Throws on a failed first query that nothing else answered for.
  PaymentState paymentState(const std::string& hash, const Address& from, const std::optional<U256>& nonce,
                            std::optional<std::uint64_t> signedAt = std::nullopt,
                            std::optional<std::string>* progress = nullptr);
  // The same for a record: its nonce and head at signing as stored (unreadable ones unused), its
  // proofProgress read and updated.
  PaymentState paymentState(const PaymentRecord& record);
  // The most the send of `call` can pay (maxCost of the completed transaction), in wei.
  U256 estimateFee(const CallRequest& call);

 private:
  // What identifies a signed transaction for the look-ups that follow it.
  struct Signed {
    std::string hash;
    Address from;
    U256 nonce;
    std::uint64_t signedAt;
  };
  // Fee fields from the node (a replacement's raised to outbid the held one), within the ceiling.
  void fillFees(UnsignedTransaction& tx);
  // Polls for the receipt until the wait runs out, then settles it only on paymentState's proof
  // of another transaction at its nonce.
  std::string waitForReceipt(const Signed& tx);
  // Broadcasts `raw`. Throws a final failure when the node refused it and did not take it;
  // returns when it was taken or may have been.
  void broadcast(const Bytes& raw, const Signed& tx);
  // The state of a payment whose nonce the head's count shows used (see paymentState); none when
  // that count says it is not used (`freeAtHead` set) or cannot be read.
  std::optional<PaymentState> nonceUsed(const std::string& hash, const Address& from, const U256& nonce,
                                        std::optional<std::uint64_t> signedAt, std::optional<std::string>* progress,
                                        bool* freeAtHead);
  // The held payment a replacement is made for: HeldPaymentMined when its receipt is found (or,
  // `fully`, its look-up finds it mined at its nonce), a ChainError when it failed there. A failed
  // look-up proves nothing.
  void throwIfReplacedMined(bool fully);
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
  std::optional<PaymentRecord> replaced_;
  std::optional<U256> replacesNonce_;
  std::optional<FeeBid> replacesBid_;
  std::function<void(const std::string&)> log_;
  std::function<void(const UnsignedTransaction&, const PaymentRecord&)> onSigned_;
  PaymentRecord* record_ = nullptr;
  std::function<void(const PaymentRecord&)> handOver_;
};

}  // namespace chainlib::evm

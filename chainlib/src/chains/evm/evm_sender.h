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

struct ReceiptWait {
  std::chrono::milliseconds interval{1000};
  std::chrono::milliseconds limit{300000};
  // How many blocks under the head another transaction at a payment's nonce must be before the
  // payment counts as gone (a shallower block may still be replaced by one that holds it).
  std::uint64_t goneDepth = 64;
  // The most block bodies one proof reads where the node keeps no state for counts at old heights.
  std::uint64_t proofBlocks = 256;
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
  // Every later transaction takes `nonce`, a held payment's, instead of the next one, and bids
  // at least what the nodes ask of a replacement of `held` (its fee cap and tip each raised by a
  // tenth, and by at least 1 wei), so that a node still holding the held payment takes it.
  EvmSender& replacing(U256 nonce, std::optional<FeeBid> held) {
    replacesNonce_ = nonce;
    replacesBid_ = held;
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
  // NotYetConfirmed: its end proves nothing. Every failure is a ChainError in plain words (the
  // dictionary's, or a general sentence, the node's text only logged).
  std::string sendAndWait(const CallRequest& call, ByteView privateKey32,
                          std::optional<U256> maxFee = std::nullopt, std::optional<U256> shownFee = std::nullopt);
  // Posts the signed bytes of a held payment again. pending unless the node refuses them and
  // the look-up that follows proves the payment mined or gone (paymentState).
  PaymentState repost(const PaymentRecord& record);
  // What the network says now of the transaction `hash` that took `nonce` from `from`, signed when
  // the head was `signedAt`. mined: it has a receipt (reverted or not), or the block that used its
  // nonce lists it. gone: the block that used its nonce lists another transaction of the sender at
  // that nonce, and a later answer puts the head at least goneDepth blocks above that block. Each
  // of these is read from answers that state their height (counts at a block number to find the
  // block, that block itself), so look-ups from backends at other heights, or whose index trails,
  // never combine into a proof; an answer missing or contradicting another proves nothing. Where
  // the node keeps no state for the counts at older heights, the block is looked for among block
  // bodies (which full nodes keep): upward from `signedAt` and downward from the oldest height
  // whose count shows the nonce used, at most proofBlocks of them. pending: the node holds it, or
  // its nonce is used with nothing proven; unseen otherwise. Throws on a failed first query.
  PaymentState paymentState(const std::string& hash, const Address& from, const std::optional<U256>& nonce,
                            std::optional<std::uint64_t> signedAt = std::nullopt);
  // The same for a record: its nonce and head at signing as stored (unreadable ones unused).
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
  // mined or gone when the blocks prove it (see paymentState), pending when the nonce is used and
  // nothing is proven, none when the head's count says the nonce is not used.
  std::optional<PaymentState> nonceAtOneHeight(const std::string& hash, const Address& from, const U256& nonce,
                                               std::optional<std::uint64_t> signedAt);
  // The block (and the hash it lists) that took `nonce` from `from`, looked for among the block
  // bodies of heights `low` to `high` (whose count showed the nonce used): alternately upward
  // from `low` and downward from `high`, or only downward without `low`, at most proofBlocks of
  // them. None when not found within the bound; throws when a block cannot be read.
  std::optional<std::pair<std::uint64_t, std::string>> takerAmongBlocks(const Address& from, const U256& nonce,
                                                                        std::optional<std::uint64_t> low,
                                                                        std::uint64_t high);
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
  std::optional<U256> replacesNonce_;
  std::optional<FeeBid> replacesBid_;
  std::function<void(const std::string&)> log_;
  std::function<void(const UnsignedTransaction&, const PaymentRecord&)> onSigned_;
  PaymentRecord* record_ = nullptr;
  std::function<void(const PaymentRecord&)> handOver_;
};

}  // namespace chainlib::evm

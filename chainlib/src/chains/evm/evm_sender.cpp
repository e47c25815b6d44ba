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
#include <sstream>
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

// What a failed broadcast says of the transaction. held: the node says it holds it already;
// refused: the node answered that it did not take it (a known refusal, a 4xx other than 408 and
// 429); notPosted: nothing left this machine; uncertain: anything else, the node may hold it.
struct PostVerdict {
  enum Kind { held, refused, notPosted, uncertain } kind;
  const EvmRefusal* known = nullptr;  // the dictionary's entry of a known refusal
};

PostVerdict judgePost(const std::exception& e) {
  // The node's own words count in whatever form and status carried them (an error object's
  // message or data, an error given as a bare string, a plain-text or HTML body; some relays
  // answer every JSON-RPC error with a 400), and that it holds the transaction before any refusal.
  const std::string words = failureWords(e);
  if (ETHErrorDictionary::alreadyHeld(words)) return {PostVerdict::held};
  if (const EvmRefusal* known = ETHErrorDictionary().match(words)) return {PostVerdict::refused, known};
  switch (postFailureOf(e)) {
    case PostFailure::notPosted: return {PostVerdict::notPosted};
    case PostFailure::refused: return {PostVerdict::refused};
    default: return {PostVerdict::uncertain};
  }
}

// What a payment the network mined but reverted reads as.
std::string revertedText(const std::string& hash) {
  return ETHErrorDictionary().getErrorDescription("execution reverted") + " Transaction hash: " + hash;
}

// A bid that nodes take in place of `held`: a tenth more, and at least 1 wei more.
U256 outbidding(const U256& held) {
  const U256 tenth = (held + 9) / 10;
  return held + (tenth == 0 ? U256(1) : tenth);
}

// A decimal height as stored in a record; none when unset or unreadable.
std::optional<std::uint64_t> storedHeight(const std::optional<std::string>& text) {
  if (!text || text->empty() || text->size() > 18 || text->find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoull(*text);
}

// How far the proof of a used nonce has read, kept in the record between checks: the block found
// listing a transaction at the nonce, or what is left of the block bodies to read.
struct ProofCursor {
  U256 nonce = 0;
  std::optional<std::uint64_t> taker;
  std::optional<std::uint64_t> low;  // the next block read upward; none: downward only
  std::uint64_t top = 0;             // the blocks below it are left to read downward
  std::uint64_t read = 0;            // block bodies read for the payment so far
  // The oldest height whose count showed the nonce used: how deep its use is at least.
  std::uint64_t usedBy = 0;
  // Where the range was narrowed to the blocks the counts named: the blocks from here up to the
  // head are read once the range is, in case those counts were wrong.
  std::optional<std::uint64_t> past;
  bool rangeDone() const { return top == 0 || (low && *low >= top); }
  bool done() const { return rangeDone() && !past; }
  // A range read to its end goes on above it, up to the head now.
  void widen(std::uint64_t head) {
    if (!rangeDone() || !past) return;
    low = *past;
    top = std::max(head + 1, *past);
    past.reset();
  }
};

std::string writeCursor(const ProofCursor& c) {
  std::string text = "evm nonce=" + c.nonce.str();
  if (c.taker) return text + " taker=" + std::to_string(*c.taker);
  text += " low=" + (c.low ? std::to_string(*c.low) : std::string("-")) + " top=" + std::to_string(c.top) +
          " read=" + std::to_string(c.read) + " used=" + std::to_string(c.usedBy);
  if (c.past) text += " past=" + std::to_string(*c.past);
  return text;
}

// The cursor a record keeps for `nonce`, read against the head now; none when unset, of another
// nonce, or not readable as one this code wrote (the proof then starts again).
std::optional<ProofCursor> readCursor(const std::optional<std::string>& text, const U256& nonce, std::uint64_t head) {
  if (!text || text->size() > 200) return std::nullopt;
  std::istringstream in(*text);
  std::string word;
  if (!(in >> word) || word != "evm") return std::nullopt;
  std::map<std::string, std::string> fields;
  while (in >> word) {
    const auto eq = word.find('=');
    if (eq == std::string::npos || !fields.emplace(word.substr(0, eq), word.substr(eq + 1)).second) return std::nullopt;
  }
  const auto number = [&](const char* key) {
    return fields.count(key) ? storedHeight(fields[key]) : std::optional<std::uint64_t>();
  };
  if (fields["nonce"] != nonce.str()) return std::nullopt;
  ProofCursor c{.nonce = nonce};
  if (fields.size() == 2 && fields.count("taker")) {
    c.taker = number("taker");
    if (!c.taker || *c.taker > head) return std::nullopt;
    return c;
  }
  const auto top = number("top");
  const auto read = number("read");
  const auto used = number("used");
  const std::size_t expected = fields.count("past") ? 6 : 5;
  if (fields.size() != expected || !top || !read || !used || *top > head + 1 || *used > head) return std::nullopt;
  c.top = *top;
  c.read = *read;
  c.usedBy = *used;
  if (fields["low"] != "-") {
    c.low = number("low");
    if (!c.low || *c.low > c.top) return std::nullopt;
  }
  if (fields.count("past")) {
    c.past = number("past");
    if (!c.past || *c.past < c.top || *c.past > head + 1) return std::nullopt;
  }
  return c;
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
  tx.nonce = replacesNonce_ ? *replacesNonce_ : rpc_.getTransactionCount(*call.from, "pending");
  tx.gasLimit = rpc_.estimateGas(call, "pending");
  tx.gasLimit += tx.gasLimit * U256(headroomPercent_) / U256(100);
  if (ceilings_.maxGas != 0 && tx.gasLimit > ceilings_.maxGas)
    throw FinalError("The network asks a gas limit of " + tx.gasLimit.str() + ", above this chain's limit of " +
                     ceilings_.maxGas.str() + "; nothing was sent");
  fillFees(tx);
  return tx;
}

void EvmSender::fillFees(UnsignedTransaction& tx) {
  // Summed and doubled exactly: a node's numbers may be anything up to 2^256.
  BigInt perGas;
  BigInt tip;
  if (type_ == TxType::eip1559) {
    FeeHistory h = rpc_.feeHistory(10, "pending", {25, 50, 75});
    BigInt sum = 0;
    std::size_t count = 0;
    for (const auto& row : h.reward) {
      sum += BigInt(row[1]);
      ++count;
    }
    if (h.baseFeePerGas.empty() || count == 0) throw ChainError("The network does not support EIP-1559");
    tip = sum / count;
    // The next base fee can rise 12.5% with each full block: twice it leaves room for about six
    // such blocks before the transaction lands, so a few busy blocks never strand it unincludable.
    perGas = tip + 2 * BigInt(h.baseFeePerGas.back());
  } else {
    perGas = BigInt(rpc_.gasPrice());
  }
  if (replacesBid_) {
    // A legacy price stands for both fee cap and tip, as nodes compare a replacement.
    if (type_ == TxType::eip1559) tip = std::max(tip, BigInt(outbidding(replacesBid_->tip)));
    perGas = std::max({perGas, BigInt(outbidding(replacesBid_->feeCap)), tip});
  }
  if (ceilings_.maxFeePerGas != 0 && perGas > BigInt(ceilings_.maxFeePerGas))
    throw FinalError("The network asks a fee of " + toDecimalString(perGas) +
                     " wei per gas, above this chain's limit of " + ceilings_.maxFeePerGas.str() + "; nothing was sent");
  if (type_ == TxType::eip1559) {
    tx.maxPriorityFeePerGas = toUint256(tip);
    tx.maxFeePerGas = toUint256(perGas);
  } else {
    tx.gasPrice = toUint256(perGas);
  }
}

U256 EvmSender::maxCost(const UnsignedTransaction& tx) {
  return tx.gasLimit * (tx.type == TxType::eip1559 ? tx.maxFeePerGas : tx.gasPrice);
}

std::string EvmSender::sendAndWait(const CallRequest& call, ByteView privateKey32, std::optional<U256> maxFee,
                                   std::optional<U256> shownFee) {
  if (!call.from) throw ChainError("The transaction has no sender");
  Signed sent;
  {
    const auto lock = accountLock(chainId_, *call.from);
    std::lock_guard held(*lock);
    // A replica behind the chain may have shown the held payment's nonce free.
    throwIfReplacedMined(false);
    UnsignedTransaction tx;
    Bytes raw;
    std::uint64_t head = 0;
    try {
      // Read before the nonce: a transaction that takes the nonce lies in a later block.
      head = rpc_.blockNumber();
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
    const PaymentRecord record{.hash = transactionHash(raw),
                               .from = checksumAddress(*call.from),
                               .nonce = tx.nonce.str(),
                               .signedAtHeight = std::to_string(head),
                               .signedBytes = toHex(raw)};
    sent = Signed{record.hash, *call.from, tx.nonce, head};
    if (record_) *record_ = record;
    if (onSigned_) onSigned_(tx, record);
    // The caller stores the record here; when it cannot, nothing is posted.
    if (handOver_) handOver_(record);
    broadcast(raw, sent);
  }
  throwIfReplacedMined(false);
  return waitForReceipt(sent);
}

void EvmSender::broadcast(const Bytes& raw, const Signed& tx) {
  const std::string& hash = tx.hash;
  try {
    const Json answered = rpc_.sendRawTransaction(raw);
    if (!answered.is_string() || lowered(answered.get<std::string>()) != hash)
      log("The node answered another hash for the broadcast of " + hash);
    return;
  } catch (const std::exception& e) {
    const PostVerdict verdict = judgePost(e);
    if (verdict.kind == PostVerdict::held) {
      log("The node holds transaction " + hash + " already (" + e.what() + "); waiting for it");
      return;
    }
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
      // Its nonce is used: by another transaction, or by this one if an earlier post of its bytes
      // was taken (a gateway that posts again after an upstream time-out), while a look-up by hash
      // may still trail. Only the block that used the nonce decides; until it does, it is waited for.
      // A replacement's nonce is used by the held payment itself when that one went through.
      throwIfReplacedMined(true);
      try {
        const PaymentState state = paymentState(hash, tx.from, tx.nonce, tx.signedAt);
        if (state == PaymentState::gone) throw FinalError(verdict.known->description);
        if (state == PaymentState::failed) throw FinalError(revertedText(hash));
      } catch (const FinalError&) {
        throw;
      } catch (const std::exception& lookUp) {
        log(std::string("The look-up after a nonce refusal failed: ") + lookUp.what());
      }
      log("Transaction " + hash + " may hold the nonce the node called used; waiting for it");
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
  requireAddress(record.from);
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
    const PaymentState state = paymentState(record);
    if (state == PaymentState::mined || state == PaymentState::failed || state == PaymentState::gone) return state;
  } catch (const std::exception& e) {
    log(std::string("The look-up after a refused post failed: ") + e.what());
  }
  return PaymentState::pending;
}

std::string EvmSender::describe(const std::exception& e) const {
  const std::string raw = e.what();
  if (auto known = ETHErrorDictionary().find(failureWords(e))) return *known;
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

std::string EvmSender::waitForReceipt(const Signed& tx) {
  const std::string& hash = tx.hash;
  const long long polls = pollCount(wait_.interval, wait_.limit);
  for (long long poll = 1;; ++poll) {
    std::optional<Receipt> receipt;
    try {
      receipt = rpc_.getTransactionReceipt(hash);
    } catch (const std::exception&) {
      // A failed query counts as an answer without a receipt.
    }
    if (receipt) {
      if (!receipt->success) throw FinalError(revertedText(hash));
      return hash;
    }
    throwIfReplacedMined(false);
    if (poll >= polls) break;
    std::this_thread::sleep_for(wait_.interval);
  }
  // The end of the wait proves nothing by itself (the look-ups may trail a mined payment): only
  // the block that used its nonce, listing another transaction deep enough, settles it.
  throwIfReplacedMined(true);
  try {
    const PaymentState state = paymentState(hash, tx.from, tx.nonce, tx.signedAt);
    if (state == PaymentState::gone) {
      log("The nonce of transaction " + hash + " was mined by another transaction");
      throw FinalError(kNotTakenText);
    }
    // Its own block's receipts, where the look-ups by hash never answered. Mined, it stays
    // pending here: the caller's next check of its record reads it so.
    if (state == PaymentState::failed) throw FinalError(revertedText(hash));
  } catch (const FinalError&) {
    throw;
  } catch (const std::exception& e) {
    log(std::string("The look-up at the end of the wait failed: ") + e.what());
  }
  throw NotYetConfirmed(hash, "Transaction " + hash + " was sent but not mined within " +
                                   waitText(wait_.limit) + "; it may still be confirmed later.");
}

PaymentState EvmSender::paymentState(const PaymentRecord& record) {
  std::optional<U256> nonce;
  if (record.nonce) nonce = parseWholeAmount(*record.nonce);
  return paymentState(record.hash, requireAddress(record.from), nonce, storedHeight(record.signedAtHeight),
                      &record.proofProgress);
}

PaymentState EvmSender::paymentState(const std::string& hash, const Address& from, const std::optional<U256>& nonce,
                                     std::optional<std::uint64_t> signedAt, std::optional<std::string>* progress) {
  // A look-up by hash needs the node's transaction index (one that is still building it answers
  // every such look-up with an error for hours): its failure proves nothing and never stops the
  // proof from counts and blocks, which needs none.
  std::exception_ptr byHashFailed;
  std::optional<Receipt> receipt;
  try {
    receipt = rpc_.getTransactionReceipt(hash);
  } catch (const std::exception& e) {
    log("The receipt of transaction " + hash + " cannot be looked up: " + e.what());
    byHashFailed = std::current_exception();
  }
  if (receipt) return receipt->success ? PaymentState::mined : PaymentState::failed;
  bool freeAtHead = false;
  if (nonce)
    if (const auto settled = nonceUsed(hash, from, *nonce, signedAt, progress, &freeAtHead)) return *settled;
  bool known = false;
  try {
    known = rpc_.knowsTransaction(hash);
  } catch (const std::exception& e) {
    log("Transaction " + hash + " cannot be looked up: " + e.what());
    if (!byHashFailed) byHashFailed = std::current_exception();
  }
  if (known) return PaymentState::pending;
  if (nonce) {
    if (rpc_.getTransactionCount(from, "pending") > *nonce) return PaymentState::pending;
    // Neither mined at the head nor held in the node's pool, as its counts say.
    if (freeAtHead) return PaymentState::unseen;
  }
  if (byHashFailed) std::rethrow_exception(byHashFailed);
  return PaymentState::unseen;
}

std::optional<PaymentState> EvmSender::nonceUsed(const std::string& hash, const Address& from, const U256& nonce,
                                                 std::optional<std::uint64_t> signedAt,
                                                 std::optional<std::string>* progress, bool* freeAtHead) {
  // Each count is read at a block number, so it is the count of that block whichever backend
  // answers; a backend that does not have the block answers an error or nothing.
  const auto usedAt = [&](std::uint64_t number) { return rpc_.getTransactionCount(from, number) > nonce; };
  std::uint64_t head = 0;
  try {
    head = rpc_.blockNumber();
    if (!usedAt(head)) {
      *freeAtHead = true;
      return std::nullopt;
    }
  } catch (const std::exception& e) {
    log("The count at the head proves nothing of transaction " + hash + ": " + e.what());
    return std::nullopt;
  }
  // From here on the payment's bytes can never be mined later: whichever transaction took the
  // nonce, the proof ends within its bound.
  std::optional<ProofCursor> cursor = progress ? readCursor(*progress, nonce, head) : std::nullopt;
  const auto keep = [&](const ProofCursor& c) {
    if (progress) *progress = writeCursor(c);
  };
  // The block that lists a transaction at the nonce: its height, the transaction and the block's hash.
  struct Taker {
    std::uint64_t block;
    std::string hash;
    std::string blockHash;
  };
  std::optional<Taker> taker;
  const auto listedAt = [&](std::uint64_t block) {
    std::string blockHash;
    if (const auto listed = rpc_.transactionAtNonce(block, from, nonce, &blockHash))
      taker = Taker{block, *listed, blockHash};
    return taker.has_value();
  };
  if (cursor && cursor->taker) {
    // Found by an earlier check: read again at its height, it settles the payment once deep.
    try {
      listedAt(*cursor->taker);
    } catch (const std::exception& e) {
      log("The block found to take the nonce of transaction " + hash + " cannot be read again: " + e.what());
    }
    if (!taker) cursor.reset();
  }
  if (!taker && !cursor) {
    // The oldest height whose count showed the nonce used, and the newest that showed it free.
    std::uint64_t used = head;
    std::optional<std::uint64_t> unused;
    bool contradicted = false;
    try {
      // The first block whose count passes the nonce: stepping back from the head by doubling
      // strides (a recent block is found in a few look-ups, within a pruned node's state), then
      // halving. A bounded number of look-ups: beyond it nothing is proven.
      constexpr int kMaxLookUps = 64;
      int lookUps = 0;
      for (std::uint64_t stride = 1; !unused; stride *= 2) {
        if (used == 0 || ++lookUps > kMaxLookUps) throw ChainError("no block where the nonce was not yet used");
        const std::uint64_t at = stride >= head ? 0 : head - stride;
        (usedAt(at) ? used : unused.emplace()) = at;
      }
      while (used - *unused > 1) {
        if (++lookUps > kMaxLookUps) throw ChainError("too many look-ups for the block of the nonce");
        const std::uint64_t middle = *unused + (used - *unused) / 2;
        (usedAt(middle) ? used : *unused) = middle;
      }
      // That block's own answer names the transaction that took the nonce.
      if (!listedAt(used)) {
        contradicted = true;
        throw ChainError("block " + std::to_string(used) + " lists no transaction at the nonce");
      }
    } catch (const std::exception& e) {
      // A node that keeps the state of recent blocks only answers no count further back, and
      // backends at other heights or on another fork may disagree; the blocks themselves full
      // nodes keep, and the taking one lies after the head at signing.
      log("The counts further back prove nothing of transaction " + hash + " (" + e.what() +
          "); reading the blocks instead");
      if (contradicted || !signedAt || *signedAt > used) {
        // Counts that a block contradicts name no block and no depth: every block from the
        // signing to the head is read, and the use counts as deep only from this head on.
        cursor = ProofCursor{.nonce = nonce, .low = signedAt, .top = head + 1,
                             .usedBy = contradicted ? head : used};
        if (cursor->low && *cursor->low > cursor->top) cursor->low = cursor->top;
      } else {
        // Below the oldest count shown used first, then the blocks above it.
        cursor = ProofCursor{.nonce = nonce, .low = signedAt, .top = used + 1, .usedBy = used, .past = used + 1};
      }
    }
  }
  if (!taker) {
    // Near the signing when another wallet took the nonce soon after; near the head when a cancel
    // took it lately: both ends are read in turn, a few blocks per check.
    ProofCursor& c = *cursor;
    const std::uint64_t left = wait_.proofBlocks - std::min(c.read, wait_.proofBlocks);
    for (std::uint64_t i = 0; i < std::min(left, wait_.proofBlocksPerCheck) && !taker; ++i) {
      c.widen(head);
      if (c.done()) break;
      const bool down = !c.low || c.read % 2 == 0;
      const std::uint64_t at = down ? c.top - 1 : *c.low;
      ++c.read;
      try {
        if (listedAt(at)) break;
      } catch (const std::exception& e) {
        // Read again next time; the read still counts against the bound.
        log("Block " + std::to_string(at) + " cannot be read for the nonce of transaction " + hash + ": " + e.what());
        keep(c);
        return PaymentState::pending;
      }
      if (down)
        --c.top;
      else
        ++*c.low;
    }
    if (!taker) {
      c.widen(head);
      keep(c);
      // Unproven only once the search is over and the nonce's use lies as deep as "gone" needs:
      // until then a block not yet read, or a count that was wrong, may still name the taker.
      const bool over = c.done() || c.read >= wait_.proofBlocks;
      const bool deep = head >= c.usedBy && head - c.usedBy >= wait_.goneDepth;
      if (over && deep) {
        log("No block read shows what took the nonce of transaction " + hash + "; its outcome is not proven");
        return PaymentState::unproven;
      }
      return PaymentState::pending;
    }
  }
  keep(ProofCursor{.nonce = nonce, .taker = taker->block});
  // Settled once a later answer shows that block deep enough under the head that no
  // reorganisation will bring another outcome.
  const auto deepUnder = [&] {
    try {
      const std::uint64_t later = rpc_.blockNumber();
      return later >= taker->block && later - taker->block >= wait_.goneDepth;
    } catch (const std::exception& e) {
      log("The head after the block that took the nonce of transaction " + hash + " cannot be read: " + e.what());
    }
    return false;
  };
  if (taker->hash == lowered(hash)) {
    // Its own block: the body shows it took the nonce, not whether it succeeded; that block's
    // receipts say.
    std::optional<bool> succeeded;
    try {
      succeeded = rpc_.succeededInBlock(taker->block, taker->blockHash, hash);
    } catch (const std::exception& e) {
      log("The receipts of block " + std::to_string(taker->block) + " cannot be read for transaction " + hash + ": " +
          e.what());
    }
    if (succeeded) return *succeeded ? PaymentState::mined : PaymentState::failed;
    if (deepUnder()) {
      log("Transaction " + hash + " took its nonce in block " + std::to_string(taker->block) +
          ", but no receipt says whether it succeeded; its outcome is not proven");
      return PaymentState::unproven;
    }
    return PaymentState::pending;
  }
  // Another transaction took it.
  if (deepUnder()) return PaymentState::gone;
  log("The nonce of transaction " + hash + " was taken by " + taker->hash + " in block " +
      std::to_string(taker->block) + ", not yet " + std::to_string(wait_.goneDepth) + " blocks deep");
  return PaymentState::pending;
}

void EvmSender::throwIfReplacedMined(bool fully) {
  if (!replaced_) return;
  PaymentState state = PaymentState::pending;
  try {
    if (fully) {
      state = paymentState(*replaced_);
    } else if (const auto receipt = rpc_.getTransactionReceipt(replaced_->hash)) {
      state = receipt->success ? PaymentState::mined : PaymentState::failed;
    }
  } catch (const std::exception& e) {
    log("The look-up of held transaction " + replaced_->hash + " proved nothing: " + e.what());
    return;
  }
  if (state == PaymentState::failed) {
    log("Held transaction " + replaced_->hash + " was mined at its nonce and failed before its replacement");
    throw FinalError(kHeldPaymentFailedText);
  }
  if (state != PaymentState::mined) return;
  log("Held transaction " + replaced_->hash + " was mined at its nonce before its replacement");
  throw HeldPaymentMined(kHeldPaymentMinedText);
}

U256 EvmSender::estimateFee(const CallRequest& call) { return maxCost(complete(call)); }

U256 EvmSender::feePerGas() {
  UnsignedTransaction tx;
  tx.type = type_;
  fillFees(tx);
  return type_ == TxType::eip1559 ? tx.maxFeePerGas : tx.gasPrice;
}

}  // namespace chainlib::evm

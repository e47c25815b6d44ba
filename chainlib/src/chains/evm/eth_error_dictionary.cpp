/*
 * Translates the failure text of an EVM node into a message for the user by searching for known
 * phrases. getErrorDescription calls find, which calls match, and each step handles the case where
 * nothing fits. alreadyHeld is a separate check with its own phrase list, for answers saying the
 * node already has the transaction. Both searches lowercase the incoming text first, so phrases in
 * either table must be written in lower case to match.
 */
#include "chains/evm/eth_error_dictionary.h"

#include "utils/answer_text.h"

#include <cctype>

namespace chainlib {
namespace {

// Nethermind writes its own names (OldNonce, InsufficientFunds, FeeTooLow, NonceGap), Besu its
// own sentences; anvil capitalises some of geth's phrases.
const std::vector<EvmRefusal>& refusals() {
  // Built once on first use and shared afterwards. Entry order matters, because match keeps the
  // last entry that fits.
  static const std::vector<EvmRefusal> table{
      {{"intrinsic gas too low", "intrinsic gas exceeds gas limit"},
       "The transaction does not have enough gas to cover the basic costs."},
      {{"out of gas"}, "The transaction ran out of gas before completing."},
      {{"gas price too low", "gas price below configured minimum", "max fee per gas less than block base fee",
        "fee cap less than block base fee"},
       "The specified gas price is too low for miners to process the transaction."},
      {{"nonce too low", "oldnonce"},
       "The transaction nonce is lower than expected. This can happen if there are pending transactions with a "
       "lower nonce.",
       true},
      {{"nonce too high", "noncegap"}, "The transaction nonce is higher than expected."},
      {{"replacement transaction underpriced", "replacementnotallowed"},
       "Attempted to replace a pending transaction with a new one, but the gas price is too low."},
      {{"insufficient funds", "insufficientfunds", "upfront cost exceeds account balance"},
       "There is not enough balance in your account to cover the total cost of the transaction (including gas)."},
      {{"transaction underpriced", "feetoolow"}, "The gas price for the transaction is too low."},
      {{"exceeds block gas limit", "gas limit reached"},
       "The transaction requires more gas than the block gas limit allows."},
      {{"execution reverted"}, "The transaction was reverted by the smart contract."},
      {{"invalid sender", "invalid signature", "invalid transaction signature"},
       "The network did not accept the transaction's signature; nothing was sent."},
      {{"invalid chain id", "only replay-protected"},
       "The transaction was signed for another network; nothing was sent."},
      {{"exceeds the configured cap", "transaction fee cap exceeded"},
       "The network's node takes no transaction with a fee this high; nothing was sent."},
      {{"max priority fee per gas higher than max fee per gas", "tip higher than fee cap"},
       "The transaction's priority fee is above its fee limit; nothing was sent."},
      {{"txpool is full", "transaction pool is full"},
       "The network's node is too busy to take the transaction; nothing was sent. Try again later."},
      {{"transaction type not supported", "oversized data"},
       "The network does not take this transaction; nothing was sent."},
  };
  return table;
}

// These answers mean the transaction has already reached the node, so they are kept apart from the
// refusals. The spellings vary because clients word the same condition differently.
const std::vector<std::string>& heldPhrases() {
  static const std::vector<std::string> phrases{
      "already known",          "alreadyknown",          "already_known",         "known transaction",
      "already imported",       "already in the mempool", "already in mempool",   "already in the txpool",
      "already in txpool",      "already in the pool",   "already in pool",       "already in the block chain",
      "already in block chain", "already in the blockchain", "already exists"};
  return phrases;
}

}  // namespace

bool ETHErrorDictionary::alreadyHeld(std::string_view failureText) {
  const std::string text = lowered(std::string(failureText));
  // A hit counts only at the start of the text or after a character that is not a letter or digit.
  // In "unknown transaction" the phrase "known transaction" is found at index 2, but the "n"
  // before it rules it out, and the search resumes one character further on. The cast is needed
  // because isalnum is undefined for negative char values.
  for (const auto& phrase : heldPhrases())
    for (auto at = text.find(phrase); at != std::string::npos; at = text.find(phrase, at + 1))
      if (at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]))) return true;
  return false;
}

ETHErrorDictionary::ETHErrorDictionary() : entries_(refusals()) {}

// Gives a pointer into entries_, which the caller does not own, or null when no phrase occurs in
// the text. The loops do not stop at the first hit: "execution reverted: out of gas" fits two
// entries and yields the revert one, which stands later in the table.
const EvmRefusal* ETHErrorDictionary::match(std::string_view failureText) const {
  const std::string text = lowered(std::string(failureText));
  const EvmRefusal* found = nullptr;
  for (const auto& entry : entries_)
    for (const auto& phrase : entry.phrases)
      if (text.find(phrase) != std::string::npos) found = &entry;
  return found;
}

// Copies the description out, so the result does not depend on the table entry.
std::optional<std::string> ETHErrorDictionary::find(std::string_view failureText) const {
  if (const EvmRefusal* entry = match(failureText)) return entry->description;
  return std::nullopt;
}

// The fallback appends the node's text in its original case, since only the copy used for matching
// is lowercased. An empty text matches nothing and leaves just the prefix.
std::string ETHErrorDictionary::getErrorDescription(std::string_view failureText) const {
  if (auto found = find(failureText)) return *found;
  return "Unknown error: " + std::string(failureText);
}

}  // namespace chainlib

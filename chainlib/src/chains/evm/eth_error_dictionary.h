#pragma once
// The EVM nodes' known refusals, in one list: what a node answers when it did not take a
// transaction, and the description a user reads for it. Any other answer to a broadcast says
// nothing of whether the transaction was taken.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chainlib {

struct EvmRefusal {
  // The phrases that name it, in lower case, in the forms geth, anvil, Besu, Nethermind and the
  // public providers send; matched anywhere in the node's text, without regard to letter case.
  std::vector<std::string> phrases;
  std::string description;
  // The nonce is used already: by another transaction, or by this very one once mined.
  bool nonceUsed = false;
};

class ETHErrorDictionary {
 public:
  ETHErrorDictionary();
  // The description of the last entry (in table order) one of whose phrases occurs in the text,
  // or "Unknown error: " and the text when none occurs.
  std::string getErrorDescription(std::string_view failureText) const;
  // The same description; none when no phrase occurs.
  std::optional<std::string> find(std::string_view failureText) const;
  // The entry itself; none when no phrase occurs.
  const EvmRefusal* match(std::string_view failureText) const;
  // Whether the text says that the node holds the transaction already, in its pool or its chain
  // ("already known", Nethermind's AlreadyKnown, Besu's "Known transaction", anvil's "transaction
  // already imported", ...): read before the refusals, in any letter case, whatever HTTP status
  // carried it. A phrase counts only at the start of a word ("unknown transaction type" is none).
  static bool alreadyHeld(std::string_view failureText);
  const std::vector<EvmRefusal>& entries() const { return entries_; }

 private:
  const std::vector<EvmRefusal>& entries_;
};

}  // namespace chainlib

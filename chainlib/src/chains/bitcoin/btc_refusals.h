#pragma once
// What the Bitcoin-family indexer answers when it does not take a transaction, in one place: the
// known refusals with the words the user reads for each, and the answers that say it holds the
// transaction already. Texts are matched without regard to letter case, in the forms bitcoind's
// reject reasons and the indexer's own error objects take ("Error sending generated transaction:
// -26: min relay fee not met", "bad-txns-inputs-missingorspent", "Not enough funds in 1 inputs").
//
// An answer that says the node holds the transaction already is read first, whatever its status.
// A broadcast is refused only by a 4xx answer other than 408 and 429 (the indexer's rejection),
// and not even then when it says anywhere that the inputs are missing or spent: the payment's own
// bytes are refused so once it is mined, or when something between us and the node posted them
// twice, so that answer is looked up. Any other failure (a 5xx with or without a body, a
// gateway's page, 408, 429, a dropped connection, a time-out, a success without the transaction)
// proves nothing and is looked up too.

#include <string>
#include <vector>

#include "utils/known_refusals.h"

namespace chainlib::btc {

// The Bitcoin family's list, checked in this order; its codes are HTTP statuses. An entry marked
// `spent` says an input is missing or spent in a block, which is also what the node answers for
// the payment's own bytes once they are mined: no proof of anything by itself.
const std::vector<KnownRefusal>& knownRefusals();
// The entry for an answer of `status` (0: none) whose error text is `text`.
const KnownRefusal& refusalFor(long status, const std::string& text);

// The indexer or its node holds these bytes already ("txn-already-in-mempool"), in any letter case.
bool alreadyHeld(const std::string& text);

enum class Verdict {
    refused,    // a known refusal: not taken
    held,       // taken already
    spent,      // refused as spending what is missing or spent: looked up
    uncertain,  // may have been taken: looked up
};
// A failed broadcast: answered with `status` (0 when no answer came), the indexer's error text and
// the whole answer (where an "already held" phrase may stand outside the first error).
Verdict judgeBroadcast(long status, const std::string& text, const std::string& answer = "");

}  // namespace chainlib::btc

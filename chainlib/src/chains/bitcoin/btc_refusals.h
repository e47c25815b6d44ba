#pragma once
// What the Bitcoin-family indexer answers when it does not take a transaction, in one place: the
// known refusals with the words the user reads for each, and the answers that say it holds the
// transaction already. Texts are matched without regard to letter case, in the forms bitcoind's
// reject reasons and the indexer's own error objects take ("Error sending generated transaction:
// -26: min relay fee not met", "bad-txns-inputs-missingorspent", "Not enough funds in 1 inputs").
//
// A broadcast is refused only by a 4xx answer other than 408 and 429 (the indexer's rejection);
// any other failure (a 5xx with or without a body, a gateway's page, 408, 429, a dropped
// connection, a time-out, a success without the transaction) proves nothing and is looked up.

#include <string>
#include <vector>

#include "utils/known_refusals.h"

namespace chainlib::btc {

// The Bitcoin family's list, checked in this order; its codes are HTTP statuses. An entry marked
// `spent` says an input is spent in a block: the transaction's own bytes refused so, with the
// payment itself not found, prove it can never be mined.
const std::vector<KnownRefusal>& knownRefusals();
// The entry for an answer of `status` (0: none) whose error text is `text`.
const KnownRefusal& refusalFor(long status, const std::string& text);

// The indexer or its node holds these bytes already ("txn-already-in-mempool").
bool alreadyHeld(const std::string& text);

enum class Verdict { refused, held, uncertain };
// A failed broadcast: answered with `status` (0 when no answer came) and the indexer's text.
Verdict judgeBroadcast(long status, const std::string& text);

}  // namespace chainlib::btc

#pragma once
// What the Cardano indexer answers when it does not take a transaction, in one place: the known
// refusals with the words the user reads for each. Texts are matched without regard to letter
// case, in the forms the indexer passes the node's ledger failures on ("transaction submit error
// ShelleyTxValidationError ... (BabbageOutputTooSmallUTxO ...)") and its own error objects take
// ({"status_code": 403, "error": "Forbidden", "message": "Invalid project token."}).
//
// A submission is refused only by a 4xx answer other than 408 and 429. Any other failure (a 5xx
// with or without a body, a gateway's {"message": "Endpoint request timed out"}, 408, 429, a
// dropped connection, a time-out, a success without the transaction's id) proves nothing: the
// transaction is looked up on the chain.

#include <string>
#include <vector>

#include "utils/known_refusals.h"

namespace chainlib::cardano {

// Cardano's list, checked in this order; its codes are HTTP statuses. An entry marked `spent`
// says an input is not (or no longer) in the ledger's unspent set; the node says so of its own
// transaction posted again too, waiting or on the chain, so only the chain's word on who spent the
// input proves anything.
const std::vector<KnownRefusal>& knownRefusals();
// The entry for an answer of `status` whose text is `text`.
const KnownRefusal& refusalFor(long status, const std::string& text);
// Whether a submission answered with `status` was refused (a 4xx but 408 and 429).
bool refusedSubmission(long status);

// The user's words for a request to the indexer that failed before anything was signed: answered
// with `status`, or with none (0).
std::string readFailureText(long status);

}  // namespace chainlib::cardano

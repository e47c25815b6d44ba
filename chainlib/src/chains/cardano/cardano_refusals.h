#pragma once
// What the Cardano indexer answers when it does not take a transaction, in one place: the known
// refusals with the words the user reads for each, and the answers that say a node holds the
// transaction already. Texts are matched without regard to letter case, in the forms the indexer
// passes the node's ledger failures on ("transaction submit error ShelleyTxValidationError ...
// (BabbageOutputTooSmallUTxO ...)") and its own error objects take ({"status_code": 403, "error":
// "Forbidden", "message": "Invalid project token."}).
//
// A submission is refused only by a 4xx answer other than 408 and 429, and not by one that says a
// node holds it already (whatever its status). A refusal for spent inputs is what a node answers
// for its own transaction posted again (a gateway that posted it twice, a re-post), so it proves
// nothing by itself: the transaction is looked up. Any other failure (a 5xx with or without a
// body, a gateway's {"message": "Endpoint request timed out"}, 408, 429, a dropped connection, a
// time-out, a success without the transaction's id) proves nothing either and is looked up.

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
// Whether a submission answered with `status` was refused (a 4xx but 408 and 429), phrases aside.
bool refusedSubmission(long status);

// A node holds these very bytes already, waiting or on the chain ("All inputs are spent.
// Transaction has probably already been included", "already in mempool").
bool alreadyHeld(const std::string& text);

enum class Verdict {
    refused,    // a known refusal: nothing was taken
    spent,      // refused for its inputs: the payment itself may hold them
    held,       // a node holds it already
    uncertain,  // anything else
};
// A submission answered with the error status `status` and the body `text`. The "already held"
// phrases are read first, whatever the status.
Verdict judgeSubmission(long status, const std::string& text);

// The user's words for a request to the indexer that failed before anything was signed: answered
// with `status`, or with none (0).
std::string readFailureText(long status);

}  // namespace chainlib::cardano

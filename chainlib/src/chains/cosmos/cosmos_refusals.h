#pragma once
// What a Cosmos SDK node answers when it does not take a transaction, in one place: the known
// refusals with the words the user reads for each, and the answer that says it holds the
// transaction already. A refusal is named by the SDK's error code (codespace "sdk") or by its
// text, matched without regard to letter case, as THORChain and Maya write theirs in codespaces
// of their own ("account sequence mismatch, expected 8, got 7: incorrect account sequence").
//
// A broadcast is refused by the node's check result with a code other than 0 (its own rejection
// object: the transaction did not enter its pool) or by a 4xx answer other than 408 and 429. Any
// other answer (a 5xx with or without a body, 408, 429, a success without a check result, a
// dropped connection, a time-out) proves nothing: the transaction is looked up. So is a refusal
// marked `spent` (its sequence used: what a node answers for the payment's own bytes posted
// twice), and the answer that the node holds the bytes already, read before any status.

#include <cstdint>
#include <string>
#include <vector>

#include "utils/known_refusals.h"

namespace chainlib::cosmos {

// The Cosmos list, checked in this order; its codes are the SDK's (codespace "sdk").
const std::vector<KnownRefusal>& knownRefusals();
// The entry for a refusal of `code` in `codespace` ("" for none) with the text `log`.
const KnownRefusal& refusalFor(const std::string& codespace, std::int64_t code, const std::string& log);

// The node holds these very bytes already (the SDK's ErrTxInMempoolCache, CometBFT's cache), in
// any letter case.
bool alreadyHeld(const std::string& codespace, std::int64_t code, const std::string& log);

// Whether a broadcast answered with HTTP `status` and no check result was refused.
bool refusedStatus(long status);

}  // namespace chainlib::cosmos

#pragma once
// The Solana nodes' answers to sendTransaction, in one place: the known refusals (the transaction
// was not taken) with what the user reads for each, and the answers that prove nothing of it
// (the node holds the transaction already, or does not know its blockhash). Each is read in every
// word the failure carries (failureWords): a JSON-RPC error's message, data and raw answer, a
// gateway's plain text, whatever its HTTP status.
#include <chainlib/rpc_service.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace chainlib::sol {

struct SolRefusal {
    // Phrases in lower case, matched anywhere in the node's message and its details (a
    // preflight's error and logs) without regard to letter case; and error codes that refuse by
    // themselves.
    std::vector<std::string> phrases;
    std::vector<std::int64_t> codes;
    std::string text;
};

// In the order they are tried: the first that matches names the refusal.
const std::vector<SolRefusal>& refusals();
// The user's words for a refusal on the list (its codes count only in a JSON-RPC error object);
// none for any other answer, and none for an answer that holds the transaction already or does
// not know its blockhash, whatever its code.
std::optional<std::string> knownRefusal(const std::exception& e);
// The node holds these very bytes already ("This transaction has already been processed").
bool alreadyProcessed(const std::exception& e);
// The node's preflight did not know the blockhash: a node behind the one the blockhash came from
// answers so for a transaction another node took, so it is looked up, never final by itself.
bool blockhashNotFound(const std::exception& e);

}  // namespace chainlib::sol

#pragma once
// The Solana nodes' known refusals, in one list: the answers to sendTransaction that say the
// transaction was not taken, and what the user reads for each. Any other answer says nothing of
// whether it was taken.
#include <chainlib/rpc_service.h>

#include <cstdint>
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
// The user's words for a refusal on the list; none for any other answer.
std::optional<std::string> knownRefusal(const RPCError& e);
// The node holds these very bytes already ("This transaction has already been processed").
bool alreadyProcessed(const RPCError& e);

}  // namespace chainlib::sol

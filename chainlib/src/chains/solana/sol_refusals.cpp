#include "chains/solana/sol_refusals.h"

#include <algorithm>

namespace chainlib::sol {
namespace {

bool mentionsAny(const std::string& text, const std::vector<std::string>& phrases) {
    return std::any_of(phrases.begin(), phrases.end(),
                       [&](const std::string& p) { return text.find(p) != std::string::npos; });
}

}  // namespace

const std::vector<SolRefusal>& refusals() {
    // -32002: the preflight simulation failed, so the node forwarded nothing; -32003: a
    // signature did not verify; -32005: the node is behind and takes nothing; -32602: the
    // transaction could not be read.
    static const std::vector<SolRefusal> table{
        {{"insufficient funds for rent", "insufficientfundsforrent"},
         {},
         "The transfer would leave an account below the minimum balance Solana requires; nothing was sent."},
        {{"insufficient funds", "insufficientfundsforfee", "insufficient lamports", "no record of a prior credit",
          "accountnotfound", "custom program error: 0x1\"", "custom program error: 0x1 ", "\"custom\":1}"},
         {},
         "The balance is too low for this amount and its fee; nothing was sent."},
        {{"node is behind", "nodeunhealthy"}, {-32005}, "The network's node is behind; nothing was sent. Try again later."},
        {{"signature verification fail", "signaturefailure"},
         {-32003},
         "The network did not accept the transaction's signature; nothing was sent."},
        {{}, {-32002, -32602}, "The network refused the transaction; nothing was sent."},
    };
    return table;
}

std::optional<std::string> knownRefusal(const std::exception& e) {
    if (alreadyProcessed(e) || blockhashNotFound(e)) return std::nullopt;
    const std::string text = failureWords(e);
    const auto* answer = dynamic_cast<const RPCError*>(&e);
    for (const auto& entry : refusals()) {
        if (mentionsAny(text, entry.phrases) ||
            (answer && std::find(entry.codes.begin(), entry.codes.end(), answer->code()) != entry.codes.end()))
            return entry.text;
    }
    return std::nullopt;
}

bool alreadyProcessed(const std::exception& e) {
    return mentionsAny(failureWords(e), {"already been processed", "already processed", "alreadyprocessed"});
}

bool blockhashNotFound(const std::exception& e) {
    return mentionsAny(failureWords(e), {"blockhash not found", "blockhashnotfound"});
}

}  // namespace chainlib::sol

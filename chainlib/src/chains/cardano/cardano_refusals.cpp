#include "cardano_refusals.h"

#include <algorithm>

#include "utils/answer_text.h"

namespace chainlib::cardano {

const std::vector<KnownRefusal>& knownRefusals() {
    static const std::vector<KnownRefusal> list = {
        // The ledger names the missing inputs; the value it then finds unbalanced it reports
        // beside them, and alone that says only that the transaction is wrong.
        {"inputs spent",
         {"badinputsutxo"},
         {},
         "Part of this balance is already being spent by another payment; nothing was sent. Try again once it is "
         "confirmed.",
         true},
        {"fee too low", {"feetoosmallutxo"}, {}, "The fee is too low for the network to accept this payment; nothing was sent."},
        {"output too small", {"outputtoosmallutxo"}, {}, "The amount is below the network's minimum for a payment; nothing was sent."},
        {"too large", {"outputtoobigutxo", "maxtxsizeutxo"}, {}, "The transaction is too large for the network; nothing was sent."},
        {"wrong network", {"wrongnetwork"}, {}, "The recipient address is not valid for this network; nothing was sent."},
        {"signatures",
         {"invalidwitnessesutxow", "missingvkeywitnessesutxow", "missingscriptwitnessesutxow"},
         {},
         "The network did not accept the transaction's signatures; nothing was sent."},
        {"mempool full", {"mempool is full"}, {425}, "The network is busy; nothing was sent. Try again later."},
        {"indexer refused",
         {"invalid project token", "project over limit", "usage is over limit"},
         {402, 403, 418},
         "The Cardano indexer refused the request; nothing was sent. Try again later."},
        {"another refusal", {}, {}, "The network refused the transaction; nothing was sent."},
    };
    return list;
}

const KnownRefusal& refusalFor(long status, const std::string& text) { return knownRefusal(knownRefusals(), status, text); }

bool refusedSubmission(long status) { return status >= 400 && status < 500 && status != 408 && status != 429; }

bool alreadyHeld(const std::string& text) {
    static const std::vector<const char*> phrases = {
        "already been included", "already included", "already in mempool", "already in the mempool",
        "alreadyinmempool", "already in the ledger", "already known", "already exists", "already submitted"};
    const std::string t = lowered(text);
    return std::any_of(phrases.begin(), phrases.end(), [&](const char* p) { return t.find(p) != std::string::npos; });
}

Verdict judgeSubmission(long status, const std::string& text) {
    if (alreadyHeld(text)) return Verdict::held;
    if (!refusedSubmission(status)) return Verdict::uncertain;
    return refusalFor(status, text).spent ? Verdict::spent : Verdict::refused;
}

std::string readFailureText(long status) {
    if (status == 402 || status == 403 || status == 418 || status == 429)
        return "The Cardano indexer refused the request. Try again later.";
    return "The Cardano indexer could not be read. Try again later.";
}

}  // namespace chainlib::cardano

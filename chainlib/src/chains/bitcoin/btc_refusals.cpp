#include "btc_refusals.h"

#include <algorithm>

#include "utils/answer_text.h"

namespace chainlib::btc {
namespace {

constexpr const char* kSpentText =
    "Part of this balance is already being spent by another payment; nothing was sent. Try again once it is "
    "confirmed.";


}  // namespace

const std::vector<KnownRefusal>& knownRefusals() {
    static const std::vector<KnownRefusal> list = {
        // Spent in a block (perhaps by the payment itself), or never known: bitcoind's "missing
        // inputs" in its spellings.
        {"inputs spent", {"missingorspent", "missing inputs", "missing-inputs"}, {}, kSpentText, true},
        // Spent by a transaction still waiting, which may yet drop out: no proof of anything.
        {"conflict",
         {"mempool-conflict", "mempool conflict", "conflicts with", "double spend", "double-spend", "already spent",
          "already been spent", "rejecting replacement"},
         {},
         kSpentText},
        {"not enough funds", {"not enough funds", "insufficient funds", "insufficient balance", "bad-txns-in-belowout"}, {},
         "The balance is not enough for this amount and the network fee; nothing was sent."},
        {"nothing to spend", {"unable to find a transaction to spend"}, {},
         "This account has no funds the network lets it spend yet; nothing was sent."},
        {"dust", {"dust"}, {}, "The amount is too small for the network to accept; nothing was sent."},
        {"fee too low",
         {"min relay fee", "min-relay-fee", "mempool min fee", "min fee not met", "insufficient priority",
          "insufficient fee", "fee too low", "fee is too low", "fees too low", "feerate too low"},
         {},
         "The fee is too low for the network to accept this payment; nothing was sent."},
        {"script verification",
         {"script-verify-flag", "script verification", "error running script", "scriptsig", "signature",
          "non-canonical"},
         {},
         "The network did not accept the transaction's signatures; nothing was sent."},
        {"too large", {"tx-size", "oversize", "too large"}, {}, "The transaction is too large for the network; nothing was sent."},
        {"address", {"address"}, {}, "The recipient address is not valid for this network; nothing was sent."},
        {"indexer refused", {"token", "limits reached", "rate limit"}, {401, 402, 403, 429},
         "The indexer refused the request; nothing was sent. Try again later."},
        {"another refusal", {}, {}, "The network refused the transaction; nothing was sent."},
    };
    return list;
}

const KnownRefusal& refusalFor(long status, const std::string& text) { return knownRefusal(knownRefusals(), status, text); }

bool alreadyHeld(const std::string& text) {
    // bitcoind's reasons in their spellings; "same-nonwitness-data" is the payment itself with
    // another witness.
    static const std::vector<const char*> phrases = {
        "already in mempool",       "already in the mempool",     "txn-already-in-mempool",
        "txn-already-known",        "already known",              "known transaction",
        "already have transaction", "already in block chain",     "already in the block chain",
        "already in blockchain",    "already in utxo set",        "already exists",
        "already in the pool",      "already in pool",            "already processed",
        "txn-same-nonwitness-data-in-mempool"};
    const std::string t = lowered(text);
    return std::any_of(phrases.begin(), phrases.end(), [&](const char* p) { return t.find(p) != std::string::npos; });
}

Verdict judgeBroadcast(long status, const std::string& text, const std::string& answer) {
    // The phrase stands near the start of any answer that holds it; a long answer is not read whole.
    const std::string whole = answer.substr(0, 64 * 1024);
    if (alreadyHeld(text) || alreadyHeld(whole)) return Verdict::held;
    if (status >= 400 && status < 500 && status != 408 && status != 429) {
        // Inputs missing or spent, in the first error or any other: also what the payment's own
        // bytes meet once mined, so never a refusal by itself.
        return refusalFor(status, text).spent || refusalFor(0, whole).spent ? Verdict::spent : Verdict::refused;
    }
    return Verdict::uncertain;
}

}  // namespace chainlib::btc

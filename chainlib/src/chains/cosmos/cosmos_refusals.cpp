#include "cosmos_refusals.h"

#include "utils/answer_text.h"

namespace chainlib::cosmos {

const std::vector<KnownRefusal>& knownRefusals() {
    static const std::vector<KnownRefusal> list = {
        // What a node answers for the payment's own bytes posted twice as well: looked up, never
        // final by itself.
        {"sequence mismatch",
         {"account sequence mismatch", "incorrect account sequence", "invalid sequence"},
         {32, 3},
         "Another transaction from this account went first; nothing was sent. Wait until it is confirmed, then try "
         "again.",
         true},
        {"insufficient funds", {"insufficient funds", "insufficient balance", "is smaller than"}, {5},
         "The balance is too low for this amount and its fee; nothing was sent."},
        {"insufficient fee", {"insufficient fee"}, {13}, "The fee is too low for the network; nothing was sent."},
        {"out of gas", {"out of gas"}, {11}, "The transaction needs more gas than it was given; nothing was sent."},
        {"memo too large", {"memo too large", "memo too long", "maximum number of characters"}, {12},
         "The memo is too long for this network; nothing was sent."},
        {"mempool full", {"mempool is full"}, {20}, "The network is busy; nothing was sent. Try again later."},
        {"too large", {"tx too large"}, {21}, "The transaction is too large for the network; nothing was sent."},
        {"unknown address", {"unknown address"}, {9},
         "The network does not know this account yet (it has never received funds); nothing was sent."},
        {"invalid address", {"invalid address"}, {7}, "The network did not accept an address of the transaction; nothing was sent."},
        {"bad signature", {"signature verification failed", "unauthorized", "invalid pubkey", "invalid chain-id"}, {4, 8, 28},
         "The network did not accept the transaction's signature; nothing was sent."},
        {"invalid coins", {"invalid coins"}, {10}, "The network did not accept the amount; nothing was sent."},
        {"another refusal", {}, {}, "The network refused the transaction; nothing was sent."},
    };
    return list;
}

const KnownRefusal& refusalFor(const std::string& codespace, std::int64_t code, const std::string& log) {
    return knownRefusal(knownRefusals(), lowered(codespace) == "sdk" ? std::optional<long>(code) : std::nullopt, log);
}

bool alreadyHeld(const std::string& codespace, std::int64_t code, const std::string& log) {
    return (lowered(codespace) == "sdk" && code == 19) ||
           mentions(lowered(log), {"tx already exists in cache", "tx already in mempool"});
}

bool refusedStatus(long status) { return status >= 400 && status < 500 && status != 408 && status != 429; }

}  // namespace chainlib::cosmos

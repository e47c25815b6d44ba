#include "cosmos_refusals.h"

#include <algorithm>

#include "utils/answer_text.h"

namespace chainlib::cosmos {

const std::vector<Refusal>& knownRefusals() {
    static const std::vector<Refusal> list = {
        {"sequence mismatch",
         {32, 3},
         {"account sequence mismatch", "incorrect account sequence", "invalid sequence"},
         "Another transaction from this account went first; nothing was sent. Wait until it is confirmed, then try "
         "again."},
        {"insufficient funds", {5}, {"insufficient funds", "insufficient balance", "is smaller than"},
         "The balance is too low for this amount and its fee; nothing was sent."},
        {"insufficient fee", {13}, {"insufficient fee"}, "The fee is too low for the network; nothing was sent."},
        {"out of gas", {11}, {"out of gas"}, "The transaction needs more gas than it was given; nothing was sent."},
        {"memo too large", {12}, {"memo too large", "memo too long", "maximum number of characters"},
         "The memo is too long for this network; nothing was sent."},
        {"mempool full", {20}, {"mempool is full"}, "The network is busy; nothing was sent. Try again later."},
        {"too large", {21}, {"tx too large"}, "The transaction is too large for the network; nothing was sent."},
        {"unknown address", {9}, {"unknown address"},
         "The network does not know this account yet (it has never received funds); nothing was sent."},
        {"invalid address", {7}, {"invalid address"}, "The network did not accept an address of the transaction; nothing was sent."},
        {"bad signature", {4, 8, 28}, {"signature verification failed", "unauthorized", "invalid pubkey", "invalid chain-id"},
         "The network did not accept the transaction's signature; nothing was sent."},
        {"invalid coins", {10}, {"invalid coins"}, "The network did not accept the amount; nothing was sent."},
        {"another refusal", {}, {}, "The network refused the transaction; nothing was sent."},
    };
    return list;
}

const Refusal& refusalFor(const std::string& codespace, std::int64_t code, const std::string& log) {
    const std::string text = lowered(log);
    const bool sdk = lowered(codespace) == "sdk";
    const auto& list = knownRefusals();
    for (const Refusal& r : list) {
        if (sdk && std::find(r.sdkCodes.begin(), r.sdkCodes.end(), code) != r.sdkCodes.end()) return r;
        if (std::any_of(r.phrases.begin(), r.phrases.end(), [&](const char* p) { return text.find(p) != std::string::npos; }))
            return r;
    }
    return list.back();
}

bool alreadyHeld(const std::string& codespace, std::int64_t code, const std::string& log) {
    return (lowered(codespace) == "sdk" && code == 19) || lowered(log).find("tx already exists in cache") != std::string::npos;
}

bool refusedStatus(long status) { return status >= 400 && status < 500 && status != 408 && status != 429; }

}  // namespace chainlib::cosmos

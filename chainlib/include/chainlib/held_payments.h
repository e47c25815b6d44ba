#pragma once
// The refusal of a UTXO send that would not conflict with a held payment no node shows
// (TransactionOptions::spendOneOf).

#include <chainlib/errors.h>

#include <cstddef>

namespace chainlib {

// Refused before signing: the send would spend none of the outputs of one held payment, so both
// could be mined. A UTXO family names one output of each held payment in the transaction it asks
// for; it throws this when no output of a list can be named (each is shown spent by some
// transaction, or is unknown to the network's indexer) or the transaction built spends none after
// all. The list does not carry the held payment's hash: `held` is the index of its list in
// spendOneOf, for the caller to name it.
class SpendsNoHeldOutput : public ChainError {
public:
    explicit SpendsNoHeldOutput(std::size_t held)
        : ChainError("A payment from this account is still waiting to be confirmed. Send again once it is confirmed."),
          held_(held) {}
    std::size_t held() const { return held_; }

private:
    std::size_t held_;
};

}  // namespace chainlib

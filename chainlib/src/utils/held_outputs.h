#pragma once
// The outputs a UTXO send may and must spend while earlier payments are held
// (TransactionOptions::avoidOutputs and ::spendOneOf).

#include <chainlib/chain.h>
#include <chainlib/held_payments.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "utils/answer_text.h"

namespace chainlib {

inline bool sameOutPoint(const OutPoint& a, const OutPoint& b) {
    return a.index == b.index && lowered(a.txid) == lowered(b.txid);
}

inline bool listed(const std::vector<OutPoint>& list, const OutPoint& point) {
    return std::any_of(list.begin(), list.end(), [&](const OutPoint& p) { return sameOutPoint(p, point); });
}

// Whether a send may not spend `point`: a pending payment spends it, and no held payment that no
// node shows does (spending one of those is what keeps the two from both being mined).
inline bool avoided(const TransactionOptions& options, const OutPoint& point) {
    if (!listed(options.avoidOutputs, point)) return false;
    return std::none_of(options.spendOneOf.begin(), options.spendOneOf.end(),
                        [&](const std::vector<OutPoint>& held) { return listed(held, point); });
}

// The first held payment (its index in spendOneOf) of which `spent` takes no output; none when
// `spent` takes one of each.
inline std::optional<std::size_t> heldNotSpent(const TransactionOptions& options, const std::vector<OutPoint>& spent) {
    for (std::size_t i = 0; i < options.spendOneOf.size(); ++i) {
        const auto& held = options.spendOneOf[i];
        if (std::none_of(spent.begin(), spent.end(), [&](const OutPoint& p) { return listed(held, p); })) return i;
    }
    return std::nullopt;
}

}  // namespace chainlib

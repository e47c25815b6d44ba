#pragma once
// The indexer assembles the transaction and names the hashes to sign. None of that is trusted: the
// outputs are matched against what the user asked for and every hash is recomputed here.

#include <chainlib/bytes.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "btc_transaction.h"

namespace chainlib::btc {

// Text is the reason alone (no key, no token); callers prefix it for the user.
class SkeletonMismatch : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The transaction would weigh more, once signed, than a standard one may.
class SkeletonTooLarge : public SkeletonMismatch {
public:
    using SkeletonMismatch::SkeletonMismatch;
};

struct SkeletonExpectation {
    Bytes ownScript;        // output script of the account's address (the only change allowed)
    Bytes ownPubKeyHash;    // HASH160 of the account's compressed public key
    bool segwit = true;     // BIP-143 hashes for P2WPKH inputs, legacy ones otherwise
    Bytes recipientScript;
    std::uint64_t amount = 0;
    std::optional<Bytes> memo;  // null-data payload, when a memo was asked for
    std::uint64_t maxFeePerVByte = 0;
};

struct CheckedSkeleton {
    UnsignedTx tx;
    std::vector<Bytes> sighashes;  // one per input, in input order
    std::uint64_t fee = 0;
};

// Throws SkeletonMismatch when the skeleton is not exactly the transaction asked for, and
// SkeletonTooLarge, before any hash is computed, when its signed form could weigh more than
// kMaxStandardWeight.
CheckedSkeleton checkSkeleton(const nlohmann::json& skeleton, const SkeletonExpectation& expected);

// Upper bound of the virtual size once every input carries one signature and public key.
std::size_t estimatedSignedVSize(const UnsignedTx& tx, bool segwit);

}  // namespace chainlib::btc

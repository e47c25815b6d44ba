#include "skeleton_check.h"

#include <chainlib/encoding.h>

#include <nlohmann/json.hpp>

#include "utils/answer_text.h"

namespace chainlib::btc {
namespace {

// DER signature (at most 72 bytes with its sighash byte) and compressed key, each behind a push.
constexpr std::size_t kSigPushSize = 1 + 73;
constexpr std::size_t kKeyPushSize = 1 + 33;

}  // namespace

std::size_t estimatedSignedVSize(const UnsignedTx& tx, bool segwit) {
    const std::size_t base = baseSize(tx);
    const std::size_t n = tx.inputs.size();
    if (!segwit) return base + n * (kSigPushSize + kKeyPushSize);  // the script length byte is counted in base
    // marker and flag, then per input: item count, signature, key
    const std::size_t witness = 2 + n * (1 + kSigPushSize + kKeyPushSize);
    return (base * 4 + witness + 3) / 4;
}

CheckedSkeleton checkSkeleton(const nlohmann::json& skeleton, const SkeletonExpectation& expected) {
    if (!skeleton.is_object() || !skeleton.contains("tx")) throw SkeletonMismatch("the answer holds no transaction");
    CheckedSkeleton out;
    try {
        out.tx = parseSkeletonTx(skeleton["tx"]);
    } catch (const std::exception& e) {
        throw SkeletonMismatch(std::string("unreadable transaction (") + e.what() + ")");
    }
    const auto& tx = out.tx;
    // Nodes relay nothing heavier; the bytes of a heavier one could not be stored to post again.
    if (estimatedSignedVSize(tx, expected.segwit) * 4 > kMaxStandardWeight)
        throw SkeletonTooLarge("the signed transaction would weigh more than a standard one");

    const Bytes memoScript = expected.memo ? nullDataScript(*expected.memo) : Bytes{};
    bool recipientSeen = false, memoSeen = false, changeSeen = false;
    std::uint64_t totalOut = 0;
    for (const auto& o : tx.outputs) {
        // A send to oneself matches the recipient first, then the change.
        if (!recipientSeen && o.script == expected.recipientScript && o.value == expected.amount) {
            recipientSeen = true;
        } else if (expected.memo && !memoSeen && o.script == memoScript && o.value == 0) {
            memoSeen = true;
        } else if (!changeSeen && o.script == expected.ownScript && o.value > 0) {
            changeSeen = true;
        } else {
            throw SkeletonMismatch("the transaction has an output that was not asked for");
        }
        totalOut += o.value;
    }
    if (!recipientSeen) throw SkeletonMismatch("the transaction does not pay the recipient the amount asked for");
    if (expected.memo && !memoSeen) throw SkeletonMismatch("the transaction does not carry the memo");

    std::uint64_t totalIn = 0;
    for (const auto& in : tx.inputs) {
        totalIn += in.value;
        if (totalIn < in.value) throw SkeletonMismatch("input values overflow");
    }
    if (totalIn < totalOut) throw SkeletonMismatch("the outputs spend more than the inputs");
    out.fee = totalIn - totalOut;

    const auto& txj = skeleton["tx"];
    if (!txj.contains("fees") || !txj["fees"].is_number_integer() || txj["fees"].get<std::int64_t>() < 0 ||
        static_cast<std::uint64_t>(txj["fees"].get<std::int64_t>()) != out.fee) {
        throw SkeletonMismatch("the stated fee is not the difference of inputs and outputs");
    }
    const auto vsize = estimatedSignedVSize(tx, expected.segwit);
    if (out.fee > expected.maxFeePerVByte * vsize) throw SkeletonMismatch("the fee is far above the network's rates");

    auto ts = skeleton.find("tosign");
    if (ts == skeleton.end() || !ts->is_array() || ts->size() != tx.inputs.size()) {
        throw SkeletonMismatch("the hashes to sign do not match the inputs");
    }
    const Bytes scriptCode = p2pkhScript(expected.ownPubKeyHash);
    for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
        auto h = expected.segwit ? segwitV0Sighash(tx, i, scriptCode) : legacySighash(tx, i, scriptCode);
        const auto& given = (*ts)[i];
        if (!given.is_string() || lowered(given.get<std::string>()) != toHex(h)) {
            throw SkeletonMismatch("hash to sign " + std::to_string(i + 1) + " is not the transaction's");
        }
        out.sighashes.push_back(std::move(h));
    }
    return out;
}

}  // namespace chainlib::btc

#pragma once
// What the payment tables of the chain families share: a caller that cannot store a record, an
// answer that never comes, and a row per entry of a family's known refusals.
#include <chainlib/chain.h>
#include <chainlib/errors.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "http_double.h"
#include "utils/known_refusals.h"

namespace chainlib::test {

// What a send does when the caller cannot store the record it is handed: "store full" when the
// caller's own failure came through unchanged.
inline std::string whenTheRecordCannotBeStored(const std::function<void(const TransactionOptions&)>& send) {
    try {
        send({.onSigned = [](const PaymentRecord&) { throw std::runtime_error("store full"); }});
        return "sent";
    } catch (const Failure& e) {
        return std::string("replaced by: ") + e.what();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
}

// An answer that never comes within the client's limit (cut short when the double stops).
inline Reply unanswered(Reply reply) {
    reply.delay = std::chrono::minutes(5);
    return reply;
}

// `record` spoiled so that a re-post must post nothing: without its bytes, naming another hash, and
// with `otherBytes` (hex of something that is not the signed transaction).
inline std::vector<PaymentRecord> spoiledRecords(const PaymentRecord& record, const std::string& otherHash,
                                                 const std::string& otherBytes) {
    PaymentRecord noBytes = record;
    noBytes.signedBytes.clear();
    PaymentRecord renamed = record;
    renamed.hash = otherHash;
    PaymentRecord garbled = record;
    garbled.signedBytes = otherBytes;
    return {noBytes, renamed, garbled};
}

// The entry of `list` named `name`.
inline const KnownRefusal& refusalNamed(const std::vector<KnownRefusal>& list, const std::string& name) {
    for (const auto& entry : list)
        if (entry.name == name) return entry;
    ADD_FAILURE() << "no entry " << name;
    return list.back();
}

// Every entry of `list` has a row among `rowNames`.
inline void expectARowPerEntry(const std::vector<KnownRefusal>& list, const std::set<std::string>& rowNames) {
    for (const auto& entry : list) EXPECT_TRUE(rowNames.count(entry.name)) << "no row for " << entry.name;
}

}  // namespace chainlib::test

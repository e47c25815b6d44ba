#pragma once
// What the Cardano payment tests share: a chain that logs and looks a lost answer up by count, and
// a wallet of two outputs over the loopback indexer.

#include <chainlib/chains/cardano/cardano.h>
#include <chainlib/encoding.h>
#include <chainlib/hash.h>

#include <functional>
#include <memory>
#include <string>

#include "cardano_test_support.h"
#include "chains/cardano/cbor.h"
#include "doubles/send_outcome.h"

namespace adatest {

inline const std::string kPendingSpend =
    "A payment from this account is still waiting to be confirmed. Send again once it is confirmed.";
inline const std::string kSpentText =
    "Part of this balance is already being spent by another payment; nothing was sent. Try again once it is "
    "confirmed.";

// A chain whose log lines land in `log`. A lost answer is looked up four times, a millisecond
// apart: the count, not the time, decides. Another transaction that takes a payment's input lets
// it go from `goneDepth` blocks deep.
inline std::unique_ptr<chainlib::Cardano> chainLogging(const chainlib::test::CardanoIndexerDouble& indexer,
                                                       const std::shared_ptr<std::string>& log,
                                                       const std::string& goneDepth = "1") {
    return makeChain(indexer, kProjectId, [log, goneDepth](chainlib::ChainSettings& s) {
        s.values["cardano.lookupIntervalMs"] = "1";
        s.values["cardano.lookupLimitMs"] = "3";
        s.values["cardano.timeoutMs"] = "2000";
        s.values["cardano.goneDepth"] = goneDepth;
        s.log = [log](const std::string& line) { *log += line + "\n"; };
    });
}

// The transaction id of a submitted transaction, read from its bytes.
inline std::string idOf(const std::string& transactionHex) {
    using namespace chainlib;
    return toHex(blake2b256(cbor::decode(fromHex(transactionHex)).items[0].encoded));
}

inline chainlib::test::Reply indexerError(int status, const std::string& message) {
    return chainlib::test::Reply::json({{"status_code", status}, {"error", "Error"}, {"message", message}}, status);
}

// An indexer holding two outputs of 9 ada of the first wallet, and a chain over it.
struct TwoOutputs {
    chainlib::test::CardanoIndexerDouble indexer{kProjectId};
    std::shared_ptr<std::string> log = std::make_shared<std::string>();
    std::unique_ptr<chainlib::Cardano> chain;
    std::string seed;

    explicit TwoOutputs(const std::string& goneDepth = "1") {
        indexer.addUtxo({address(0), txHash(1), 0, 9000000, {}});
        indexer.addUtxo({address(0), txHash(2), 1, 9000000, {}});
        chain = chainLogging(indexer, log, goneDepth);
        seed = chain->initMnemonic(phrase(0));
    }
    chainlib::test::SendOutcome send(const std::string& amount, chainlib::TransactionOptions options = {}) {
        return chainlib::test::sendOutcome([&] { return chain->makeTransation(seed, kRecipient, amount, options); });
    }
    std::size_t submissions() const { return indexer.http.requests("POST", "/api/v0/tx/submit").size(); }
    std::size_t lookUps(const std::string& hash) const { return indexer.http.requests("GET", "/api/v0/txs/" + hash).size(); }
};

}  // namespace adatest

#pragma once
// A loopback Blockfrost-kind Cardano indexer. It answers address totals, unspent outputs (paged
// like the real one), protocol parameters and the not-found object, and checks every submitted
// transaction the way a node would: body hash and every witness signature, that the witnesses
// belong to the spent outputs' addresses, that no input is spent by a transaction it already took,
// value conservation (tokens included), fee >= a * size + b, the minimum lovelace of every output
// and the metadata hash; a refusal carries the ledger's failure name, as the node's does. It lags
// like a real one: the outputs its transactions spent are still listed, and a transaction it took
// is found ("/txs/<hash>") only once confirmed; "/txs/<hash>/utxos" shows which transaction on the
// chain consumed each output. Like the node, it refuses its own transaction sent again
// (BadInputsUTxO: its inputs are spent, by itself), waiting or on the chain.

#include "http_double.h"

#include <chainlib/bytes.h>
#include <chainlib/units.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace chainlib::test {

struct DoubleUtxo {
    std::string address;
    std::string txHash;  // hex
    std::uint64_t index = 0;
    BigInt lovelace;
    std::map<std::string, BigInt> tokens;  // unit -> quantity
};

class CardanoIndexerDouble {
public:
    explicit CardanoIndexerDouble(std::string projectId);

    HttpDouble http;
    const std::string projectId;
    BigInt minFeeA = 44, minFeeB = 155381, coinsPerUtxoByte = 4310;
    std::size_t maxPageSize = 100;

    std::string baseUrl() const { return http.url() + "/api/v0/"; }

    void setTotal(const std::string& address, const Json& received, const Json& sent);
    void setUnknown(const std::string& address);
    void addUtxo(DoubleUtxo utxo);
    // Serves the parameters; call again after changing the fields above.
    void serveParameters();

    // Submissions that passed every check, as hex; and the reasons of those refused.
    std::vector<std::string> accepted() const;
    std::vector<std::string> refused() const;

    // Takes the next valid submission and answers `answer(its id)` instead (a server error,
    // another hash, a delay past the caller's time limit); `onChain` puts it on the chain at once.
    void afterAccepting(std::function<Reply(const std::string& hash)> answer, bool onChain = false);
    // Answers the next submission with `reply` without taking it: it never reached the node.
    void loseNextSubmission(Reply reply);
    // A transaction it took leaves the node's pool before any block holds it.
    void dropFromPool(const std::string& hash);
    // A transaction it took is on the chain.
    void confirm(const std::string& hash);
    // Output `index` of `txHash` was consumed on the chain by transaction `byHash`.
    void spendElsewhere(const std::string& txHash, std::uint64_t index, const std::string& byHash);

private:
    struct Taken {
        std::vector<std::pair<std::string, std::uint64_t>> inputs;
        bool onChain = false;
        bool dropped = false;
    };

    Reply submit(const RecordedRequest& request);
    Reply utxos(const std::string& address, const RecordedRequest& request);
    Reply transaction(const std::string& hash);
    Reply transactionOutputs(const std::string& hash);
    // The transaction on the chain that consumed the output, "" when none; the caller holds mutex_.
    std::string consumerOnChain(const std::string& txHash, std::uint64_t index) const;

    mutable std::mutex mutex_;
    std::vector<DoubleUtxo> utxos_;
    std::vector<std::string> accepted_, refused_;
    std::map<std::string, Taken> taken_;
    std::map<std::pair<std::string, std::uint64_t>, std::string> spentElsewhere_;
    std::function<Reply(const std::string&)> afterAccepting_;
    bool nextOnChain_ = false;
    std::optional<Reply> lostSubmission_;
};

// {"unit":..., "quantity":...} list as the indexer writes amounts.
Json amountList(const BigInt& lovelace, const std::map<std::string, BigInt>& tokens = {});

}  // namespace chainlib::test

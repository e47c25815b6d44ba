#pragma once
// A loopback Blockfrost-kind Cardano indexer. It answers address totals, unspent outputs (paged
// like the real one), protocol parameters, the latest block and the not-found object, and checks
// every submitted transaction the way a node would: its size (16384 bytes at most), body hash and
// every witness signature, that the witnesses belong to the spent outputs' addresses, that no
// input is spent by a transaction it already took, value conservation (tokens included), fee >=
// a * size + b and the ledger's charge for the reference scripts of the spent outputs, the
// minimum lovelace of every output and the metadata hash; a refusal carries the ledger's failure
// name, as the node's does. Like the node, it refuses its own transaction sent
// again (BadInputsUTxO: its inputs are spent, by itself), waiting or on the chain.
//
// It lags like a real one, and like a provider's balancer in front of several: the chain grows a
// block at a time (a transaction put on the chain gets the next block); "/txs/<hash>" finds a
// transaction only once it is on the chain and, with a transaction index that trails
// (setTxIndexLag), only some blocks after; "/txs/<hash>/utxos" shows at once which transaction on
// the chain consumed each output; "/blocks/latest" is answered in turn by nodes some blocks behind
// the tip (setTipLags); the address's outputs are listed with those spent on the chain still
// among them, unless told otherwise.

#include "http_double.h"

#include <chainlib/bytes.h>
#include <chainlib/units.h>

#include <cstdint>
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
    std::string referenceScriptHash;       // hex; "" when the output carries no script
};

class CardanoIndexerDouble {
public:
    explicit CardanoIndexerDouble(std::string projectId);

    HttpDouble http;
    const std::string projectId;
    BigInt minFeeA = 44, minFeeB = 155381, coinsPerUtxoByte = 4310;
    // min_fee_ref_script_cost_per_byte, as the indexer writes it (a number).
    Json refScriptCostPerByte = 15;
    std::size_t maxPageSize = 100;

    std::string baseUrl() const { return http.url() + "/api/v0/"; }

    void setTotal(const std::string& address, const Json& received, const Json& sent);
    void setUnknown(const std::string& address);
    void addUtxo(DoubleUtxo utxo);
    // Serves the parameters; call again after changing the fields above.
    void serveParameters();
    // A script on the chain, at "/scripts/<hash>" as documented; `serialisedSize` none for a
    // native script. The ledger charges a transaction spending an output that carries it for
    // the `chargedSize` bytes (its serialised size unless told otherwise).
    void addScript(const std::string& hash, const std::string& type, std::optional<std::uint64_t> serialisedSize,
                   std::optional<std::uint64_t> chargedSize = std::nullopt);
    // The ledger's reference script charge (Conway): the price a byte for the first 25600
    // bytes, 6/5 of the step before for each further 25600, rounded down once.
    static BigInt ledgerReferenceScriptFee(const BigInt& priceNumerator, const BigInt& priceDenominator,
                                           std::uint64_t size);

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
    // A transaction it took is on the chain, in the next block.
    void confirm(const std::string& hash);
    // Output `index` of `txHash` was consumed on the chain by transaction `byHash` (in the next
    // block, when that transaction is not on the chain yet).
    void spendElsewhere(const std::string& txHash, std::uint64_t index, const std::string& byHash);

    // `count` more blocks on top of the chain.
    void addBlocks(std::int64_t count);
    // "/txs/<hash>" trails the chain by `blocks`.
    void setTxIndexLag(std::int64_t blocks);
    // "/blocks/latest" is answered by nodes this many blocks behind the tip, in turn.
    void setTipLags(std::vector<std::int64_t> lags);
    // Outputs spent on the chain leave the address's list (the list no longer lags).
    void setListsSpentOutputs(bool lists);
    // A submission whose inputs are all spent is refused as the Conway mempool does ("All inputs
    // are spent. Transaction has probably already been included") instead of BadInputsUTxO.
    void setAllSpentCheck(bool on);
    // The next submission is handed to the node twice, as a gateway does that posts again after
    // its upstream timed out: the caller reads the answer to the second.
    void postTwiceNext();

private:
    struct Taken {
        std::vector<std::pair<std::string, std::uint64_t>> inputs;
        std::optional<std::int64_t> height;  // on the chain in this block
        bool dropped = false;
    };

    Reply submit(const RecordedRequest& request);
    Reply submitOnce(const RecordedRequest& request);
    Reply latestBlock();
    // Serves "/txs/<hash>" for a transaction it may show.
    void serveTransaction(const std::string& hash);
    // The caller holds mutex_.
    std::optional<std::int64_t> heightLocked(const std::string& hash) const;
    Reply utxos(const std::string& address, const RecordedRequest& request);
    Reply transaction(const std::string& hash);
    Reply transactionOutputs(const std::string& hash);
    // The transaction on the chain that consumed the output, "" when none; the caller holds mutex_.
    std::string consumerOnChain(const std::string& txHash, std::uint64_t index) const;
    // Whether a transaction on the chain or one it holds spends the output; the caller holds mutex_.
    bool spentLocked(const std::string& txHash, std::uint64_t index) const;

    mutable std::mutex mutex_;
    std::vector<DoubleUtxo> utxos_;
    std::map<std::string, std::uint64_t> chargedScriptSizes_;
    std::vector<std::string> accepted_, refused_;
    std::map<std::string, Taken> taken_;
    std::map<std::pair<std::string, std::uint64_t>, std::string> spentElsewhere_;
    std::map<std::string, std::int64_t> elsewhereHeights_;  // transactions it never took, on the chain
    std::function<Reply(const std::string&)> afterAccepting_;
    bool nextOnChain_ = false;
    std::optional<Reply> lostSubmission_;
    std::int64_t tip_ = 10000000;
    std::int64_t txIndexLag_ = 0;
    std::vector<std::int64_t> tipLags_{0};
    std::size_t nextTipAnswer_ = 0;
    bool listsSpent_ = true;
    bool allSpentCheck_ = false;
    bool postTwice_ = false;
};

// {"unit":..., "quantity":...} list as the indexer writes amounts.
Json amountList(const BigInt& lovelace, const std::map<std::string, BigInt>& tokens = {});

}  // namespace chainlib::test

#pragma once
// A loopback stand-in for the Bitcoin-family indexer (BlockCypher REST API v1). It assembles real
// unsigned transactions from the UTXOs it is given and the change of the transactions it took
// (first the outputs a request names by "prev_hash" and "output_index", which must be the
// owner's, then from the owner's address as needed), answers with their hashes to sign, and on
// broadcast checks every signature against the
// transaction it built (DER, low S, the account's key, the chain's sighash-byte rule) before
// answering like the real service: a signed skeleton at "/txs/send", a raw signed transaction at
// "/txs/push" (whose input scripts or witnesses it checks the same way). It lags like a real one:
// it keeps offering outputs its own broadcasts spent until told to catch up. "/txs/<hash>" shows
// the funding transactions and every broadcast (unconfirmed until confirmed), with each output's
// "spent_by", its depth below the tip and, with includeHex, its raw bytes as real indexers serve
// them (a SegWit transaction with its witnesses); the chain endpoint (the base path) answers the
// tip's height. Its node refuses what
// bitcoind refuses: a transaction spending an output another one spends ("txn-mempool-conflict",
// or "bad-txns-inputs-missingorspent" once that one is in a block), and the same transaction again
// ("txn-already-in-mempool", "already in block chain").
//
// As a balancer whose transaction index trails its state (setLookUpLag), a look-up by hash
// answers as of some blocks back (a payment waiting or mined since is not found, depths count
// from there), while each output's "spent_by" is current.

#include <chainlib/bytes.h>
#include <chainlib/json.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "chains/bitcoin/btc_transaction.h"
#include "http_double.h"

namespace doubles {

struct BtcUtxo {
    std::string prevHash;  // as the indexer shows it (reversed byte order)
    std::uint32_t outputIndex = 0;
    std::uint64_t value = 0;
    std::string rawPrevTx;  // hex of the whole previous transaction, served by "/txs/<hash>"
    bool waiting = false;   // that transaction waits in the pool (else it is 6 blocks deep)
};

// How the transaction of an incoming payment spends its own inputs, as wallets on the networks
// do. Dash has no SegWit: only `legacy` there.
enum class FundingShape {
    legacy,      // a P2PKH input: signature and key in its input script
    p2wpkh,      // a native SegWit input: signature and key in its witness
    severalP2wpkh,  // three of those
    p2shP2wpkh,  // a P2WPKH input wrapped in P2SH: its input script pushes the witness program
    p2tr,        // a Taproot key-path input: one 64-byte signature in its witness
    mixed,       // a legacy input and a P2WPKH one
};

class BtcIndexerDouble {
public:
    struct Config {
        std::string chainName = "btc";  // the word in "/v1/<chainName>/main"
        bool segwit = true;             // P2WPKH inputs and BIP-143 hashes; else P2PKH and legacy
        bool sighashByteInSignature = true;  // signatures come back with a trailing 01
        std::string ownerAddress;
        chainlib::Bytes ownerPublicKey;      // compressed
        std::vector<BtcUtxo> utxos;
        std::uint64_t fee = 2760;
        std::uint64_t feePerInput = 0;  // added to `fee` for each input it spends
        std::string token = "0123456789abcdef0123456789abcdef";
        std::int32_t version = 1;
    };

    explicit BtcIndexerDouble(Config config);
    ~BtcIndexerDouble();
    BtcIndexerDouble(const BtcIndexerDouble&) = delete;
    BtcIndexerDouble& operator=(const BtcIndexerDouble&) = delete;

    // "http://127.0.0.1:<port>/v1/#chainName#/main"
    std::string urlTemplate() const;

    // Changes the skeleton after it was built, before it is answered (the hashes it checks
    // signatures against stay those of the real transaction).
    void setTamper(std::function<void(chainlib::Json&)> tamper);
    // The balance answer for an address other than the owner's, or a scripted one for the owner.
    void setBalanceAnswer(const std::string& address, int status, std::string body);
    // Answers the next "/txs/new" with this status and body instead of a skeleton.
    void failNextNew(int status, std::string body);
    // Answers the next look-up of the chain endpoint with this status and body.
    void failNextChainAnswer(int status, std::string body);
    // Answers the next "/txs/send" or "/txs/push" with this status and body after checking it;
    // nothing is sent.
    void failNextSend(int status, std::string body);
    // The same with any reply (a dropped connection, a time-out): the transaction never reached it.
    void loseNextSend(chainlib::test::Reply reply);
    // Takes the next valid "/txs/send" or "/txs/push" and answers with `answer(the usual answer)`
    // instead (a server error, another hash, a delay past the caller's time limit). Unless `shown`,
    // its look-up finds nothing until it is confirmed.
    void afterAccepting(std::function<chainlib::test::Reply(const chainlib::Json& answer)> answer, bool shown = true);
    // The transaction is in a new block at the tip: its look-up counts a confirmation.
    void confirm(const std::string& hash);
    // Blocks on top: everything in a block is that much deeper.
    void mine(int blocks);
    // Look-ups by hash answer as of `blocks` below the tip (0: the tip, and the pool shown).
    void setLookUpLag(int blocks);
    // Output `index` of `fundingHash` is spent by another transaction of the owner's (paying a
    // stranger), `depth` blocks deep (0: waiting in the pool); returns its hash.
    std::string spendElsewhere(const std::string& fundingHash, std::uint32_t index, int depth);
    // Stops offering the outputs its broadcasts spent.
    void catchUp();
    // Offers this output after all others when it assembles a transaction.
    void offerLast(const std::string& prevHash, std::uint32_t index);
    // A transaction it took leaves its pool unconfirmed: no longer shown, the outputs it spent free
    // again, and every transaction spending its outputs gone with it.
    void dropFromPool(const std::string& hash);
    // The sender of waiting funding transaction `hash` replaced it: another transaction of
    // theirs spends its inputs, `depth` blocks deep (0: waiting). It leaves the pool, and with it
    // every transaction taken here that spends its outputs (the node evicts them). Returns the
    // replacement's hash.
    std::string replaceFunding(const std::string& hash, int depth);
    // The tip's height, as the chain endpoint answers it.
    int tip() const;
    // A legacy transaction it took is mined `depth` blocks deep with its input scripts pushed in
    // another (valid) form, as anyone relaying it could: another id for the same payment, which
    // takes the original's place. Returns the new id.
    std::string mineAltered(const std::string& hash, int depth);
    // The raw signed transaction it holds under `hash` ("" when none).
    std::string rawHexOf(const std::string& hash) const;

    std::vector<chainlib::test::RecordedRequest> requests() const { return http_.requests(); }
    int sendCount() const;
    // Reasons for which a "/txs/send" was refused ("" when it was accepted), in order.
    std::vector<std::string> sendVerdicts() const;
    // Hashes of the transactions it took, each once, in order.
    std::vector<std::string> broadcastHashes() const;

private:
    struct Built {
        chainlib::Json skeleton;            // as built, before any tamper
        std::vector<chainlib::Bytes> hashes;  // what must be signed
    };
    struct KnownOutput {
        std::uint64_t value = 0;
        std::string script;   // hex
        std::string spentBy;  // "" while unspent
    };
    // A transaction "/txs/<hash>" shows.
    struct Known {
        std::vector<KnownOutput> outputs;
        std::string rawHex;  // served with includeHex=true
        int blockHeight = -1;  // none while it waits in the pool
        bool shown = true;
        bool taken = false;    // broadcast here (not a funding transaction)
        bool dropped = false;  // left the pool unconfirmed
        std::vector<std::pair<std::string, std::uint32_t>> spends;  // of a taken one
    };

    chainlib::test::Reply handleNew(const chainlib::test::RecordedRequest& request);
    chainlib::test::Reply handleSend(const chainlib::test::RecordedRequest& request);
    chainlib::test::Reply handlePush(const chainlib::test::RecordedRequest& request);
    // The checked, signed transaction `raw` of built skeleton `built` handed to the node; the
    // caller holds mutex_ and has recorded a verdict.
    chainlib::test::Reply take(const Built& built, const chainlib::btc::RawTx& raw);
    // The outputs a request names, each the owner's and known here, in order; nullopt when one is
    // not (its reason in `why`). The caller holds mutex_.
    std::optional<std::vector<BtcUtxo>> namedInputs(const chainlib::Json& inputs, std::string& why) const;
    chainlib::test::Reply handleTx(const std::string& hash, const chainlib::test::RecordedRequest& request);
    std::string checkSignatures(const chainlib::Json& skeleton, const Built& built) const;
    // bitcoind's refusal of transaction `hash` spending these outputs (prev hash as shown, index),
    // "" when it takes it; the caller holds mutex_.
    std::string nodeRefusal(const std::string& hash,
                            const std::vector<std::pair<std::string, std::uint32_t>>& spends) const;
    // Adds a transaction "/txs/<hash>" shows; the caller holds mutex_.
    void know(const std::string& hash, Known known);
    // Transaction `hash` and every one taken here that spends its outputs leave the pool; the
    // caller holds mutex_.
    void evict(const std::string& hash);
    // Whether output `index` of `prevHash` is offered; the caller holds mutex_.
    bool offering(const std::string& prevHash, std::uint32_t index) const;
    // Reads a raw transaction as the chain does (Dash's special transactions only on Dash).
    chainlib::btc::RawTx parse(const std::string& hex) const;

    Config config_;
    std::string base_;
    chainlib::test::HttpDouble http_;

    mutable std::mutex mutex_;
    std::function<void(chainlib::Json&)> tamper_;
    int nextNewStatus_ = 0;
    std::string nextNewBody_;
    std::optional<chainlib::test::Reply> nextSendReply_;
    std::function<chainlib::test::Reply(const chainlib::Json&)> afterAccepting_;
    bool nextShown_ = true;
    std::map<std::string, Built> built_;
    std::vector<std::string> verdicts_;
    std::vector<std::string> broadcast_;
    std::vector<BtcUtxo> offered_;
    std::map<std::string, Known> known_;
    int tip_ = 812000;
    int lag_ = 0;
    std::uint32_t strangers_ = 0;  // transactions made by spendElsewhere
};

// Another wallet's transaction paying `outputs` (each value and script), spending its inputs in
// `shape`, as the raw hex a node serves (with its witnesses); `salt` makes each one distinct.
std::string makeFundingTx(const std::vector<chainlib::btc::TxOutput>& outputs, std::uint32_t salt,
                          FundingShape shape = FundingShape::legacy);
// The same paying `value` to `script` at `outputIndex`, strangers of every script type before it.
std::string makePrevTx(const chainlib::Bytes& script, std::uint32_t outputIndex, std::uint64_t value,
                       std::uint32_t salt, FundingShape shape = FundingShape::legacy);
// The id of a raw transaction: the hash of its serialisation without witnesses.
std::string txIdOf(const std::string& rawHex);

}  // namespace doubles

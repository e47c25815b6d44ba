#pragma once
// The unsigned transaction the indexer hands back, read into plain values so that every hash we are
// asked to sign can be recomputed here instead of trusted.

#include <chainlib/bytes.h>

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace chainlib::btc {

struct TxInput {
    Bytes prevHash;  // internal byte order (the reverse of the hex the indexer shows)
    std::uint32_t outputIndex = 0;
    std::uint32_t sequence = 0xffffffff;
    std::uint64_t value = 0;  // value of the spent output, as the indexer claims it
};

struct TxOutput {
    std::uint64_t value = 0;
    Bytes script;
};

struct UnsignedTx {
    std::int32_t version = 1;
    std::uint32_t lockTime = 0;
    std::vector<TxInput> inputs;
    std::vector<TxOutput> outputs;
};

// Reads the "tx" object of an indexer skeleton; throws std::runtime_error naming the bad member.
UnsignedTx parseSkeletonTx(const nlohmann::json& tx);

Bytes p2pkhScript(ByteView hash20);
Bytes p2wpkhScript(ByteView hash20);
Bytes witnessScript(int version, ByteView program);
Bytes nullDataScript(ByteView data);
// The input script of a P2PKH spend as nodes assemble it: the DER signature with its sighash
// byte, then the compressed public key, each behind a direct push.
Bytes p2pkhInputScript(ByteView der, ByteView publicKey);

constexpr std::uint32_t kSighashAll = 1;

// Pre-segwit signature hash (SIGHASH_ALL) of one input spending a P2PKH output.
Bytes legacySighash(const UnsignedTx& tx, std::size_t inputIndex, const Bytes& scriptCode);
// BIP-143 signature hash (SIGHASH_ALL) of one version-0 witness input.
Bytes segwitV0Sighash(const UnsignedTx& tx, std::size_t inputIndex, const Bytes& scriptCode);

// Serialised without witness data and with empty input scripts (the txid preimage of a SegWit
// transaction); `inputScripts`, when given, fills the input scripts in order.
Bytes serializeTx(const UnsignedTx& tx, const std::vector<Bytes>* inputScripts = nullptr);
// The outputs of a whole serialised transaction (legacy, SegWit, or Dash's special transactions,
// whose extra payload follows the lock time); throws std::runtime_error when it does not parse.
std::vector<TxOutput> parseRawTxOutputs(ByteView raw);
inline std::size_t baseSize(const UnsignedTx& tx) { return serializeTx(tx).size(); }
// The transaction id of a serialisation without witnesses: its double SHA-256, byte-reversed, as
// lowercase hex.
std::string txid(ByteView serialized);

}  // namespace chainlib::btc

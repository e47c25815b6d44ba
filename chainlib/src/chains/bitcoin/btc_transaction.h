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
// A whole serialised transaction read back: its parts (input values are not serialised and stay
// 0), each input's script and witness stack, Litecoin's MWEB section and the extra payload of a
// Dash special transaction.
struct RawTx {
    UnsignedTx tx;
    std::vector<Bytes> inputScripts;
    std::vector<std::vector<Bytes>> witnesses;  // empty stacks when it has no witness data
    // Litecoin's MWEB section as served (flag 0x08): 00 for a HogEx, which carries no MWEB
    // transaction, else 01 and the MWEB transaction. Empty when the flag is not set.
    Bytes mweb;
    Bytes payload;  // with its length prefix; empty when none
    // Whether the transaction moves value inside MWEB: outputs there are not among tx.outputs.
    bool mwebTransaction() const { return !mweb.empty() && mweb[0] != 0x00; }
};
// How a network serialises its transactions, which its nodes read differently.
enum class Family {
    // BIP-144: a zero input count is the marker, and the flag after it must be 0x01 (witnesses).
    bitcoin,
    // As Bitcoin, and the flag may also carry 0x08: an MWEB section follows the witnesses. The
    // transaction id covers neither.
    litecoin,
    // No witnesses: a zero input count is a transaction without inputs. A version of 3 or more
    // with a type in its high 16 bits is a special transaction whose extra payload follows the
    // lock time.
    dash,
};
// Reads a whole serialised transaction as `family`'s nodes read it, inputs and outputs alike;
// throws std::runtime_error when it does not parse or bytes follow it. Bitcoin and Litecoin give
// a version's high bits no meaning.
RawTx parseRawTx(ByteView raw, Family family = Family::bitcoin);
// The serialisation without witnesses and MWEB section (what the transaction id covers).
Bytes serializeNoWitness(const RawTx& tx);
// The whole transaction as nodes take it: with the marker, flag, witness stacks and MWEB section
// when it has any, in the plain form otherwise.
Bytes serializeSigned(const RawTx& tx);
// Weight units: three times the size without witnesses plus the whole size. The largest a
// standard transaction may weigh is kMaxStandardWeight (a legacy one: 100,000 bytes).
std::size_t weight(const RawTx& tx);
constexpr std::size_t kMaxStandardWeight = 400'000;
inline std::size_t baseSize(const UnsignedTx& tx) { return serializeTx(tx).size(); }
// The transaction id of a serialisation without witnesses: its double SHA-256, byte-reversed, as
// lowercase hex.
std::string txid(ByteView serialized);
inline std::string txid(const RawTx& tx) { return txid(serializeNoWitness(tx)); }
// Whether two transactions are one payment whatever their input scripts and witnesses: the same
// version, inputs (outpoint and sequence), outputs and lock time.
bool sameUnsigned(const UnsignedTx& a, const UnsignedTx& b);

}  // namespace chainlib::btc

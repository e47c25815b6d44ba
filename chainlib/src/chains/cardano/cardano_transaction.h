#pragma once
// Shelley-era transactions: coin selection on lovelace, CBOR body, witnesses and the fee that
// is iterated until it covers the final size.

#include <chainlib/bytes.h>
#include <chainlib/chains/cardano/cardano_types.h>
#include <chainlib/units.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace chainlib::cardano {

// A multi-asset value as the ledger encodes it: a bare coin, or [coin, {policy: {name: n}}].
Bytes encodeValue(const BigInt& lovelace, const std::map<std::string, BigInt>& tokens);
// Legacy (array) output form: [address, value].
Bytes encodeOutput(ByteView address, const BigInt& lovelace, const std::map<std::string, BigInt>& tokens);
// The smallest lovelace an output may hold: (160 + its size) * coins per byte.
BigInt minimumLovelace(ByteView address, const BigInt& lovelace,
                       const std::map<std::string, BigInt>& tokens, const FeeParameters& params);

// The ledger's limit on the reference scripts one transaction spends or references, in bytes.
inline constexpr std::uint64_t kMaxReferenceScriptsSize = 204800;
// What the ledger charges for `size` bytes of reference scripts: the base price a byte for the
// first 25600 bytes, 1.2 times the price of the step before for each further 25600, the sum
// rounded down once.
BigInt referenceScriptFee(std::uint64_t size, const FeeParameters& params);

// {674: {"msg": [pieces]}}; the memo split into pieces of at most 64 bytes on character bounds.
Bytes memoAuxiliaryData(const std::string& memo);
std::vector<std::string> splitMemo(const std::string& memo);

struct OutputSpec {
    Bytes address;
    BigInt lovelace;
    std::map<std::string, BigInt> tokens;
};

struct TxBody {
    std::vector<const Utxo*> inputs;
    std::vector<OutputSpec> outputs;
    BigInt fee;
    std::optional<Bytes> auxiliaryData;

    Bytes encode() const;
    Bytes hash() const;  // Blake2b-256 of the encoded body
};

// Witness-set encoders. A bootstrap witness also carries the chain code and address attributes.
struct VkeyWitness {
    Bytes vkey, signature;
};
struct BootstrapWitness {
    Bytes vkey, signature, chainCode, attributes;
};
Bytes encodeTransaction(const Bytes& body, const std::vector<VkeyWitness>& vkeys,
                        const std::vector<BootstrapWitness>& bootstraps,
                        const std::optional<Bytes>& auxiliaryData);

// Signs a body hash and returns the finished transaction bytes.
using Finisher = std::function<Bytes(const TxBody& body)>;

// The ledger's limit on a whole signed transaction, in bytes.
inline constexpr std::size_t kMaxTransactionSize = 16384;

// Picks inputs in the given order (the first `requiredInputs` always; one whose reference script
// would take the inputs' scripts past kMaxReferenceScriptsSize is passed over), pays `amount` to
// `to` and the rest (with every token of the spent inputs) back to `change`; raises the fee until
// it covers the finished size and the reference scripts of the spent outputs. A change of zero is
// dropped and one below the minimum goes to the fee. Throws ChainException with a clear message when the balance is short, the amount is
// below the output minimum or the finished transaction is above kMaxTransactionSize.
BuiltTransaction buildTransaction(const std::vector<Utxo>& utxos, const Bytes& change, const Bytes& to,
                                  const BigInt& amount, const std::string& memo,
                                  const FeeParameters& params, const Finisher& finish,
                                  std::size_t requiredInputs = 0, std::size_t firstSizeGuess = 300);

}  // namespace chainlib::cardano

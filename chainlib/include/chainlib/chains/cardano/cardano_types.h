#pragma once
// The values the Cardano chain class takes and returns: unspent outputs, the fee parameters and
// a built transaction. Encoding and coin selection stay inside the library.

#include <chainlib/bytes.h>
#include <chainlib/units.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace chainlib::cardano {

struct Utxo {
    Bytes txHash;  // 32 bytes
    std::uint64_t index = 0;
    BigInt lovelace;
    std::map<std::string, BigInt> tokens;  // unit (policy id hex + asset name hex) -> quantity
    // The reference script the output carries: its hash (hex, "" when none) and its serialised
    // size in bytes, which the ledger charges a transaction spending the output for.
    std::string referenceScriptHash;
    std::uint64_t referenceScriptSize = 0;
};

struct FeeParameters {
    BigInt minFeeA;
    BigInt minFeeB;
    BigInt coinsPerUtxoByte;  // 0: no minimum known, the node decides
    // The base price of a byte of the reference scripts a transaction spends
    // (min_fee_ref_script_cost_per_byte), a fraction; 0 where the ledger charges none.
    BigInt refScriptPriceNumerator = 0;
    BigInt refScriptPriceDenominator = 1;
};

struct BuiltTransaction {
    Bytes bytes;  // the whole transaction
    Bytes bodyHash;
    BigInt fee;
    std::size_t inputCount = 0;
    // The spent outputs, in input order: (transaction id, output index).
    std::vector<std::pair<Bytes, std::uint64_t>> inputs;
};

}  // namespace chainlib::cardano

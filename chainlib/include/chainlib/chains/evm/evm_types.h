#pragma once
// EVM value types: amounts, addresses, transaction kinds and call requests, as the EVM chain
// classes take and return them, and the number texts of the JSON-RPC interface.
#include <chainlib/bytes.h>
#include <chainlib/units.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace chainlib::evm {

using U256 = Uint256;  // checked: overflow throws
using Address = std::array<std::uint8_t, 20>;
using Word = std::array<std::uint8_t, 32>;

enum class TxType { legacy = 0, eip2930 = 1, eip1559 = 2 };

// A message call or transaction request, as eth_call and eth_estimateGas take it.
struct CallRequest {
  std::optional<Address> from;
  std::optional<Address> to;
  U256 value = 0;
  Bytes data;
};

// Ceilings on what a node may set: the fee per gas (gas price, or max fee per gas for type 2)
// and the gas limit. Zero means no ceiling.
struct FeeCeilings {
  U256 maxFeePerGas = 0;
  U256 maxGas = 0;
};

// Digits only ("123"); a sign, fraction or exponent fails with ChainError("Invalid amount").
U256 parseWholeAmount(std::string_view text);
// A non-negative decimal number text, fraction and exponent allowed ("1.5e3"), read exactly and
// cut toward zero; anything else fails with ChainError("Invalid amount").
U256 parseTruncatedAmount(std::string_view text);
// The amount a payment moves, in base units (paymentAmount): a whole number above zero and
// within uint256, else ChainError before anything is asked of a node.
U256 parsePaymentAmount(std::string_view text);

// JSON-RPC quantities ("0x1a"); reading fails with ChainError.
std::string toQuantity(const U256& value);
U256 fromQuantity(std::string_view text);

Bytes toMinimalBytes(const U256& value);  // big-endian, empty for zero (the RLP integer form)
Word toWord(const U256& value);
U256 fromWord(ByteView word);  // at most 32 bytes, big-endian

std::string toPrefixedHex(ByteView bytes);  // "0x" + lowercase hex

}  // namespace chainlib::evm

#pragma once
// Value types of the EVM encoders, over the library's bytes and 256-bit integers.
#include <chainlib/bytes.h>
#include <chainlib/units.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace chainlib::evm {

using U256 = Uint256;  // checked: overflow throws
using Address = std::array<std::uint8_t, 20>;
using Word = std::array<std::uint8_t, 32>;

// Digits only ("123"); a sign, fraction or exponent fails with ChainError("Invalid amount").
U256 parseWholeAmount(std::string_view text);
// A non-negative decimal number text, fraction and exponent allowed ("1.5e3"), read exactly and
// cut toward zero; anything else fails with ChainError("Invalid amount").
U256 parseTruncatedAmount(std::string_view text);

// JSON-RPC quantities ("0x1a"); reading fails with ChainError.
std::string toQuantity(const U256& value);
U256 fromQuantity(std::string_view text);

Bytes toMinimalBytes(const U256& value);  // big-endian, empty for zero (the RLP integer form)
Word toWord(const U256& value);
U256 fromWord(ByteView word);  // at most 32 bytes, big-endian

std::string toPrefixedHex(ByteView bytes);  // "0x" + lowercase hex

}  // namespace chainlib::evm

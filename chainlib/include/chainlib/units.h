#pragma once
// Exact decimal amounts and 256-bit integers. No binary floating point anywhere: amounts go
// between token units and base units from their decimal text, truncating toward zero.

#include <chainlib/bytes.h>

#include <boost/multiprecision/cpp_int.hpp>

#include <string>
#include <string_view>

namespace chainlib {

using BigInt = boost::multiprecision::cpp_int;
// Overflow and negative results throw std::overflow_error / std::range_error.
using Uint256 = boost::multiprecision::number<boost::multiprecision::cpp_int_backend<
    256, 256, boost::multiprecision::unsigned_magnitude, boost::multiprecision::checked, void>>;

// Whole number in decimal digits with an optional leading "-" or "+"; throws ChainError.
BigInt parseInteger(std::string_view text);
// Any decimal number text ("1500.9", "-0.5", "1e3", "2.5E-1") cut to a whole number toward zero.
BigInt truncateDecimal(std::string_view text);
// The amount of a payment, in base units: a whole number above zero, in any decimal form that
// says so exactly ("1500", "1500.0", "1.5e3"). A fraction of a base unit or zero would sign a
// payment of another amount than asked, so it throws ChainError("The amount must be a whole number
// of base units above zero") before anything is asked of a node.
BigInt paymentAmount(std::string_view text);
// amount × 10^decimals, exactly, truncated toward zero: ("0.29", 8) -> 29000000.
BigInt toBaseUnits(std::string_view amount, unsigned decimals);
// baseUnits / 10^decimals as the shortest exact decimal text: (29000000, 8) -> "0.29".
std::string fromBaseUnits(const BigInt& baseUnits, unsigned decimals);

std::string toDecimalString(const BigInt& value);
// Throws ChainError when the value is negative or does not fit 256 bits.
Uint256 toUint256(const BigInt& value);

// "0x1a" -> 26 (also without prefix); throws ChainError on bad text.
BigInt parseHexQuantity(std::string_view text);
// 26 -> "0x1a", 0 -> "0x0" (the Ethereum JSON-RPC quantity form); negative throws.
std::string toHexQuantity(const BigInt& value);
// Big-endian unsigned bytes of the value, left-padded with zeros to `width` (0: minimal length).
Bytes toBigEndian(const BigInt& value, std::size_t width = 0);
BigInt fromBigEndian(ByteView bytes);

}  // namespace chainlib

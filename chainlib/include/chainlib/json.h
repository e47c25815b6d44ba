#pragma once
// JSON reading that keeps integers exact: integer literals beyond 64 bits (wei amounts) would
// otherwise be read as doubles and lose digits.

#include <chainlib/units.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace chainlib {

using Json = nlohmann::json;

// Deepest nesting of arrays and objects an answer may have; far beyond any real answer.
constexpr std::size_t kMaxJsonDepth = 64;

// Parses like nlohmann::json::parse (throws its parse_error), but an integer literal that does
// not fit 64 bits is kept as its exact digits (see jsonToBigInt). Such a value is not a JSON
// number to nlohmann; read it only through jsonToBigInt / jsonIsInteger. Nesting deeper than
// kMaxJsonDepth throws ChainError. Every answer from outside is read through this function.
Json parseJsonExact(std::string_view text);

bool jsonIsInteger(const Json& value) noexcept;
// The integer value of an integer JSON value (64-bit or a kept big literal); nullopt otherwise.
std::optional<BigInt> jsonToBigInt(const Json& value);
// A node's amount (a balance, a fee): a non-negative whole number of base units below 2^256,
// given as a JSON integer or a text of decimal digits. nullopt for anything else ("-5", "lots",
// "1e300", 1.5, a list).
std::optional<BigInt> jsonToAmount(const Json& value);
// The value as a 64-bit integer when it is an integer in range; nullopt otherwise (a float such
// as 1e300 included), so no conversion is ever out of range.
std::optional<std::int64_t> jsonToInt64(const Json& value);

}  // namespace chainlib

#pragma once
// JSON reading that keeps integers exact: integer literals beyond 64 bits (wei amounts) would
// otherwise be read as doubles and lose digits.

#include <chainlib/units.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace chainlib {

using Json = nlohmann::json;

// Parses like nlohmann::json::parse (throws its parse_error), but an integer literal that does
// not fit 64 bits is kept as its exact digits (see jsonToBigInt). Such a value is not a JSON
// number to nlohmann; read it only through jsonToBigInt / jsonIsInteger.
Json parseJsonExact(std::string_view text);

bool jsonIsInteger(const Json& value) noexcept;
// The integer value of an integer JSON value (64-bit or a kept big literal); nullopt otherwise.
std::optional<BigInt> jsonToBigInt(const Json& value);

}  // namespace chainlib

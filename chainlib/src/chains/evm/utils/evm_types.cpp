/*
 * Converts between 256-bit integers and the forms used around them: amount texts, JSON-RPC
 * quantities and big-endian bytes. Values pass through BigInt, so the range is checked when they
 * are narrowed to U256.
 */
#include <chainlib/chains/evm/evm_types.h>

#include <chainlib/encoding.h>
#include <chainlib/errors.h>

#include <algorithm>

namespace chainlib::evm {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

U256 toU256(const BigInt& v) {
  try {
    return toUint256(v);
  } catch (const std::exception&) {
    throw ChainError("Invalid amount");
  }
}

}  // namespace

U256 parseWholeAmount(std::string_view text) {
  // 2^256 - 1 has 78 digits, so longer texts are refused before parsing; a 78-digit text can still
  // be too large and then fails in toU256.
  if (text.empty() || text.size() > 78 || !std::all_of(text.begin(), text.end(), isDigit))
    throw ChainError("Invalid amount");
  return toU256(parseInteger(text));
}

// The exponent part may have five characters including its "e": "1e0018" is read, "1e00018" is
// refused.
U256 parseTruncatedAmount(std::string_view text) {
  // A leading sign is refused outright: "-0.5" is not an amount even though it cuts to zero.
  if (text.empty() || !(isDigit(text[0]) || text[0] == '.')) throw ChainError("Invalid amount");
  // Bound the exponent so a hostile text cannot ask for a number with millions of digits.
  if (auto e = text.find_first_of("eE"); e != std::string_view::npos && text.size() - e > 5)
    throw ChainError("Invalid amount");
  BigInt value;
  try {
    value = truncateDecimal(text);
  } catch (const std::exception&) {
    throw ChainError("Invalid amount");
  }
  return toU256(value);
}

U256 parsePaymentAmount(std::string_view text) {
  // Outside the try, so an error from paymentAmount keeps its own text and only a failed narrowing
  // is reworded.
  const BigInt value = paymentAmount(text);
  try {
    return toUint256(value);
  } catch (const std::exception&) {
    throw ChainError("The amount is above what a transaction can carry");
  }
}

std::string toQuantity(const U256& value) { return toHexQuantity(BigInt(value)); }

U256 fromQuantity(std::string_view text) {
  // The length test refuses a bare "0x".
  if (text.size() < 3 || text.substr(0, 2) != "0x") throw ChainError("Invalid hex quantity");
  BigInt v = parseHexQuantity(text);
  if (v < 0 || v >= (BigInt(1) << 256)) throw ChainError("Invalid hex quantity");
  return U256(v);
}

Bytes toMinimalBytes(const U256& value) {
  if (value == 0) return {};
  return toBigEndian(BigInt(value));
}

Word toWord(const U256& value) {
  // Padded to the full 32 bytes, unlike toMinimalBytes.
  Bytes b = toBigEndian(BigInt(value), 32);
  Word w{};
  std::copy(b.begin(), b.end(), w.begin());
  return w;
}

U256 fromWord(ByteView word) {
  if (word.size() > 32) throw ChainError("Integer wider than 256 bits");
  return U256(fromBigEndian(word));
}

std::string toPrefixedHex(ByteView bytes) { return "0x" + toHex(bytes); }

}  // namespace chainlib::evm

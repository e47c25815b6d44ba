#include "chains/evm/utils/rlp.h"

#include <chainlib/errors.h>

namespace chainlib::evm::rlp {
namespace {

// Deeper than any transaction's fields (an access list is three levels down).
constexpr int kMaxDepth = 8;

[[noreturn]] void malformed() { throw ChainError("Malformed RLP data"); }

// The item starting at `at` in `data`, which must end at or before `end`; `at` moves past it.
Item decodeAt(ByteView data, std::size_t& at, std::size_t end, int depth) {
  if (depth > kMaxDepth || at >= end) malformed();
  const std::uint8_t head = data[at++];
  if (head < 0x80) return Item{false, Bytes{head}, {}};
  const bool isList = head >= 0xc0;
  const std::uint8_t base = isList ? 0xc0 : 0x80;
  std::size_t length = head - base;
  if (length > 55) {
    const std::size_t lengthBytes = length - 55;
    if (lengthBytes > 4 || end - at < lengthBytes || data[at] == 0) malformed();
    length = 0;
    for (std::size_t i = 0; i < lengthBytes; ++i) length = (length << 8) | data[at++];
    if (length <= 55) malformed();
  }
  if (end - at < length) malformed();
  const std::size_t itemEnd = at + length;
  Item item;
  item.isList = isList;
  if (isList) {
    while (at < itemEnd) item.items.push_back(decodeAt(data, at, itemEnd, depth + 1));
  } else {
    item.bytes.assign(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(itemEnd));
    // A single byte below 0x80 is written as itself.
    if (length == 1 && item.bytes[0] < 0x80) malformed();
    at = itemEnd;
  }
  return item;
}

Bytes lengthPrefix(std::size_t length, std::uint8_t shortBase, std::uint8_t longBase) {
  if (length <= 55) return {static_cast<std::uint8_t>(shortBase + length)};
  Bytes len = toMinimalBytes(U256(length));
  Bytes out{static_cast<std::uint8_t>(longBase + len.size())};
  out.insert(out.end(), len.begin(), len.end());
  return out;
}

}  // namespace

Bytes encodeBytes(ByteView data) {
  if (data.size() == 1 && data[0] < 0x80) return {data[0]};
  Bytes out = lengthPrefix(data.size(), 0x80, 0xb7);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes encodeUint(const U256& value) { return encodeBytes(toMinimalBytes(value)); }

Item decode(ByteView data) {
  std::size_t at = 0;
  Item item = decodeAt(data, at, data.size(), 0);
  if (at != data.size()) malformed();
  return item;
}

U256 toUint(const Item& item) {
  if (item.isList || item.bytes.size() > 32 || (!item.bytes.empty() && item.bytes[0] == 0)) malformed();
  return fromWord(item.bytes);
}

Bytes encodeList(const std::vector<Bytes>& encodedItems) {
  std::size_t total = 0;
  for (const auto& item : encodedItems) total += item.size();
  Bytes out = lengthPrefix(total, 0xc0, 0xf7);
  out.reserve(out.size() + total);
  for (const auto& item : encodedItems) out.insert(out.end(), item.begin(), item.end());
  return out;
}

}  // namespace chainlib::evm::rlp

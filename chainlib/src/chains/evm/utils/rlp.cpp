#include "chains/evm/utils/rlp.h"

namespace chainlib::evm::rlp {
namespace {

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

Bytes encodeList(const std::vector<Bytes>& encodedItems) {
  std::size_t total = 0;
  for (const auto& item : encodedItems) total += item.size();
  Bytes out = lengthPrefix(total, 0xc0, 0xf7);
  out.reserve(out.size() + total);
  for (const auto& item : encodedItems) out.insert(out.end(), item.begin(), item.end());
  return out;
}

}  // namespace chainlib::evm::rlp

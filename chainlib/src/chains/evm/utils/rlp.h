#pragma once
// Recursive Length Prefix encoding (the Ethereum yellow paper, appendix B): the items are encoded
// one by one and then wrapped in a list. Decoding reads back what a signed transaction holds.
#include <chainlib/chains/evm/evm_types.h>

#include <vector>

namespace chainlib::evm::rlp {

Bytes encodeBytes(ByteView data);
Bytes encodeUint(const U256& value);                    // minimal big-endian, zero is the empty string
Bytes encodeList(const std::vector<Bytes>& encodedItems);  // items already encoded

// One decoded item: a byte string, or a list of items.
struct Item {
  bool isList = false;
  Bytes bytes;
  std::vector<Item> items;
};
// The single item `data` holds, in canonical form (no leading zeros in lengths, no long form for
// a short length), nested at most a few levels; anything else throws ChainError.
Item decode(ByteView data);
// A byte string read as a minimal big-endian integer (the form encodeUint writes); ChainError
// for a list, a leading zero or more than 32 bytes.
U256 toUint(const Item& item);

}  // namespace chainlib::evm::rlp

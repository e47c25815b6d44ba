#pragma once
// Recursive Length Prefix encoding (the Ethereum yellow paper, appendix B): the items are encoded
// one by one and then wrapped in a list.
#include <chainlib/chains/evm/evm_types.h>

#include <vector>

namespace chainlib::evm::rlp {

Bytes encodeBytes(ByteView data);
Bytes encodeUint(const U256& value);                    // minimal big-endian, zero is the empty string
Bytes encodeList(const std::vector<Bytes>& encodedItems);  // items already encoded

}  // namespace chainlib::evm::rlp

#pragma once
// Ethereum addresses: "0x" and 40 hex digits; mixed case must carry the EIP-55 checksum.
#include <chainlib/chains/evm/evm_types.h>

#include <optional>

namespace chainlib::evm {

// All-lower and all-upper digits are accepted as they are; mixed case only when it matches EIP-55.
std::optional<Address> parseAddress(std::string_view text);
// As parseAddress, failing with the plain text "invalid ethereum address".
Address requireAddress(std::string_view text);
std::string checksumAddress(const Address& a);
// From the uncompressed public key (65 bytes with its 0x04 prefix, or the 64 bytes after it).
Address addressFromPublicKey(ByteView uncompressed);

}  // namespace chainlib::evm

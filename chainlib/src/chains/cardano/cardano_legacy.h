#pragma once
// Byron-legacy (Daedalus) wallets: the V1 derivation scheme and the address that carries its
// encrypted derivation path.

#include "cardano_keys.h"

#include <chainlib/bytes.h>

#include <cstdint>
#include <string>
#include <vector>

namespace chainlib::cardano {

// The root of the V1 tree from the legacy seed (Blake2b-256 of the phrase's CBOR entropy).
ExtendedPrivateKey legacyRootKey(ByteView seed32);
// V1 child key, faithful to the first Byron wallets: index big-endian, 8 * ZL computed per byte
// without carries and added to kL modulo the group order, ZR added to kR per byte without carries.
ExtendedPrivateKey deriveLegacy(const ExtendedPrivateKey& parent, std::uint32_t index);

struct LegacyAddress {
    std::string text;   // Base58 ("DdzFFz...")
    Bytes attributes;   // the encoded attribute map; a bootstrap witness repeats it
};
// The mainnet address of `key`, found at `path` under `root`.
LegacyAddress legacyAddress(const ExtendedPrivateKey& root, const ExtendedPrivateKey& key,
                            const std::vector<std::uint32_t>& path);
// Blake2b-224 of SHA3-256 of [0, [0, public key ++ chain code], attributes].
Bytes byronAddressRoot(ByteView publicKey, ByteView chainCode, ByteView attributes);

}  // namespace chainlib::cardano

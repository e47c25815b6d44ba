#pragma once
// Cardano addresses: Shelley (CIP-19, Bech32) and Byron (Base58 over CBOR).

#include <chainlib/bytes.h>

#include <optional>
#include <string>
#include <string_view>

namespace chainlib::cardano {

enum class AddressKind { base, pointer, enterprise, reward, byron };

struct Address {
    AddressKind kind = AddressKind::base;
    bool mainnet = false;
    Bytes bytes;  // what a transaction output carries
    std::string text;
};

// Blake2b-224 of a 32-byte public key.
Bytes keyHash(ByteView publicKey32);
// Mainnet base address ("addr1...") of a payment and a staking public key.
std::string baseAddress(ByteView paymentPublicKey, ByteView stakePublicKey);
std::string enterpriseAddress(ByteView paymentPublicKey);

// Any Shelley or Byron address; nullopt when the text is none.
std::optional<Address> parseAddress(std::string_view text) noexcept;
// Mainnet base, then enterprise, then Byron; everything else is refused.
bool isValidMainnetAddress(std::string_view text) noexcept;

// A Byron address's payload, checked against its CRC32.
struct ByronAddress {
    Bytes root;        // 28 bytes
    Bytes attributes;  // encoded attribute map
    std::uint64_t type = 0;
    bool mainnet = true;
};
std::optional<ByronAddress> parseByron(std::string_view text) noexcept;

}  // namespace chainlib::cardano

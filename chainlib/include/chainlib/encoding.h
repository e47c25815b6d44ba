#pragma once
// Text encodings of bytes: hex, base64, base64url, Base58(Check), Bech32/Bech32m.
// Decoders throw ChainError on malformed input.

#include <chainlib/bytes.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace chainlib {

// Lowercase hex, no prefix.
std::string toHex(ByteView data);
// Accepts either case and an optional "0x"/"0X" prefix; odd length or a non-hex digit throws.
Bytes fromHex(std::string_view hex);
bool isHex(std::string_view text, bool allowPrefix = false) noexcept;

std::string base64Encode(ByteView data);
Bytes base64Decode(std::string_view text);  // padding required when the length needs it
std::string base64UrlEncode(ByteView data);  // without "=" padding
Bytes base64UrlDecode(std::string_view text);  // padding optional

std::string base58Encode(ByteView data);
Bytes base58Decode(std::string_view text);
// Payload followed by the first 4 bytes of double SHA-256.
std::string base58CheckEncode(ByteView payload);
Bytes base58CheckDecode(std::string_view text);  // throws on a wrong checksum

enum class Bech32Variant { bech32, bech32m };

struct Bech32Decoded {
    std::string hrp;
    Bytes data;  // 5-bit groups, checksum removed
    Bech32Variant variant;
};

// Encoding is lowercase. `maxLength` guards against absurd input; BIP-173's 90 characters is
// not applied by default because Cardano addresses are longer.
std::string bech32Encode(std::string_view hrp, ByteView fiveBitData, Bech32Variant variant);
Bech32Decoded bech32Decode(std::string_view text, std::size_t maxLength = 1023);

// Regroups bits (8 -> 5 with padding, 5 -> 8 without); throws on leftover non-zero bits.
Bytes convertBits(ByteView data, int fromBits, int toBits, bool pad);

// SegWit addresses (BIP-173 for version 0, BIP-350 for versions 1 to 16).
struct SegwitAddress {
    int version;
    Bytes program;
};
std::string segwitAddressEncode(std::string_view hrp, int version, ByteView program);
// Throws when the text is not a valid SegWit address with that prefix (90 characters at most).
SegwitAddress segwitAddressDecode(std::string_view hrp, std::string_view address);

}  // namespace chainlib

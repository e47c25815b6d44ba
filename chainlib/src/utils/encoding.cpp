/*
 * Turns bytes into hex, base64, base58 and bech32 text and back, with ChainError for malformed
 * input. The base58check pair adds four bytes of double SHA-256 around plain base58. The segwit
 * pair regroups bytes into 5-bit values with convertBits and passes them through the bech32 coder,
 * whose checksum covers the prefix too. Encoding a segwit address ends by decoding it, so both
 * directions keep the same rules.
 */
#include <chainlib/encoding.h>
#include <chainlib/errors.h>
#include <chainlib/hash.h>

#include <algorithm>
#include <array>

namespace chainlib {

// ---- hex ----

namespace {
int hexValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
std::string_view stripPrefix(std::string_view s) {
    // One prefix is removed at most, and a bare "0x" becomes empty text.
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
    return s;
}
}  // namespace

std::string toHex(ByteView data) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.resize(data.size() * 2);
    for (std::size_t i = 0; i < data.size(); ++i) {
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 0x0f];
    }
    return out;
}

// The 0x prefix is optional and either letter case is accepted; empty text gives no bytes.
Bytes fromHex(std::string_view hex) {
    hex = stripPrefix(hex);
    if (hex.size() % 2) throw ChainError("Invalid hex: odd length");
    Bytes out(hex.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        int hi = hexValue(hex[2 * i]), lo = hexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) throw ChainError("Invalid hex character");
        out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return out;
}

// Empty text counts as hex, as does a bare "0x" when the prefix is allowed.
bool isHex(std::string_view text, bool allowPrefix) noexcept {
    if (allowPrefix) text = stripPrefix(text);
    if (text.size() % 2) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return hexValue(c) >= 0; });
}

// ---- base64 ----

namespace {
constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kB64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string b64Encode(ByteView data, const char* alphabet, bool pad) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        std::uint32_t v = data[i] << 16 | data[i + 1] << 8 | data[i + 2];
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += alphabet[v & 63];
    }
    std::size_t rest = data.size() - i;
    if (rest) {
        // One byte left over gives two characters, two give three, with zero bits filling the
        // last: 0xff becomes 63 and 48, so "/w==" with padding.
        std::uint32_t v = data[i] << 16 | (rest == 2 ? data[i + 1] << 8 : 0);
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        if (rest == 2) out += alphabet[v >> 6 & 63];
        if (pad) out.append(rest == 1 ? "==" : "=");
    }
    return out;
}

Bytes b64Decode(std::string_view text, const char* alphabet, bool padRequired) {
    std::array<int, 256> table;
    table.fill(-1);
    // Built from the chosen alphabet, so standard text with '+' or '/' fails in the URL form, and
    // '-' or '_' in the standard one.
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = i;
    std::size_t end = text.size();
    std::size_t padding = 0;
    // Strips two '=' at most; a third stays in the text and fails below as an invalid character.
    while (end > 0 && text[end - 1] == '=' && padding < 2) { --end; ++padding; }
    // Padding is optional in the URL form, but when present it must fill the text to a multiple of
    // four.
    if (padding && (text.size() % 4)) throw ChainError("Invalid base64 padding");
    if (padRequired && text.size() % 4) throw ChainError("Invalid base64 length");
    // A single leftover character carries 6 bits, too few for a byte.
    if (end % 4 == 1) throw ChainError("Invalid base64 length");
    Bytes out;
    out.reserve(end * 3 / 4);
    std::uint32_t acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < end; ++i) {
        int v = table[static_cast<unsigned char>(text[i])];
        if (v < 0) throw ChainError("Invalid base64 character");
        // Bits already emitted drift off the top of the unsigned value; the low `bits` bits are
        // the ones still pending.
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(acc >> bits & 0xff));
        }
    }
    // The unused low bits must be zero, so that one byte string has one spelling: "/w==" decodes
    // to 0xff, but "/x==" leaves a 1 and is refused.
    if (bits && (acc & ((1u << bits) - 1))) throw ChainError("Invalid base64 trailing bits");
    return out;
}
}  // namespace

std::string base64Encode(ByteView data) { return b64Encode(data, kB64, true); }
Bytes base64Decode(std::string_view text) { return b64Decode(text, kB64, true); }
std::string base64UrlEncode(ByteView data) { return b64Encode(data, kB64Url, false); }
Bytes base64UrlDecode(std::string_view text) { return b64Decode(text, kB64Url, false); }

// ---- base58 ----

namespace {
constexpr char kB58[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
}

// Leading zero bytes vanish in a base conversion, so they are counted first and written as one '1'
// each.
std::string base58Encode(ByteView data) {
    std::size_t zeros = 0;
    while (zeros < data.size() && data[zeros] == 0) ++zeros;
    // log(256)/log(58) ~ 1.366
    std::vector<std::uint8_t> digits((data.size() - zeros) * 138 / 100 + 1, 0);
    std::size_t length = 0;
    for (std::size_t i = zeros; i < data.size(); ++i) {
        int carry = data[i];
        std::size_t j = 0;
        // Multiplies the number so far by 256 and adds the byte, from the last digit up. The loop
        // goes past the digits in use while a carry remains: bytes 1, 0 make 256 = 4 * 58 + 24,
        // written "5R".
        for (auto it = digits.rbegin(); (carry != 0 || j < length) && it != digits.rend(); ++it, ++j) {
            carry += 256 * (*it);
            *it = static_cast<std::uint8_t>(carry % 58);
            carry /= 58;
        }
        length = j;
    }
    // Only the last `length` digits were used; the front of the buffer is spare room.
    auto it = digits.begin() + static_cast<std::ptrdiff_t>(digits.size() - length);
    while (it != digits.end() && *it == 0) ++it;
    std::string out(zeros, '1');
    for (; it != digits.end(); ++it) out += kB58[*it];
    return out;
}

Bytes base58Decode(std::string_view text) {
    std::array<int, 256> table;
    table.fill(-1);
    for (int i = 0; i < 58; ++i) table[static_cast<unsigned char>(kB58[i])] = i;
    std::size_t zeros = 0;
    while (zeros < text.size() && text[zeros] == '1') ++zeros;
    // A base58 digit is worth about 0.7322 bytes, so 733 / 1000 plus one is enough room.
    std::vector<std::uint8_t> bytes((text.size() - zeros) * 733 / 1000 + 1, 0);
    std::size_t length = 0;
    for (std::size_t i = zeros; i < text.size(); ++i) {
        int carry = table[static_cast<unsigned char>(text[i])];
        if (carry < 0) throw ChainError("Invalid base58 character");
        std::size_t j = 0;
        // The encoder's loop with the bases swapped: times 58, plus the digit, carried in base
        // 256.
        for (auto it = bytes.rbegin(); (carry != 0 || j < length) && it != bytes.rend(); ++it, ++j) {
            carry += 58 * (*it);
            *it = static_cast<std::uint8_t>(carry % 256);
            carry /= 256;
        }
        length = j;
    }
    auto it = bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() - length);
    while (it != bytes.end() && *it == 0) ++it;
    Bytes out(zeros, 0);
    out.insert(out.end(), it, bytes.end());
    return out;
}

// Adds no version byte: a format that has one must put it at the front of the payload.
std::string base58CheckEncode(ByteView payload) {
    Bytes data(payload.begin(), payload.end());
    auto check = doubleSha256(payload);
    data.insert(data.end(), check.begin(), check.begin() + 4);
    return base58Encode(data);
}

Bytes base58CheckDecode(std::string_view text) {
    Bytes data = base58Decode(text);
    // Checked first, as size() - 4 would wrap around on shorter data.
    if (data.size() < 4) throw ChainError("Invalid base58check length");
    ByteView payload(data.data(), data.size() - 4);
    auto check = doubleSha256(payload);
    if (!std::equal(check.begin(), check.begin() + 4, data.end() - 4))
        throw ChainError("Invalid base58check checksum");
    // The four check bytes are dropped; a version byte, if there is one, stays in front.
    return Bytes(payload.begin(), payload.end());
}

// ---- bech32 ----

namespace {
constexpr char kCharset[] = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
constexpr std::uint32_t kBech32Const = 1;
constexpr std::uint32_t kBech32mConst = 0x2bc830a3;

// The BCH checksum of bech32 over 5-bit values. The state has 30 bits: each step shifts out the
// top five, and each of those that is set mixes in its own generator.
std::uint32_t polymod(const Bytes& values) {
    static constexpr std::uint32_t gen[5] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd,
                                             0x2a1462b3};
    std::uint32_t chk = 1;
    for (auto v : values) {
        std::uint32_t top = chk >> 25;
        chk = (chk & 0x1ffffff) << 5 ^ v;
        for (int i = 0; i < 5; ++i)
            if (top >> i & 1) chk ^= gen[i];
    }
    return chk;
}

// Spreads the prefix for the checksum: the high three bits of each character, a zero, then the low
// five bits. "bc" gives 3, 3, 0, 2, 3.
Bytes hrpExpand(std::string_view hrp) {
    Bytes out;
    out.reserve(hrp.size() * 2 + 1);
    for (char c : hrp) out.push_back(static_cast<std::uint8_t>(c) >> 5);
    out.push_back(0);
    for (char c : hrp) out.push_back(static_cast<std::uint8_t>(c) & 31);
    return out;
}
}  // namespace

// Data must already be in 5-bit values, as convertBits makes them. The prefix is lowercased before
// the checksum, and the total length is not limited here, unlike in bech32Decode.
std::string bech32Encode(std::string_view hrp, ByteView data, Bech32Variant variant) {
    if (hrp.empty()) throw ChainError("Invalid bech32 prefix");
    std::string lowerHrp;
    for (char c : hrp) {
        if (c < 33 || c > 126) throw ChainError("Invalid bech32 prefix");
        lowerHrp += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    for (auto v : data)
        if (v > 31) throw ChainError("Invalid bech32 data");
    Bytes values = hrpExpand(lowerHrp);
    values.insert(values.end(), data.begin(), data.end());
    // Six zeros hold the checksum's place. With the constant mixed in, polymod over the finished
    // text gives that constant, which is what the decoder tests.
    values.insert(values.end(), 6, 0);
    std::uint32_t mod =
        polymod(values) ^ (variant == Bech32Variant::bech32 ? kBech32Const : kBech32mConst);
    std::string out = lowerHrp + '1';
    for (auto v : data) out += kCharset[v];
    // The 30 bits go out five at a time, highest first: shifts 25, 20, down to 0.
    for (int i = 0; i < 6; ++i) out += kCharset[(mod >> (5 * (5 - i))) & 31];
    return out;
}

Bech32Decoded bech32Decode(std::string_view text, std::size_t maxLength) {
    if (text.size() > maxLength) throw ChainError("Invalid bech32: too long");
    bool lower = false, upper = false;
    for (char c : text) {
        if (c < 33 || c > 126) throw ChainError("Invalid bech32 character");
        if (c >= 'a' && c <= 'z') lower = true;
        if (c >= 'A' && c <= 'Z') upper = true;
    }
    // Either case is valid, but not both in one text; case is noted here because the text is
    // lowercased below.
    if (lower && upper) throw ChainError("Invalid bech32: mixed case");
    // The last '1' is the separator: a prefix may contain '1', the data alphabet does not.
    std::size_t sep = text.rfind('1');
    // At least one prefix character must come before the separator and six checksum characters
    // after it.
    if (sep == std::string_view::npos || sep == 0 || sep + 7 > text.size())
        throw ChainError("Invalid bech32 separator position");
    std::string hrp;
    for (char c : text.substr(0, sep)) hrp += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    Bytes data;
    for (char c : text.substr(sep + 1)) {
        char l = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        const char* p = std::find(kCharset, kCharset + 32, l);
        if (p == kCharset + 32) throw ChainError("Invalid bech32 character");
        data.push_back(static_cast<std::uint8_t>(p - kCharset));
    }
    Bytes values = hrpExpand(hrp);
    values.insert(values.end(), data.begin(), data.end());
    std::uint32_t mod = polymod(values);
    Bech32Variant variant;
    if (mod == kBech32Const) variant = Bech32Variant::bech32;
    else if (mod == kBech32mConst) variant = Bech32Variant::bech32m;
    else throw ChainError("Invalid bech32 checksum");
    // The position check guarantees these six checksum values, so the size cannot wrap.
    data.resize(data.size() - 6);
    return {hrp, data, variant};
}

// Regroups a bit stream, highest bits first. From 8 to 5 bits, 0xff gives 31 and leaves 111,
// padded to 28; back from 5 to 8, 31 and 28 give 0xff and two zero bits, which are dropped.
Bytes convertBits(ByteView data, int fromBits, int toBits, bool pad) {
    std::uint32_t acc = 0;
    int bits = 0;
    const std::uint32_t maxv = (1u << toBits) - 1;
    Bytes out;
    for (auto value : data) {
        // Each input must fit in fromBits, or its extra bits would spill into the value before it.
        if (value >> fromBits) throw ChainError("Invalid data for bit conversion");
        acc = (acc << fromBits) | value;
        bits += fromBits;
        while (bits >= toBits) {
            bits -= toBits;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & maxv));
        }
        acc &= (1u << bits) - 1;  // keep only the bits not yet emitted
    }
    if (pad) {
        if (bits) out.push_back(static_cast<std::uint8_t>((acc << (toBits - bits)) & maxv));
    } else if (bits >= fromBits || ((acc << (toBits - bits)) & maxv)) {
        // Without padding, the remainder must be shorter than one input value and all zero, or
        // several texts would decode to the same bytes.
        throw ChainError("Invalid padding in bit conversion");
    }
    return out;
}

std::string segwitAddressEncode(std::string_view hrp, int version, ByteView program) {
    if (version < 0 || version > 16) throw ChainError("Invalid witness version");
    // The version is a 5-bit value of its own and is not regrouped with the program.
    Bytes data{static_cast<std::uint8_t>(version)};
    Bytes conv = convertBits(program, 8, 5, true);
    data.insert(data.end(), conv.begin(), conv.end());
    std::string out =
        bech32Encode(hrp, data, version == 0 ? Bech32Variant::bech32 : Bech32Variant::bech32m);
    segwitAddressDecode(hrp, out);  // validates program length rules
    return out;
}

// Throws unless the prefix matches, ignoring case, and the program length and checksum variant
// suit the version.
SegwitAddress segwitAddressDecode(std::string_view hrp, std::string_view address) {
    auto dec = bech32Decode(address, 90);
    std::string wantHrp;
    for (char c : hrp) wantHrp += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    if (dec.hrp != wantHrp) throw ChainError("Invalid address prefix");
    if (dec.data.empty()) throw ChainError("Invalid witness data");
    int version = dec.data[0];
    if (version > 16) throw ChainError("Invalid witness version");
    // Skips the version value, then joins the rest into bytes.
    Bytes program = convertBits(ByteView(dec.data).subspan(1), 5, 8, false);
    if (program.size() < 2 || program.size() > 40) throw ChainError("Invalid witness program length");
    if (version == 0 && program.size() != 20 && program.size() != 32)
        throw ChainError("Invalid witness program length");
    // Version 0 goes with bech32 and versions 1 to 16 with bech32m; a valid checksum of the other
    // kind is refused.
    if ((version == 0) != (dec.variant == Bech32Variant::bech32))
        throw ChainError("Invalid checksum variant for witness version");
    return {version, program};
}

}  // namespace chainlib

#include "cardano_address.h"

#include "cbor.h"

#include <chainlib/encoding.h>
#include <chainlib/hash.h>

#include <array>

namespace chainlib::cardano {
namespace {

std::uint32_t crc32(ByteView data) {
    std::uint32_t c = 0xffffffffu;
    for (std::uint8_t b : data) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

std::string bech32Of(std::string_view hrp, ByteView bytes) {
    return bech32Encode(hrp, convertBits(bytes, 8, 5, true), Bech32Variant::bech32);
}

}  // namespace

Bytes keyHash(ByteView publicKey32) { return blake2b(publicKey32, 28); }

std::string baseAddress(ByteView paymentPublicKey, ByteView stakePublicKey) {
    Bytes raw{0x01};
    Bytes p = keyHash(paymentPublicKey), s = keyHash(stakePublicKey);
    raw.insert(raw.end(), p.begin(), p.end());
    raw.insert(raw.end(), s.begin(), s.end());
    return bech32Of("addr", raw);
}

std::string enterpriseAddress(ByteView paymentPublicKey) {
    Bytes raw{0x61};
    Bytes p = keyHash(paymentPublicKey);
    raw.insert(raw.end(), p.begin(), p.end());
    return bech32Of("addr", raw);
}

std::optional<ByronAddress> parseByron(std::string_view text) noexcept {
    try {
        Bytes raw = base58Decode(text);
        cbor::Item outer = cbor::decode(raw);
        if (outer.kind != cbor::Item::Kind::array || outer.items.size() != 2) return std::nullopt;
        const cbor::Item& tagged = outer.items[0];
        const cbor::Item& crc = outer.items[1];
        if (tagged.kind != cbor::Item::Kind::tag || tagged.value != 24 || !crc.isUint()) return std::nullopt;
        const cbor::Item& inner = tagged.items[0];
        if (inner.kind != cbor::Item::Kind::bytes || crc32(inner.data) != crc.value) return std::nullopt;
        cbor::Item payload = cbor::decode(inner.data);
        if (payload.kind != cbor::Item::Kind::array || payload.items.size() != 3) return std::nullopt;
        const auto& root = payload.items[0];
        const auto& attrs = payload.items[1];
        const auto& type = payload.items[2];
        if (root.kind != cbor::Item::Kind::bytes || root.data.size() != 28 ||
            attrs.kind != cbor::Item::Kind::map || !type.isUint() || type.value > 2)
            return std::nullopt;
        ByronAddress a;
        a.root = root.data;
        a.attributes = attrs.encoded;
        a.type = type.value;
        a.mainnet = attrs.find(2) == nullptr;  // attribute 2 is the network magic of test networks
        return a;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<Address> parseAddress(std::string_view text) noexcept {
    try {
        if (text.empty()) return std::nullopt;
        if (auto byron = parseByron(text)) {
            return Address{AddressKind::byron, byron->mainnet, base58Decode(text), std::string(text)};
        }
        auto d = bech32Decode(text);
        if (d.variant != Bech32Variant::bech32) return std::nullopt;
        Bytes raw = convertBits(d.data, 5, 8, false);
        if (raw.empty()) return std::nullopt;
        const int type = raw[0] >> 4;
        const int network = raw[0] & 0x0f;
        Address a;
        a.bytes = raw;
        a.text = std::string(text);
        a.mainnet = network == 1;
        std::size_t expected = 0;
        if (type <= 3) { a.kind = AddressKind::base; expected = 57; }
        else if (type <= 5) { a.kind = AddressKind::pointer; expected = 0; }
        else if (type <= 7) { a.kind = AddressKind::enterprise; expected = 29; }
        else if (type == 14 || type == 15) { a.kind = AddressKind::reward; expected = 29; }
        else return std::nullopt;
        if (expected != 0 && raw.size() != expected) return std::nullopt;
        if (a.kind == AddressKind::pointer && raw.size() < 32) return std::nullopt;
        const bool stake = a.kind == AddressKind::reward;
        const std::string hrp = std::string(stake ? "stake" : "addr") + (a.mainnet ? "" : "_test");
        if (d.hrp != hrp) return std::nullopt;
        return a;
    } catch (...) {
        return std::nullopt;
    }
}

bool isValidMainnetAddress(std::string_view text) noexcept {
    auto a = parseAddress(text);
    if (!a || !a->mainnet) return false;
    return a->kind == AddressKind::base || a->kind == AddressKind::enterprise || a->kind == AddressKind::byron;
}

}  // namespace chainlib::cardano

#pragma once
// The small part of CBOR (RFC 8949) Cardano transactions and Byron addresses need: definite
// lengths only, which is also the canonical form the ledger hashes.

#include <chainlib/bytes.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace chainlib::cbor {

class Writer {
public:
    Writer& uint(std::uint64_t value) { head(0, value); return *this; }
    Writer& bytes(ByteView data);
    Writer& text(std::string_view s);
    Writer& array(std::uint64_t count) { head(4, count); return *this; }
    Writer& map(std::uint64_t count) { head(5, count); return *this; }
    Writer& tag(std::uint64_t t) { head(6, t); return *this; }
    Writer& boolean(bool b) { out_.push_back(b ? 0xf5 : 0xf4); return *this; }
    Writer& null() { out_.push_back(0xf6); return *this; }
    // Already-encoded CBOR, inserted as one item.
    Writer& raw(ByteView encoded);

    const Bytes& data() const { return out_; }
    Bytes take() { return std::move(out_); }

private:
    void head(std::uint8_t major, std::uint64_t value);
    Bytes out_;
};

// A decoded item. Integers beyond 64 bits, floats and indefinite lengths are refused.
struct Item {
    enum class Kind { uint, negint, bytes, text, array, map, tag, simple };
    Kind kind = Kind::uint;
    std::uint64_t value = 0;  // uint, negint (-1 - value), tag number, simple value, count
    Bytes data;               // bytes / text
    std::vector<Item> items;  // array elements; map as key, value, key, value ...; tag content
    Bytes encoded;            // this item's own bytes, as found

    bool isUint() const { return kind == Kind::uint; }
    const Item* find(std::uint64_t key) const;  // map lookup by unsigned key
};

// Throws ChainError("Invalid CBOR") on malformed or trailing data.
Item decode(ByteView data);

}  // namespace chainlib::cbor

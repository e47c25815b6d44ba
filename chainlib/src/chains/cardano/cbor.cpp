#include "cbor.h"

#include <chainlib/errors.h>

namespace chainlib::cbor {

void Writer::head(std::uint8_t major, std::uint64_t value) {
    const std::uint8_t m = static_cast<std::uint8_t>(major << 5);
    if (value < 24) {
        out_.push_back(m | static_cast<std::uint8_t>(value));
        return;
    }
    int width = value <= 0xff ? 1 : value <= 0xffff ? 2 : value <= 0xffffffffull ? 4 : 8;
    out_.push_back(m | static_cast<std::uint8_t>(width == 1 ? 24 : width == 2 ? 25 : width == 4 ? 26 : 27));
    for (int i = width - 1; i >= 0; --i) out_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

Writer& Writer::bytes(ByteView data) {
    head(2, data.size());
    out_.insert(out_.end(), data.begin(), data.end());
    return *this;
}

Writer& Writer::text(std::string_view s) {
    head(3, s.size());
    out_.insert(out_.end(), s.begin(), s.end());
    return *this;
}

Writer& Writer::raw(ByteView encoded) {
    out_.insert(out_.end(), encoded.begin(), encoded.end());
    return *this;
}

const Item* Item::find(std::uint64_t key) const {
    if (kind != Kind::map) return nullptr;
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
        if (items[i].kind == Kind::uint && items[i].value == key) return &items[i + 1];
    }
    return nullptr;
}

namespace {

[[noreturn]] void invalid() { throw ChainError("Invalid CBOR"); }

struct Reader {
    ByteView in;
    std::size_t pos = 0;
    int depth = 0;

    std::uint8_t byte() {
        if (pos >= in.size()) invalid();
        return in[pos++];
    }

    std::uint64_t argument(std::uint8_t info) {
        if (info < 24) return info;
        int width = info == 24 ? 1 : info == 25 ? 2 : info == 26 ? 4 : info == 27 ? 8 : 0;
        if (width == 0) invalid();  // indefinite lengths and reserved values
        std::uint64_t v = 0;
        for (int i = 0; i < width; ++i) v = (v << 8) | byte();
        return v;
    }

    Item item() {
        if (++depth > 64) invalid();
        const std::size_t start = pos;
        const std::uint8_t first = byte();
        const std::uint8_t major = first >> 5;
        Item it;
        it.value = argument(first & 0x1f);
        switch (major) {
        case 0: it.kind = Item::Kind::uint; break;
        case 1: it.kind = Item::Kind::negint; break;
        case 2:
        case 3:
            it.kind = major == 2 ? Item::Kind::bytes : Item::Kind::text;
            if (it.value > in.size() - pos) invalid();
            it.data.assign(in.begin() + pos, in.begin() + pos + it.value);
            pos += it.value;
            break;
        case 4:
        case 5: {
            it.kind = major == 4 ? Item::Kind::array : Item::Kind::map;
            const std::uint64_t n = major == 4 ? it.value : it.value * 2;
            if (n > in.size() - pos) invalid();  // each element takes a byte at least
            for (std::uint64_t i = 0; i < n; ++i) it.items.push_back(item());
            break;
        }
        case 6:
            it.kind = Item::Kind::tag;
            it.items.push_back(item());
            break;
        default:
            if ((first & 0x1f) >= 24) invalid();  // floats are never used here
            it.kind = Item::Kind::simple;
        }
        it.encoded.assign(in.begin() + start, in.begin() + pos);
        --depth;
        return it;
    }
};

}  // namespace

Item decode(ByteView data) {
    Reader r{data};
    Item it = r.item();
    if (r.pos != data.size()) invalid();
    return it;
}

}  // namespace chainlib::cbor

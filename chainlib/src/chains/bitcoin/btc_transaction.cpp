#include "btc_transaction.h"

#include <algorithm>
#include <stdexcept>

#include <chainlib/encoding.h>
#include <chainlib/hash.h>

#include <nlohmann/json.hpp>

namespace chainlib::btc {
namespace {

void putU32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void putU64(Bytes& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void putVarInt(Bytes& out, std::uint64_t v) {
    if (v < 0xfd) {
        out.push_back(static_cast<std::uint8_t>(v));
    } else if (v <= 0xffff) {
        out.push_back(0xfd);
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    } else if (v <= 0xffffffffULL) {
        out.push_back(0xfe);
        putU32(out, static_cast<std::uint32_t>(v));
    } else {
        out.push_back(0xff);
        putU64(out, v);
    }
}

void putBytes(Bytes& out, ByteView b) { out.insert(out.end(), b.begin(), b.end()); }

void putScript(Bytes& out, ByteView script) {
    putVarInt(out, script.size());
    putBytes(out, script);
}

void putOutPoint(Bytes& out, const TxInput& in) {
    putBytes(out, in.prevHash);
    putU32(out, in.outputIndex);
}

void putOutput(Bytes& out, const TxOutput& o) {
    putU64(out, o.value);
    putScript(out, o.script);
}

std::uint64_t readUnsigned(const nlohmann::json& obj, const char* key, std::uint64_t max) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number_integer()) throw std::runtime_error(std::string("missing or bad \"") + key + "\"");
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v > max) throw std::runtime_error(std::string("out of range \"") + key + "\"");
        return v;
    }
    const auto v = it->get<std::int64_t>();
    if (v < 0 || static_cast<std::uint64_t>(v) > max) throw std::runtime_error(std::string("out of range \"") + key + "\"");
    return static_cast<std::uint64_t>(v);
}

Bytes readHex(const nlohmann::json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) throw std::runtime_error(std::string("missing or bad \"") + key + "\"");
    const auto& text = it->get<std::string>();
    if (!isHex(text)) throw std::runtime_error(std::string("bad hex in \"") + key + "\"");
    return fromHex(text);
}

}  // namespace

UnsignedTx parseSkeletonTx(const nlohmann::json& tx) {
    if (!tx.is_object()) throw std::runtime_error("\"tx\" is not an object");
    UnsignedTx out;
    // The indexer omits these for the common defaults.
    if (tx.contains("ver")) {
        const auto& v = tx["ver"];
        if (!v.is_number_integer()) throw std::runtime_error("bad \"ver\"");
        const auto ver = v.get<std::int64_t>();
        if (ver < INT32_MIN || ver > INT32_MAX) throw std::runtime_error("bad \"ver\"");
        out.version = static_cast<std::int32_t>(ver);
    }
    if (tx.contains("lock_time")) out.lockTime = static_cast<std::uint32_t>(readUnsigned(tx, "lock_time", 0xffffffffULL));

    auto ins = tx.find("inputs");
    auto outs = tx.find("outputs");
    if (ins == tx.end() || !ins->is_array() || ins->empty()) throw std::runtime_error("missing \"inputs\"");
    if (outs == tx.end() || !outs->is_array() || outs->empty()) throw std::runtime_error("missing \"outputs\"");

    constexpr std::uint64_t kMaxMoney = 21'000'000'000ULL * 100'000'000ULL;  // above every family chain's supply
    for (const auto& in : *ins) {
        if (!in.is_object()) throw std::runtime_error("bad input");
        TxInput ti;
        ti.prevHash = readHex(in, "prev_hash");
        if (ti.prevHash.size() != 32) throw std::runtime_error("bad \"prev_hash\"");
        std::reverse(ti.prevHash.begin(), ti.prevHash.end());
        ti.outputIndex = static_cast<std::uint32_t>(readUnsigned(in, "output_index", 0xffffffffULL));
        ti.sequence = in.contains("sequence") ? static_cast<std::uint32_t>(readUnsigned(in, "sequence", 0xffffffffULL))
                                              : 0xffffffffU;
        ti.value = readUnsigned(in, "output_value", kMaxMoney);
        out.inputs.push_back(std::move(ti));
    }
    for (const auto& o : *outs) {
        if (!o.is_object()) throw std::runtime_error("bad output");
        TxOutput to;
        to.value = readUnsigned(o, "value", kMaxMoney);
        to.script = readHex(o, "script");
        out.outputs.push_back(std::move(to));
    }
    return out;
}

Bytes p2pkhScript(ByteView hash20) {
    Bytes s{0x76, 0xa9, 0x14};
    putBytes(s, hash20);
    s.push_back(0x88);
    s.push_back(0xac);
    return s;
}

Bytes p2wpkhScript(ByteView hash20) { return witnessScript(0, hash20); }

Bytes witnessScript(int version, ByteView program) {
    Bytes s;
    s.push_back(version == 0 ? 0x00 : static_cast<std::uint8_t>(0x50 + version));
    s.push_back(static_cast<std::uint8_t>(program.size()));
    putBytes(s, program);
    return s;
}

Bytes nullDataScript(ByteView data) {
    Bytes s{0x6a};
    if (data.size() <= 75) {
        s.push_back(static_cast<std::uint8_t>(data.size()));
    } else if (data.size() <= 0xff) {
        s.push_back(0x4c);
        s.push_back(static_cast<std::uint8_t>(data.size()));
    } else {
        s.push_back(0x4d);
        s.push_back(static_cast<std::uint8_t>(data.size()));
        s.push_back(static_cast<std::uint8_t>(data.size() >> 8));
    }
    putBytes(s, data);
    return s;
}

Bytes p2pkhInputScript(ByteView der, ByteView publicKey) {
    Bytes s;
    s.push_back(static_cast<std::uint8_t>(der.size() + 1));
    putBytes(s, der);
    s.push_back(static_cast<std::uint8_t>(kSighashAll));
    s.push_back(static_cast<std::uint8_t>(publicKey.size()));
    putBytes(s, publicKey);
    return s;
}

Bytes legacySighash(const UnsignedTx& tx, std::size_t inputIndex, const Bytes& scriptCode) {
    if (inputIndex >= tx.inputs.size()) throw std::out_of_range("input index");
    Bytes pre;
    putU32(pre, static_cast<std::uint32_t>(tx.version));
    putVarInt(pre, tx.inputs.size());
    for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
        putOutPoint(pre, tx.inputs[i]);
        putScript(pre, i == inputIndex ? scriptCode : Bytes{});
        putU32(pre, tx.inputs[i].sequence);
    }
    putVarInt(pre, tx.outputs.size());
    for (const auto& o : tx.outputs) putOutput(pre, o);
    putU32(pre, tx.lockTime);
    putU32(pre, kSighashAll);
    const auto h = doubleSha256(pre);
    return Bytes(h.begin(), h.end());
}

Bytes segwitV0Sighash(const UnsignedTx& tx, std::size_t inputIndex, const Bytes& scriptCode) {
    if (inputIndex >= tx.inputs.size()) throw std::out_of_range("input index");
    Bytes prevouts, sequences, outputs;
    for (const auto& in : tx.inputs) {
        putOutPoint(prevouts, in);
        putU32(sequences, in.sequence);
    }
    for (const auto& o : tx.outputs) putOutput(outputs, o);

    const auto& in = tx.inputs[inputIndex];
    Bytes pre;
    putU32(pre, static_cast<std::uint32_t>(tx.version));
    putBytes(pre, doubleSha256(prevouts));
    putBytes(pre, doubleSha256(sequences));
    putOutPoint(pre, in);
    putScript(pre, scriptCode);
    putU64(pre, in.value);
    putU32(pre, in.sequence);
    putBytes(pre, doubleSha256(outputs));
    putU32(pre, tx.lockTime);
    putU32(pre, kSighashAll);
    const auto h = doubleSha256(pre);
    return Bytes(h.begin(), h.end());
}

Bytes serializeTx(const UnsignedTx& tx, const std::vector<Bytes>* inputScripts) {
    Bytes b;
    putU32(b, static_cast<std::uint32_t>(tx.version));
    putVarInt(b, tx.inputs.size());
    for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
        putOutPoint(b, tx.inputs[i]);
        putScript(b, inputScripts && i < inputScripts->size() ? ByteView((*inputScripts)[i]) : ByteView{});
        putU32(b, tx.inputs[i].sequence);
    }
    putVarInt(b, tx.outputs.size());
    for (const auto& o : tx.outputs) putOutput(b, o);
    putU32(b, tx.lockTime);
    return b;
}

std::string txid(ByteView serialized) {
    const auto h = doubleSha256(serialized);
    return toHex(Bytes(h.rbegin(), h.rend()));
}

namespace {

class Reader {
public:
    explicit Reader(ByteView data) : data_(data) {}
    ByteView take(std::size_t n) {
        if (n > data_.size() - pos_) throw std::runtime_error("truncated transaction");
        auto out = data_.subspan(pos_, n);
        pos_ += n;
        return out;
    }
    std::uint64_t le(std::size_t n) {
        auto b = take(n);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(b[i]) << (8 * i);
        return v;
    }
    std::uint64_t varInt() {
        const auto first = le(1);
        if (first < 0xfd) return first;
        return le(first == 0xfd ? 2 : first == 0xfe ? 4 : 8);
    }
    bool atEnd() const { return pos_ == data_.size(); }
    std::size_t remaining() const { return data_.size() - pos_; }

private:
    ByteView data_;
    std::size_t pos_ = 0;
};

}  // namespace

RawTx parseRawTx(ByteView raw, Family family) {
    Reader r(raw);
    RawTx out;
    const auto version = static_cast<std::uint32_t>(r.le(4));
    out.tx.version = static_cast<std::int32_t>(version);
    // Every count is checked against the bytes left before anything is reserved.
    const auto readInputs = [&](std::uint64_t count) {
        if (count > raw.size()) throw std::runtime_error("bad input count");
        for (std::uint64_t i = 0; i < count; ++i) {
            TxInput in;
            const auto prev = r.take(32);
            in.prevHash.assign(prev.begin(), prev.end());
            in.outputIndex = static_cast<std::uint32_t>(r.le(4));
            const auto script = r.take(r.varInt());
            out.inputScripts.emplace_back(script.begin(), script.end());
            in.sequence = static_cast<std::uint32_t>(r.le(4));
            out.tx.inputs.push_back(std::move(in));
        }
    };
    const auto readOutputs = [&] {
        const auto count = r.varInt();
        if (count > raw.size()) throw std::runtime_error("bad output count");
        for (std::uint64_t i = 0; i < count; ++i) {
            TxOutput o;
            o.value = r.le(8);
            const auto script = r.take(r.varInt());
            o.script.assign(script.begin(), script.end());
            out.tx.outputs.push_back(std::move(o));
        }
    };
    std::uint8_t flags = 0;
    const auto firstCount = r.varInt();
    if (firstCount == 0 && family != Family::dash) {
        // The marker: the flag says what follows the outputs. A flag of 0 leaves a transaction
        // without inputs or outputs, as the nodes read it.
        flags = static_cast<std::uint8_t>(r.le(1));
        if (flags != 0) {
            readInputs(r.varInt());
            readOutputs();
        }
    } else {
        readInputs(firstCount);
        readOutputs();
    }
    out.witnesses.resize(out.tx.inputs.size());
    if (flags & 0x01) {
        flags ^= 0x01;
        for (auto& stack : out.witnesses) {
            const auto items = r.varInt();
            if (items > raw.size()) throw std::runtime_error("bad witness count");
            for (std::uint64_t k = 0; k < items; ++k) {
                const auto item = r.take(r.varInt());
                stack.emplace_back(item.begin(), item.end());
            }
        }
        if (std::all_of(out.witnesses.begin(), out.witnesses.end(), [](const auto& w) { return w.empty(); }))
            throw std::runtime_error("superfluous witness record");
    }
    if ((flags & 0x08) && family == Family::litecoin) {
        flags ^= 0x08;
        // An optional MWEB transaction: 00 for none (a HogEx, which must pay out), or 01 and the
        // transaction. Neither the id nor the outputs spent here depend on its contents, and the
        // lock time closes the serialisation, so the section is what lies before it.
        const auto present = r.le(1);
        if (present == 0) {
            if (out.tx.outputs.empty()) throw std::runtime_error("HogEx without outputs");
            out.mweb = {0x00};
        } else if (present == 1) {
            if (r.remaining() <= 4) throw std::runtime_error("truncated MWEB transaction");
            const auto body = r.take(r.remaining() - 4);
            out.mweb = {0x01};
            out.mweb.insert(out.mweb.end(), body.begin(), body.end());
        } else {
            throw std::runtime_error("bad MWEB transaction marker");
        }
    }
    if (flags != 0) throw std::runtime_error("unknown transaction optional data");
    out.tx.lockTime = static_cast<std::uint32_t>(r.le(4));
    // Dash reads the low 16 bits as a signed version and the high 16 as the type.
    if (family == Family::dash && static_cast<std::int16_t>(version & 0xffff) >= 3 && (version >> 16) != 0) {
        Bytes prefix;
        const auto size = r.varInt();
        putVarInt(prefix, size);
        const auto payload = r.take(size);
        out.payload = std::move(prefix);
        out.payload.insert(out.payload.end(), payload.begin(), payload.end());
    }
    if (!r.atEnd()) throw std::runtime_error("trailing bytes after the transaction");
    return out;
}

Bytes serializeNoWitness(const RawTx& tx) {
    Bytes b = serializeTx(tx.tx, &tx.inputScripts);
    putBytes(b, tx.payload);
    return b;
}

Bytes serializeSigned(const RawTx& tx) {
    const bool segwit = std::any_of(tx.witnesses.begin(), tx.witnesses.end(), [](const auto& w) { return !w.empty(); });
    const std::uint8_t flags = (segwit ? 0x01 : 0x00) | (tx.mweb.empty() ? 0x00 : 0x08);
    if (flags == 0) return serializeNoWitness(tx);
    Bytes b;
    putU32(b, static_cast<std::uint32_t>(tx.tx.version));
    b.push_back(0x00);  // marker
    b.push_back(flags);
    putVarInt(b, tx.tx.inputs.size());
    for (std::size_t i = 0; i < tx.tx.inputs.size(); ++i) {
        putOutPoint(b, tx.tx.inputs[i]);
        putScript(b, i < tx.inputScripts.size() ? ByteView(tx.inputScripts[i]) : ByteView{});
        putU32(b, tx.tx.inputs[i].sequence);
    }
    putVarInt(b, tx.tx.outputs.size());
    for (const auto& o : tx.tx.outputs) putOutput(b, o);
    for (std::size_t i = 0; segwit && i < tx.tx.inputs.size(); ++i) {
        static const std::vector<Bytes> none;
        const auto& stack = i < tx.witnesses.size() ? tx.witnesses[i] : none;
        putVarInt(b, stack.size());
        for (const auto& item : stack) putScript(b, item);
    }
    putBytes(b, tx.mweb);
    putU32(b, tx.tx.lockTime);
    putBytes(b, tx.payload);
    return b;
}

std::size_t weight(const RawTx& tx) { return serializeNoWitness(tx).size() * 3 + serializeSigned(tx).size(); }

bool sameUnsigned(const UnsignedTx& a, const UnsignedTx& b) { return serializeTx(a) == serializeTx(b); }

}  // namespace chainlib::btc

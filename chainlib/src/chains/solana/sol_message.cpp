#include "sol_message.h"

#include <chainlib/ed25519.h>
#include <chainlib/encoding.h>
#include <chainlib/errors.h>
#include <chainlib/hash.h>
#include <chainlib/units.h>

#include <algorithm>
#include <cctype>
#include <limits>

namespace chainlib::sol {

namespace {

PublicKey constantKey(const char* base58) { return PublicKey::fromBase58(base58); }

// The reference client sorts legacy accounts with localeCompare('en', caseFirst lower). For the
// Base58 alphabet (digits and ASCII letters) that is: letters compared without case, digits
// before letters, a shorter prefix first; only then the first case difference, lower first.
bool collationLess(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return std::islower(static_cast<unsigned char>(a[i])) != 0;
    }
    return false;
}

class Reader {
public:
    explicit Reader(ByteView data) : data_(data) {}
    std::uint8_t byte() {
        need(1);
        return data_[pos_++];
    }
    ByteView take(std::size_t n) {
        need(n);
        ByteView v = data_.subspan(pos_, n);
        pos_ += n;
        return v;
    }
    std::size_t shortVec() {
        std::size_t value = 0;
        for (int i = 0; i < 3; ++i) {
            const std::uint8_t b = byte();
            value |= static_cast<std::size_t>(b & 0x7f) << (7 * i);
            if ((b & 0x80) == 0) return value;
        }
        throw ChainError("Invalid Solana message");
    }
    std::size_t pos() const { return pos_; }
    bool atEnd() const { return pos_ == data_.size(); }

private:
    void need(std::size_t n) const {
        if (data_.size() - pos_ < n) throw ChainError("Invalid Solana message");
    }
    ByteView data_;
    std::size_t pos_ = 0;
};

std::array<std::uint8_t, 32> decodeBlockhash(std::string_view text) {
    Bytes raw;
    try {
        raw = base58Decode(text);
    } catch (const Failure&) {
        throw ChainError("Invalid blockhash");
    }
    if (raw.size() != 32) throw ChainError("Invalid blockhash");
    std::array<std::uint8_t, 32> out{};
    std::copy(raw.begin(), raw.end(), out.begin());
    return out;
}

std::uint8_t indexOf(const std::vector<PublicKey>& keys, const PublicKey& key) {
    const auto it = std::find(keys.begin(), keys.end(), key);
    return static_cast<std::uint8_t>(it - keys.begin());
}

void compileInstructions(Message& m, const std::vector<Instruction>& instructions) {
    if (m.accountKeys.size() > 256) throw ChainError("Too many accounts in one transaction");
    for (const Instruction& ix : instructions) {
        CompiledInstruction c;
        c.programIdIndex = indexOf(m.accountKeys, ix.programId);
        for (const AccountMeta& meta : ix.keys) c.accounts.push_back(indexOf(m.accountKeys, meta.pubkey));
        c.data = ix.data;
        m.instructions.push_back(std::move(c));
    }
}

void writeU64(Bytes& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

PublicKey PublicKey::fromBytes(ByteView data) {
    if (data.size() != 32) throw ChainError("Invalid public key input");
    PublicKey k;
    std::copy(data.begin(), data.end(), k.bytes.begin());
    return k;
}

PublicKey PublicKey::fromBase58(std::string_view text) {
    Bytes raw;
    try {
        raw = base58Decode(text);
    } catch (const Failure&) {
        throw ChainError("Invalid public key input");
    }
    return fromBytes(raw);
}

std::string PublicKey::toBase58() const { return base58Encode(bytes); }

const PublicKey& tokenProgram() {
    static const PublicKey k = constantKey("TokenkegQfeZyiNwAJbNbGKPFXCWuBvf9Ss623VQ5DA");
    return k;
}

const PublicKey& associatedTokenProgram() {
    static const PublicKey k = constantKey("ATokenGPvbdGVxr1b2hvZbsiqW5xWH25efTNsLJA8knL");
    return k;
}

void writeShortVec(Bytes& out, std::size_t value) {
    do {
        std::uint8_t b = value & 0x7f;
        value >>= 7;
        if (value != 0) b |= 0x80;
        out.push_back(b);
    } while (value != 0);
}

bool Message::isWritable(std::size_t index) const {
    const std::size_t signedCount = header.numRequiredSignatures;
    if (index < signedCount) return index < signedCount - header.numReadonlySignedAccounts;
    return index < accountKeys.size() - header.numReadonlyUnsignedAccounts;
}

Bytes Message::serialize() const {
    Bytes out;
    if (versioned) out.push_back(0x80);
    out.push_back(header.numRequiredSignatures);
    out.push_back(header.numReadonlySignedAccounts);
    out.push_back(header.numReadonlyUnsignedAccounts);
    writeShortVec(out, accountKeys.size());
    for (const PublicKey& k : accountKeys) out.insert(out.end(), k.bytes.begin(), k.bytes.end());
    out.insert(out.end(), recentBlockhash.begin(), recentBlockhash.end());
    writeShortVec(out, instructions.size());
    for (const CompiledInstruction& ix : instructions) {
        out.push_back(ix.programIdIndex);
        writeShortVec(out, ix.accounts.size());
        out.insert(out.end(), ix.accounts.begin(), ix.accounts.end());
        writeShortVec(out, ix.data.size());
        out.insert(out.end(), ix.data.begin(), ix.data.end());
    }
    if (versioned) writeShortVec(out, 0);  // no address-table lookups
    return out;
}

Message Message::deserialize(ByteView data, std::size_t* consumed) {
    Reader r(data);
    Message m;
    std::uint8_t first = r.byte();
    if (first & 0x80) {
        if ((first & 0x7f) != 0) throw ChainError("Unsupported Solana message version");
        m.versioned = true;
        first = r.byte();
    }
    m.header.numRequiredSignatures = first;
    m.header.numReadonlySignedAccounts = r.byte();
    m.header.numReadonlyUnsignedAccounts = r.byte();
    const std::size_t keyCount = r.shortVec();
    for (std::size_t i = 0; i < keyCount; ++i) m.accountKeys.push_back(PublicKey::fromBytes(r.take(32)));
    if (m.header.numRequiredSignatures > keyCount ||
        m.header.numReadonlySignedAccounts > m.header.numRequiredSignatures ||
        m.header.numReadonlyUnsignedAccounts > keyCount - m.header.numRequiredSignatures)
        throw ChainError("Invalid Solana message");
    const ByteView hash = r.take(32);
    std::copy(hash.begin(), hash.end(), m.recentBlockhash.begin());
    const std::size_t ixCount = r.shortVec();
    for (std::size_t i = 0; i < ixCount; ++i) {
        CompiledInstruction ix;
        ix.programIdIndex = r.byte();
        const std::size_t n = r.shortVec();
        const ByteView accounts = r.take(n);
        ix.accounts.assign(accounts.begin(), accounts.end());
        const std::size_t len = r.shortVec();
        const ByteView body = r.take(len);
        ix.data.assign(body.begin(), body.end());
        if (ix.programIdIndex >= keyCount) throw ChainError("Invalid Solana message");
        for (std::uint8_t a : ix.accounts)
            if (a >= keyCount) throw ChainError("Invalid Solana message");
        m.instructions.push_back(std::move(ix));
    }
    if (m.versioned && r.shortVec() != 0) throw ChainError("Address-table lookups are not supported");
    if (consumed) *consumed = r.pos();
    else if (!r.atEnd()) throw ChainError("Invalid Solana message");
    return m;
}

Message compileLegacy(const PublicKey& feePayer, const std::vector<Instruction>& instructions,
                      std::string_view recentBlockhash) {
    std::vector<AccountMeta> metas;
    std::vector<PublicKey> programIds;
    for (const Instruction& ix : instructions) {
        metas.insert(metas.end(), ix.keys.begin(), ix.keys.end());
        if (std::find(programIds.begin(), programIds.end(), ix.programId) == programIds.end())
            programIds.push_back(ix.programId);
    }
    for (const PublicKey& p : programIds) metas.push_back({p, false, false});

    std::vector<AccountMeta> unique;
    for (const AccountMeta& meta : metas) {
        auto it = std::find_if(unique.begin(), unique.end(),
                               [&](const AccountMeta& u) { return u.pubkey == meta.pubkey; });
        if (it == unique.end()) {
            unique.push_back(meta);
        } else {
            it->isSigner = it->isSigner || meta.isSigner;
            it->isWritable = it->isWritable || meta.isWritable;
        }
    }
    std::stable_sort(unique.begin(), unique.end(), [](const AccountMeta& x, const AccountMeta& y) {
        if (x.isSigner != y.isSigner) return x.isSigner;
        if (x.isWritable != y.isWritable) return x.isWritable;
        return collationLess(x.pubkey.toBase58(), y.pubkey.toBase58());
    });
    auto payer = std::find_if(unique.begin(), unique.end(),
                              [&](const AccountMeta& u) { return u.pubkey == feePayer; });
    if (payer != unique.end()) unique.erase(payer);
    unique.insert(unique.begin(), AccountMeta{feePayer, true, true});

    Message m;
    m.recentBlockhash = decodeBlockhash(recentBlockhash);
    for (const AccountMeta& meta : unique) {
        m.accountKeys.push_back(meta.pubkey);
        if (meta.isSigner) {
            ++m.header.numRequiredSignatures;
            if (!meta.isWritable) ++m.header.numReadonlySignedAccounts;
        } else if (!meta.isWritable) {
            ++m.header.numReadonlyUnsignedAccounts;
        }
    }
    compileInstructions(m, instructions);
    return m;
}

Message compileV0(const PublicKey& feePayer, const std::vector<Instruction>& instructions,
                  std::string_view recentBlockhash) {
    struct Entry {
        PublicKey key;
        bool isSigner = false;
        bool isWritable = false;
    };
    std::vector<Entry> entries;
    auto entryOf = [&](const PublicKey& key) -> Entry& {
        for (Entry& e : entries)
            if (e.key == key) return e;
        entries.push_back({key});
        return entries.back();
    };
    {
        Entry& payer = entryOf(feePayer);
        payer.isSigner = payer.isWritable = true;
    }
    for (const Instruction& ix : instructions) {
        entryOf(ix.programId);
        for (const AccountMeta& meta : ix.keys) {
            Entry& e = entryOf(meta.pubkey);
            e.isSigner = e.isSigner || meta.isSigner;
            e.isWritable = e.isWritable || meta.isWritable;
        }
    }
    Message m;
    m.versioned = true;
    m.recentBlockhash = decodeBlockhash(recentBlockhash);
    for (int group = 0; group < 4; ++group) {
        const bool signer = group < 2;
        const bool writable = group % 2 == 0;
        for (const Entry& e : entries) {
            if (e.isSigner != signer || e.isWritable != writable) continue;
            m.accountKeys.push_back(e.key);
            if (signer) ++m.header.numRequiredSignatures;
            if (signer && !writable) ++m.header.numReadonlySignedAccounts;
            if (!signer && !writable) ++m.header.numReadonlyUnsignedAccounts;
        }
    }
    compileInstructions(m, instructions);
    return m;
}

Bytes Transaction::serialize() const {
    Bytes out;
    writeShortVec(out, signatures.size());
    for (const auto& s : signatures) out.insert(out.end(), s.begin(), s.end());
    const Bytes body = message.serialize();
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Transaction Transaction::deserialize(ByteView data) {
    Reader r(data);
    Transaction tx;
    const std::size_t n = r.shortVec();
    for (std::size_t i = 0; i < n; ++i) {
        const ByteView s = r.take(64);
        std::array<std::uint8_t, 64> sig{};
        std::copy(s.begin(), s.end(), sig.begin());
        tx.signatures.push_back(sig);
    }
    tx.message = Message::deserialize(data.subspan(r.pos()));
    if (tx.signatures.size() != tx.message.header.numRequiredSignatures)
        throw ChainError("Invalid Solana transaction");
    return tx;
}

Transaction signSingle(const Message& message, ByteView seed32, const PublicKey& signer) {
    if (message.header.numRequiredSignatures != 1 || message.accountKeys.empty() ||
        !(message.accountKeys[0] == signer))
        throw ChainError("Missing signature for a required signer");
    Transaction tx;
    tx.message = message;
    tx.signatures.push_back(ed25519::sign(seed32, message.serialize()));
    return tx;
}

bool isOnCurve(ByteView point32) {
    if (point32.size() != 32) return false;
    static const BigInt p = (BigInt(1) << 255) - 19;
    static const BigInt pMinus2 = p - 2;
    static const BigInt half = (p - 1) / 2;
    // d = −121665 / 121666
    static const BigInt d = [] {
        const BigInt inverse = boost::multiprecision::powm(BigInt(121666), pMinus2, p);
        return BigInt((BigInt(p - 121665) * inverse) % p);
    }();
    Bytes le(point32.begin(), point32.end());
    le[31] &= 0x7f;
    std::reverse(le.begin(), le.end());
    const BigInt y = fromBigEndian(le) % p;
    const BigInt yy = (y * y) % p;
    const BigInt u = (yy + p - 1) % p;
    const BigInt v = (d * yy + 1) % p;
    // u/v is a square exactly when u·v is (v is never 0: d is not a square).
    const BigInt uv = (u * v) % p;
    if (uv == 0) return true;
    const BigInt legendre = boost::multiprecision::powm(uv, half, p);
    return legendre == 1;
}

PublicKey createProgramAddress(const std::vector<Bytes>& seeds, const PublicKey& programId) {
    if (seeds.size() > 16) throw ChainError("Max seed length exceeded");
    Bytes buffer;
    for (const Bytes& s : seeds) {
        if (s.size() > 32) throw ChainError("Max seed length exceeded");
        buffer.insert(buffer.end(), s.begin(), s.end());
    }
    buffer.insert(buffer.end(), programId.bytes.begin(), programId.bytes.end());
    const std::string_view marker = "ProgramDerivedAddress";
    buffer.insert(buffer.end(), marker.begin(), marker.end());
    const Hash256 hash = sha256(buffer);
    if (isOnCurve(hash)) throw ChainError("Invalid seeds, address must fall off the curve");
    return PublicKey::fromBytes(hash);
}

std::pair<PublicKey, std::uint8_t> findProgramAddress(const std::vector<Bytes>& seeds,
                                                      const PublicKey& programId) {
    for (int bump = 255; bump >= 0; --bump) {
        std::vector<Bytes> withBump = seeds;
        withBump.push_back(Bytes{static_cast<std::uint8_t>(bump)});
        try {
            return {createProgramAddress(withBump, programId), static_cast<std::uint8_t>(bump)};
        } catch (const ChainError& e) {
            if (std::string_view(e.what()) == "Max seed length exceeded") throw;
        }
    }
    throw ChainError("Unable to find a viable program address nonce");
}

PublicKey associatedTokenAddress(const PublicKey& owner, const PublicKey& mint) {
    const auto b = [](const PublicKey& k) { return Bytes(k.bytes.begin(), k.bytes.end()); };
    return findProgramAddress({b(owner), b(tokenProgram()), b(mint)}, associatedTokenProgram()).first;
}

std::uint64_t parseU64Amount(std::string_view text) {
    const BigInt value = parseInteger(text);
    if (value < 0 || value > std::numeric_limits<std::uint64_t>::max())
        throw ChainError("Amount out of range");
    return value.convert_to<std::uint64_t>();
}

Instruction systemTransfer(const PublicKey& from, const PublicKey& to, std::uint64_t lamports) {
    Instruction ix;
    ix.programId = kSystemProgram;
    ix.keys = {{from, true, true}, {to, false, true}};
    ix.data = {2, 0, 0, 0};
    writeU64(ix.data, lamports);
    return ix;
}

Instruction tokenTransfer(const PublicKey& source, const PublicKey& destination,
                          const PublicKey& owner, std::uint64_t amount) {
    Instruction ix;
    ix.programId = tokenProgram();
    ix.keys = {{source, false, true}, {destination, false, true}, {owner, true, false}};
    ix.data = {3};
    writeU64(ix.data, amount);
    return ix;
}

Instruction createAssociatedTokenAccountIdempotent(const PublicKey& payer,
                                                   const PublicKey& associatedAccount,
                                                   const PublicKey& owner, const PublicKey& mint) {
    Instruction ix;
    ix.programId = associatedTokenProgram();
    ix.keys = {{payer, true, true},         {associatedAccount, false, true},
               {owner, false, false},       {mint, false, false},
               {kSystemProgram, false, false}, {tokenProgram(), false, false}};
    ix.data = {1};
    return ix;
}

}  // namespace chainlib::sol

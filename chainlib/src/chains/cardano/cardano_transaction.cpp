#include "cardano_transaction.h"

#include "cbor.h"

#include <chainlib/encoding.h>
#include <chainlib/errors.h>
#include <chainlib/hash.h>

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <cctype>

namespace chainlib::cardano {
namespace {

std::uint64_t toU64(const BigInt& v) {
    if (v < 0 || v > BigInt(std::numeric_limits<std::uint64_t>::max()))
        throw ChainException("Amount out of range");
    return static_cast<std::uint64_t>(v);
}

// Canonical CBOR key order for byte strings: shorter first, then bytewise.
bool canonicalLess(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

}  // namespace

BigInt referenceScriptFee(std::uint64_t size, const FeeParameters& params) {
    using Fraction = boost::multiprecision::cpp_rational;
    constexpr std::uint64_t kStep = 25600;
    if (size == 0 || params.refScriptPriceNumerator <= 0 || params.refScriptPriceDenominator <= 0) return 0;
    Fraction price(params.refScriptPriceNumerator, params.refScriptPriceDenominator);
    Fraction sum = 0;
    for (; size >= kStep; size -= kStep) {
        sum += price * kStep;
        price *= Fraction(6, 5);
    }
    sum += price * size;
    return boost::multiprecision::numerator(sum) / boost::multiprecision::denominator(sum);
}

Bytes encodeValue(const BigInt& lovelace, const std::map<std::string, BigInt>& tokens) {
    cbor::Writer w;
    std::map<Bytes, std::vector<std::pair<Bytes, BigInt>>> policies;
    for (const auto& [unit, qty] : tokens) {
        if (qty == 0) continue;
        if (unit.size() < 56) throw ChainException("Invalid token unit");
        Bytes policy = fromHex(unit.substr(0, 56));
        policies[policy].emplace_back(fromHex(unit.substr(56)), qty);
    }
    if (policies.empty()) {
        w.uint(toU64(lovelace));
        return w.take();
    }
    w.array(2).uint(toU64(lovelace)).map(policies.size());
    for (auto& [policy, assets] : policies) {
        std::sort(assets.begin(), assets.end(),
                  [](const auto& x, const auto& y) { return canonicalLess(x.first, y.first); });
        w.bytes(policy).map(assets.size());
        for (const auto& [name, qty] : assets) w.bytes(name).uint(toU64(qty));
    }
    return w.take();
}

Bytes encodeOutput(ByteView address, const BigInt& lovelace, const std::map<std::string, BigInt>& tokens) {
    cbor::Writer w;
    w.array(2).bytes(address).raw(encodeValue(lovelace, tokens));
    return w.take();
}

BigInt minimumLovelace(ByteView address, const BigInt& lovelace,
                       const std::map<std::string, BigInt>& tokens, const FeeParameters& params) {
    if (params.coinsPerUtxoByte <= 0) return 0;
    const BigInt size = encodeOutput(address, lovelace, tokens).size();
    return (160 + size) * params.coinsPerUtxoByte;
}

std::vector<std::string> splitMemo(const std::string& memo) {
    std::vector<std::string> pieces;
    std::size_t pos = 0;
    while (pos < memo.size()) {
        std::size_t end = std::min(memo.size(), pos + 64);
        // Never cut inside a UTF-8 sequence: back off over continuation bytes.
        while (end < memo.size() && end > pos && (static_cast<unsigned char>(memo[end]) & 0xc0) == 0x80) --end;
        if (end == pos) end = std::min(memo.size(), pos + 64);
        pieces.push_back(memo.substr(pos, end - pos));
        pos = end;
    }
    return pieces;
}

Bytes memoAuxiliaryData(const std::string& memo) {
    const auto pieces = splitMemo(memo);
    cbor::Writer w;
    w.map(1).uint(674).map(1).text("msg").array(pieces.size());
    for (const auto& p : pieces) w.text(p);
    return w.take();
}

Bytes TxBody::encode() const {
    cbor::Writer w;
    w.map(auxiliaryData ? 4 : 3);
    // Sets carry tag 258, as the current era writes them.
    w.uint(0).tag(258).array(inputs.size());
    for (const Utxo* in : inputs) w.array(2).bytes(in->txHash).uint(in->index);
    w.uint(1).array(outputs.size());
    for (const auto& o : outputs) w.raw(encodeOutput(o.address, o.lovelace, o.tokens));
    w.uint(2).uint(toU64(fee));
    if (auxiliaryData) w.uint(7).bytes(blake2b256(*auxiliaryData));
    return w.take();
}

Bytes TxBody::hash() const { return blake2b256(encode()); }

Bytes encodeTransaction(const Bytes& body, const std::vector<VkeyWitness>& vkeys,
                        const std::vector<BootstrapWitness>& bootstraps,
                        const std::optional<Bytes>& auxiliaryData) {
    cbor::Writer w;
    w.array(4).raw(body);
    w.map((vkeys.empty() ? 0 : 1) + (bootstraps.empty() ? 0 : 1));
    if (!vkeys.empty()) {
        w.uint(0).tag(258).array(vkeys.size());
        for (const auto& v : vkeys) w.array(2).bytes(v.vkey).bytes(v.signature);
    }
    if (!bootstraps.empty()) {
        w.uint(2).tag(258).array(bootstraps.size());
        for (const auto& b : bootstraps)
            w.array(4).bytes(b.vkey).bytes(b.signature).bytes(b.chainCode).bytes(b.attributes);
    }
    w.boolean(true);
    if (auxiliaryData) w.raw(*auxiliaryData);
    else w.null();
    return w.take();
}

BuiltTransaction buildTransaction(const std::vector<Utxo>& utxos, const Bytes& change, const Bytes& to,
                                  const BigInt& amount, const std::string& memo,
                                  const FeeParameters& params, const Finisher& finish,
                                  std::size_t requiredInputs, std::size_t firstSizeGuess) {
    if (amount <= 0) throw ChainException("The amount must be greater than zero");
    const BigInt minimumOut = minimumLovelace(to, amount, {}, params);
    if (amount < minimumOut) {
        throw ChainException("The amount is below the minimum of " + toDecimalString(minimumOut) +
                             " lovelace for an output");
    }
    std::optional<Bytes> aux;
    {
        auto first = std::find_if_not(memo.begin(), memo.end(), [](unsigned char c) { return std::isspace(c); });
        if (first != memo.end()) aux = memoAuxiliaryData(memo);
    }

    BigInt fee = params.minFeeA * firstSizeGuess + params.minFeeB;
    for (int round = 0; round < 16; ++round) {
        TxBody body;
        body.auxiliaryData = aux;
        BigInt total = 0;
        std::map<std::string, BigInt> tokens;
        bool covered = false;
        BigInt changeLovelace;
        bool keepChange = false;
        std::uint64_t scripts = 0;  // bytes of reference scripts the inputs carry
        for (std::size_t i = 0; i < utxos.size(); ++i) {
            const Utxo& u = utxos[i];
            if (i >= requiredInputs && scripts + u.referenceScriptSize > kMaxReferenceScriptsSize) continue;
            scripts += u.referenceScriptSize;
            body.inputs.push_back(&u);
            total += u.lovelace;
            for (const auto& [unit, qty] : u.tokens) tokens[unit] += qty;
            if (body.inputs.size() < requiredInputs || total < amount + fee) continue;
            changeLovelace = total - amount - fee;
            if (tokens.empty()) {
                // Zero is dropped; dust below the minimum goes to the fee.
                keepChange = changeLovelace > 0 && changeLovelace >= minimumLovelace(change, changeLovelace, {}, params);
                covered = true;
                break;
            }
            // Tokens must travel back with enough lovelace to carry them.
            if (changeLovelace >= minimumLovelace(change, changeLovelace, tokens, params)) {
                keepChange = true;
                covered = true;
                break;
            }
        }
        if (!covered) throw ChainException("Not enough balance for transaction + fee");

        body.fee = keepChange ? fee : fee + changeLovelace;
        if (keepChange) body.outputs.push_back({change, changeLovelace, tokens});
        body.outputs.push_back({to, amount, {}});

        Bytes tx = finish(body);
        const BigInt needed = params.minFeeA * tx.size() + params.minFeeB + referenceScriptFee(scripts, params);
        // The first pass only measures; later passes stop once the fee covers the final size.
        if (round > 0 && body.fee >= needed) {
            // The node takes nothing larger; what the caller stores and posts again stays within it.
            if (tx.size() > kMaxTransactionSize)
                throw ChainException("The transaction is too large for the network; nothing was sent.");
            BuiltTransaction built{std::move(tx), body.hash(), body.fee, body.inputs.size()};
            for (const Utxo* in : body.inputs) built.inputs.emplace_back(in->txHash, in->index);
            return built;
        }
        fee = needed;
    }
    throw ChainException("The fee did not settle");
}

}  // namespace chainlib::cardano

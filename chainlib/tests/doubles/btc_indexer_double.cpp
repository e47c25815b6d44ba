#include "btc_indexer_double.h"

#include <chainlib/encoding.h>
#include <chainlib/hash.h>
#include <chainlib/secp256k1.h>

#include <algorithm>
#include <stdexcept>

#include "chains/bitcoin/btc_transaction.h"

using chainlib::Bytes;
using chainlib::Json;
namespace btc = chainlib::btc;

namespace doubles {
namespace {

std::string reversedHex(const chainlib::Hash256& h) {
    Bytes b(h.rbegin(), h.rend());
    return chainlib::toHex(b);
}

Bytes scriptOf(const std::string& address, bool segwit) {
    if (segwit) {
        const auto d = chainlib::bech32Decode(address);
        if (d.data.empty()) throw std::runtime_error("empty");
        const Bytes program = chainlib::convertBits(chainlib::ByteView(d.data).subspan(1), 5, 8, false);
        return btc::witnessScript(d.data[0], program);
    }
    const Bytes payload = chainlib::base58CheckDecode(address);
    if (payload.size() != 21) throw std::runtime_error("length");
    return btc::p2pkhScript(chainlib::ByteView(payload).subspan(1));
}

std::string errorBody(const std::string& text) { return Json{{"error", text}}.dump(); }

// Strict DER with both integers minimal and positive; S must be in the lower half of the order.
bool strictLowSDer(const Bytes& sig) {
    if (sig.size() < 8 || sig.size() > 72 || sig[0] != 0x30 || sig[1] != sig.size() - 2) return false;
    std::size_t pos = 2;
    Bytes ints[2];
    for (auto& value : ints) {
        if (pos + 2 > sig.size() || sig[pos] != 0x02) return false;
        const std::size_t len = sig[pos + 1];
        pos += 2;
        if (len == 0 || pos + len > sig.size()) return false;
        if (sig[pos] & 0x80) return false;                                   // negative
        if (len > 1 && sig[pos] == 0 && !(sig[pos + 1] & 0x80)) return false;  // not minimal
        value.assign(sig.begin() + pos, sig.begin() + pos + len);
        pos += len;
    }
    if (pos != sig.size()) return false;
    Bytes s = ints[1];
    while (s.size() > 1 && s[0] == 0) s.erase(s.begin());
    if (s.size() > 32) return false;
    s.insert(s.begin(), 32 - s.size(), 0);
    static const Bytes half = chainlib::fromHex("7fffffffffffffffffffffffffffffff5d576e7357a4501ddfe92f46681b20a0");
    return s <= half;
}

Bytes push(const Bytes& data) {
    Bytes out{static_cast<std::uint8_t>(data.size())};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace

std::string makeFundingTx(const std::vector<btc::TxOutput>& outputs, std::uint32_t salt, FundingShape shape) {
    // Signatures and keys of the right sizes: nobody here checks another wallet's signatures.
    const auto bytesOf = [salt](const std::string& what, std::size_t size) {
        Bytes out;
        for (std::uint32_t round = 0; out.size() < size; ++round) {
            const auto h = chainlib::sha256(chainlib::asBytes(what + "-" + std::to_string(salt) + "-" + std::to_string(round)));
            out.insert(out.end(), h.begin(), h.end());
        }
        out.resize(size);
        return out;
    };
    const auto signature = [&](const std::string& what) {
        Bytes der = {0x30, 0x44, 0x02, 0x20};
        const Bytes r = bytesOf(what + "-r", 32), s = bytesOf(what + "-s", 32);
        der.insert(der.end(), r.begin(), r.end());
        der.insert(der.end(), {0x02, 0x20});
        der.insert(der.end(), s.begin(), s.end());
        der[4] &= 0x7f;
        der[38] &= 0x7f;
        der.push_back(0x01);  // SIGHASH_ALL
        return der;
    };
    const auto key = [&](const std::string& what) {
        Bytes k = bytesOf(what + "-key", 33);
        k[0] = 0x02;
        return k;
    };
    btc::RawTx raw;
    const auto addInput = [&](FundingShape inputShape) {
        const std::string name = "input-" + std::to_string(raw.tx.inputs.size());
        btc::TxInput in;
        in.prevHash = bytesOf(name + "-prev", 32);
        in.outputIndex = salt % 3;
        in.sequence = inputShape == FundingShape::legacy ? 0xffffffff : 0xfffffffd;
        raw.tx.inputs.push_back(in);
        Bytes script;
        std::vector<Bytes> witness;
        switch (inputShape) {
            case FundingShape::legacy:
                script = push(signature(name));
                for (const auto b : push(key(name))) script.push_back(b);
                break;
            case FundingShape::p2shP2wpkh: {
                const auto h = chainlib::hash160(key(name));
                script = push(btc::p2wpkhScript(Bytes(h.begin(), h.end())));
                witness = {signature(name), key(name)};
                break;
            }
            case FundingShape::p2tr: witness = {bytesOf(name + "-schnorr", 64)}; break;
            case FundingShape::p2wpkh:
            case FundingShape::severalP2wpkh:
            case FundingShape::mixed: witness = {signature(name), key(name)}; break;
        }
        raw.inputScripts.push_back(script);
        raw.witnesses.push_back(witness);
    };
    if (shape == FundingShape::mixed) {
        addInput(FundingShape::legacy);
        addInput(FundingShape::p2wpkh);
    } else if (shape == FundingShape::severalP2wpkh) {
        for (int i = 0; i < 3; ++i) addInput(FundingShape::p2wpkh);
    } else {
        addInput(shape);
    }
    raw.tx.outputs = outputs;
    return chainlib::toHex(btc::serializeSigned(raw));
}

std::string makePrevTx(const Bytes& script, std::uint32_t outputIndex, std::uint64_t value, std::uint32_t salt,
                       FundingShape shape) {
    std::vector<btc::TxOutput> outputs;
    for (std::uint32_t i = 0; i < outputIndex; ++i) {
        const Bytes program(i % 2 ? 32 : 20, static_cast<std::uint8_t>(i));
        switch (i % 4) {
            case 0: outputs.push_back({1000 + i, btc::p2pkhScript(program)}); break;
            case 1: outputs.push_back({1000 + i, btc::witnessScript(1, program)}); break;
            case 2: outputs.push_back({1000 + i, btc::p2wpkhScript(program)}); break;
            default: outputs.push_back({1000 + i, btc::witnessScript(0, program)}); break;
        }
    }
    outputs.push_back({value, script});
    return makeFundingTx(outputs, salt, shape);
}

std::string txIdOf(const std::string& rawHex) { return btc::txid(btc::parseRawTx(chainlib::fromHex(rawHex))); }

BtcIndexerDouble::BtcIndexerDouble(Config config)
    : config_(std::move(config)), base_("/v1/" + config_.chainName + "/main") {
    using chainlib::test::RecordedRequest;
    using chainlib::test::Reply;
    std::uint64_t total = 0;
    for (const auto& u : config_.utxos) total += u.value;
    const auto n = config_.utxos.size();
    http_.reply("GET", base_ + "/addrs/" + config_.ownerAddress + "/balance",
                Reply::json({{"address", config_.ownerAddress}, {"total_received", total}, {"total_sent", 0},
                             {"balance", total}, {"unconfirmed_balance", 0}, {"final_balance", total},
                             {"n_tx", n}, {"unconfirmed_n_tx", 0}, {"final_n_tx", n}}));
    offered_ = config_.utxos;
    {
        std::lock_guard lock(mutex_);
        for (const auto& u : config_.utxos) {
            if (known_.count(u.prevHash)) continue;
            Known funding;
            funding.rawHex = u.rawPrevTx;
            funding.blockHeight = u.waiting ? -1 : tip_ - 5;
            // An id the indexer does not know: its look-up finds nothing.
            funding.shown = !u.rawPrevTx.empty();
            if (funding.shown) {
                try {
                    for (const auto& o : parse(u.rawPrevTx).tx.outputs)
                        funding.outputs.push_back({o.value, chainlib::toHex(o.script), ""});
                } catch (const std::exception&) {
                    // Bytes the chain does not read: its outputs are the ones it was given.
                    for (const auto& other : config_.utxos) {
                        if (other.prevHash != u.prevHash) continue;
                        if (funding.outputs.size() <= other.outputIndex) funding.outputs.resize(other.outputIndex + 1);
                        funding.outputs[other.outputIndex] = {other.value, chainlib::toHex(scriptOf(config_.ownerAddress, config_.segwit)), ""};
                    }
                }
            }
            know(u.prevHash, std::move(funding));
        }
    }
    http_.handle("GET", base_, [this](const RecordedRequest&) {
        std::lock_guard lock(mutex_);
        // The chain endpoint's answer in its documented shape.
        return Reply::json({{"name", (config_.chainName == "btc" ? "BTC" : config_.chainName == "ltc" ? "LTC" : "DASH") +
                                         std::string(".main")},
                            {"height", tip_},
                            {"hash", chainlib::toHex(chainlib::sha256(chainlib::asBytes("block-" + std::to_string(tip_))))},
                            {"time", "2026-12-14T08:30:00.000000000Z"},
                            {"peer_count", 250},
                            {"unconfirmed_count", 3000},
                            {"high_fee_per_kb", 30000},
                            {"medium_fee_per_kb", 20000},
                            {"low_fee_per_kb", 10000},
                            {"last_fork_height", tip_ - 1000}});
    });
    http_.handle("POST", base_ + "/txs/new", [this](const RecordedRequest& r) { return handleNew(r); });
    http_.handle("POST", base_ + "/txs/send", [this](const RecordedRequest& r) { return handleSend(r); });
    http_.handle("POST", base_ + "/txs/push", [this](const RecordedRequest& r) { return handlePush(r); });
}

BtcIndexerDouble::~BtcIndexerDouble() = default;

std::string BtcIndexerDouble::urlTemplate() const { return http_.url() + "/v1/#chainName#/main"; }

void BtcIndexerDouble::setTamper(std::function<void(Json&)> tamper) {
    std::lock_guard lock(mutex_);
    tamper_ = std::move(tamper);
}

void BtcIndexerDouble::setBalanceAnswer(const std::string& address, int status, std::string body) {
    http_.reply("GET", base_ + "/addrs/" + address + "/balance", chainlib::test::Reply{status, std::move(body)});
}

void BtcIndexerDouble::failNextNew(int status, std::string body) {
    std::lock_guard lock(mutex_);
    nextNewStatus_ = status;
    nextNewBody_ = std::move(body);
}

void BtcIndexerDouble::failNextChainAnswer(int status, std::string body) {
    http_.enqueue("GET", base_, chainlib::test::Reply{status, std::move(body)});
}

void BtcIndexerDouble::failNextSend(int status, std::string body) {
    loseNextSend(chainlib::test::Reply{status, std::move(body)});
}

void BtcIndexerDouble::loseNextSend(chainlib::test::Reply reply) {
    std::lock_guard lock(mutex_);
    nextSendReply_ = std::move(reply);
}

void BtcIndexerDouble::offerLast(const std::string& prevHash, std::uint32_t index) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(offered_.begin(), offered_.end(),
                           [&](const BtcUtxo& u) { return u.prevHash == prevHash && u.outputIndex == index; });
    if (it == offered_.end()) return;
    const BtcUtxo moved = *it;
    offered_.erase(it);
    offered_.push_back(moved);
}

void BtcIndexerDouble::dropFromPool(const std::string& hash) {
    std::lock_guard lock(mutex_);
    evict(hash);
}

void BtcIndexerDouble::evict(const std::string& hash) {
    Known& tx = known_.at(hash);
    tx.dropped = true;
    tx.shown = false;
    // What it spent is free again (offered anew when it is the owner's); its own outputs are gone.
    const std::string ownScript = chainlib::toHex(scriptOf(config_.ownerAddress, config_.segwit));
    for (const auto& [prev, index] : tx.spends) {
        auto funding = known_.find(prev);
        if (funding == known_.end() || funding->second.dropped || index >= funding->second.outputs.size() ||
            funding->second.outputs[index].spentBy != hash)
            continue;
        KnownOutput& output = funding->second.outputs[index];
        output.spentBy.clear();
        if (output.script == ownScript && !offering(prev, index))
            offered_.push_back({prev, index, output.value, funding->second.rawHex});
    }
    std::erase_if(offered_, [&](const BtcUtxo& u) { return u.prevHash == hash; });
    std::vector<std::string> children;
    for (const auto& [id, other] : known_) {
        if (!other.dropped && std::any_of(other.spends.begin(), other.spends.end(),
                                          [&](const auto& spend) { return spend.first == hash; }))
            children.push_back(id);
    }
    for (const auto& child : children) evict(child);
}

bool BtcIndexerDouble::offering(const std::string& prevHash, std::uint32_t index) const {
    return std::any_of(offered_.begin(), offered_.end(),
                       [&](const BtcUtxo& u) { return u.prevHash == prevHash && u.outputIndex == index; });
}

std::string BtcIndexerDouble::replaceFunding(const std::string& hash, int depth) {
    std::lock_guard lock(mutex_);
    btc::RawTx replacement = parse(known_.at(hash).rawHex);
    // The same inputs, signed anew, paying the sender back with a higher fee.
    std::uint64_t total = 0;
    for (const auto& o : replacement.tx.outputs) total += o.value;
    replacement.tx.outputs = {{total > 5000 ? total - 5000 : total, btc::p2wpkhScript(Bytes(20, 0xcd))}};
    for (auto& witness : replacement.witnesses)
        for (auto& item : witness)
            if (!item.empty()) item.back() ^= 0x5a;
    const std::string id = btc::txid(replacement);
    Known known;
    known.rawHex = chainlib::toHex(btc::serializeSigned(replacement));
    known.outputs.push_back({replacement.tx.outputs[0].value, chainlib::toHex(replacement.tx.outputs[0].script), ""});
    if (depth > 0) {
        tip_ += depth;
        known.blockHeight = tip_ - depth + 1;
    }
    evict(hash);
    know(id, std::move(known));
    return id;
}

int BtcIndexerDouble::tip() const {
    std::lock_guard lock(mutex_);
    return tip_;
}

btc::RawTx BtcIndexerDouble::parse(const std::string& hex) const {
    const btc::Family family = config_.chainName == "dash"  ? btc::Family::dash
                               : config_.chainName == "ltc" ? btc::Family::litecoin
                                                            : btc::Family::bitcoin;
    return btc::parseRawTx(chainlib::fromHex(hex), family);
}

std::string BtcIndexerDouble::mineAltered(const std::string& hash, int depth) {
    std::lock_guard lock(mutex_);
    Known& original = known_.at(hash);
    btc::RawTx raw = parse(original.rawHex);
    for (auto& script : raw.inputScripts) {
        // <sig> <key> behind direct pushes becomes OP_PUSHDATA1 <sig> <key>.
        if (script.empty() || script[0] > 75) throw std::logic_error("only direct pushes are altered here");
        script.insert(script.begin(), 0x4c);
    }
    const std::string altered = btc::txid(raw);
    Known copy = original;
    copy.rawHex = chainlib::toHex(btc::serializeSigned(raw));
    tip_ += depth;
    copy.blockHeight = tip_ - depth + 1;
    copy.shown = true;
    original.shown = false;
    original.dropped = true;
    for (const auto& [prev, index] : copy.spends) known_.at(prev).outputs.at(index).spentBy = altered;
    know(altered, std::move(copy));
    for (auto& u : offered_)
        if (u.prevHash == hash) u.prevHash = altered;
    return altered;
}

std::string BtcIndexerDouble::rawHexOf(const std::string& hash) const {
    std::lock_guard lock(mutex_);
    auto it = known_.find(hash);
    return it == known_.end() ? "" : it->second.rawHex;
}

std::string BtcIndexerDouble::nodeRefusal(const std::string& hash,
                                          const std::vector<std::pair<std::string, std::uint32_t>>& spends) const {
    if (auto self = known_.find(hash); self != known_.end() && self->second.taken && !self->second.dropped) {
        return self->second.blockHeight >= 0 ? "-27: Transaction already in block chain" : "-26: txn-already-in-mempool";
    }
    for (const auto& [prev, index] : spends) {
        auto funding = known_.find(prev);
        if (funding == known_.end() || funding->second.dropped || index >= funding->second.outputs.size())
            return "-25: bad-txns-inputs-missingorspent";
        const std::string& by = funding->second.outputs[index].spentBy;
        if (by.empty() || by == hash) continue;
        auto spender = known_.find(by);
        if (spender != known_.end() && spender->second.blockHeight >= 0) return "-25: bad-txns-inputs-missingorspent";
        return "-26: txn-mempool-conflict";
    }
    return "";
}

void BtcIndexerDouble::afterAccepting(std::function<chainlib::test::Reply(const Json&)> answer, bool shown) {
    std::lock_guard lock(mutex_);
    afterAccepting_ = std::move(answer);
    nextShown_ = shown;
}

void BtcIndexerDouble::confirm(const std::string& hash) {
    std::lock_guard lock(mutex_);
    auto& tx = known_.at(hash);
    if (tx.blockHeight < 0) tx.blockHeight = ++tip_;
    tx.shown = true;
}

void BtcIndexerDouble::mine(int blocks) {
    std::lock_guard lock(mutex_);
    tip_ += blocks;
}

void BtcIndexerDouble::setLookUpLag(int blocks) {
    std::lock_guard lock(mutex_);
    lag_ = blocks;
}

std::string BtcIndexerDouble::spendElsewhere(const std::string& fundingHash, std::uint32_t index, int depth) {
    std::lock_guard lock(mutex_);
    KnownOutput& spent = known_.at(fundingHash).outputs.at(index);
    // The owner's own other transaction: signed inputs are not checked here, only referred to.
    btc::RawTx raw;
    btc::TxInput in;
    in.prevHash = chainlib::fromHex(fundingHash);
    std::reverse(in.prevHash.begin(), in.prevHash.end());
    in.outputIndex = index;
    raw.tx.inputs.push_back(in);
    raw.inputScripts.push_back(chainlib::toBytes("stranger-" + std::to_string(++strangers_)));
    raw.witnesses.resize(1);
    raw.tx.outputs.push_back({spent.value > 1000 ? spent.value - 1000 : spent.value, btc::p2pkhScript(Bytes(20, 0xee))});
    const std::string hash = btc::txid(raw);
    Known other;
    other.rawHex = chainlib::toHex(btc::serializeSigned(raw));
    other.outputs.push_back({raw.tx.outputs[0].value, chainlib::toHex(raw.tx.outputs[0].script), ""});
    other.spends.emplace_back(fundingHash, index);
    if (depth > 0) {
        tip_ += depth;
        other.blockHeight = tip_ - depth + 1;
    }
    spent.spentBy = hash;
    know(hash, std::move(other));
    return hash;
}

void BtcIndexerDouble::catchUp() {
    std::lock_guard lock(mutex_);
    std::erase_if(offered_, [this](const BtcUtxo& u) {
        auto it = known_.find(u.prevHash);
        return it != known_.end() && u.outputIndex < it->second.outputs.size() &&
               !it->second.outputs[u.outputIndex].spentBy.empty();
    });
}

void BtcIndexerDouble::know(const std::string& hash, Known known) {
    known_[hash] = std::move(known);
    http_.handle("GET", base_ + "/txs/" + hash,
                 [this, hash](const chainlib::test::RecordedRequest& r) { return handleTx(hash, r); });
}

chainlib::test::Reply BtcIndexerDouble::handleTx(const std::string& hash, const chainlib::test::RecordedRequest& r) {
    using chainlib::test::Reply;
    auto param = [&](const char* name) {
        auto it = r.params.find(name);
        return it == r.params.end() ? std::string() : it->second;
    };
    std::lock_guard lock(mutex_);
    const Known& tx = known_.at(hash);
    // The index answers as of `lag_` blocks back: what waits or was mined since, it does not know.
    const int viewTip = tip_ - lag_;
    const bool inView = lag_ == 0 || (tx.blockHeight >= 0 && tx.blockHeight <= viewTip);
    if (!tx.shown || !inView) return Reply::json({{"error", "Transaction " + hash + " not found."}}, 404);
    const int confirmations = tx.blockHeight >= 0 && tx.blockHeight <= viewTip ? viewTip - tx.blockHeight + 1 : 0;
    const std::size_t start = param("outstart").empty() ? 0 : std::stoul(param("outstart"));
    const std::size_t limit = param("limit").empty() ? 20 : std::stoul(param("limit"));
    Json outputs = Json::array();
    for (std::size_t i = start; i < tx.outputs.size() && i < start + limit; ++i) {
        Json o = {{"value", tx.outputs[i].value}, {"script", tx.outputs[i].script}};
        if (!tx.outputs[i].spentBy.empty()) o["spent_by"] = tx.outputs[i].spentBy;
        outputs.push_back(o);
    }
    Json body = {{"hash", hash},
                 {"block_height", confirmations > 0 ? tx.blockHeight : -1},
                 {"confirmations", confirmations},
                 {"double_spend", false},
                 {"vout_sz", tx.outputs.size()},
                 {"outputs", outputs}};
    if (param("includeHex") == "true" && !tx.rawHex.empty()) body["hex"] = tx.rawHex;
    return Reply::json(body);
}

int BtcIndexerDouble::sendCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(verdicts_.size());
}

std::vector<std::string> BtcIndexerDouble::sendVerdicts() const {
    std::lock_guard lock(mutex_);
    return verdicts_;
}

std::vector<std::string> BtcIndexerDouble::broadcastHashes() const {
    std::lock_guard lock(mutex_);
    return broadcast_;
}

chainlib::test::Reply BtcIndexerDouble::handleNew(const chainlib::test::RecordedRequest& r) {
    using chainlib::test::Reply;
    const std::string& body = r.body;
    {
        std::lock_guard lock(mutex_);
        if (nextNewStatus_ != 0) return Reply{std::exchange(nextNewStatus_, 0), nextNewBody_};
    }
    Json request;
    try {
        request = Json::parse(body);
    } catch (const std::exception&) {
        return Reply{400, errorBody("Couldn't deserialize request: invalid character")};
    }
    const auto& ins = request.value("inputs", Json::array());
    const auto& outs = request.value("outputs", Json::array());
    // Named outputs first, then the address the indexer may add outputs of: nothing else.
    if (!ins.is_array() || ins.empty() || ins.back() != Json{{"addresses", Json::array({config_.ownerAddress})}} ||
        outs.empty() || request.value("preference", "") != "medium") {
        return Reply{400, errorBody("Unable to find a transaction to spend for address.")};
    }
    std::vector<BtcUtxo> named;
    {
        std::lock_guard lock(mutex_);
        std::string why;
        auto found = namedInputs(ins, why);
        if (!found) return Reply{400, errorBody(why)};
        named = std::move(*found);
    }

    btc::UnsignedTx tx;
    tx.version = config_.version;
    Json outputs = Json::array();
    std::uint64_t wanted = 0;
    for (const auto& o : outs) {
        btc::TxOutput out;
        if (!o.contains("value") || !o["value"].is_number_unsigned()) {
            return Reply{400, errorBody("Couldn't deserialize request: json: cannot unmarshal value")};
        }
        out.value = o["value"].get<std::uint64_t>();
        Json shown = {{"value", out.value}};
        if (o.value("script_type", "") == "null-data") {
            const Bytes data = chainlib::fromHex(o.value("data_hex", ""));
            out.script = btc::nullDataScript(data);
            shown["addresses"] = nullptr;
            shown["script_type"] = "null-data";
            shown["data_hex"] = chainlib::toHex(data);
            shown["data_string"] = chainlib::toString(data);
        } else {
            const auto addrs = o.value("addresses", Json::array());
            try {
                out.script = scriptOf(addrs.at(0).get<std::string>(), config_.segwit);
            } catch (const std::exception&) {
                return Reply{400, errorBody("Unable to create output to address.")};
            }
            shown["addresses"] = addrs;
            shown["script_type"] = config_.segwit ? "pay-to-witness-pubkey-hash" : "pay-to-pubkey-hash";
        }
        shown["script"] = chainlib::toHex(out.script);
        wanted += out.value;
        tx.outputs.push_back(out);
        outputs.push_back(shown);
    }

    Json inputs = Json::array();
    std::uint64_t gathered = 0;
    std::vector<BtcUtxo> offered = named;
    {
        std::lock_guard lock(mutex_);
        for (const auto& u : offered_) {
            const bool isNamed = std::any_of(named.begin(), named.end(), [&](const BtcUtxo& n) {
                return n.prevHash == u.prevHash && n.outputIndex == u.outputIndex;
            });
            // The change of a transaction it does not show yet is not offered either.
            const auto funding = known_.find(u.prevHash);
            const bool hidden = funding != known_.end() && funding->second.taken && !funding->second.shown;
            if (!isNamed && !hidden) offered.push_back(u);
        }
    }
    const auto feeFor = [this](std::size_t inputs) { return config_.fee + config_.feePerInput * inputs; };
    for (std::size_t k = 0; k < offered.size(); ++k) {
        const BtcUtxo& u = offered[k];
        // Every named output is spent; others only while the amount and fee are not covered.
        if (k >= named.size() && gathered >= wanted + feeFor(tx.inputs.size())) break;
        btc::TxInput in;
        in.prevHash = chainlib::fromHex(u.prevHash);
        std::reverse(in.prevHash.begin(), in.prevHash.end());
        in.outputIndex = u.outputIndex;
        in.value = u.value;
        tx.inputs.push_back(in);
        gathered += u.value;
        inputs.push_back({{"prev_hash", u.prevHash}, {"output_index", u.outputIndex}, {"output_value", u.value},
                          {"sequence", 4294967295U}, {"addresses", {config_.ownerAddress}},
                          {"script_type", config_.segwit ? "pay-to-witness-pubkey-hash" : "pay-to-pubkey-hash"}, {"age", 812345}});
    }
    const std::uint64_t fee = feeFor(tx.inputs.size());
    if (gathered < wanted + fee) {
        const auto missing = static_cast<std::int64_t>(gathered) - static_cast<std::int64_t>(wanted + fee);
        return Reply{400, Json{{"errors", {{{"error", "Not enough funds in " + std::to_string(tx.inputs.size()) + " inputs to pay for " +
                                               std::to_string(outs.size()) + " outputs, missing " + std::to_string(missing) + "."}},
                                {{"error", "Not enough funds after fees in 0 inputs to pay for 0 outputs, missing " +
                                               std::to_string(missing) + "."}}}},
                    {"tx", {{"fees", fee}}}}
                              .dump()};
    }
    if (gathered > wanted + fee) {
        btc::TxOutput change{gathered - wanted - fee, scriptOf(config_.ownerAddress, config_.segwit)};
        tx.outputs.push_back(change);
        outputs.push_back({{"value", change.value}, {"script", chainlib::toHex(change.script)},
                           {"addresses", {config_.ownerAddress}},
                           {"script_type", config_.segwit ? "pay-to-witness-pubkey-hash" : "pay-to-pubkey-hash"}});
    }

    const auto ownHash = chainlib::hash160(config_.ownerPublicKey);
    const Bytes scriptCode = btc::p2pkhScript(ownHash);
    Built built;
    Json tosign = Json::array();
    for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
        built.hashes.push_back(config_.segwit ? btc::segwitV0Sighash(tx, i, scriptCode) : btc::legacySighash(tx, i, scriptCode));
        tosign.push_back(chainlib::toHex(built.hashes.back()));
    }
    const std::string hash = reversedHex(chainlib::doubleSha256(btc::serializeTx(tx)));
    Json addresses = Json::array({config_.ownerAddress});
    built.skeleton = {
        {"tx",
         {{"block_height", -1}, {"block_index", -1}, {"hash", hash}, {"addresses", addresses}, {"total", wanted},
          {"fees", fee}, {"size", btc::baseSize(tx)}, {"vsize", btc::baseSize(tx)}, {"preference", "medium"},
          {"relayed_by", "127.0.0.1"}, {"received", "2026-12-14T08:30:00.000000000Z"}, {"ver", tx.version},
          {"lock_time", 0}, {"double_spend", false}, {"vin_sz", tx.inputs.size()}, {"vout_sz", tx.outputs.size()},
          {"confirmations", 0}, {"inputs", inputs}, {"outputs", outputs}}},
        {"tosign", tosign}};

    Json answer = built.skeleton;
    std::lock_guard lock(mutex_);
    built_[hash] = std::move(built);
    if (tamper_) tamper_(answer);
    return Reply{201, answer.dump()};
}

std::string BtcIndexerDouble::checkSignatures(const Json& skeleton, const Built& built) const {
    const auto& sigs = skeleton.value("signatures", Json::array());
    const auto& keys = skeleton.value("pubkeys", Json::array());
    if (sigs.size() != built.hashes.size() || keys.size() != built.hashes.size()) return "signature count";
    for (std::size_t i = 0; i < built.hashes.size(); ++i) {
        if (!sigs[i].is_string() || !keys[i].is_string()) return "not text";
        if (keys[i].get<std::string>() != chainlib::toHex(config_.ownerPublicKey)) return "foreign public key";
        Bytes sig = chainlib::fromHex(sigs[i].get<std::string>());
        if (config_.sighashByteInSignature) {
            if (sig.empty() || sig.back() != 0x01) return "sighash byte missing";
            sig.pop_back();
        }
        if (!strictLowSDer(sig)) return "not strict low-S DER";
        if (!chainlib::secp256k1::verifyDer(config_.ownerPublicKey, built.hashes[i], sig)) return "signature does not verify";
    }
    return "";
}

std::optional<std::vector<BtcUtxo>> BtcIndexerDouble::namedInputs(const Json& inputs, std::string& why) const {
    std::vector<BtcUtxo> named;
    const Bytes ownScript = scriptOf(config_.ownerAddress, config_.segwit);
    for (std::size_t i = 0; i + 1 < inputs.size(); ++i) {
        const Json& in = inputs[i];
        if (!in.is_object() || in.size() != 2 || !in.contains("prev_hash") || !in["prev_hash"].is_string() ||
            !in.contains("output_index") || !in["output_index"].is_number_unsigned()) {
            why = "Couldn't deserialize request: bad input " + std::to_string(i);
            return std::nullopt;
        }
        const std::string prev = in["prev_hash"];
        const auto index = in["output_index"].get<std::uint64_t>();
        auto funding = known_.find(prev);
        if (prev.size() != 64 || funding == known_.end() || index >= funding->second.outputs.size() ||
            funding->second.outputs[index].script != chainlib::toHex(ownScript)) {
            why = "Unable to find output " + prev + ":" + std::to_string(index) + " of the address.";
            return std::nullopt;
        }
        const bool again = std::any_of(named.begin(), named.end(),
                                       [&](const BtcUtxo& u) { return u.prevHash == prev && u.outputIndex == index; });
        if (again) {
            why = "Input " + prev + ":" + std::to_string(index) + " is named twice.";
            return std::nullopt;
        }
        named.push_back({prev, static_cast<std::uint32_t>(index), funding->second.outputs[index].value, funding->second.rawHex});
    }
    return named;
}

chainlib::test::Reply BtcIndexerDouble::handleSend(const chainlib::test::RecordedRequest& r) {
    using chainlib::test::Reply;
    const std::string& body = r.body;
    auto t = r.params.find("token");
    const std::string token = t == r.params.end() ? "" : t->second;
    if (token != config_.token) {
        return Reply{401, errorBody("Token " + token + " is invalid.")};
    }
    Json skeleton;
    try {
        skeleton = Json::parse(body);
    } catch (const std::exception&) {
        return Reply{400, errorBody("Couldn't deserialize request: invalid character")};
    }
    std::lock_guard lock(mutex_);
    const std::string hash = skeleton.value("tx", Json::object()).value("hash", "");
    auto it = built_.find(hash);
    const std::string verdict = it == built_.end() ? "unknown transaction" : checkSignatures(skeleton, it->second);
    verdicts_.push_back(verdict);
    if (!verdict.empty()) {
        return Reply{400, errorBody("Error validating generated transaction: Error running script for input 0: " + verdict + ".")};
    }
    // What the indexer assembles from the signatures: the sighash byte after each, the key, in
    // the input's script (legacy) or witness.
    btc::RawTx raw;
    raw.tx = btc::parseSkeletonTx(it->second.skeleton["tx"]);
    for (std::size_t i = 0; i < raw.tx.inputs.size(); ++i) {
        Bytes sig = chainlib::fromHex(skeleton["signatures"][i].get<std::string>());
        if (!config_.sighashByteInSignature) sig.push_back(0x01);
        if (config_.segwit) {
            raw.inputScripts.emplace_back();
            raw.witnesses.push_back({sig, config_.ownerPublicKey});
        } else {
            Bytes script = push(sig);
            const Bytes key = push(config_.ownerPublicKey);
            script.insert(script.end(), key.begin(), key.end());
            raw.inputScripts.push_back(script);
            raw.witnesses.emplace_back();
        }
    }
    return take(it->second, raw);
}

chainlib::test::Reply BtcIndexerDouble::handlePush(const chainlib::test::RecordedRequest& r) {
    using chainlib::test::Reply;
    auto t = r.params.find("token");
    const std::string token = t == r.params.end() ? "" : t->second;
    if (token != config_.token) return Reply{401, errorBody("Token " + token + " is invalid.")};
    btc::RawTx raw;
    try {
        const Json body = Json::parse(r.body);
        if (!body.is_object() || body.size() != 1 || !body.contains("tx") || !body["tx"].is_string())
            throw std::runtime_error("not {\"tx\": hex}");
        const std::string hex = body["tx"];
        if (hex.empty() || hex != chainlib::toHex(chainlib::fromHex(hex))) throw std::runtime_error("not lowercase hex");
        raw = parse(hex);
    } catch (const std::exception& e) {
        return Reply{400, errorBody(std::string("Couldn't deserialize request: ") + e.what())};
    }
    std::lock_guard lock(mutex_);
    // Only transactions it assembled: it knows what each input spends, so each signature is checked.
    auto it = built_.find(btc::txid(btc::serializeTx(raw.tx)));
    std::string verdict = it == built_.end() ? "unknown transaction" : "";
    for (std::size_t i = 0; verdict.empty() && i < raw.tx.inputs.size(); ++i) {
        // A P2WPKH spend is <sig> <key> in the witness; a P2PKH one the same behind direct pushes.
        std::vector<Bytes> items = raw.witnesses[i];
        if (!config_.segwit) {
            const Bytes& script = raw.inputScripts[i];
            for (std::size_t at = 0; at < script.size() && script[at] <= 75 && at + 1 + script[at] <= script.size();
                 at += 1 + script[at])
                items.emplace_back(script.begin() + at + 1, script.begin() + at + 1 + script[at]);
        }
        bool wellFormed = items.size() == 2;
        if (config_.segwit) {
            wellFormed = wellFormed && raw.inputScripts[i].empty();
        } else if (wellFormed) {
            Bytes pushed = push(items[0]);
            const Bytes key = push(items[1]);
            pushed.insert(pushed.end(), key.begin(), key.end());
            wellFormed = raw.witnesses[i].empty() && pushed == raw.inputScripts[i];
        }
        if (!wellFormed) {
            verdict = config_.segwit ? "not a P2WPKH spend" : "not a P2PKH spend";
        } else if (items[1] != config_.ownerPublicKey) {
            verdict = "foreign public key";
        } else if (Bytes sig = items[0]; sig.empty() || sig.back() != 0x01) {
            verdict = "sighash byte missing";
        } else if (sig.pop_back(); !strictLowSDer(sig)) {
            verdict = "not strict low-S DER";
        } else if (!chainlib::secp256k1::verifyDer(config_.ownerPublicKey, it->second.hashes[i], sig)) {
            verdict = "signature does not verify";
        }
    }
    verdicts_.push_back(verdict);
    if (!verdict.empty()) return Reply{400, errorBody("Error validating transaction: " + verdict + ".")};
    return take(it->second, raw);
}

chainlib::test::Reply BtcIndexerDouble::take(const Built& built, const btc::RawTx& raw) {
    using chainlib::test::Reply;
    if (nextSendReply_) {
        Reply lost = std::move(*nextSendReply_);
        nextSendReply_.reset();
        return lost;
    }
    const std::string finalHash = btc::txid(raw);
    Json answer = {{"tx", built.skeleton["tx"]}};
    answer["tx"]["hash"] = finalHash;
    Known sent;
    for (const auto& in : raw.tx.inputs)
        sent.spends.emplace_back(chainlib::toHex(Bytes(in.prevHash.rbegin(), in.prevHash.rend())), in.outputIndex);
    if (const std::string refusal = nodeRefusal(finalHash, sent.spends); !refusal.empty()) {
        verdicts_.back() = refusal;
        return Reply{400, errorBody("Error sending generated transaction: " + refusal + ".")};
    }
    if (std::find(broadcast_.begin(), broadcast_.end(), finalHash) == broadcast_.end()) broadcast_.push_back(finalHash);

    for (const auto& o : raw.tx.outputs) sent.outputs.push_back({o.value, chainlib::toHex(o.script), ""});
    sent.rawHex = chainlib::toHex(btc::serializeSigned(raw));
    sent.shown = std::exchange(nextShown_, true);
    sent.taken = true;
    for (const auto& [prev, index] : sent.spends) known_.at(prev).outputs.at(index).spentBy = finalHash;
    // Its change is the owner's to spend at once, as real indexers offer unconfirmed outputs.
    const std::string ownScript = chainlib::toHex(scriptOf(config_.ownerAddress, config_.segwit));
    for (std::uint32_t i = 0; i < sent.outputs.size(); ++i) {
        if (sent.outputs[i].script == ownScript && !offering(finalHash, i))
            offered_.push_back({finalHash, i, sent.outputs[i].value, sent.rawHex});
    }
    know(finalHash, std::move(sent));
    if (auto lose = std::exchange(afterAccepting_, nullptr)) return lose(answer);
    return Reply{201, answer.dump()};
}

}  // namespace doubles

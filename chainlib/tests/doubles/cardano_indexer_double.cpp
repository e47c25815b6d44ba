#include "cardano_indexer_double.h"

#include "chains/cardano/cardano_address.h"
#include "chains/cardano/cardano_legacy.h"
#include "chains/cardano/cbor.h"

#include <chainlib/ed25519.h>
#include <chainlib/encoding.h>
#include <chainlib/hash.h>

#include <set>

namespace chainlib::test {
namespace {

Reply errorObject(int status, const std::string& error, const std::string& message) {
    return Reply::json({{"status_code", status}, {"error", error}, {"message", message}}, status);
}

using cbor::Item;

const Item& untag(const Item& i) { return i.kind == Item::Kind::tag && i.value == 258 ? i.items[0] : i; }

struct Value {
    BigInt lovelace;
    std::map<std::string, BigInt> tokens;
};

Value readValue(const Item& v) {
    Value out;
    if (v.isUint()) {
        out.lovelace = v.value;
        return out;
    }
    if (v.kind != Item::Kind::array || v.items.size() != 2) throw std::runtime_error("bad value");
    out.lovelace = v.items[0].value;
    const Item& assets = v.items[1];
    for (std::size_t p = 0; p + 1 < assets.items.size(); p += 2) {
        const std::string policy = toHex(assets.items[p].data);
        const Item& names = assets.items[p + 1];
        for (std::size_t n = 0; n + 1 < names.items.size(); n += 2) {
            out.tokens[policy + toHex(names.items[n].data)] += names.items[n + 1].value;
        }
    }
    return out;
}

}  // namespace

Json amountList(const BigInt& lovelace, const std::map<std::string, BigInt>& tokens) {
    Json list = Json::array({{{"unit", "lovelace"}, {"quantity", toDecimalString(lovelace)}}});
    for (const auto& [unit, q] : tokens) list.push_back({{"unit", unit}, {"quantity", toDecimalString(q)}});
    return list;
}

CardanoIndexerDouble::CardanoIndexerDouble(std::string id) : projectId(std::move(id)) {
    http.handle("POST", "/api/v0/tx/submit", [this](const RecordedRequest& r) { return submit(r); });
    http.handle("GET", "/api/v0/blocks/latest", [this](const RecordedRequest&) { return latestBlock(); });
    serveParameters();
}

void CardanoIndexerDouble::serveParameters() {
    http.reply("GET", "/api/v0/epochs/latest/parameters",
               Reply::json({{"min_fee_a", static_cast<long>(minFeeA)},
                            {"min_fee_b", static_cast<long>(minFeeB)},
                            {"coins_per_utxo_size", toDecimalString(coinsPerUtxoByte)},
                            {"max_tx_size", 16384},
                            {"min_fee_ref_script_cost_per_byte", refScriptCostPerByte}}));
}

void CardanoIndexerDouble::addScript(const std::string& hash, const std::string& type,
                                     std::optional<std::uint64_t> serialisedSize, std::optional<std::uint64_t> chargedSize) {
    http.reply("GET", "/api/v0/scripts/" + hash,
               Reply::json({{"script_hash", hash},
                            {"type", type},
                            {"serialised_size", serialisedSize ? Json(*serialisedSize) : Json()}}));
    std::lock_guard lock(mutex_);
    chargedScriptSizes_[hash] = chargedSize.value_or(serialisedSize.value_or(0));
}

BigInt CardanoIndexerDouble::ledgerReferenceScriptFee(const BigInt& priceNumerator, const BigInt& priceDenominator,
                                                      std::uint64_t size) {
    // Over the common denominator d * 5^steps: step k of the full ones costs
    // 25600 * n * 6^k * 5^(steps - k), the rest r * n * 6^steps.
    const std::uint64_t steps = size / 25600, rest = size % 25600;
    BigInt sum = 0;
    for (std::uint64_t k = 0; k < steps; ++k)
        sum += 25600 * priceNumerator * boost::multiprecision::pow(BigInt(6), static_cast<unsigned>(k)) *
               boost::multiprecision::pow(BigInt(5), static_cast<unsigned>(steps - k));
    sum += rest * priceNumerator * boost::multiprecision::pow(BigInt(6), static_cast<unsigned>(steps));
    return sum / (priceDenominator * boost::multiprecision::pow(BigInt(5), static_cast<unsigned>(steps)));
}

void CardanoIndexerDouble::setTotal(const std::string& address, const Json& received, const Json& sent) {
    http.reply("GET", "/api/v0/addresses/" + address + "/total",
               Reply::json({{"address", address}, {"received_sum", received}, {"sent_sum", sent}, {"tx_count", 3}}));
}

void CardanoIndexerDouble::setUnknown(const std::string& address) {
    const Reply notFound = errorObject(404, "Not Found", "The requested component has not been found.");
    http.reply("GET", "/api/v0/addresses/" + address + "/total", notFound);
    http.reply("GET", "/api/v0/addresses/" + address + "/utxos", notFound);
}

void CardanoIndexerDouble::addUtxo(DoubleUtxo utxo) {
    const std::string address = utxo.address;
    const std::string hash = utxo.txHash;
    std::lock_guard lock(mutex_);
    utxos_.push_back(std::move(utxo));
    http.handle("GET", "/api/v0/addresses/" + address + "/utxos",
                [this, address](const RecordedRequest& r) { return utxos(address, r); });
    http.handle("GET", "/api/v0/txs/" + hash + "/utxos", [this, hash](const RecordedRequest&) { return transactionOutputs(hash); });
}

void CardanoIndexerDouble::serveTransaction(const std::string& hash) {
    http.handle("GET", "/api/v0/txs/" + hash, [this, hash](const RecordedRequest&) { return transaction(hash); });
}

void CardanoIndexerDouble::afterAccepting(std::function<Reply(const std::string&)> answer, bool onChain) {
    std::lock_guard lock(mutex_);
    afterAccepting_ = std::move(answer);
    nextOnChain_ = onChain;
}

void CardanoIndexerDouble::loseNextSubmission(Reply reply) {
    std::lock_guard lock(mutex_);
    lostSubmission_ = std::move(reply);
}

void CardanoIndexerDouble::dropFromPool(const std::string& hash) {
    std::lock_guard lock(mutex_);
    taken_.at(hash).dropped = true;
}

void CardanoIndexerDouble::confirm(const std::string& hash) {
    std::lock_guard lock(mutex_);
    Taken& tx = taken_.at(hash);
    if (!tx.height) tx.height = ++tip_;
}

void CardanoIndexerDouble::spendElsewhere(const std::string& txHash, std::uint64_t index, const std::string& byHash) {
    {
        std::lock_guard lock(mutex_);
        spentElsewhere_[{txHash, index}] = byHash;
        if (!heightLocked(byHash)) elsewhereHeights_[byHash] = ++tip_;
    }
    serveTransaction(byHash);
}

void CardanoIndexerDouble::addBlocks(std::int64_t count) {
    std::lock_guard lock(mutex_);
    tip_ += count;
}

std::optional<std::int64_t> CardanoIndexerDouble::heightLocked(const std::string& hash) const {
    if (const auto it = taken_.find(hash); it != taken_.end()) return it->second.height;
    if (const auto it = elsewhereHeights_.find(hash); it != elsewhereHeights_.end()) return it->second;
    return std::nullopt;
}

void CardanoIndexerDouble::setTxIndexLag(std::int64_t blocks) {
    std::lock_guard lock(mutex_);
    txIndexLag_ = blocks;
}

void CardanoIndexerDouble::setTipLags(std::vector<std::int64_t> lags) {
    std::lock_guard lock(mutex_);
    tipLags_ = std::move(lags);
    nextTipAnswer_ = 0;
}

void CardanoIndexerDouble::setListsSpentOutputs(bool lists) {
    std::lock_guard lock(mutex_);
    listsSpent_ = lists;
}

void CardanoIndexerDouble::setAllSpentCheck(bool on) {
    std::lock_guard lock(mutex_);
    allSpentCheck_ = on;
}

void CardanoIndexerDouble::postTwiceNext() {
    std::lock_guard lock(mutex_);
    postTwice_ = true;
}

std::string CardanoIndexerDouble::consumerOnChain(const std::string& txHash, std::uint64_t index) const {
    if (auto it = spentElsewhere_.find({txHash, index}); it != spentElsewhere_.end()) return it->second;
    for (const auto& [hash, tx] : taken_) {
        if (!tx.height) continue;
        for (const auto& in : tx.inputs)
            if (in.first == txHash && in.second == index) return hash;
    }
    return "";
}

bool CardanoIndexerDouble::spentLocked(const std::string& txHash, std::uint64_t index) const {
    if (!consumerOnChain(txHash, index).empty()) return true;
    for (const auto& [id, tx] : taken_)
        for (const auto& earlier : tx.inputs)
            if (!tx.dropped && earlier == std::make_pair(txHash, index)) return true;
    return false;
}

Reply CardanoIndexerDouble::transaction(const std::string& hash) {
    std::lock_guard lock(mutex_);
    const auto height = heightLocked(hash);
    if (!height || *height + txIndexLag_ > tip_)
        return errorObject(404, "Not Found", "The requested component has not been found.");
    return Reply::json({{"hash", hash}, {"block", toHex(sha256(asBytes("block" + std::to_string(*height))))},
                        {"block_height", *height}, {"slot", *height * 20}, {"index", 0}});
}

Reply CardanoIndexerDouble::latestBlock() {
    std::lock_guard lock(mutex_);
    const std::int64_t lag = tipLags_.empty() ? 0 : tipLags_[nextTipAnswer_++ % tipLags_.size()];
    const std::int64_t height = tip_ - lag;
    return Reply::json({{"hash", toHex(sha256(asBytes("block" + std::to_string(height))))}, {"height", height},
                        {"slot", height * 20}, {"confirmations", 0}});
}

Reply CardanoIndexerDouble::transactionOutputs(const std::string& hash) {
    std::lock_guard lock(mutex_);
    Json outputs = Json::array();
    for (const auto& u : utxos_) {
        if (u.txHash != hash) continue;
        const std::string consumer = consumerOnChain(hash, u.index);
        outputs.push_back({{"address", u.address}, {"amount", amountList(u.lovelace, u.tokens)}, {"output_index", u.index},
                           {"consumed_by_tx", consumer.empty() ? Json() : Json(consumer)}});
    }
    return Reply::json({{"hash", hash}, {"inputs", Json::array()}, {"outputs", outputs}});
}

Reply CardanoIndexerDouble::utxos(const std::string& address, const RecordedRequest& r) {
    if (r.header("project_id").value_or("") != projectId) return errorObject(403, "Forbidden", "Invalid project token.");
    std::size_t page = 1, count = 100;
    if (auto it = r.params.find("page"); it != r.params.end()) page = std::stoul(it->second);
    if (auto it = r.params.find("count"); it != r.params.end()) count = std::stoul(it->second);
    if (page == 0 || count == 0 || count > maxPageSize) return errorObject(400, "Bad Request", "Invalid paging.");
    std::lock_guard lock(mutex_);
    std::vector<const DoubleUtxo*> mine;
    for (const auto& u : utxos_)
        if (u.address == address && (listsSpent_ || consumerOnChain(u.txHash, u.index).empty())) mine.push_back(&u);
    Json list = Json::array();
    for (std::size_t i = (page - 1) * count; i < mine.size() && i < page * count; ++i) {
        const std::string& script = mine[i]->referenceScriptHash;
        list.push_back({{"address", address}, {"tx_hash", mine[i]->txHash}, {"output_index", mine[i]->index},
                        {"amount", amountList(mine[i]->lovelace, mine[i]->tokens)}, {"block", "b"},
                        {"data_hash", nullptr}, {"inline_datum", nullptr},
                        {"reference_script_hash", script.empty() ? Json() : Json(script)}});
    }
    return Reply::json(list);
}

std::vector<std::string> CardanoIndexerDouble::accepted() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

std::vector<std::string> CardanoIndexerDouble::refused() const {
    std::lock_guard lock(mutex_);
    return refused_;
}

Reply CardanoIndexerDouble::submit(const RecordedRequest& r) {
    bool twice = false;
    {
        std::lock_guard lock(mutex_);
        twice = std::exchange(postTwice_, false);
    }
    if (twice) submitOnce(r);
    return submitOnce(r);
}

Reply CardanoIndexerDouble::submitOnce(const RecordedRequest& r) {
    // The node names the ledger rule a transaction broke.
    auto refuse = [&](const std::string& why) {
        static const std::map<std::string, std::string> rules = {
            {"vkey signature", "InvalidWitnessesUTXOW"},  {"bootstrap signature", "InvalidWitnessesUTXOW"},
            {"no witness", "MissingVKeyWitnessesUTXOW"},   {"unknown input", "BadInputsUTxO"},
            {"input already spent", "BadInputsUTxO"},      {"input not witnessed by its owner", "MissingVKeyWitnessesUTXOW"},
            {"output below minimum", "BabbageOutputTooSmallUTxO"}, {"value not conserved", "ValueNotConservedUTxO"},
            {"tokens not conserved", "ValueNotConservedUTxO"}, {"fee too small", "FeeTooSmallUTxO"},
            {"auxiliary data hash", "ConflictingMetadataHash"}, {"too large", "MaxTxSizeUTxO"}};
        auto rule = rules.find(why);
        std::string message =
            rule == rules.end() ? "transaction read error " + why
                                : "transaction submit error ShelleyTxValidationError ShelleyBasedEraConway (ApplyTxError "
                                  "[ConwayUtxowFailure (UtxoFailure (" + rule->second + " ...))])";
        if (why == "all inputs spent")
            message = "transaction submit error ShelleyTxValidationError ShelleyBasedEraConway (ApplyTxError "
                      "[ConwayMempoolFailure \"All inputs are spent. Transaction has probably already been included\"])";
        std::lock_guard lock(mutex_);
        refused_.push_back(why);
        return errorObject(400, "Bad Request", message);
    };
    if (r.header("project_id").value_or("") != projectId) return errorObject(403, "Forbidden", "Invalid project token.");
    if (r.header("Content-Type").value_or("") != "application/cbor") return refuse("content type");
    try {
        const Bytes raw(r.body.begin(), r.body.end());
        if (raw.size() > 16384) return refuse("too large");
        const Item tx = cbor::decode(raw);
        if (tx.kind != Item::Kind::array || tx.items.size() != 4) return refuse("transaction shape");
        const Item& body = tx.items[0];
        const Item& witnesses = tx.items[1];
        const Bytes bodyHash = blake2b256(body.encoded);
        // Looked up by its id, it is not found until it is on the chain, taken or not.
        serveTransaction(toHex(bodyHash));

        // Every witness signs the body hash; collect the key hashes they prove.
        std::set<Bytes> signers, byronRoots;
        if (const Item* vkeys = witnesses.find(0)) {
            for (const Item& w : untag(*vkeys).items) {
                if (!ed25519::verify(w.items[0].data, bodyHash, w.items[1].data)) return refuse("vkey signature");
                signers.insert(cardano::keyHash(w.items[0].data));
            }
        }
        if (const Item* boots = witnesses.find(2)) {
            for (const Item& w : untag(*boots).items) {
                if (!ed25519::verify(w.items[0].data, bodyHash, w.items[1].data)) return refuse("bootstrap signature");
                byronRoots.insert(cardano::byronAddressRoot(w.items[0].data, w.items[2].data, w.items[3].data));
            }
        }
        if (signers.empty() && byronRoots.empty()) return refuse("no witness");
        {
            std::lock_guard lock(mutex_);
            if (lostSubmission_) {
                // Never reached the node; its look-up finds nothing.
                Reply lost = std::move(*lostSubmission_);
                lostSubmission_.reset();
                return lost;
            }
        }

        Value in, out;
        std::uint64_t scriptBytes = 0;  // of the reference scripts the spent outputs carry
        std::vector<std::pair<std::string, std::uint64_t>> inputs;
        std::string inputFault;  // refused once the lock is let go
        {
            std::lock_guard lock(mutex_);
            if (allSpentCheck_) {
                // Conway's mempool looks first whether any input is still unspent.
                bool anyUnspent = false;
                for (const Item& i : untag(*body.find(0)).items)
                    anyUnspent = anyUnspent || !spentLocked(toHex(i.items[0].data), i.items[1].value);
                if (!anyUnspent) inputFault = "all inputs spent";
            }
            for (const Item& i : untag(*body.find(0)).items) {
                if (!inputFault.empty()) break;
                const std::string hash = toHex(i.items[0].data);
                const std::uint64_t index = i.items[1].value;
                const DoubleUtxo* found = nullptr;
                for (const auto& u : utxos_) if (u.txHash == hash && u.index == index) found = &u;
                const bool spent = spentLocked(hash, index);
                if (!found) inputFault = "unknown input";
                else if (spent) inputFault = "input already spent";
                if (!inputFault.empty()) break;
                inputs.emplace_back(hash, index);
                auto addr = cardano::parseAddress(found->address);
                const bool owned = addr->kind == cardano::AddressKind::byron
                                       ? byronRoots.count(cardano::parseByron(found->address)->root) > 0
                                       : signers.count(Bytes(addr->bytes.begin() + 1, addr->bytes.begin() + 29)) > 0;
                if (!owned) {
                    inputFault = "input not witnessed by its owner";
                    break;
                }
                if (!found->referenceScriptHash.empty()) scriptBytes += chargedScriptSizes_.at(found->referenceScriptHash);
                in.lovelace += found->lovelace;
                for (const auto& [u, q] : found->tokens) in.tokens[u] += q;
            }
        }
        if (!inputFault.empty()) return refuse(inputFault);
        for (const Item& o : body.find(1)->items) {
            const Value v = readValue(o.items[1]);
            if (v.lovelace < (160 + o.encoded.size()) * coinsPerUtxoByte) return refuse("output below minimum");
            out.lovelace += v.lovelace;
            for (const auto& [u, q] : v.tokens) out.tokens[u] += q;
        }
        const BigInt fee = body.find(2)->value;
        if (in.lovelace != out.lovelace + fee) return refuse("value not conserved");
        if (in.tokens != out.tokens) return refuse("tokens not conserved");
        if (scriptBytes > 204800) return refuse("reference scripts too large");
        BigInt priceNumerator = 0, priceDenominator = 1;
        if (refScriptCostPerByte.is_number_integer()) {
            priceNumerator = refScriptCostPerByte.get<std::int64_t>();
        } else {
            // A number with a fraction, as written: digits over a power of ten.
            std::string text = refScriptCostPerByte.dump();
            const auto point = text.find('.');
            for (std::size_t i = point + 1; i < text.size(); ++i) priceDenominator *= 10;
            text.erase(point, 1);
            priceNumerator = BigInt(text);
        }
        if (fee < minFeeA * raw.size() + minFeeB + ledgerReferenceScriptFee(priceNumerator, priceDenominator, scriptBytes))
            return refuse("fee too small");
        if (const Item* auxHash = body.find(7)) {
            if (tx.items[3].kind == Item::Kind::simple || blake2b256(tx.items[3].encoded) != auxHash->data)
                return refuse("auxiliary data hash");
        }
        const std::string hash = toHex(bodyHash);
        std::function<Reply(const std::string&)> answer;
        {
            std::lock_guard lock(mutex_);
            accepted_.push_back(toHex(raw));
            Taken taken{inputs};
            if (std::exchange(nextOnChain_, false)) taken.height = ++tip_;
            taken_[hash] = std::move(taken);
            answer = std::exchange(afterAccepting_, nullptr);
        }
        if (answer) return answer(hash);
        return Reply::json(Json(hash));
    } catch (const std::exception& e) {
        return refuse(std::string("undecodable: ") + e.what());
    }
}

}  // namespace chainlib::test

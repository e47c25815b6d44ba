#pragma once
// What the Bitcoin-family tests share: the fixture accounts, chain objects over a loopback indexer
// and an indexer double holding the first fixture account's outputs.

#include <chainlib/chain.h>
#include <chainlib/chains/bitcoin/bitcoin.h>
#include <chainlib/encoding.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../doubles/btc_indexer_double.h"
#include "chains/bitcoin/btc_transaction.h"
#include "fixtures.h"

namespace btctest {

inline const char* kToken = "0123456789abcdef0123456789abcdef";
inline const char* kDashToken = "fedcba9876543210fedcba9876543210";
inline const std::vector<std::string> kChains = {"bitcoin", "litecoin", "dash"};

inline const chainlib::Json& fx() { return fixtures(); }
inline const chainlib::Json& me(const std::string& chain) { return fx()["keys"][0][chain]; }
inline const chainlib::Json& other(const std::string& chain) { return fx()["keys"][1][chain]; }

inline chainlib::ChainContext contextFor(const std::string& indexerUrl) {
    chainlib::ChainContext c;
    c.settings.values["bitcoin.indexerUrl"] = indexerUrl;
    c.settings.values["bitcoin.broadcastToken"] = kToken;
    c.settings.values["bitcoin.dashBroadcastToken"] = kDashToken;
    return c;
}

inline std::unique_ptr<chainlib::Bitcoin> makeChain(const std::string& chain, const chainlib::ChainContext& context) {
    if (chain == "litecoin") return std::make_unique<chainlib::Litecoin>(context);
    if (chain == "dash") return std::make_unique<chainlib::Dash>(context);
    return std::make_unique<chainlib::Bitcoin>(context);
}

inline std::unique_ptr<chainlib::Bitcoin> makeChain(const std::string& chain, const std::string& url = "") {
    return makeChain(chain, contextFor(url));
}

// How deep another transaction must be before it proves a payment gone, in the payment tests.
inline constexpr int kGoneDepth = 3;

// A chain whose log lines land in `log`. A lost answer is looked up four times, a millisecond
// apart: the count, not the time, decides.
inline std::unique_ptr<chainlib::Bitcoin> chainLogging(const std::string& chain, const std::string& url,
                                                       const std::shared_ptr<std::string>& log,
                                                       const std::string& broadcastToken = "") {
    chainlib::ChainContext c = contextFor(url);
    c.settings.values["bitcoin.lookupIntervalMs"] = "1";
    c.settings.values["bitcoin.lookupLimitMs"] = "3";
    c.settings.values["bitcoin.timeoutMs"] = "2000";
    c.settings.values["bitcoin.goneDepth"] = std::to_string(kGoneDepth);
    if (!broadcastToken.empty()) {
        c.settings.values[chain == "dash" ? "bitcoin.dashBroadcastToken" : "bitcoin.broadcastToken"] = broadcastToken;
    }
    c.settings.log = [log](const std::string& line) { *log += line + "\n"; };
    return makeChain(chain, c);
}

inline std::string key(const std::string& chain) { return me(chain)["privateKey"]; }
inline std::string to(const std::string& chain) { return other(chain)["address"]; }

#ifdef PELKO_BTC_ANSWERS_DIR
// A file of answers/: real transactions and the indexer's documented answers.
inline chainlib::Json answersFile(const std::string& name) {
    std::ifstream in(std::string(PELKO_BTC_ANSWERS_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return chainlib::Json::parse(text.str());
}

// Transactions in the forms only one network's nodes read (a HogEx, Dash special transactions).
inline const chainlib::Json& networkTransactions() {
    static const chainlib::Json data = answersFile("network_transactions.json");
    return data;
}

inline const chainlib::Json& networkTransaction(const std::string& description) {
    for (const auto& t : networkTransactions()["transactions"])
        if (t["description"] == description) return t;
    throw std::logic_error("no network transaction " + description);
}
#endif

// How `chain`'s nodes serialise a transaction.
inline chainlib::btc::Family familyOf(const std::string& chain) {
    return chain == "dash"       ? chainlib::btc::Family::dash
           : chain == "litecoin" ? chainlib::btc::Family::litecoin
                                 : chainlib::btc::Family::bitcoin;
}

inline std::string chainWord(const std::string& chain) {
    return chain == "bitcoin" ? "btc" : chain == "litecoin" ? "ltc" : "dash";
}

// The shapes of the transactions that pay an account on `chain`, as its network's wallets send
// them: SegWit ones of every kind, legacy ones and ones mixing both on Bitcoin and Litecoin;
// legacy on Dash, which has no SegWit.
inline std::vector<doubles::FundingShape> fundingShapes(const std::string& chain) {
    using doubles::FundingShape;
    if (chain == "dash") return {FundingShape::legacy};
    return {FundingShape::p2wpkh, FundingShape::p2shP2wpkh, FundingShape::p2tr, FundingShape::mixed, FundingShape::legacy};
}

// Outputs of these values paying the first fixture phrase's account, each in a funding
// transaction of its own, of the chain's shapes in turn.
inline std::vector<doubles::BtcUtxo> fundingFor(const std::string& chain, const std::vector<std::uint64_t>& values) {
    std::vector<doubles::BtcUtxo> out;
    const chainlib::Bytes script = chainlib::fromHex(me(chain)["script"].get<std::string>());
    const auto shapes = fundingShapes(chain);
    for (std::uint32_t i = 0; i < values.size(); ++i) {
        const std::string raw = doubles::makePrevTx(script, i % 2, values[i], i, shapes[i % shapes.size()]);
        out.push_back({doubles::txIdOf(raw), i % 2, values[i], raw});
    }
    return out;
}

// `count` outputs of `value` paying the first fixture phrase's account, all in one funding
// transaction (the indexer is asked for it once, however many of them a payment spends).
inline std::vector<doubles::BtcUtxo> batchFundingFor(const std::string& chain, std::uint32_t count, std::uint64_t value) {
    const std::vector<chainlib::btc::TxOutput> outputs(count, {value, chainlib::fromHex(me(chain)["script"].get<std::string>())});
    const std::string raw = doubles::makeFundingTx(outputs, 0x5a, fundingShapes(chain)[0]);
    std::vector<doubles::BtcUtxo> out;
    for (std::uint32_t i = 0; i < count; ++i) out.push_back({doubles::txIdOf(raw), i, value, raw});
    return out;
}

// The set-up of an indexer for `chain` holding outputs of the first fixture phrase's account, of
// these values.
inline doubles::BtcIndexerDouble::Config configFor(const std::string& chain, const std::vector<std::uint64_t>& values) {
    doubles::BtcIndexerDouble::Config c;
    c.chainName = chainWord(chain);
    c.segwit = chain != "dash";
    c.sighashByteInSignature = chain != "dash";
    c.ownerAddress = me(chain)["address"];
    c.ownerPublicKey = chainlib::fromHex(me(chain)["publicKey"].get<std::string>());
    c.token = chain == "dash" ? kDashToken : kToken;
    c.utxos = fundingFor(chain, values);
    return c;
}

inline std::unique_ptr<doubles::BtcIndexerDouble> indexerFor(const std::string& chain,
                                                            const std::vector<std::uint64_t>& values = {300000}) {
    return std::make_unique<doubles::BtcIndexerDouble>(configFor(chain, values));
}

inline std::vector<chainlib::OutPoint> outPoints(const std::vector<doubles::BtcUtxo>& utxos) {
    std::vector<chainlib::OutPoint> out;
    for (const auto& u : utxos) out.push_back({u.prevHash, u.outputIndex});
    return out;
}

// The requests whose path ends in `suffix`.
inline std::vector<chainlib::test::RecordedRequest> requestsTo(const doubles::BtcIndexerDouble& d,
                                                               const std::string& suffix) {
    std::vector<chainlib::test::RecordedRequest> out;
    for (const auto& r : d.requests()) {
        if (r.path.size() >= suffix.size() && r.path.compare(r.path.size() - suffix.size(), suffix.size(), suffix) == 0) {
            out.push_back(r);
        }
    }
    return out;
}

}  // namespace btctest

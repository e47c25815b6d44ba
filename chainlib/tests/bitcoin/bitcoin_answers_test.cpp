// The family's readers on answers as they really come: mainnet transactions from independent
// libraries' test data and the example answers the indexer documents for the endpoints the wallet
// calls. Fields a provider adds are read past; a shape no reader knows is refused, never read as
// a figure.

#include <gtest/gtest.h>

#include <chainlib/encoding.h>
#include <chainlib/hash.h>
#include <chainlib/secp256k1.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bitcoin_test_support.h"
#include "chains/bitcoin/btc_transaction.h"
#include "chains/bitcoin/skeleton_check.h"
#include "doubles/http_double.h"
#include "doubles/send_outcome.h"

using namespace chainlib;
using namespace btctest;
using chainlib::test::Reply;

namespace {

const Json& mainnet() {
    static const Json data = answersFile("mainnet_transactions.json");
    return data;
}

const Json& documented() {
    static const Json data = answersFile("blockcypher.json");
    return data;
}

std::string reversedHex(const Bytes& internal) { return toHex(Bytes(internal.rbegin(), internal.rend())); }

}  // namespace

// Each transaction is named by the hash of its form without witnesses, whichever form is read, and
// its outputs are the same in both; written back, it is byte for byte what was read. Dash, which
// has no SegWit, reads the form without witnesses.
TEST(BitcoinAnswers, MainnetTransactionsReadInEitherFormUnderTheirIds) {
    for (const auto& t : mainnet()["transactions"]) {
        SCOPED_TRACE(t["description"].get<std::string>());
        for (const auto family : {btc::Family::bitcoin, btc::Family::litecoin, btc::Family::dash}) {
            const Bytes bytes = fromHex(t["hex"].get<std::string>());
            const bool witnessForm = bytes.size() > 5 && bytes[4] == 0x00 && bytes[5] == 0x01;
            if (family == btc::Family::dash && witnessForm) continue;
            const btc::RawTx raw = btc::parseRawTx(bytes, family);
            EXPECT_EQ(btc::txid(raw), t["txid"]);
            EXPECT_EQ(btc::serializeSigned(raw), bytes);
            ASSERT_EQ(raw.tx.outputs.size(), t["outputs"].size());
            for (std::size_t i = 0; i < raw.tx.outputs.size(); ++i) {
                EXPECT_EQ(raw.tx.outputs[i].value, t["outputs"][i]["value"].get<std::uint64_t>());
                EXPECT_EQ(toHex(raw.tx.outputs[i].script), t["outputs"][i]["script"]);
            }
            const Bytes plain = btc::serializeNoWitness(raw);
            if (t.contains("hexWithoutWitness")) {
                EXPECT_EQ(toHex(plain), t["hexWithoutWitness"]);
            }
            const btc::RawTx stripped = btc::parseRawTx(plain, family);
            EXPECT_EQ(btc::txid(stripped), t["txid"]);
            EXPECT_TRUE(btc::sameUnsigned(stripped.tx, raw.tx));
        }
    }
}

// A HogEx and Dash's special transactions read as their own network's nodes read them: named by
// the hash without witnesses and MWEB section, their outputs as the source gives them, written back
// byte for byte. The other networks' nodes refuse these bytes, and so does the reader for them.
TEST(BitcoinAnswers, NetworkTransactionsReadOnlyAsTheirOwnNodesReadThem) {
    const std::map<std::string, btc::Family> families = {
        {"bitcoin", btc::Family::bitcoin}, {"litecoin", btc::Family::litecoin}, {"dash", btc::Family::dash}};
    for (const auto& t : networkTransactions()["transactions"]) {
        for (const auto& [name, family] : families) {
            SCOPED_TRACE(t["description"].get<std::string>() + " read for " + name);
            const Bytes bytes = fromHex(t["hex"].get<std::string>());
            if (name != t["family"]) {
                EXPECT_THROW(btc::parseRawTx(bytes, family), std::runtime_error);
                continue;
            }
            const btc::RawTx raw = btc::parseRawTx(bytes, family);
            EXPECT_EQ(btc::txid(raw), t["txid"]);
            EXPECT_EQ(btc::serializeSigned(raw), bytes);
            if (t.contains("hexWithoutWitness")) {
                EXPECT_EQ(toHex(btc::serializeNoWitness(raw)), t["hexWithoutWitness"]);
            }
            EXPECT_FALSE(raw.mwebTransaction());
            ASSERT_EQ(raw.tx.outputs.size(), t["outputs"].size());
            for (std::size_t i = 0; i < raw.tx.outputs.size(); ++i) {
                EXPECT_EQ(raw.tx.outputs[i].value, t["outputs"][i]["value"].get<std::uint64_t>());
                EXPECT_EQ(toHex(raw.tx.outputs[i].script), t["outputs"][i]["script"]);
            }
        }
    }
}

// A send whose indexer offers an output of a real SegWit, Taproot, HogEx or Dash special transaction
// of someone else's: the spent transaction is proven to be the one named, then refused for paying
// another script.
TEST(BitcoinAnswers, AMainnetTransactionPayingSomeoneElseIsProvenThenRefusedForItsScript) {
    std::vector<std::pair<Json, std::string>> cases;
    for (const auto& t : mainnet()["transactions"])
        for (const std::string chain : {"bitcoin", "litecoin"}) cases.emplace_back(t, chain);
    for (const auto& t : networkTransactions()["transactions"]) cases.emplace_back(t, t["family"]);
    for (const auto& [t, chain] : cases) {
        SCOPED_TRACE(chain + ": " + t["description"].get<std::string>());
        const std::size_t index = t["outputs"].size() - 1;
        const std::uint64_t value = t["outputs"][index]["value"];
        doubles::BtcIndexerDouble::Config config = configFor(chain, {});
        config.utxos = {{t["txid"], static_cast<std::uint32_t>(index), value, t["hex"]}};
        doubles::BtcIndexerDouble indexer(config);
        const auto out = chainlib::test::sendOutcome(
            [&] { return makeChain(chain, indexer.urlTemplate())->makeTransation(key(chain), to(chain), "1000"); });
        EXPECT_EQ(out.text,
                  "The indexer's transaction does not match the request: a spent output is not the account's or not of "
                  "the stated value");
        EXPECT_TRUE(requestsTo(indexer, "/txs/send").empty());
    }
}

// The chain, balance and transaction answers, as documented, read as the indexer means them.
TEST(BitcoinAnswers, TheIndexersDocumentedAnswersReadAsTheyMean) {
    const Json& doc = documented();
    chainlib::test::HttpDouble server;
    const std::string base = "/v1/btc/main";
    const std::string txid = doc["transaction"]["hash"];
    server.reply("GET", base, Reply::json(doc["chain"]));
    server.reply("GET", base + "/addrs/" + doc["balance"]["address"].get<std::string>() + "/balance", Reply::json(doc["balance"]));
    server.reply("GET", base + "/txs/" + txid, Reply::json(doc["transaction"]));
    auto btc = makeChain("bitcoin", server.url() + "/v1/#chainName#/main");

    EXPECT_EQ(btc->headHeight(), std::optional<std::uint64_t>(360060));
    EXPECT_EQ(btc->getBalance(doc["balance"]["address"]), "4433416");
    // In a block 86918 deep: mined.
    EXPECT_EQ(btc->paymentState(PaymentRecord{.hash = txid}), PaymentState::mined);
    // A payment that spent its output, shown nowhere: the output's "spent_by" names another
    // transaction the indexer does not answer for, which proves nothing but that the output is
    // held.
    const PaymentRecord held{.hash = std::string(64, 'a'), .outputs = {{txid, 0}}};
    EXPECT_EQ(btc->paymentState(held), PaymentState::pending);
}

// The documented transaction made, signed and pushed: the hash we compute for its one input is
// the one the indexer asks to have signed, the documented signature verifies against it, and the
// transaction assembled from it is the documented raw one, under the documented hash.
TEST(BitcoinAnswers, TheDocumentedSkeletonIsSignedAndNamedAsTheIndexerDoes) {
    const Json& doc = documented();
    const Bytes publicKey = fromHex(doc["signed"]["pubkeys"][0].get<std::string>());
    const auto keyHash = hash160(publicKey);
    btc::SkeletonExpectation expected;
    expected.ownPubKeyHash.assign(keyHash.begin(), keyHash.end());
    expected.ownScript = btc::p2pkhScript(expected.ownPubKeyHash);
    expected.segwit = false;
    expected.recipientScript = fromHex(doc["new"]["tx"]["outputs"][0]["script"].get<std::string>());
    expected.amount = 1000000;
    expected.maxFeePerVByte = 1000;
    // The change the indexer added pays the signing key.
    EXPECT_EQ(toHex(expected.ownScript), doc["new"]["tx"]["outputs"][1]["script"]);

    const btc::CheckedSkeleton checked = btc::checkSkeleton(doc["new"], expected);
    EXPECT_EQ(checked.fee, 12000u);
    ASSERT_EQ(checked.sighashes.size(), 1u);
    EXPECT_EQ(toHex(checked.sighashes[0]), doc["new"]["tosign"][0]);
    const Bytes der = fromHex(doc["signed"]["signatures"][0].get<std::string>());
    EXPECT_TRUE(secp256k1::verifyDer(publicKey, checked.sighashes[0], der));

    const std::vector<Bytes> inputScripts = {btc::p2pkhInputScript(der, publicKey)};
    const Bytes assembled = btc::serializeTx(checked.tx, &inputScripts);
    EXPECT_EQ(toHex(assembled), doc["push"]["request"]["tx"]);
    EXPECT_EQ(btc::txid(assembled), doc["push"]["answer"]["hash"]);
    const btc::RawTx pushed = btc::parseRawTx(fromHex(doc["push"]["request"]["tx"].get<std::string>()));
    EXPECT_EQ(reversedHex(pushed.tx.inputs[0].prevHash), doc["push"]["answer"]["inputs"][0]["prev_hash"]);
}

// Answers no reader knows: refused with the indexer's failure named, never a figure.
TEST(BitcoinAnswers, ShapesNoReaderKnowsAreRefusedNeverReadAsAFigure) {
    chainlib::test::HttpDouble server;
    auto btc = makeChain("bitcoin", server.url() + "/v1/#chainName#/main");
    struct Row {
        std::string body;
        std::optional<std::string> read;  // nullopt: refused
    };
    const std::vector<Row> balances = {
        {R"({"balance": 4433416, "txrefs": [], "tx_url": "https://x"})", "4433416"},
        {R"({"balance": "4433416"})", "4433416"},
        {R"({"balance": 4433416.0})", "4433416"},
        {R"({"balance": 123456789012345678901234567890})", "123456789012345678901234567890"},
        {R"({"balance": 1.5})", std::nullopt},
        {R"({"balance": -1})", std::nullopt},
        {R"({"balance": "12abc"})", std::nullopt},
        {R"({"balance": 1e300})", std::nullopt},
        {R"({"balance": null})", std::nullopt},
        {R"({"balance": [4433416]})", std::nullopt},
        {R"({"final_balance": 4433416})", std::nullopt},
        {R"([4433416])", std::nullopt},
    };
    for (const auto& row : balances) {
        SCOPED_TRACE("balance " + row.body);
        server.reply("GET", "/v1/btc/main/addrs/a/balance", Reply{200, row.body});
        if (row.read) {
            EXPECT_EQ(btc->getBalance("a"), *row.read);
        } else {
            EXPECT_THROW(btc->getBalance("a"), ChainError);
        }
    }
    const std::vector<Row> chains = {
        {R"({"name": "BTC.main", "height": 360060, "new_field": {"x": 1}})", "360060"},
        {R"({"height": -5})", std::nullopt},
        {R"({"height": 1.5})", std::nullopt},
        {R"({"height": "360060"})", std::nullopt},
        {R"({"height": 100000000000})", std::nullopt},
        {R"({"name": "BTC.main"})", std::nullopt},
        {R"([360060])", std::nullopt},
        {R"(<html>502 Bad Gateway</html>)", std::nullopt},
    };
    for (const auto& row : chains) {
        SCOPED_TRACE("chain " + row.body);
        server.reply("GET", "/v1/btc/main", Reply{200, row.body});
        if (row.read) {
            EXPECT_EQ(btc->headHeight(), std::optional<std::uint64_t>(std::stoull(*row.read)));
        } else {
            EXPECT_ANY_THROW(btc->headHeight());
        }
    }
}

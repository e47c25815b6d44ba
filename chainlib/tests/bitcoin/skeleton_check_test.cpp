// Recomputed hashes against bitcoinjs-lib, and the refusal of skeletons that differ from the request.

#include <gtest/gtest.h>

#include <chainlib/encoding.h>
#include <chainlib/hash.h>

#include <functional>

#include "chains/bitcoin/btc_transaction.h"
#include "chains/bitcoin/skeleton_check.h"
#include "fixtures.h"

using namespace chainlib;
using nlohmann::json;

namespace {

btc::SkeletonExpectation expectationFor(const json& c) {
    const auto& me = btctest::fixtures()["keys"][0][c["chain"].get<std::string>()];
    btc::SkeletonExpectation e;
    e.ownScript = fromHex(me["script"].get<std::string>());
    const auto h = hash160(fromHex(me["publicKey"].get<std::string>()));
    e.ownPubKeyHash.assign(h.begin(), h.end());
    e.segwit = c["chain"] != "dash";
    const auto& skel = c["skeleton"]["tx"]["outputs"];
    e.recipientScript = fromHex(skel[0]["script"].get<std::string>());
    e.amount = c["amount"].get<std::uint64_t>();
    if (!c["memo"].get<std::string>().empty()) e.memo = toBytes(c["memo"].get<std::string>());
    e.maxFeePerVByte = 1000;
    return e;
}

}  // namespace

TEST(BitcoinSighash, MatchesBitcoinjsForEveryFixtureTransaction) {
    for (const auto& c : btctest::fixtures()["sighashes"]) {
        SCOPED_TRACE(c["chain"].get<std::string>() + " with " +
                     std::to_string(c["skeleton"]["tx"]["inputs"].size()) + " inputs");
        const auto checked = btc::checkSkeleton(c["skeleton"], expectationFor(c));
        ASSERT_EQ(checked.sighashes.size(), c["skeleton"]["tosign"].size());
        for (std::size_t i = 0; i < checked.sighashes.size(); ++i) {
            EXPECT_EQ(toHex(checked.sighashes[i]), c["skeleton"]["tosign"][i].get<std::string>());
        }
        EXPECT_EQ(checked.fee, c["skeleton"]["tx"]["fees"].get<std::uint64_t>());
    }
}

TEST(BitcoinSighash, SegwitAndLegacyHashesDifferForTheSameTransaction) {
    // Guards against hashing a Dash input the BIP-143 way or a Bitcoin input the legacy way.
    const auto& c = btctest::fixtures()["sighashes"][0];
    const auto tx = btc::parseSkeletonTx(c["skeleton"]["tx"]);
    const Bytes code = btc::p2pkhScript(Bytes(20, 7));
    EXPECT_NE(btc::segwitV0Sighash(tx, 0, code), btc::legacySighash(tx, 0, code));
}

TEST(BitcoinSkeletonCheck, RefusesEveryTamperedSkeleton) {
    struct Case {
        const char* name;
        int fixture;  // index into the sighash fixtures
        std::function<void(json&)> tamper;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"recipient amount raised", 0, [](json& s) { s["tx"]["outputs"][0]["value"] = 120001; }, "not asked for"},
        {"recipient output gone", 6, [](json& s) { s["tx"]["outputs"].erase(0); }, "does not pay the recipient"},
        {"recipient replaced", 0,
         [](json& s) { s["tx"]["outputs"][0]["script"] = "0014" + std::string(40, 'a'); }, "not asked for"},
        {"extra output", 0,
         [](json& s) { s["tx"]["outputs"].push_back({{"value", 1000}, {"script", "0014" + std::string(40, 'b')}}); },
         "not asked for"},
        {"second change output", 0,
         [](json& s) { s["tx"]["outputs"].push_back(s["tx"]["outputs"][1]); }, "not asked for"},
        {"memo dropped", 1, [](json& s) { s["tx"]["outputs"].erase(1); }, "memo"},
        {"memo changed", 1, [](json& s) { s["tx"]["outputs"][1]["script"] = "6a0161"; }, "not asked for"},
        {"memo output carries value", 4, [](json& s) { s["tx"]["outputs"][1]["value"] = 5; }, "not asked for"},
        {"hash to sign swapped", 1,
         [](json& s) { std::swap(s["tosign"][0], s["tosign"][1]); }, "hash to sign 1"},
        {"foreign hash to sign", 3, [](json& s) { s["tosign"][0] = std::string(64, 'c'); }, "hash to sign 1"},
        {"hash list short", 1, [](json& s) { s["tosign"].erase(2); }, "do not match the inputs"},
        {"stated fee below the real one", 0,
         [](json& s) { s["tx"]["fees"] = s["tx"]["fees"].get<int>() - 1; }, "stated fee"},
        {"input value raised to hide a huge fee", 0,
         [](json& s) {
             s["tx"]["inputs"][0]["output_value"] = s["tx"]["inputs"][0]["output_value"].get<std::int64_t>() + 500'000'000;
             s["tx"]["fees"] = s["tx"]["fees"].get<std::int64_t>() + 500'000'000;
         },
         "far above"},
        {"outputs above inputs", 0, [](json& s) { s["tx"]["inputs"][0]["output_value"] = 1000; }, "more than the inputs"},
        {"no inputs", 0, [](json& s) { s["tx"]["inputs"] = json::array(); }, "unreadable"},
        {"prev hash not hex", 0, [](json& s) { s["tx"]["inputs"][0]["prev_hash"] = "zz"; }, "unreadable"},
        {"negative value", 0, [](json& s) { s["tx"]["outputs"][1]["value"] = -1; }, "unreadable"},
        {"no tx", 0, [](json& s) { s.erase("tx"); }, "no transaction"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& fx = btctest::fixtures()["sighashes"][c.fixture];
        json skel = fx["skeleton"];
        ASSERT_NO_THROW(btc::checkSkeleton(skel, expectationFor(fx)));
        c.tamper(skel);
        try {
            btc::checkSkeleton(skel, expectationFor(fx));
            ADD_FAILURE() << "accepted";
        } catch (const btc::SkeletonMismatch& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(BitcoinSkeletonCheck, RefusesAFeeOverTheCapEvenWhenEverythingElseMatches) {
    const auto& fx = btctest::fixtures()["sighashes"][6];  // Dash without change: the whole rest is fee
    auto e = expectationFor(fx);
    EXPECT_NO_THROW(btc::checkSkeleton(fx["skeleton"], e));
    e.maxFeePerVByte = 10;
    EXPECT_THROW(btc::checkSkeleton(fx["skeleton"], e), btc::SkeletonMismatch);
}

TEST(BitcoinScripts, NullDataUsesTheMinimalPush) {
    EXPECT_EQ(toHex(btc::nullDataScript(toBytes("hi"))), "6a026869");
    EXPECT_EQ(toHex(btc::nullDataScript(Bytes(75, 0))).substr(0, 4), "6a4b");
    EXPECT_EQ(toHex(btc::nullDataScript(Bytes(76, 0))).substr(0, 6), "6a4c4c");
    EXPECT_EQ(toHex(btc::nullDataScript(Bytes(80, 0))).substr(0, 6), "6a4c50");
}

// The committed fixtures are what the pinned bitcoinjs-lib computes today.
TEST(BitcoinPeerFixtures, RecreatedIdentically) {
    auto result = chainlib::test::recreateFixtures(chainlib::test::peersDir() + "/bitcoin", "make-fixtures.mjs",
                                                      btctest::fixturesDir());
    if (!result.ran) GTEST_SKIP() << result.skipReason;
    EXPECT_TRUE(result.differences.empty()) << "differs: " << ::testing::PrintToString(result.differences);
}

TEST(BitcoinRawTx, ReadsTheOutputsOfEveryTransactionForm) {
    // A legacy funding transaction from the fixtures: its id is the hash the skeleton names.
    const auto& prevTxs = btctest::fixtures()["sighashes"][3]["prevTxs"];
    const std::string id = prevTxs.begin().key();
    const Bytes legacy = fromHex(prevTxs.begin().value().get<std::string>());
    const auto h = doubleSha256(legacy);
    EXPECT_EQ(toHex(Bytes(h.rbegin(), h.rend())), id);
    const auto outs = btc::parseRawTx(legacy).tx.outputs;
    ASSERT_EQ(outs.size(), 1u);
    EXPECT_EQ(outs[0].value, 150000u);

    // Version 3 with type 5 in its high bits: on Dash a special transaction, whose payload follows
    // the lock time; elsewhere a plain transaction, after which nothing may follow.
    Bytes special = legacy;
    special[2] = 0x05;
    special[0] = 0x03;
    Bytes withPayload = special;
    for (std::uint8_t b : {0x03, 0xaa, 0xbb, 0xcc}) withPayload.push_back(b);
    struct Row {
        const Bytes* bytes;
        bool dash;
        bool read;
    };
    for (const Row& row : {Row{&withPayload, true, true}, Row{&special, true, false}, Row{&special, false, true},
                           Row{&withPayload, false, false}}) {
        SCOPED_TRACE(std::string(row.dash ? "Dash" : "Bitcoin") + (row.bytes == &special ? ", no payload" : ", a payload"));
        if (!row.read) {
            EXPECT_THROW(btc::parseRawTx(*row.bytes, row.dash ? btc::Family::dash : btc::Family::bitcoin), std::runtime_error);
            continue;
        }
        const btc::RawTx tx = btc::parseRawTx(*row.bytes, row.dash ? btc::Family::dash : btc::Family::bitcoin);
        EXPECT_EQ(tx.tx.outputs.size(), 1u);
        EXPECT_EQ(btc::serializeSigned(tx), *row.bytes);
    }

    // SegWit serialisation: marker, flag and one witness stack after the outputs.
    Bytes segwit(legacy.begin(), legacy.begin() + 4);
    segwit.push_back(0x00);
    segwit.push_back(0x01);
    segwit.insert(segwit.end(), legacy.begin() + 4, legacy.end() - 4);
    for (std::uint8_t b : {0x02, 0x01, 0x11, 0x01, 0x22}) segwit.push_back(b);
    segwit.insert(segwit.end(), legacy.end() - 4, legacy.end());
    EXPECT_EQ(btc::parseRawTx(segwit).tx.outputs[0].value, 150000u);

    EXPECT_THROW(btc::parseRawTx(Bytes(legacy.begin(), legacy.end() - 1)), std::runtime_error);
    Bytes trailing = legacy;
    trailing.push_back(0);
    EXPECT_THROW(btc::parseRawTx(trailing), std::runtime_error);
}

TEST(BitcoinRawTx, SignedTransactionsReadBackToTheirBytesAndIds) {
    // The transactions bitcoinjs signs: read back, written again byte for byte, named by their id.
    for (const auto& c : btctest::fixtures()["sighashes"]) {
        SCOPED_TRACE(c["chain"].get<std::string>() + " " + c["txid"].get<std::string>());
        const Bytes raw = fromHex(c["raw"].get<std::string>());
        const btc::RawTx tx = btc::parseRawTx(raw, c["chain"] == "dash" ? btc::Family::dash : btc::Family::bitcoin);
        EXPECT_EQ(btc::serializeSigned(tx), raw);
        EXPECT_EQ(btc::txid(tx), c["txid"]);
        EXPECT_TRUE(btc::sameUnsigned(tx.tx, btc::parseSkeletonTx(c["skeleton"]["tx"])));
        // A SegWit transaction weighs less than four times its size; a legacy one exactly that.
        EXPECT_EQ(btc::weight(tx) == 4 * raw.size(), c["chain"] == "dash");
    }
}

TEST(BitcoinSkeletonCheck, RefusesATransactionHeavierThanAStandardOneBeforeHashingIt) {
    // Inputs of the fixture account; hashes to sign that are wrong, so a skeleton that passes the
    // weight check fails on them instead.
    struct Case {
        int fixture;
        std::size_t inputs;
        bool tooLarge;
    };
    const std::vector<Case> cases = {{0, 500, false}, {0, 1500, true}, {3, 500, false}, {3, 700, true}};
    for (const auto& c : cases) {
        const json& fx = btctest::fixtures()["sighashes"][c.fixture];
        SCOPED_TRACE(fx["chain"].get<std::string>() + " with " + std::to_string(c.inputs) + " inputs");
        json skeleton = fx["skeleton"];
        json& inputs = skeleton["tx"]["inputs"];
        const json first = inputs[0];
        std::uint64_t extra = 0;
        for (std::size_t i = 1; i < c.inputs; ++i) {
            json in = first;
            in["output_index"] = i;
            extra += in["output_value"].get<std::uint64_t>();
            inputs.push_back(in);
        }
        skeleton["tx"]["fees"] = skeleton["tx"]["fees"].get<std::uint64_t>() + extra;
        skeleton["tosign"] = json::array();
        btc::SkeletonExpectation expected = expectationFor(fx);
        expected.maxFeePerVByte = 1'000'000;
        try {
            btc::checkSkeleton(skeleton, expected);
            ADD_FAILURE() << "accepted";
        } catch (const btc::SkeletonTooLarge&) {
            EXPECT_TRUE(c.tooLarge);
        } catch (const btc::SkeletonMismatch& e) {
            EXPECT_FALSE(c.tooLarge) << e.what();
        }
    }
}

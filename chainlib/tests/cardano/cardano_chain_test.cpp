// The Cardano chain object against a loopback Blockfrost-kind indexer that checks every
// transaction it receives like a node would.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <chainlib/chain_factory.h>
#include <chainlib/encoding.h>
#include <chainlib/hash.h>

#include "cardano_test_support.h"
#include "chains/cardano/cardano_transaction.h"
#include "chains/cardano/cbor.h"

using namespace chainlib;
using namespace adatest;
using chainlib::test::CardanoIndexerDouble;
using chainlib::test::DoubleUtxo;

namespace {

const std::string kPolicy = std::string(56, 'a');

struct Sent {
    cbor::Item tx;
    const cbor::Item& body() const { return tx.items[0]; }
    std::size_t inputs() const { return body().find(0)->items[0].items.size(); }
    std::vector<BigInt> outputLovelace() const {
        std::vector<BigInt> out;
        for (const auto& o : body().find(1)->items) {
            const auto& v = o.items[1];
            out.push_back(v.isUint() ? BigInt(v.value) : BigInt(v.items[0].value));
        }
        return out;
    }
    BigInt fee() const { return body().find(2)->value; }
};

Sent lastSent(const CardanoIndexerDouble& indexer) {
    EXPECT_EQ(indexer.refused(), std::vector<std::string>{});
    auto accepted = indexer.accepted();
    EXPECT_FALSE(accepted.empty());
    return Sent{cbor::decode(fromHex(accepted.back()))};
}

}  // namespace

TEST(CardanoChain, FactoryBuildsItWithTheHistoryPath) {
    CardanoIndexerDouble indexer(kProjectId);
    auto chain = makeChain(indexer);
    EXPECT_EQ(chain->apiParams.historyPath, "/account/txs/cardano/");
    EXPECT_EQ(chain->provider.version, "v0");
}

TEST(CardanoChain, HistoryComesFromTheMakerApiAndAMissingIndexerIsAClearError) {
    test::HttpDouble maker;
    maker.reply("GET", "/api/v1/account/txs/cardano/" + address(0),
                test::Reply::json(Json::array({{{"hash", "h1"}, {"amount", 2500000}, {"date", 0}}})));
    ChainSettings s;
    s.makerApiHost = maker.url();
    s.log = [](const std::string&) {};
    auto chain = ChainFactory::create("cardano", "secret-token", kProjectId, s);
    const auto history = chain->getTransactions(address(0));
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].hash, "h1");
    EXPECT_EQ(maker.requests()[0].header("Authorization"), "secret-token");

    // No indexer configured: nothing is sent anywhere and the error says why.
    try {
        chain->getBalance(address(0));
        FAIL();
    } catch (const ChainError& e) {
        EXPECT_STREQ(e.what(), "The Cardano indexer address is not set");
    }
}

TEST(CardanoChain, ShelleyPhraseGivesEntropyAndTheBaseAddress) {
    CardanoIndexerDouble indexer(kProjectId);
    for (int i = 0; i < 3; ++i) {
        auto chain = makeChain(indexer);
        const std::string seed = chain->initMnemonic(phrase(i));
        EXPECT_EQ(seed, wallet(i)["entropy"]);
        EXPECT_FALSE(Cardano::isLegacyKey(seed));
        const ChainKeys keys = chain->getKeysFromPrivateHex(seed);
        EXPECT_EQ(keys.address, address(i));
        EXPECT_EQ(keys.privateKey, wallet(i)["paymentKey"]);
        EXPECT_EQ(keys.publicKey, "00" + wallet(i)["paymentPublicKey"].get<std::string>());
        EXPECT_TRUE(chain->validateAddress(keys.address));
    }
}

TEST(CardanoChain, ShortPhraseIsByronLegacyAndBadPhrasesFail) {
    CardanoIndexerDouble indexer(kProjectId);
    auto chain = makeChain(indexer);
    const std::string seed = chain->initMnemonic(
        "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
    // Blake2b-256 of the CBOR byte string of the 16 zero bytes of entropy, marked as legacy.
    EXPECT_EQ(seed, "byron:" + toHex(blake2b256(fromHex("50" + std::string(32, '0')))));

    // Its keys are the Byron-legacy ones, with the chain code a bootstrap witness needs.
    const ChainKeys keys = chain->getKeysFromPrivateHex(seed);
    const auto& legacy = adatest::fixtures()["legacy"][0];
    EXPECT_EQ(keys.address, legacy["address"]);
    EXPECT_EQ(keys.privateKey, legacy["privateKey"]);
    EXPECT_EQ(keys.publicKey, "00" + legacy["publicKey"].get<std::string>());
    EXPECT_EQ(toHex(chain->cardanoKeys(seed).chainCode), legacy["chainCode"]);
    EXPECT_TRUE(Cardano::isLegacyKey(seed));
    // The mark is exact: a legacy seed of another length or with bad hex is refused.
    for (const std::string& bad : {seed.substr(0, seed.size() - 2), "byron:" + std::string(64, 'x'), "Byron:" + seed.substr(6)})
        EXPECT_THROW(chain->getKeysFromPrivateHex(bad), ChainError) << bad;

    EXPECT_THROW(chain->initMnemonic("abandon  abandon"), ChainError);
    std::string wrongChecksum = phrase(0);
    wrongChecksum.replace(wrongChecksum.rfind(' ') + 1, std::string::npos, "abandon");
    EXPECT_THROW(chain->initMnemonic(wrongChecksum), ChainError);
}

TEST(CardanoChain, BalanceCountsLovelaceOnlyAndUnknownIsZero) {
    CardanoIndexerDouble indexer(kProjectId);
    indexer.setTotal(address(0), test::amountList(5000000, {{kPolicy + "01", 999}}), test::amountList(1500000));
    indexer.setUnknown(address(1));
    auto chain = makeChain(indexer);
    EXPECT_EQ(chain->getBalance(address(0)), "3500000.0");
    EXPECT_EQ(chain->getBalance(address(1)), "0");
    for (const auto& r : indexer.http.requests()) EXPECT_EQ(r.header("project_id"), kProjectId);

    // Any other indexer error is raised with the indexer's message.
    indexer.http.reply("GET", "/api/v0/addresses/" + address(2) + "/total",
                       test::Reply::json({{"status_code", 403}, {"error", "Forbidden"}, {"message", "Invalid project token."}}, 403));
    try {
        chain->getBalance(address(2));
        FAIL() << "no error";
    } catch (const IndexerError& e) {
        EXPECT_STREQ(e.what(), "Invalid project token.");
    }
    const std::string byron = "DdzFFzCqrhsw3prhfMFDNFowbzUku3QmrMwarfjUbWXRisodn97R436SHc1rimp4MhPNmbdYb1aTdqtGSJixMVMi5MkArDQJ6Sc1n3Ez";
    indexer.setUnknown(byron);
    EXPECT_EQ(chain->getBalance(byron), "0");
    EXPECT_THROW(chain->getBalance("addr"), ChainError);
}

TEST(CardanoSend, SpendsInOrderUntilCoveredAndTheIndexerAcceptsIt) {
    struct Case {
        std::vector<std::int64_t> utxos;
        std::int64_t amount;
        std::size_t inputs;
    } cases[] = {
        {{3000000, 4000000}, 5000000, 2},
        {{7000000, 4000000}, 5000000, 1},
    };
    for (const auto& c : cases) {
        CardanoIndexerDouble indexer(kProjectId);
        for (std::size_t i = 0; i < c.utxos.size(); ++i)
            indexer.addUtxo({address(0), txHash(static_cast<int>(i)), i, c.utxos[i], {}});
        auto chain = makeChain(indexer);
        const std::string seed = chain->initMnemonic(phrase(0));
        const std::string estimate = chain->getFeeEstimate(seed, kRecipient, std::to_string(c.amount), "");
        const std::string hash = chain->makeTransation(seed, kRecipient, std::to_string(c.amount));
        const Sent sent = lastSent(indexer);
        EXPECT_EQ(hash, toHex(blake2b256(sent.body().encoded)));
        EXPECT_EQ(sent.inputs(), c.inputs);
        EXPECT_EQ(toDecimalString(sent.fee()), estimate);
        // Change first, then the recipient.
        BigInt total = 0;
        for (std::size_t i = 0; i < c.inputs; ++i) total += c.utxos[i];
        EXPECT_EQ(sent.outputLovelace(), (std::vector<BigInt>{total - c.amount - sent.fee(), c.amount}));
        // The fee covers the final size and is not far above it.
        const std::size_t size = fromHex(indexer.accepted().back()).size();
        EXPECT_GE(sent.fee(), 44 * size + 155381);
        EXPECT_LT(sent.fee(), 44 * (size + 10) + 155381);
    }
}

TEST(CardanoSend, ReadsEveryPageOfUnspentOutputs) {
    CardanoIndexerDouble indexer(kProjectId);
    for (int i = 0; i < 230; ++i) indexer.addUtxo({address(0), txHash(i), 0, 1000000, {}});
    auto chain = makeChain(indexer);
    const std::string seed = chain->initMnemonic(phrase(0));
    // Only the outputs of the last page make the amount reachable.
    EXPECT_NO_THROW(chain->getFeeEstimate(seed, kRecipient, "225000000", ""));
    EXPECT_EQ(indexer.http.requests("GET", "/api/v0/addresses/" + address(0) + "/utxos").size(), 3u);
    try {
        chain->getFeeEstimate(seed, kRecipient, "230000000", "");
        ADD_FAILURE();
    } catch (const ChainError& e) {
        EXPECT_STREQ(e.what(), "Not enough balance for transaction + fee");
    }
}

TEST(CardanoSend, TokensTravelToTheChangeAndDustGoesToTheFee) {
    {
        CardanoIndexerDouble indexer(kProjectId);
        indexer.addUtxo({address(0), txHash(1), 0, 1500000, {{kPolicy + "0102", 5}, {kPolicy, 7}}});
        indexer.addUtxo({address(0), txHash(2), 1, 9000000, {}});
        auto chain = makeChain(indexer);
        chain->makeTransation(chain->initMnemonic(phrase(0)), kRecipient, "4000000");
        const Sent sent = lastSent(indexer);  // the double checks the tokens are conserved
        EXPECT_EQ(sent.inputs(), 2u);
        EXPECT_EQ(sent.body().find(1)->items[0].items[1].kind, cbor::Item::Kind::array);
    }
    {
        // 5.3 ADA for 5 ADA: the 0.1-odd ADA left is below an output's minimum.
        CardanoIndexerDouble indexer(kProjectId);
        indexer.addUtxo({address(0), txHash(3), 0, 5300000, {}});
        auto chain = makeChain(indexer);
        chain->makeTransation(chain->initMnemonic(phrase(0)), kRecipient, "5000000");
        const Sent sent = lastSent(indexer);
        EXPECT_EQ(sent.outputLovelace(), std::vector<BigInt>{5000000});
        EXPECT_EQ(sent.fee(), 300000);
    }
}

TEST(CardanoSend, ClearErrorsBeforeAnythingIsSent) {
    CardanoIndexerDouble indexer(kProjectId);
    indexer.addUtxo({address(0), txHash(1), 0, 3000000, {}});
    auto chain = makeChain(indexer);
    const std::string seed = chain->initMnemonic(phrase(0));
    try {
        chain->makeTransation(seed, kRecipient, "3000000");
        FAIL();
    } catch (const ChainError& e) {
        // The user's words, without the "Exception: " of the general form.
        EXPECT_STREQ(e.what(), "Not enough balance for transaction + fee");
    }
    try {
        chain->makeTransation(seed, kRecipient, "500000");
        FAIL();
    } catch (const ChainError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("The amount is below the minimum", 0), 0u) << e.what();
    }
    for (const char* to : {"addr1nothing",
                           "addr_test1qz2fxv2umyhttkxyxp8x0dlpdt3k6cwng5pxj3jhsydzer3n0d3vllmyqwsx5wktcd8cc3sq835lu7drv2xwl2wywfgs68faae",
                           "stake1uyehkck0lajq8gr28t9uxnuvgcqrc6070x3k9r8048z8y5gh6ffgw"}) {
        EXPECT_THROW(chain->makeTransation(seed, to, "1000000"), ChainError) << to;
    }
    EXPECT_TRUE(indexer.http.requests("POST", "/api/v0/tx/submit").empty());

    // An address never used has nothing to spend.
    CardanoIndexerDouble empty(kProjectId);
    empty.setUnknown(address(0));
    auto fresh = makeChain(empty);
    EXPECT_THROW(fresh->getFeeEstimate(fresh->initMnemonic(phrase(0)), kRecipient, "2000000", ""), ChainError);
}

TEST(CardanoSend, MemoBecomesLabel674AndBlankMemoAddsNothing) {
    struct Case {
        std::string memo;
        std::vector<std::string> pieces;
    } cases[] = {
        {"   ", {}},
        {"hi", {"hi"}},
        {std::string(70, 'm'), {std::string(64, 'm'), std::string(6, 'm')}},
    };
    for (const auto& c : cases) {
        CardanoIndexerDouble indexer(kProjectId);
        indexer.addUtxo({address(1), txHash(9), 2, 20000000, {}});
        auto chain = makeChain(indexer);
        chain->makeTransation(chain->initMnemonic(phrase(1)), kRecipient, "2000000", {.memo = c.memo});
        const Sent sent = lastSent(indexer);
        const auto& aux = sent.tx.items[3];
        if (c.pieces.empty()) {
            EXPECT_EQ(aux.kind, cbor::Item::Kind::simple);
            EXPECT_EQ(sent.body().find(7), nullptr);
            continue;
        }
        const auto* msg = aux.find(674);
        ASSERT_NE(msg, nullptr);
        ASSERT_EQ(msg->items.size(), 2u);
        EXPECT_EQ(toString(msg->items[0].data), "msg");
        std::vector<std::string> got;
        for (const auto& p : msg->items[1].items) got.push_back(toString(p.data));
        EXPECT_EQ(got, c.pieces);
    }
}

TEST(CardanoSend, AWrongProjectIdReadsInTheUsersWords) {
    CardanoIndexerDouble indexer(kProjectId);
    indexer.addUtxo({address(0), txHash(1), 0, 9000000, {}});
    std::string log;
    auto wrong = makeChain(indexer, "someoneElse", [&](ChainSettings& s) { s.log = [&](const std::string& l) { log += l; }; });
    const std::string seed = wrong->initMnemonic(phrase(0));
    for (const bool estimate : {true, false}) {
        try {
            estimate ? wrong->getFeeEstimate(seed, kRecipient, "2000000", "") : wrong->makeTransation(seed, kRecipient, "2000000");
            ADD_FAILURE();
        } catch (const ChainError& e) {
            // The indexer's own message stays in the log.
            EXPECT_STREQ(e.what(), "The Cardano indexer refused the request. Try again later.");
        }
    }
    EXPECT_NE(log.find("Invalid project token."), std::string::npos) << log;
}

TEST(CardanoSend, LegacyWalletSignsWithABootstrapWitness) {
    const auto& legacy = adatest::fixtures()["legacy"][1];
    CardanoIndexerDouble indexer(kProjectId);
    indexer.addUtxo({legacy["address"], txHash(4), 0, 10000000, {}});
    // The key says it is legacy: a fresh object signs with it as legacy.
    const std::string seed = makeChain(indexer)->initMnemonic(legacy["mnemonic"]);
    makeChain(indexer)->makeTransation(seed, kRecipient, "3000000", {.memo = "rent"});
    const Sent sent = lastSent(indexer);  // the double matched the witness to the Byron address
    const auto& witnesses = sent.tx.items[1];
    EXPECT_EQ(witnesses.find(0), nullptr);
    ASSERT_NE(witnesses.find(2), nullptr);
    EXPECT_EQ(witnesses.find(2)->items[0].items.size(), 1u);
    EXPECT_EQ(sent.outputLovelace()[1], 3000000);
}

TEST(CardanoHostileIndexer, NoAmountsFeesOrIndexesThatAreNotNumbersAndBoundedFees) {
    // Balances that are no amounts.
    for (const Json& quantity : {Json("-5"), Json("lots"), Json(1e300), Json("1e300"), Json(-5)}) {
        SCOPED_TRACE(quantity.dump());
        CardanoIndexerDouble indexer(kProjectId);
        indexer.setTotal(address(0), Json::array({{{"unit", "lovelace"}, {"quantity", quantity}}}), test::amountList(0));
        EXPECT_THROW(makeChain(indexer)->getBalance(address(0)), ChainError);
    }
    {
        // More sent than received.
        CardanoIndexerDouble indexer(kProjectId);
        indexer.setTotal(address(0), test::amountList(1), test::amountList(5));
        EXPECT_THROW(makeChain(indexer)->getBalance(address(0)), ChainError);
    }
    // An output index of 1e300 or beyond 32 bits.
    for (const Json& index : {Json(1e300), Json(-1), Json(4294967296ULL)}) {
        SCOPED_TRACE(index.dump());
        CardanoIndexerDouble indexer(kProjectId);
        indexer.http.reply("GET", "/api/v0/addresses/" + address(0) + "/utxos",
                           test::Reply::json(Json::array({{{"tx_hash", txHash(1)}, {"output_index", index},
                                                           {"amount", test::amountList(9000000)}}})));
        auto chain = makeChain(indexer);
        EXPECT_THROW(chain->getFeeEstimate(chain->initMnemonic(phrase(0)), kRecipient, "2000000", ""), ChainError);
        EXPECT_TRUE(indexer.accepted().empty());
    }
    // A reference script byte price that is no price, or far above any the chain has set.
    for (const Json& price : {Json("lots"), Json(-15), Json(-0.5), Json(1e300), Json(2000000), Json::object()}) {
        SCOPED_TRACE(price.dump());
        CardanoIndexerDouble indexer(kProjectId);
        indexer.refScriptCostPerByte = price;
        indexer.serveParameters();
        indexer.addUtxo({address(0), txHash(1), 0, 9000000, {}});
        auto chain = makeChain(indexer);
        EXPECT_THROW(chain->getFeeEstimate(chain->initMnemonic(phrase(0)), kRecipient, "2000000", ""), ChainError);
        EXPECT_TRUE(indexer.accepted().empty());
    }
    // Fee parameters a thousand times the network's, or negative, or the fee risen past the shown one.
    struct Case {
        const char* name;
        BigInt minFeeA, minFeeB;
        std::optional<std::string> shown;
        bool sent;
    };
    const std::vector<Case> cases = {
        {"usual", 44, 155381, std::nullopt, true},
        {"a thousand times", 44000, 155381000, std::nullopt, false},
        {"negative", -44, -155381, std::nullopt, false},
        {"risen after it was shown", 440, 155381, "170000", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CardanoIndexerDouble indexer(kProjectId);
        indexer.minFeeA = c.minFeeA;
        indexer.minFeeB = c.minFeeB;
        indexer.serveParameters();
        indexer.addUtxo({address(0), txHash(1), 0, 900000000, {}});
        auto chain = makeChain(indexer);
        const std::string seed = chain->initMnemonic(phrase(0));
        TransactionOptions options;
        options.shownFee = c.shown;
        if (c.sent) {
            EXPECT_NO_THROW(chain->getFeeEstimate(seed, kRecipient, "2000000", ""));
            EXPECT_NO_THROW(chain->makeTransation(seed, kRecipient, "2000000", options));
            EXPECT_EQ(indexer.accepted().size(), 1u);
        } else {
            if (!c.shown) {
                EXPECT_THROW(chain->getFeeEstimate(seed, kRecipient, "2000000", ""), ChainError);
            }
            EXPECT_THROW(chain->makeTransation(seed, kRecipient, "2000000", options), ChainError);
            EXPECT_TRUE(indexer.accepted().empty());
            EXPECT_TRUE(indexer.refused().empty());
        }
    }
}

TEST(CardanoChain, ShelleyKeysKeepTheirChainCode) {
    CardanoIndexerDouble indexer(kProjectId);
    auto chain = makeChain(indexer);
    const CardanoChainKeys keys = chain->cardanoKeys(chain->initMnemonic(phrase(0)));
    EXPECT_EQ(keys.chainCode.size(), 32u);
}

TEST(CardanoChain, TheSchemeTravelsWithTheKeyNotWithTheObject) {
    const auto& legacy = adatest::fixtures()["legacy"][1];
    CardanoIndexerDouble indexer(kProjectId);
    indexer.setUnknown(legacy["address"]);
    indexer.addUtxo({address(0), txHash(5), 0, 9000000, {}});
    auto chain = makeChain(indexer);
    const std::string legacySeed = chain->initMnemonic(legacy["mnemonic"]);

    // A balance check of a Byron address, then a legacy derivation, then a 24-word Shelley
    // wallet (its entropy is as long as a legacy seed) on the same object: Shelley keys and a
    // Shelley witness.
    EXPECT_EQ(chain->getBalance(legacy["address"]), "0");
    EXPECT_EQ(chain->getKeysFromPrivateHex(legacySeed).address, legacy["address"]);
    const std::string seed = chain->initMnemonic(phrase(0));
    EXPECT_FALSE(Cardano::isLegacyKey(seed));
    EXPECT_EQ(chain->getKeysFromPrivateHex(seed).address, address(0));
    chain->makeTransation(seed, kRecipient, "2000000");
    const Sent sent = lastSent(indexer);
    const auto& witnesses = sent.tx.items[1];
    EXPECT_NE(witnesses.find(0), nullptr);
    EXPECT_EQ(witnesses.find(2), nullptr);
}

TEST(CardanoChain, OneObjectDerivingOnSeveralThreadsGivesEachKeyItsOwnScheme) {
    const auto& legacy = adatest::fixtures()["legacy"][0];
    CardanoIndexerDouble indexer(kProjectId);
    auto chain = makeChain(indexer);
    const std::string legacySeed = chain->initMnemonic(legacy["mnemonic"]);
    const std::string shelleySeed = chain->initMnemonic(phrase(0));
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                const bool useLegacy = (i + t) % 2 == 0;
                // Interleaved with the calls that used to flip a shared flag.
                chain->initMnemonic(useLegacy ? phrase(0) : std::string(legacy["mnemonic"]));
                const CardanoChainKeys keys = chain->cardanoKeys(useLegacy ? legacySeed : shelleySeed);
                if (keys.address != (useLegacy ? std::string(legacy["address"]) : address(0))) ++wrong;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong, 0);
}

// The ledger's charge for reference scripts, on the values its own tests and analyses give, and on
// sizes across the steps against the double's separate working of the rule.
TEST(CardanoFee, ReferenceScriptChargeFollowsTheLedgersTiers) {
    struct Row {
        std::uint64_t size;
        BigInt numerator, denominator;
        BigInt charge;
    };
    const std::vector<Row> rows = {
        {0, 15, 1, 0},
        {1, 15, 1, 15},
        {3119, 15, 1, 46785},
        {25600, 15, 1, 384000},            // one whole step
        {25601, 15, 1, 384018},            // the next byte at 1.2 times the price
        {204800, 15, 1, 6335648},          // the ledger's cap: eight steps
        {25599, 15, 2, 191992},            // 191992.5, rounded down
        {51200, 31, 2, 396800 + 476160},   // 25600 * 15.5, then 25600 * 18.6
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.size);
        cardano::FeeParameters params;
        params.refScriptPriceNumerator = row.numerator;
        params.refScriptPriceDenominator = row.denominator;
        EXPECT_EQ(cardano::referenceScriptFee(row.size, params), row.charge);
        EXPECT_EQ(CardanoIndexerDouble::ledgerReferenceScriptFee(row.numerator, row.denominator, row.size), row.charge);
    }
    cardano::FeeParameters params;
    params.refScriptPriceNumerator = 15;
    for (std::uint64_t size = 0; size <= cardano::kMaxReferenceScriptsSize; size += 7919)
        EXPECT_EQ(cardano::referenceScriptFee(size, params), CardanoIndexerDouble::ledgerReferenceScriptFee(15, 1, size))
            << size;
    // Before Conway, or with no price given: nothing.
    EXPECT_EQ(cardano::referenceScriptFee(3119, cardano::FeeParameters{}), 0);
}

// The readers on the indexer's answers as it gives them: mainnet answers from the provider's own
// API tests and its documented examples, with every field it adds (datum, script and collateral
// fields, the Conway parameters with their fractions). A form the readers do not know is refused
// with a clear error, never read as a figure.
TEST(CardanoRealAnswers, ProviderAnswersReadThroughTheReaders) {
    const Json answers = test::loadFixture("answers.json", fixturesDir());
    test::HttpDouble indexer;
    ChainSettings s;
    s.values["cardano.indexerUrl"] = indexer.url() + "/api/v0/";
    s.log = [](const std::string&) {};
    auto made = ChainFactory::create("cardano", "token", kProjectId, s);
    auto& chain = dynamic_cast<Cardano&>(*made);
    const auto serve = [&](const std::string& path, const Json& answer, int status = 200) {
        indexer.reply("GET", "/api/v0" + path, test::Reply::json(answer, status));
    };

    const Json& total = answers["addressTotal"];
    const std::string totalPath = "/addresses/" + total["address"].get<std::string>() + "/total";
    serve(totalPath, total);
    EXPECT_EQ(chain.getBalance(total["address"]), "0.0");

    const Json& listed = answers["addressUtxos"];
    serve("/addresses/" + listed["address"].get<std::string>() + "/utxos", listed["answer"]);
    const auto utxos = chain.unspentOutputs(listed["address"]);
    ASSERT_EQ(utxos.size(), 3u);
    const std::vector<BigInt> lovelace{1000000, 1185250, 1572116};
    for (std::size_t i = 0; i < utxos.size(); ++i) {
        EXPECT_EQ(toHex(utxos[i].txHash), "619c90076e587b000856cc1a0830c45a51ec6ba9f8f8fb00dc9f4406b06ccf72");
        EXPECT_EQ(utxos[i].index, i);
        EXPECT_EQ(utxos[i].lovelace, lovelace[i]);
    }
    EXPECT_EQ(utxos[1].tokens,
              (std::map<std::string, BigInt>{
                  {"d436d9f6b754582f798fe33f4bed12133d47493f78b944b9cc55fd1853756d6d69744c6f64676534393539", 1}}));

    // Outputs carrying a reference script are read with its hash; the script answer gives the
    // size a send is charged for.
    const Json& withScript = answers["addressUtxosWithScript"];
    serve("/addresses/" + withScript["address"].get<std::string>() + "/utxos", withScript["answer"]);
    const auto scripted = chain.unspentOutputs(withScript["address"]);
    ASSERT_EQ(scripted.size(), 2u);
    for (const auto& u : scripted) EXPECT_EQ(u.referenceScriptHash, answers["script"]["script_hash"]);
    EXPECT_EQ(scripted[1].lovelace, 729235000);

    serve("/epochs/latest/parameters", answers["parameters"]);
    const auto& parameters = chain.feeParameters();
    EXPECT_EQ(parameters.minFeeA, 44);
    EXPECT_EQ(parameters.minFeeB, 155381);
    EXPECT_EQ(parameters.coinsPerUtxoByte, 4310);
    EXPECT_EQ(parameters.refScriptPriceNumerator, 15);
    EXPECT_EQ(parameters.refScriptPriceDenominator, 1);

    serve("/blocks/latest", answers["block"]);
    EXPECT_EQ(static_cast<Chain&>(chain).headHeight(), 5358023u);

    // Payment look-ups: a transaction on the chain is mined; one whose spent output the indexer
    // shows consumed by another it cannot find yet is pending; one consumed by the payment's own
    // id is mined while its look-up by hash trails.
    const Json& onChain = answers["transaction"];
    serve("/txs/" + onChain["hash"].get<std::string>(), onChain);
    EXPECT_EQ(chain.paymentState({.hash = onChain["hash"]}), PaymentState::mined);
    const Json& spent = answers["transactionOutputs"];
    const std::string funding = spent["hash"];
    const std::string consumer = spent["outputs"][0]["consumed_by_tx"];
    const std::string held = toHex(sha256(asBytes("held")));
    serve("/txs/" + funding + "/utxos", spent);
    serve("/txs/" + held, answers["notFound"], 404);
    serve("/txs/" + consumer, answers["notFound"], 404);
    EXPECT_EQ(chain.paymentState({.hash = held, .outputs = {{funding, 0}}}), PaymentState::pending);
    EXPECT_EQ(chain.paymentState({.hash = consumer, .outputs = {{funding, 1}}}), PaymentState::mined);

    // Forms not known here: refused, never a balance of 0 or outputs of nothing.
    Json sumsAsObject = total;
    sumsAsObject["sent_sum"] = {{"lovelace", "42000000"}};
    Json noSent = total;
    noSent.erase("sent_sum");
    for (const Json& unknown : {sumsAsObject, noSent}) {
        serve(totalPath, unknown);
        EXPECT_THROW(chain.getBalance(total["address"]), ChainError) << unknown.dump();
    }
    Json amountAsObject = listed["answer"];
    amountAsObject[0]["amount"] = {{"lovelace", "1000000"}};
    serve("/addresses/" + listed["address"].get<std::string>() + "/utxos", amountAsObject);
    EXPECT_THROW(chain.unspentOutputs(listed["address"]), ChainError);
}

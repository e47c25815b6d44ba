// The Cosmos family against loopback doubles of its node, Midgard, the THORChain RPC and the
// maker API: sends, deposits, fees, the Kujira fee probe, balances, history and failures.

#include "chains/cosmos/cosmos_answers.h"
#include "cosmos_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

using namespace chainlib;
using namespace chainlib::test;

namespace {

std::string accountAddress(const std::string& chainKey, std::size_t mnemonic = 0) {
    const std::vector<std::string> order = {"cacao", "maya", "rune", "kuji", "usk"};
    const auto index = std::find(order.begin(), order.end(), chainKey) - order.begin();
    return cosmosFixture()["accounts"][mnemonic * 5 + index]["address"];
}

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

void expectClean(const CosmosSubmittedTx& tx) {
    EXPECT_TRUE(tx.problems.empty()) << "first problem: " << tx.problems.front();
}

// The network constants of the chain's world: Midgard for Maya, the node for THORChain.
HttpDouble& constantsHost(CosmosWorld& w) { return w.key == "rune" ? w.node.http : w.midgard; }
std::string constantsPath(CosmosWorld& w) {
    return w.key == "rune" ? "/thorchain/constants" : "/v2/mayachain/constants";
}

}  // namespace

// Every fixture transaction, sent through makeTransation, reaches the node byte for byte as
// CosmJS signed it, with the fee each chain's own lookup finds.
TEST(CosmosSend, SendsAndDepositsReachTheNodeAsCosmJSSignedThem) {
    struct Case {
        std::string fixture;
        std::function<void(CosmosWorld&)> fees;  // how the world yields the fixture's fee
    };
    const auto constantsDown = [](CosmosWorld& w) {
        w.midgard.reply("GET", "/v2/mayachain/constants", {503, "<html>bad gateway</html>", "text/html"});
    };
    const auto constants = [](std::int64_t fee) {
        return [fee](CosmosWorld& w) {
            constantsHost(w).reply("GET", constantsPath(w), Reply::json(cosmosConstants(fee)));
        };
    };
    const auto probeDemands = [](std::int64_t fee) { return [fee](CosmosWorld& w) { w.node.minFee = fee; }; };
    const std::vector<Case> cases = {
        {"cacao send", constantsDown},          // fallback: 0.003 CACAO
        {"maya token send", constantsDown},     // fallback: 0.003 MAYA, paid in cacao
        {"rune send", constants(2000000)},
        {"kuji send", probeDemands(3000)},
        {"usk send", probeDemands(3000)},
        {"cacao deposit", constants(20000000)},
        {"rune deposit", constants(2000000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const Json& t = fixtureTx(c.fixture);
        CosmosWorld w(t["chain"]);
        c.fees(w);
        w.node.setAccount(t["fromAddress"], std::stoull(t["accountNumber"].get<std::string>()),
                          std::stoull(t["sequence"].get<std::string>()));
        auto chain = w.build();
        const bool deposit = t["kind"] == "deposit";
        const std::string hash = chain->makeTransation(
            w.keyHex(), deposit ? "" : t["recipient"].get<std::string>(), t["amount"],
            {.memo = t["memo"], .type = deposit ? TransactionTypes::deposit : TransactionTypes::regular});

        const auto executed = w.node.executed();
        ASSERT_EQ(executed.size(), 1u);
        expectClean(executed[0]);
        EXPECT_EQ(executed[0].txRawHex, t["txRaw"]);
        EXPECT_EQ(hash, upperHexOf(sha256(fromHex(t["txRaw"].get<std::string>()))));
        if (deposit) {
            EXPECT_EQ(executed[0].bodyMemo, "");
            EXPECT_EQ(executed[0].messageMemo, t["memo"]);
        } else {
            EXPECT_EQ(executed[0].bodyMemo, t["memo"]);
        }
        // The constants are read once per send, even though the fallback asks twice.
        if (t["chain"] != "kuji" && t["chain"] != "usk") {
            EXPECT_EQ(constantsHost(w).requests("GET", constantsPath(w)).size(), 1u);
        }
    }
}

TEST(CosmosSend, DepositNamesTheNetworkAssetAndSignerPrefix) {
    for (const std::string key : {"cacao", "rune"}) {
        SCOPED_TRACE(key);
        CosmosWorld w(key);
        constantsHost(w).reply("GET", constantsPath(w), Reply::json(cosmosConstants(2000000)));
        w.node.setAccount(accountAddress(key), 1, 0);
        w.build()->makeTransation(w.keyHex(), "", "5000", {.memo = "=:BTC.BTC:bc1qxyz", .type = TransactionTypes::deposit});
        const auto tx = w.node.executed().at(0);
        expectClean(tx);
        EXPECT_EQ(tx.messageTypes, std::vector<std::string>{"/types.MsgDeposit"});
        EXPECT_EQ(tx.depositAsset, key == "rune" ? "THOR.RUNE" : "MAYA.CACAO");
        const std::string signer = bech32Encode(key == "rune" ? "thor" : "maya",
                                                convertBits(fromHex(tx.depositSigner), 8, 5, true),
                                                Bech32Variant::bech32);
        EXPECT_EQ(signer, accountAddress(key));
    }
}

TEST(CosmosSend, OtherTransactionTypesSendOrdinaryTransfers) {
    CosmosWorld w("cacao");
    w.midgard.reply("GET", "/v2/mayachain/constants", Reply::json(cosmosConstants(2000000000)));
    w.node.setAccount(accountAddress("cacao"), 5, 0);
    const std::string to = accountAddress("cacao", 1);
    for (auto type : {TransactionTypes::approval, TransactionTypes::depositWithExpiry})
        w.build()->makeTransation(w.keyHex(), to, "77", {.memo = "m", .type = type});
    for (const auto& tx : w.node.executed()) {
        expectClean(tx);
        EXPECT_EQ(tx.messageTypes, std::vector<std::string>{"/types.MsgSend"});
        EXPECT_EQ(tx.bodyMemo, "m");
        EXPECT_EQ(tx.feeAmount, "2000000000");
    }
    EXPECT_EQ(w.node.executed().size(), 2u);
}

TEST(CosmosSend, RecipientMustCarryTheChainsOwnPrefix) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"cacao", accountAddress("rune")},   // thor1 on Maya
        {"maya", accountAddress("kuji")},
        {"rune", accountAddress("cacao")},   // maya1 on THORChain
        {"kuji", accountAddress("rune")},
        {"usk", "not an address"},
    };
    for (const auto& [key, to] : cases) {
        SCOPED_TRACE(key + " -> " + to);
        CosmosWorld w(key);
        w.node.minFee = 1;
        w.node.setAccount(accountAddress(key), 1, 0);
        const std::string error = errorOf([&] { w.build()->makeTransation(w.keyHex(), to, "10"); });
        EXPECT_EQ(error, "Invalid recipient address: expected a " + prefixOf(key) + " address");
        EXPECT_EQ(w.node.broadcasts(), 0u);  // not even a fee probe
    }
}

TEST(CosmosSend, FailuresBeforeSigningSendNothing) {
    CosmosWorld w("cacao");
    w.midgard.reply("GET", "/v2/mayachain/constants", Reply::json(cosmosConstants(2000000000)));
    const std::string me = accountAddress("cacao");
    const std::string to = accountAddress("cacao", 1);

    // A new address: the node answers 404 and nothing is signed.
    w.node.unknownAccount(me);
    EXPECT_EQ(errorOf([&] { w.build()->makeTransation(w.keyHex(), to, "10"); }),
              "The node does not know this account yet");
    EXPECT_EQ(w.node.broadcasts(), 0u);

    w.node.setAccount(me, 3, 4);
    for (const std::string amount : {"1.5", "-3", "ten", ""})
        EXPECT_NE(errorOf([&] { w.build()->makeTransation(w.keyHex(), to, amount); }), "(no error)");
    EXPECT_EQ(w.node.broadcasts(), 0u);
}

TEST(CosmosSend, ThorSignsForTheNetworkThatTheRpcStatusNames) {
    struct Case {
        std::string name;
        Reply status;
        std::string nodeChainId;  // what the node verifies against; "" means the send must fail
    };
    Json noNetwork = tendermintStatus("x");
    noNetwork["result"]["node_info"].erase("network");
    Json nullNetwork = tendermintStatus("x");
    nullNetwork["result"]["node_info"]["network"] = nullptr;
    const std::vector<Case> cases = {
        {"200 names stagenet", Reply::json(tendermintStatus("thorchain-stagenet-2")), "thorchain-stagenet-2"},
        {"500 uses the row's id", Reply{500, "oops", "text/plain"}, "thorchain-mainnet-v1"},
        {"no network", Reply::json(noNetwork), "thorchain-mainnet-v1"},
        {"null network", Reply::json(nullNetwork), "thorchain-mainnet-v1"},
        {"no result", Reply::json({{"jsonrpc", "2.0"}, {"id", -1}}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CosmosWorld w("rune", c.nodeChainId.empty() ? "thorchain-mainnet-v1" : c.nodeChainId);
        w.rpc.reply("GET", "/status", c.status);
        w.node.http.reply("GET", "/thorchain/constants", Reply::json(cosmosConstants(2000000)));
        w.node.setAccount(accountAddress("rune"), 8, 1);
        auto thor = w.build<Thor>();
        if (c.nodeChainId.empty()) {
            EXPECT_NE(errorOf([&] { thor->makeTransation(w.keyHex(), accountAddress("rune", 1), "5"); }),
                      "(no error)");
            EXPECT_EQ(w.node.broadcasts(), 0u);
        } else {
            thor->makeTransation(w.keyHex(), accountAddress("rune", 1), "5");
            ASSERT_EQ(w.node.executed().size(), 1u);
            EXPECT_EQ(w.node.executed()[0].chainIdThatVerifies, c.nodeChainId);
        }
    }
}

TEST(CosmosSend, EveryRequestHasATimeLimit) {
    using namespace std::chrono;
    // A hanging RPC status, node or constants service fails the send instead of freezing it.
    for (const std::string where : {"rpc", "account", "constants"}) {
        SCOPED_TRACE(where);
        CosmosWorld w("rune");
        // Room for the answered requests on a loaded machine. Without a limit the hanging request
        // would be answered, and the send would go with the constants' fee.
        w.settings.values["cosmos.timeoutMs"] = "2000";
        w.node.http.reply("GET", "/thorchain/constants", Reply::json(cosmosConstants(2000000)));
        const std::string me = accountAddress("rune");
        w.node.setAccount(me, 8, 1);
        Reply slow = Reply::json(tendermintStatus("thorchain-mainnet-v1"));
        slow.delay = minutes(5);  // cut short when the double stops
        if (where == "rpc") w.rpc.reply("GET", "/status", slow);
        if (where == "account") {
            Reply account = Reply::json({{"account", {{"account_number", "8"}, {"sequence", "1"}}}});
            account.delay = minutes(5);
            w.node.http.handle("GET", "/cosmos/auth/v1beta1/accounts/" + me,
                               [account](const RecordedRequest&) { return account; });
        }
        if (where == "constants") {
            Reply constants = Reply::json(cosmosConstants(2000000));
            constants.delay = minutes(5);
            w.node.http.reply("GET", "/thorchain/constants", constants);
        }
        const std::string error =
            errorOf([&] { w.build()->makeTransation(w.keyHex(), accountAddress("rune", 1), "5"); });
        if (where == "constants") {
            // The fee falls back to 0.003 RUNE once the constants time out.
            EXPECT_EQ(error, "(no error)");
            ASSERT_EQ(w.node.executed().size(), 1u);
            EXPECT_EQ(w.node.executed()[0].feeAmount, "300000");
        } else {
            EXPECT_NE(error, "(no error)");
            EXPECT_EQ(w.node.broadcasts(), 0u);
        }
    }
}

// ---- the Kujira fee probe ----

TEST(CosmosFeeProbe, ProbeCannotExecuteAndItsDemandBecomesTheFee) {
    CosmosWorld w("kuji");
    w.node.minFee = 6789;
    const std::string me = accountAddress("kuji");
    w.node.setAccount(me, 42, 3);
    const std::string to = accountAddress("kuji", 1);
    auto kujira = w.build<Kujira>();

    EXPECT_EQ(kujira->getFeeEstimate(w.keyHex(), to, "1000", "memo"), "6789");
    const auto hash = w.build()->makeTransation(w.keyHex(), to, "1000", {.memo = "hi"});

    const auto all = w.node.submitted();
    ASSERT_EQ(all.size(), 3u);  // estimate's probe, send's probe, the transfer
    for (int i : {0, 1}) {
        EXPECT_EQ(all[i].code, 13);
        EXPECT_EQ(all[i].feeAmount, "0");
        EXPECT_EQ(all[i].bodyMemo, "");
        // Signed for an id no network has: even a node that took zero fees could not run it.
        EXPECT_EQ(all[i].chainIdThatVerifies, "kaiyo-1-fee-probe");
    }
    EXPECT_EQ(all[2].code, 0);
    EXPECT_EQ(all[2].feeAmount, "6789");
    EXPECT_EQ(all[2].bodyMemo, "hi");
    EXPECT_EQ(all[2].chainIdThatVerifies, "kaiyo-1");
    expectClean(all[2]);
    EXPECT_FALSE(hash.empty());
}

TEST(CosmosFeeProbe, NodeThatAcceptsZeroFeesStillMovesNothingWithTheProbe) {
    for (const std::string key : {"kuji", "usk"}) {
        SCOPED_TRACE(key);
        CosmosWorld w(key);
        w.node.minFee = 0;
        w.node.setAccount(accountAddress(key), 42, 3);
        w.build()->makeTransation(w.keyHex(), accountAddress(key, 1), "1000");
        const auto all = w.node.submitted();
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(all[0].code, 4);  // the probe's signature fits no chain this node serves
        ASSERT_EQ(w.node.executed().size(), 1u);
        EXPECT_EQ(w.node.executed()[0].feeAmount, "3000");  // no demand named: 0.003 coins
        EXPECT_EQ(w.node.executed()[0].coinAmount, "1000");
    }
}

TEST(CosmosFeeProbe, AnAcceptedProbeIsAnErrorAndNothingMoreIsSent) {
    CosmosWorld w("kuji");
    w.node.minFee = 0;
    w.node.skipSignatureCheck = true;  // a node that would execute anything
    w.node.setAccount(accountAddress("kuji"), 42, 3);
    const std::string to = accountAddress("kuji", 1);
    const std::string text = FeeProbeAccepted().message();
    EXPECT_EQ(errorOf([&] { w.build()->makeTransation(w.keyHex(), to, "1000"); }), text);
    EXPECT_EQ(w.node.broadcasts(), 1u);
    EXPECT_EQ(errorOf([&] { w.build()->getFeeEstimate(w.keyHex(), to, "1000", ""); }), text);
    EXPECT_EQ(w.node.broadcasts(), 2u);
}

TEST(CosmosFeeProbe, RejectionTextsThatNameNoUsableFee) {
    {
        // "got: 0ukuji required: 5000ukuji": the piece between the two mentions is
        // " required: 5000", no whole number, so the send fails after the probe alone.
        CosmosWorld w("kuji");
        w.node.minFee = 5000;
        w.node.requiredPrefix = "";
        w.node.setAccount(accountAddress("kuji"), 42, 3);
        EXPECT_EQ(errorOf([&] { w.build()->makeTransation(w.keyHex(), accountAddress("kuji", 1), "1"); }),
                  "Invalid fee: not a whole number");
        EXPECT_EQ(w.node.broadcasts(), 1u);
        EXPECT_TRUE(w.node.executed().empty());
    }
    // A probe whose broadcast fails makes the estimate fail; a send then takes 0.003 KUJI.
    CosmosWorld w("kuji");
    w.node.setAccount(accountAddress("kuji"), 42, 3);
    w.node.broadcastOverride = Reply{503, "down", "text/plain"};
    EXPECT_THROW(w.build()->getFeeEstimate(w.keyHex(), accountAddress("kuji", 1), "1", ""), ChainError);
    EXPECT_THROW(w.build<Kujira>()->getNativeTransactionFee(), ChainException);
}

// ---- fees of Maya and THORChain ----

TEST(CosmosFees, NativeFeeComesFromTheConstants) {
    CosmosWorld maya("cacao");
    maya.midgard.reply("GET", "/v2/mayachain/constants", Reply::json(cosmosConstants(5000000000)));
    EXPECT_EQ(maya.build()->getFeeEstimate("", "", "", ""), "5000000000");
    EXPECT_EQ(maya.build()->getNativeTransactionFee(), "5000000000");

    CosmosWorld thor("rune");
    thor.node.http.reply("GET", "/thorchain/constants", Reply::json(cosmosConstants(2000000)));
    EXPECT_EQ(thor.build()->getFeeEstimate("", "", "", ""), "2000000");

    // Unreachable, or an answer without the constant: a general exception.
    thor.node.http.reply("GET", "/thorchain/constants", Reply::json({{"int_64_values", Json::object()}}));
    EXPECT_THROW(thor.build()->getNativeTransactionFee(), ChainException);
    maya.midgard.stop();
    EXPECT_THROW(maya.build()->getNativeTransactionFee(), ChainException);
}

TEST(CosmosFees, NodeFeesAboveTheChainCeilingOrTheShownFeeSignNothing) {
    // 2000 RUNE of native fee: the estimate and the send refuse, nothing is broadcast.
    {
        CosmosWorld w("rune");
        w.node.http.reply("GET", "/thorchain/constants", Reply::json(cosmosConstants(200000000000)));
        w.node.setAccount(accountAddress("rune"), 42, 3);
        EXPECT_THROW(w.build()->getFeeEstimate("", "", "", ""), FeeRefused);
        EXPECT_THROW(w.build()->makeTransation(w.keyHex(), accountAddress("rune", 1), "10"), FeeRefused);
        EXPECT_EQ(w.node.broadcasts(), 0u);
        // A ceiling set higher lets it through.
        w.settings.values["cosmos.thorMaxFee"] = "300000000000";
        EXPECT_EQ(w.build()->getFeeEstimate("", "", "", ""), "200000000000");
    }
    // The fee rose after the user saw it.
    {
        CosmosWorld w("cacao");
        w.midgard.reply("GET", "/v2/mayachain/constants", Reply::json(cosmosConstants(5000000000)));
        w.node.setAccount(accountAddress("cacao"), 42, 3);
        TransactionOptions options;
        options.shownFee = "1000000000";
        EXPECT_THROW(w.build()->makeTransation(w.keyHex(), accountAddress("cacao", 1), "10", options), FeeRefused);
        EXPECT_EQ(w.node.broadcasts(), 0u);
        options.shownFee = "5000000000";
        EXPECT_FALSE(w.build()->makeTransation(w.keyHex(), accountAddress("cacao", 1), "10", options).empty());
    }
    // The Kujira probe names an absurd fee: only the probe went out.
    {
        CosmosWorld w("kuji");
        w.node.minFee = BigInt("5000000000");
        w.node.setAccount(accountAddress("kuji"), 42, 3);
        EXPECT_THROW(w.build()->getFeeEstimate(w.keyHex(), accountAddress("kuji", 1), "10", ""), FeeRefused);
        EXPECT_THROW(w.build()->makeTransation(w.keyHex(), accountAddress("kuji", 1), "10"), FeeRefused);
        EXPECT_EQ(w.node.broadcasts(), 2u);
        EXPECT_TRUE(w.node.executed().empty());
    }
    // A native fee that is no amount.
    for (const Json& fee : {Json(-5), Json("lots"), Json(1e300)}) {
        CosmosWorld w("cacao");
        w.midgard.reply("GET", "/v2/mayachain/constants",
                        Reply::json({{"int_64_values", {{"NativeTransactionFee", fee}}}}));
        EXPECT_EQ(errorOf([&] { w.build()->getFeeEstimate("", "", "", ""); }),
                  "The network constants carry no native transaction fee")
            << fee.dump();
    }
}

// ---- balances ----

TEST(CosmosBalance, DenominationAmountOrZero) {
    struct Case {
        std::string chain;
        Json balances;  // null: an error answer
        std::string expected;  // "" when the balance must fail
    };
    const Json many = Json::array({{{"denom", "maya"}, {"amount", "15"}},
                                   {{"denom", "cacao"}, {"amount", "123456789012345678901"}},
                                   {{"denom", cosmos::kUskDenom}, {"amount", "77"}},
                                   {{"denom", "ukuji"}, {"amount", "5"}}});
    const std::vector<Case> cases = {
        {"cacao", many, "123456789012345678901"},
        {"maya", many, "15"},
        {"usk", many, "77"},
        {"kuji", many, "5"},
        // Nothing held is "0": whole base units, as every other family answers.
        {"rune", many, "0"},  // other denominations only
        {"cacao", Json::array(), "0"},
        {"kuji", Json::array(), "0"},
        // An error answer or an amount that is no balance is never an empty account.
        {"cacao", nullptr, ""},
        {"cacao", "not a list", ""},
        {"rune", Json::array({{{"denom", "rune"}, {"amount", "-5"}}}), ""},
        {"rune", Json::array({{{"denom", "rune"}, {"amount", "lots"}}}), ""},
        {"rune", Json::array({{{"denom", "rune"}, {"amount", "1e300"}}}), ""},
        {"rune", Json::array({{{"denom", "rune"}, {"amount", 1e300}}}), ""},
        {"rune", Json::array({{{"denom", "rune"}, {"amount", "1.5"}}}), ""},
        {"rune", Json::array({{{"denom", "rune"}}}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chain + " " + c.balances.dump());
        CosmosWorld w(c.chain);
        const std::string address = accountAddress(c.chain);
        if (c.balances.is_null())
            w.node.http.reply("GET", "/cosmos/bank/v1beta1/balances/" + address,
                              Reply::json({{"code", 3}, {"message", "invalid address"}}, 400));
        else
            w.node.setBalances(address, c.balances);
        if (c.expected.empty())
            EXPECT_THROW(w.build()->getBalance(address), ChainException);
        else
            EXPECT_EQ(w.build()->getBalance(address), c.expected);
    }
    {
        CosmosWorld w("cacao");
        const std::string address = accountAddress("cacao");
        w.node.http.reply("GET", "/cosmos/bank/v1beta1/balances/" + address, Reply{503, "down", "text/plain"});
        EXPECT_THROW(w.build()->getBalance(address), ChainException);
    }
    // A node that cannot be reached is a failure, not a zero balance.
    CosmosWorld w("cacao");
    w.node.http.stop();
    EXPECT_THROW(w.build()->getBalance(accountAddress("cacao")), Failure);
}

// Real nodes list balances sorted by denomination in pages of 100: an account holding 100 other
// tokens (spam of the token factory is common on Kujira, and "factory/...", "ibc/..." sort before
// "ukuji") shows its own all the same, by denomination or from a later page.
TEST(CosmosBalance, AnAccountHoldingManyOtherTokensShowsItsOwn) {
    const auto spam = [](int count) {
        Json list = Json::array();
        for (int i = 0; i < count; ++i)
            list.push_back({{"denom", "factory/kujira1a0spam/drop" + std::to_string(1000 + i)}, {"amount", "1"}});
        list.push_back({{"denom", "ibc/27394FB092D2ECCD56123C74F36E4C1F926001CEADA9CA97EA622B25F41E5EB2"}, {"amount", "2"}});
        return list;
    };
    struct Row {
        std::string name;
        bool byDenom;
        int others;
        std::string expected;  // "" when the balance must fail
    };
    const std::vector<Row> rows = {
        {"by denomination", true, 150, "own"},
        {"from the second page, where the node has no road by denomination", false, 150, "own"},
        {"from the fourth page", false, 350, "own"},
        // More pages than are read: an error, never a figure from part of the list (on KUJI only:
        // the road is the same for every chain).
        {"past the pages read", false, cosmos::kBalancePages * 100 + 50, ""},
    };
    // Each sorts after the others ("cacao" would come first whatever else is held).
    const std::map<std::string, std::string> own = {{"kuji", "5000000"}, {"usk", "7000000"}, {"rune", "99"}};
    for (const auto& [key, amount] : own) {
        for (const auto& row : rows) {
            if (row.expected.empty() && key != "kuji") continue;
            SCOPED_TRACE(key + ": " + row.name);
            CosmosWorld w(key);
            w.node.balanceByDenom = row.byDenom;
            const std::string address = accountAddress(key);
            Json list = spam(row.others);
            list.push_back({{"denom", w.build()->specs.denom}, {"amount", amount}});
            // USK's "factory/kujira1qk..." sorts among the spam: KUJI is held beside it.
            if (key == "usk") list.push_back({{"denom", "ukuji"}, {"amount", "5000000"}});
            w.node.setBalances(address, list);
            if (row.expected.empty()) {
                EXPECT_THROW(w.build()->getBalance(address), ChainException);
            } else {
                EXPECT_EQ(w.build()->getBalance(address), amount);
            }
        }
    }
    // A node whose next page never ends, or names the page just read, is no balance.
    CosmosWorld w("kuji");
    const std::string address = accountAddress("kuji");
    w.node.http.reply("GET", "/cosmos/bank/v1beta1/balances/" + address + "/by_denom", Reply::json({{"code", 12}}, 501));
    w.node.http.reply("GET", "/cosmos/bank/v1beta1/balances/" + address,
                      Reply::json({{"balances", Json::array()}, {"pagination", {{"next_key", "AAAA"}, {"total", "0"}}}}));
    EXPECT_THROW(w.build()->getBalance(address), ChainException);
    EXPECT_LE(w.node.http.requests("GET", "/cosmos/bank/v1beta1/balances/" + address).size(), 2u);
}

// An older node reads "by_denom" as a denomination of its own road and answers a zero balance of
// "by_denom": the list decides then. Other answers by denomination are read as given.
TEST(CosmosBalance, TheAnswerByDenominationIsReadOnlyForItsDenomination) {
    struct Row {
        std::string name;
        Reply single;
        std::string expected;  // "" when the balance must fail
    };
    const std::vector<Row> rows = {
        {"an older node's zero of \"by_denom\"", Reply::json({{"balance", {{"denom", "by_denom"}, {"amount", "0"}}}}), "42"},
        {"a 404 of a gateway that does not route it", Reply::json({{"code", 5}, {"message", "Not Found"}}, 404), "42"},
        {"no balance member", Reply::json({{"balances", Json::array()}}), ""},
        {"an invalid amount", Reply::json({{"balance", {{"denom", "ukuji"}, {"amount", "-3"}}}}), ""},
        {"a server error", Reply{503, "unavailable", "text/plain"}, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CosmosWorld w("kuji");
        const std::string address = accountAddress("kuji");
        w.node.setBalances(address, Json::array({{{"denom", "ukuji"}, {"amount", "42"}}}));
        w.node.http.enqueue("GET", "/cosmos/bank/v1beta1/balances/" + address + "/by_denom", row.single);
        if (row.expected.empty()) {
            EXPECT_THROW(w.build()->getBalance(address), ChainException);
        } else {
            EXPECT_EQ(w.build()->getBalance(address), row.expected);
        }
    }
}

// ---- accounts ----

// Vesting and module accounts nest their number and sequence; fee estimates, sends and the
// payment look-up read them wherever the account's type puts them.
TEST(CosmosAccounts, EveryAccountKindEstimatesSendsAndIsLookedUp) {
    using Kind = CosmosNodeDouble::AccountKind;
    const std::vector<std::pair<Kind, std::string>> kinds = {
        {Kind::plain, "plain"},
        {Kind::module, "module"},
        {Kind::continuousVesting, "continuous vesting"},
        {Kind::delayedVesting, "delayed vesting"},
        {Kind::periodicVesting, "periodic vesting"},
        {Kind::permanentLocked, "permanently locked"}};
    for (const std::string key : {"kuji", "cacao", "rune"}) {
        for (const auto& [kind, name] : kinds) {
            SCOPED_TRACE(key + ": " + name);
            CosmosWorld w(key);
            if (key == "rune") w.node.http.reply("GET", "/thorchain/constants", Reply::json(cosmosConstants(2000000)));
            if (key == "cacao") w.midgard.reply("GET", "/v2/mayachain/constants", Reply::json(cosmosConstants(2000000000)));
            w.node.minFee = key == "kuji" ? 3000 : 0;
            w.node.setAccount(accountAddress(key), 12, 7, kind);
            const std::string to = accountAddress(key, 1);
            // Kujira's estimate signs a probe for the account's number and sequence.
            EXPECT_EQ(errorOf([&] { w.build()->getFeeEstimate(w.keyHex(), to, "10", ""); }), "(no error)");
            PaymentRecord record;
            const std::string hash = w.build()->makeTransation(w.keyHex(), to, "10", {.record = &record});
            EXPECT_EQ(hash, record.hash);
            EXPECT_EQ(record.sequence, "7");
            ASSERT_FALSE(w.node.executed().empty());
            EXPECT_EQ(w.node.executed().back().chainIdThatVerifies, chainIdOf(key)) << "signed for its account number";
            EXPECT_EQ(w.build()->paymentState(record), PaymentState::mined);
        }
    }
}

// An account type no reader knows is refused with a clear error, before anything is signed.
TEST(CosmosAccounts, AnUnknownAccountTypeIsRefused) {
    const std::string address = accountAddress("kuji");
    struct Row {
        std::string name;
        Json account;
        std::string error;
    };
    const std::vector<Row> rows = {
        {"an Ethermint account",
         {{"@type", "/ethermint.types.v1.EthAccount"},
          {"base_account", {{"address", address}, {"account_number", "12"}, {"sequence", "7"}}}},
         "The node answered an account of a type this wallet does not read (/ethermint.types.v1.EthAccount)"},
        {"no type", {{"address", address}, {"account_number", "12"}, {"sequence", "7"}},
         "The node answered an account of a type this wallet does not read"},
        {"a vesting account without its base account",
         {{"@type", "/cosmos.vesting.v1beta1.DelayedVestingAccount"}, {"base_vesting_account", {{"end_time", "1"}}}},
         "Unexpected account answer from the node: no base_account"},
        {"another address's account",
         {{"@type", "/cosmos.auth.v1beta1.BaseAccount"},
          {"address", accountAddress("kuji", 1)},
          {"account_number", "12"},
          {"sequence", "7"}},
         "The node answered another account"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CosmosWorld w("kuji");
        w.node.minFee = 3000;
        w.node.setAccount(address, 12, 7);
        w.node.http.enqueue("GET", "/cosmos/auth/v1beta1/accounts/" + address, Reply::json({{"account", row.account}}));
        EXPECT_EQ(errorOf([&] { w.build()->makeTransation(w.keyHex(), accountAddress("kuji", 1), "10"); }), row.error);
        EXPECT_EQ(w.node.broadcasts(), 0u);
    }
}

// ---- history ----

namespace {
Json historyItems() {
    return Json::array({
        {{"hash", "A1"}, {"amount", 100}, {"to_address", "maya1to"}, {"from_address", "maya1from"},
         {"date", 1700000000000}, {"events", Json::array({{{"type", "fee"}, {"amount", 9}}})}},
        {{"hash", "A2"}, {"amount", 0}, {"to_address", nullptr}, {"from_address", nullptr}},
        {{"hash", "A3"}, {"amount", 5}, {"events", "not a list"}},
    });
}
}  // namespace

TEST(CosmosHistory, MayaAndThorReadTheConstantsOncePerHistory) {
    for (const std::string key : {"cacao", "maya", "rune"}) {
        SCOPED_TRACE(key);
        CosmosWorld w(key);
        constantsHost(w).reply("GET", constantsPath(w), Reply::json(cosmosConstants(2000000)));
        const std::string path = key == "rune" ? "/api/v1/account/txs/thor/" : "/api/v1/account/txs/maya/";
        w.maker.reply("GET", path + accountAddress(key), Reply::json(historyItems()));
        const auto entries = w.build()->getTransactions(accountAddress(key));
        ASSERT_EQ(entries.size(), 3u);
        for (const auto& e : entries) EXPECT_EQ(e.fee, BigInt(2000000));  // not the item's events
        EXPECT_EQ(entries[0].hash, "A1");
        EXPECT_EQ(constantsHost(w).requests("GET", constantsPath(w)).size(), 1u);
        EXPECT_EQ(w.maker.requests().at(0).header("Authorization"), "token-1");
    }
}

TEST(CosmosHistory, ConstantsDownSkipsEveryItemWithALogLine) {
    CosmosWorld w("cacao");
    w.midgard.reply("GET", "/v2/mayachain/constants", {500, "down", "text/plain"});
    w.maker.reply("GET", "/api/v1/account/txs/maya/" + accountAddress("cacao"), Reply::json(historyItems()));
    EXPECT_TRUE(w.build()->getTransactions(accountAddress("cacao")).empty());
    const auto lines = w.logLines();
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& l : lines) EXPECT_EQ(l.rfind("Could not parse transaction ", 0), 0u) << l;
    EXPECT_EQ(w.midgard.requests().size(), 1u);
}

TEST(CosmosHistory, KujiraEntriesHaveNoFee) {
    for (const std::string key : {"kuji", "usk"}) {
        CosmosWorld w(key);
        w.maker.reply("GET", "/api/v1/account/txs/kujira/" + accountAddress(key), Reply::json(historyItems()));
        const auto entries = w.build()->getTransactions(accountAddress(key), true);
        ASSERT_EQ(entries.size(), 2u);  // the zero-amount entry is left out
        for (const auto& e : entries) EXPECT_FALSE(e.fee.has_value());
        EXPECT_EQ(w.node.http.requestCount() + w.midgard.requestCount(), 0u);
    }
}

// ---- factory ----

TEST(CosmosFactory, NamesBuildTheirClassesAndRows) {
    ChainSettings settings;
    struct Case {
        std::string name;
        CosmosChains chain;
        std::string denom;
        std::string feeDenom;
    };
    const std::vector<Case> cases = {{"maya", CosmosChains::cacao, "cacao", "cacao"},
                                     {"maya_token", CosmosChains::maya, "maya", "cacao"},
                                     {"thor", CosmosChains::rune, "rune", "rune"},
                                     {"kujira", CosmosChains::kuji, "ukuji", "ukuji"},
                                     {"usk", CosmosChains::usk, cosmos::kUskDenom, cosmos::kUskDenom}};
    for (const auto& c : cases) {
        auto chain = ChainFactory::create(c.name, "", "", settings);
        auto* maya = dynamic_cast<Maya*>(chain.get());
        ASSERT_NE(maya, nullptr) << c.name;
        EXPECT_EQ(maya->chain, c.chain);
        EXPECT_EQ(maya->specs.denom, c.denom);
        EXPECT_EQ(maya->specs.effectiveFeeDenom(), c.feeDenom);
    }
    EXPECT_NE(dynamic_cast<MayaToken*>(ChainFactory::create("maya_token", "", "", settings).get()), nullptr);
    EXPECT_NE(dynamic_cast<Thor*>(ChainFactory::create("thor", "", "", settings).get()), nullptr);
    EXPECT_NE(dynamic_cast<USK*>(ChainFactory::create("usk", "", "", settings).get()), nullptr);
    EXPECT_EQ(toString(CosmosChains::usk), "CosmosChains.usk");
    // Without a node address a request fails clearly rather than going anywhere.
    EXPECT_THROW(ChainFactory::create("kujira", "", "", settings)->getBalance("kujira1x"), ChainException);
}

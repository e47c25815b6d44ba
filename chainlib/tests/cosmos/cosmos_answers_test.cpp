// Cosmos answers in the shapes nodes and gateways give them (answers/README.md names each
// source), through the family's readers: what they say is read as the network means it, fields a
// provider adds are never a refusal, and a shape no reader knows is refused with a clear error.

#include "chains/cosmos/cosmos_answers.h"
#include "cosmos_test_support.h"

#include <gtest/gtest.h>

using namespace chainlib;
using namespace chainlib::test;

namespace {

const char* const kMayaSender = "tmaya1gkx89nlh55urxht7tz7uw0z7whhyvvf822wv6t";
const char* const kMayaSend = "B5A11572507A22A5267C1075761E7610AE5C8CBA6466C03B673694705F20428C";
const char* const kMayaDeposit = "653E03EC0FE53E5402E5CC6D3D8FAD14E2CDF2BED4A8948BA1B0120B479A9D3E";

Json answer(const std::string& name) { return loadFixture(name, peersDir() + "/../cosmos/answers"); }

// The node's REST interface on a loopback double, as the family's readers are given it.
struct Gateway {
    HttpDouble http;
    HttpClient client{HttpClient::Options{.baseUrl = http.url() + "/cosmos", .acceptAllStatus = true}};

    // A chain object of `factoryName` whose node (and THORChain RPC) is this double.
    std::unique_ptr<Chain> chain(const std::string& factoryName) const {
        ChainSettings settings;
        for (const char* key : {"cosmos.mayaNodeUrl", "cosmos.thorNodeUrl", "cosmos.thorRpcUrl", "cosmos.kujiraNodeUrl"})
            settings.values[key] = http.url();
        return ChainFactory::create(factoryName, "token-1", "", settings);
    }
};

}  // namespace

TEST(CosmosAnswers, TransactionLookUpsReadTheCommittedResult) {
    Gateway node;
    for (const auto& [hash, file, height] : {std::tuple{kMayaSend, "tx_maya_send.json", "276"},
                                             std::tuple{kMayaDeposit, "tx_maya_deposit.json", "629"}}) {
        SCOPED_TRACE(file);
        node.http.reply("GET", std::string("/cosmos/tx/v1beta1/txs/") + hash, Reply::json(answer(file)));
        const auto found = cosmos::lookUpTx(node.client, hash);
        ASSERT_TRUE(found.committed);
        EXPECT_TRUE(cosmos::accepted(*found.committed));
        EXPECT_EQ(cosmos::textMember(*found.committed, "height"), height);
    }
    // An answer naming another transaction, or none, is refused.
    node.http.reply("GET", "/cosmos/tx/v1beta1/txs/" + std::string(64, 'A'), Reply::json(answer("tx_maya_send.json")));
    EXPECT_THROW(cosmos::lookUpTx(node.client, std::string(64, 'A')), ChainException);
    Json bare = answer("tx_maya_send.json");
    bare.erase("tx_response");
    node.http.reply("GET", std::string("/cosmos/tx/v1beta1/txs/") + kMayaSend, Reply::json(bare));
    EXPECT_THROW(cosmos::lookUpTx(node.client, kMayaSend), ChainException);
    // Committed with a code: failed (5, insufficient funds, as the SDK writes it); a code that does
    // not read is no answer.
    Json failed = answer("tx_maya_send.json");
    failed["tx_response"]["code"] = 5;
    failed["tx_response"]["codespace"] = "sdk";
    failed["tx_response"]["raw_log"] = "spendable balance 3cacao is smaller than 2000000cacao: insufficient funds";
    node.http.reply("GET", std::string("/cosmos/tx/v1beta1/txs/") + kMayaSend, Reply::json(failed));
    const auto found = cosmos::lookUpTx(node.client, kMayaSend);
    ASSERT_TRUE(found.committed);
    EXPECT_EQ(cosmos::committedState(*found.committed), PaymentState::failed);
    EXPECT_EQ(cosmos::committedState(answer("tx_maya_send.json")["tx_response"]), PaymentState::mined);
    failed["tx_response"]["code"] = "five";
    node.http.reply("GET", std::string("/cosmos/tx/v1beta1/txs/") + kMayaSend, Reply::json(failed));
    EXPECT_THROW(cosmos::lookUpTx(node.client, kMayaSend), ChainException);
}

// CometBFT's block_results, as documented: one result per transaction of the body, in its order,
// the code a number, digits in a text, or left out when zero. An answer of another height or
// count contradicts the body; one that does not read gives nothing.
TEST(CosmosAnswers, BlockResultsSayWhetherEachTransactionSucceeded) {
    HttpDouble rpc;
    const HttpClient client{HttpClient::Options{.baseUrl = rpc.url(), .acceptAllStatus = true}};
    const Json documented = answer("block_results_cometbft.json");
    rpc.reply("GET", "/block_results", Reply::json(documented));
    EXPECT_EQ(cosmos::blockResultCodes(client, 12, 1), std::vector<std::int64_t>{0});
    ASSERT_EQ(rpc.requests("GET", "/block_results").size(), 1u);
    EXPECT_EQ(rpc.requests("GET", "/block_results")[0].params.find("height")->second, "12");
    Json results = documented;
    results["result"]["txs_results"][0]["code"] = 5;
    results["result"]["txs_results"].push_back(Json::object());  // a zero code left out
    rpc.reply("GET", "/block_results", Reply::json(results));
    EXPECT_EQ(cosmos::blockResultCodes(client, 12, 2), (std::vector<std::int64_t>{5, 0}));
    EXPECT_THROW(cosmos::blockResultCodes(client, 12, 3), ChainException) << "another count";
    EXPECT_THROW(cosmos::blockResultCodes(client, 13, 2), ChainException) << "another height";
    results["result"]["txs_results"] = nullptr;  // a block without transactions
    rpc.reply("GET", "/block_results", Reply::json(results));
    EXPECT_EQ(cosmos::blockResultCodes(client, 12, 0), std::vector<std::int64_t>{});
    results["result"]["txs_results"] = Json::array({{{"code", -3}}});
    rpc.reply("GET", "/block_results", Reply::json(results));
    EXPECT_FALSE(cosmos::blockResultCodes(client, 12, 1));
    rpc.reply("GET", "/block_results",
              Reply::json({{"jsonrpc", "2.0"}, {"id", -1}, {"error", {{"code", -32603}, {"message", "Internal error"}}}}, 500));
    EXPECT_FALSE(cosmos::blockResultCodes(client, 12, 1));
}

// The event search's real answer names the transaction that took the sequence by its Base64
// "acc_seq" attribute: the payment itself (mined), or another deep enough (gone); a search of
// SDK 0.50 that names nothing is readable and proves nothing.
TEST(CosmosAnswers, TheEventSearchNamesTheTransactionThatTookTheSequence) {
    struct Row {
        std::string name;
        std::string hash;
        std::string sequence;
        std::string search;
        PaymentState expected;
    };
    const std::vector<Row> rows = {
        {"the payment itself", kMayaSend, "8", "search_maya_send.json", PaymentState::mined},
        {"another transaction of its sequence, 724 blocks down", std::string(64, 'C'), "8", "search_maya_send.json",
         PaymentState::gone},
        {"a transaction of another sequence", std::string(64, 'C'), "9", "search_maya_send.json", PaymentState::pending},
        {"no transaction named", std::string(64, 'C'), "8", "search_sdk50_none.json", PaymentState::pending},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Gateway node;
        const auto atHead = [](Reply reply) {
            reply.headers.emplace_back("x-cosmos-block-height", "1000");
            return reply;
        };
        node.http.reply("GET", std::string("/cosmos/auth/v1beta1/accounts/") + kMayaSender,
                        atHead(Reply::json(answer("account_base.json"))));
        node.http.reply("GET", "/cosmos/tx/v1beta1/txs/" + row.hash,
                        atHead(Reply::json({{"code", 5}, {"message", "tx not found"}, {"details", Json::array()}}, 404)));
        node.http.reply("GET", "/cosmos/tx/v1beta1/txs", atHead(Reply::json(answer(row.search))));
        const PaymentRecord record{.hash = row.hash, .from = kMayaSender, .sequence = row.sequence};
        EXPECT_EQ(node.chain("maya")->paymentState(record), row.expected);
    }
    // The payment itself, committed with code 5: failed.
    Gateway node;
    Json failed = answer("search_maya_send.json");
    for (Json& item : failed["tx_responses"]) item["code"] = 5;
    node.http.reply("GET", std::string("/cosmos/auth/v1beta1/accounts/") + kMayaSender, Reply::json(answer("account_base.json")));
    node.http.reply("GET", std::string("/cosmos/tx/v1beta1/txs/") + kMayaSend,
                    Reply::json({{"code", 5}, {"message", "tx not found"}, {"details", Json::array()}}, 404));
    node.http.reply("GET", "/cosmos/tx/v1beta1/txs", Reply::json(failed));
    const PaymentRecord record{.hash = kMayaSend, .from = kMayaSender, .sequence = "8"};
    EXPECT_EQ(node.chain("maya")->paymentState(record), PaymentState::failed);
}

TEST(CosmosAnswers, EveryAccountTypeGivesItsNumberAndSequence) {
    struct Row {
        std::string file;
        std::string address;
        std::uint64_t number;
        std::uint64_t sequence;
    };
    const std::string kujira = "kujira1m2g4dyvgz3s4htcg3jwkmlz7dz5h9uv2qp4ydq";
    const std::vector<Row> rows = {
        {"account_base.json", kMayaSender, 11, 24},
        {"account_new.json", kujira, 385172, 0},
        {"account_module.json", "thor1dheycdevq39qlkxs2a6wuuzyn4aqxhve4qxtxt", 5, 0},
        {"account_continuous_vesting.json", kujira, 40116, 17},
        {"account_delayed_vesting.json", kujira, 40116, 17},
        {"account_periodic_vesting.json", kujira, 40116, 17},
        {"account_permanent_locked.json", kujira, 40116, 17},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        Gateway node;
        node.http.reply("GET", "/cosmos/auth/v1beta1/accounts/" + row.address, Reply::json(answer(row.file)));
        const auto read = cosmos::readAccount(node.client, row.address);
        EXPECT_EQ(cosmos::accountNumberField(read.account, "account_number"), row.number);
        EXPECT_EQ(cosmos::accountNumberField(read.account, "sequence"), row.sequence);
    }
    Gateway node;
    node.http.reply("GET", "/cosmos/auth/v1beta1/accounts/" + kujira, Reply::json(answer("account_eth.json")));
    try {
        cosmos::readAccount(node.client, kujira);
        ADD_FAILURE() << "an Ethermint account was read";
    } catch (const ChainException& e) {
        EXPECT_EQ(e.message(), "The node answered an account of a type this wallet does not read (/ethermint.types.v1.EthAccount)");
    }
}

// Kujira's list, token-factory and IBC denominations first, read page by page where the node has
// no answer by denomination; and the answer by denomination in one request where it has.
TEST(CosmosAnswers, BalancesByDenominationOrPageByPage) {
    const std::string address = "kujira1m2g4dyvgz3s4htcg3jwkmlz7dz5h9uv2qp4ydq";
    const std::string path = "/cosmos/bank/v1beta1/balances/" + address;
    {
        Gateway node;
        node.http.reply("GET", path + "/by_denom",
                        Reply::json({{"code", 12}, {"message", "Not Implemented"}, {"details", Json::array()}}, 501));
        const Json first = answer("balances_kujira_page1.json");
        node.http.handle("GET", path, [&](const RecordedRequest& r) {
            const auto key = r.params.find("pagination.key");
            if (key == r.params.end()) return Reply::json(first);
            if (key->second == first["pagination"]["next_key"]) return Reply::json(answer("balances_kujira_page2.json"));
            return Reply::json({{"code", 3}, {"message", "invalid key"}}, 400);
        });
        EXPECT_EQ(node.chain("kujira")->getBalance(address), "5000000");
        EXPECT_EQ(node.http.requests("GET", path).size(), 2u);
        EXPECT_EQ(node.chain("usk")->getBalance(address), "25000000") << "on the first page";
    }
    {
        Gateway node;
        node.http.reply("GET", path + "/by_denom", Reply::json(answer("balance_by_denom.json")));
        EXPECT_EQ(node.chain("kujira")->getBalance(address), "5000000");
        EXPECT_TRUE(node.http.requests("GET", path).empty());
        ASSERT_EQ(node.http.requests("GET", path + "/by_denom").size(), 1u);
        EXPECT_EQ(node.http.requests("GET", path + "/by_denom")[0].params.find("denom")->second, "ukuji");
    }
    // A list in another shape is refused, never read as an empty account.
    Gateway node;
    node.http.reply("GET", path + "/by_denom", Reply::json({{"code", 12}}, 501));
    Json odd = answer("balances_kujira_page2.json");
    odd["balances"] = Json::object();
    node.http.reply("GET", path, Reply::json(odd));
    EXPECT_THROW(node.chain("kujira")->getBalance(address), ChainException);
}

// A block's transactions with their signers: the documented example is an amino transaction of an
// older chain, which names nobody (it proves nothing of any account's sequence).
TEST(CosmosAnswers, BlocksGiveTheirHeightAndTheirTransactionsHashes) {
    Gateway node;
    node.http.reply("GET", "/cosmos/base/tendermint/v1beta1/blocks/latest", Reply::json(answer("block_latest.json")));
    EXPECT_EQ(node.chain("kujira")->headHeight(), std::optional<std::uint64_t>(23145678));
    node.http.reply("GET", "/cosmos/base/tendermint/v1beta1/blocks/1000", Reply::json(answer("block_with_tx.json")));
    const auto hashes = cosmos::blockTransactions(node.client, 1000);
    ASSERT_TRUE(hashes);
    ASSERT_EQ(hashes->size(), 1u);
    EXPECT_TRUE(cosmos::sameHash(hashes->front(), "D70952032620CC4E2737EB8AC379806359D8E0B17B0488F627997A0B043ABDED"));
    const auto block = cosmos::readBlock(node.client, 1000);
    ASSERT_TRUE(block);
    ASSERT_EQ(block->size(), 1u);
    EXPECT_FALSE(block->front().signers);
    // The latest block asked for by a height it does not have, and a block without its data.
    node.http.reply("GET", "/cosmos/base/tendermint/v1beta1/blocks/23145677", Reply::json(answer("block_latest.json")));
    EXPECT_FALSE(cosmos::blockTransactions(node.client, 23145677));
    Json bare = answer("block_with_tx.json");
    bare["block"].erase("data");
    node.http.reply("GET", "/cosmos/base/tendermint/v1beta1/blocks/1000", Reply::json(bare));
    EXPECT_FALSE(cosmos::blockTransactions(node.client, 1000));
    const Json empty = answer("block_latest.json");
    node.http.reply("GET", "/cosmos/base/tendermint/v1beta1/blocks/23145678", Reply::json(empty));
    EXPECT_EQ(cosmos::blockTransactions(node.client, 23145678), std::vector<std::string>{});
}

TEST(CosmosAnswers, BroadcastAnswersSayWhatBecameOfTheTransaction) {
    using Verdict = cosmos::BroadcastVerdict;
    struct Row {
        std::string file;
        long status;
        Verdict::Kind kind;
    };
    const std::vector<Row> rows = {
        {"broadcast_accepted.json", 200, Verdict::accepted},
        {"broadcast_sequence_mismatch.json", 200, Verdict::spent},
        {"broadcast_in_mempool.json", 200, Verdict::held},
        {"broadcast_insufficient_fee.json", 200, Verdict::refused},
        {"broadcast_cometbft_in_cache.json", 500, Verdict::held},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const Verdict verdict = cosmos::judgeBroadcast(HttpResponse{.status = row.status, .body = answer(row.file).dump()});
        EXPECT_EQ(verdict.kind, row.kind);
        if (row.kind == Verdict::refused) {
            EXPECT_EQ(std::string(verdict.refusal->userText), "The fee is too low for the network; nothing was sent.");
        }
    }
    const Verdict accepted = cosmos::judgeBroadcast({.status = 200, .body = answer("broadcast_accepted.json").dump()});
    EXPECT_EQ(accepted.answeredHash, "C6B5B8AB4D5A7F4A7E3D8B1C2E9F0A1B2C3D4E5F60718293A4B5C6D7E8F90A1B");
}

TEST(CosmosAnswers, ThorchainStatusAndConstants) {
    Gateway node;
    node.http.reply("GET", "/status", Reply::json(answer("status_thorchain.json")));
    node.http.reply("GET", "/thorchain/constants", Reply::json(answer("constants_thorchain.json")));
    auto chain = node.chain("thor");
    auto* thor = dynamic_cast<Thor*>(chain.get());
    ASSERT_NE(thor, nullptr);
    EXPECT_EQ(thor->statusChainId(), "thorchain-1");
    EXPECT_EQ(thor->getNativeTransactionFee(), "2000000");
}

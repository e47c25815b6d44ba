// Whether a payment could take a held UTXO payment's place, asked of the real Bitcoin and Cardano
// chain classes before any key is known, over loopback indexers that answer as the providers do
// (BlockCypher's transaction outputs with "spent_by", Blockfrost's pages of unspent outputs).

#include "payments/held_checks.h"

#include <chainlib/chains/bitcoin/bitcoin.h>
#include <chainlib/chains/cardano/cardano.h>
#include <doubles/http_double.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

using chainlib::Json;
using chainlib::OutPoint;
using chainlib::test::HttpDouble;
using chainlib::test::RecordedRequest;
using chainlib::test::Reply;

namespace {

// A P2WPKH address and the output script that pays it (BIP-173's example).
const std::string kOwn = "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4";
const std::string kOwnScript = "0014751e76e8199196d454941c45d1b3a323f1433bd6";
const std::string kOtherScript = "00140000000000000000000000000000000000000000";

std::string txid(char c) { return std::string(64, c); }

} // namespace

// Bitcoin: an output the indexer shows unspent and the account's can be named; one spent by any
// transaction, paying someone else, or unknown to the indexer cannot, and the held payment it
// belongs to is the one told. Without the planned payment nothing is asked.
TEST(HeldOutputNamer, BitcoinNamesAnOutputItsIndexerShowsUnspentAndTheAccounts)
{
    HttpDouble indexer;
    // Each funding transaction's output 0, as "/txs/<hash>?outstart=0&limit=1" answers it.
    const std::map<std::string, Json> outputs = {
        {txid('a'), Json{{"script", kOwnScript}, {"spent_by", nullptr}}},
        {txid('b'), Json{{"script", kOwnScript}, {"spent_by", txid('9')}}},
        {txid('c'), Json{{"script", kOtherScript}}},
    };
    for (const auto &[hash, output] : outputs)
        indexer.reply("GET", "/v1/btc/main/txs/" + hash,
                      Reply::json(Json{{"hash", hash}, {"outputs", Json::array({output})}}));
    // The skeleton of the payment itself is no concern of the question.
    indexer.reply("POST", "/v1/btc/main/txs/new", Reply::json(Json{{"error", "Not enough funds"}}, 400));
    chainlib::ChainContext context;
    context.settings.values["bitcoin.indexerUrl"] = indexer.url() + "/v1/#chainName#/main";
    chainlib::Bitcoin bitcoin(context);
    const std::optional<pelko::services::PlannedPayment> planned =
        pelko::services::PlannedPayment{QString::fromStdString(kOwn), QStringLiteral("10000"), {}};

    const struct
    {
        const char *name;
        std::vector<std::vector<OutPoint>> lists;
        std::optional<std::size_t> unnamable;
    } cases[] = {
        {"unspent and the account's", {{{txid('a'), 0}}}, std::nullopt},
        {"one of two unspent", {{{txid('b'), 0}, {txid('a'), 0}}}, std::nullopt},
        {"spent by another transaction", {{{txid('b'), 0}}}, 0},
        {"paying someone else", {{{txid('c'), 0}}}, 0},
        {"unknown to the indexer", {{{txid('d'), 0}}}, 0},
        {"the second held payment", {{{txid('a'), 0}}, {{txid('d'), 0}}}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pelko::services::familiesHeldOutputNamer(bitcoin, kOwn, planned, c.lists), c.unnamable);
    }
    const std::size_t asked = indexer.requests().size();
    EXPECT_EQ(pelko::services::familiesHeldOutputNamer(bitcoin, kOwn, std::nullopt, {{{txid('d'), 0}}}), std::nullopt);
    EXPECT_EQ(indexer.requests().size(), asked) << "without the payment planned nothing is asked";
}

// Cardano: an output the indexer lists among the account's unspent outputs (every page read) can
// be named; one it does not list cannot.
TEST(HeldOutputNamer, CardanoNamesAnOutputItsIndexerListsAmongTheAccountsUnspentOnes)
{
    HttpDouble indexer;
    const std::string address = "addr1qxsender";
    indexer.handle("GET", "/addresses/" + address + "/utxos", [](const RecordedRequest &r) {
        const auto page = r.params.find("page");
        Json items = Json::array();
        const std::size_t count = std::stoul(r.params.find("count")->second);
        if (page->second == "1") {
            // A full first page, so that the second is read too.
            for (std::size_t i = 0; i < count; ++i)
                items.push_back(Json{{"tx_hash", txid('e')}, {"output_index", i},
                                     {"amount", Json::array({Json{{"unit", "lovelace"}, {"quantity", "1000000"}}})}});
        } else if (page->second == "2") {
            items.push_back(Json{{"tx_hash", txid('a')}, {"output_index", 3},
                                 {"amount", Json::array({Json{{"unit", "lovelace"}, {"quantity", "2000000"}}})}});
        }
        return Reply::json(items);
    });
    chainlib::ChainContext context;
    context.settings.values["cardano.indexerUrl"] = indexer.url();
    chainlib::Cardano cardano(context);
    using Lists = std::vector<std::vector<OutPoint>>;
    EXPECT_EQ(pelko::services::familiesHeldOutputNamer(cardano, address, std::nullopt, Lists{{{txid('a'), 3}}}),
              std::nullopt);
    EXPECT_EQ(pelko::services::familiesHeldOutputNamer(cardano, address, std::nullopt,
                                                       Lists{{{txid('e'), 0}}, {{txid('a'), 4}, {txid('f'), 0}}}),
              1);
}

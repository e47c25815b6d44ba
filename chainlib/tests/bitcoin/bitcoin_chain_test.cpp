// Keys, addresses, balance, fee estimate and send of Bitcoin, Litecoin and Dash against the
// bitcoinjs-lib fixtures and a loopback indexer that checks every signature it receives.

#include <gtest/gtest.h>

#include <chainlib/chain_factory.h>
#include <chainlib/encoding.h>
#include <chainlib/hash.h>

#include <httplib.h>


#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include <chainlib/chains/bitcoin/bitcoin.h>
#include "chains/bitcoin/btc_transaction.h"
#include "bitcoin_test_support.h"
#include "doubles/send_outcome.h"

using namespace chainlib;
using namespace btctest;
using chainlib::test::sendOutcome;
using chainlib::test::SendOutcome;
using doubles::BtcIndexerDouble;

namespace {

// Runs a plain loopback server for the test's lifetime.
class Serving {
public:
    // The port is bound before the thread starts, so url() can be called as soon as the
    // constructor returns. The wait matters at both ends: requests sent straight after it meet a
    // listening server, and the destructor's stop() acts on a server that is already running.
    explicit Serving(httplib::Server& server) : server_(server) {
        port_ = server.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop() has to come before join(): listen_after_bind() returns only once the server is
    // stopped, so joining first would block forever. Leaving the thread unjoined would end the
    // program when thread_ is destroyed.
    ~Serving() {
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    // Borrowed, not owned. The server, and every local its handlers capture by reference, must
    // outlive this object, which is why the tests open an inner scope for it.
    httplib::Server& server_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace

// Each fixture phrase is run through the whole key path: phrase to private key, private key to
// address and public key, then the address back through the same chain's validation. The private
// key returned by the first step is the input of the second, so an error in derivation shows up
// before the address comparison.
TEST(BitcoinKeys, PhrasesGiveTheBitcoinjsKeysAndAddressesOnAllThreeChains) {
    for (const auto& entry : fx()["keys"]) {
        for (const auto& chain : kChains) {
            SCOPED_TRACE(chain + ": " + entry["phrase"].get<std::string>());
            auto c = makeChain(chain);
            const std::string key = c->initMnemonic(entry["phrase"]);
            EXPECT_EQ(key, entry[chain]["privateKey"]);
            const ChainKeys keys = c->getKeysFromPrivateHex(key);
            EXPECT_EQ(keys.address, entry[chain]["address"]);
            EXPECT_EQ(keys.publicKey, entry[chain]["publicKey"]);
            EXPECT_EQ(keys.privateKey, key);
            EXPECT_TRUE(c->validateAddress(keys.address));
        }
    }
}

// The phrase and the address are the published BIP-84 test vector, so this check does not depend
// on the fixture file. The context has no indexer address because deriving keys makes no request.
TEST(BitcoinKeys, Bip84ReferenceAddress) {
    Bitcoin btc(contextFor(""));
    const auto key = btc.initMnemonic("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
    EXPECT_EQ(btc.getKeysFromPrivateHex(key).address, "bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu");
}

TEST(BitcoinKeys, BadPhrasesAndKeysFailBeforeAnyRequest) {
    Bitcoin btc(contextFor("http://127.0.0.1:9/v1/#chainName#/main"));
    // This phrase differs from the valid one in the test above only by the double space after the
    // first word, so extra white space must be refused rather than normalized.
    EXPECT_ANY_THROW(btc.initMnemonic("abandon  abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about"));
    // All twelve words are in the word list, but the last one carries the checksum, and with this
    // entropy it has to be "about".
    EXPECT_ANY_THROW(btc.initMnemonic("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon"));
    // In order: no key at all, a key that is too short, the scalar zero, 64 characters that are
    // not hex, and the order of the secp256k1 curve. The last is the first value past the valid
    // range, which runs from 1 to the order minus 1.
    for (const std::string& bad : std::vector<std::string>{"", "00", std::string(64, '0'), std::string(64, 'g'),
                                  "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(btc.getKeysFromPrivateHex(bad), ChainError);
        // Sending must refuse the key in the same way as deriving from it does, with a ChainError,
        // although the recipient and the amount are fine.
        EXPECT_THROW(btc.makeTransation(bad, other("bitcoin")["address"], "1000"), ChainError);
    }
}

TEST(BitcoinAddresses, ValidationTable) {
    for (const auto& row : fx()["validation"]) {
        for (const auto& chain : kChains) {
            const std::string text = row["text"];
            // A row names the chains that accept its text, and a chain that is not listed must
            // reject it. An empty list therefore means that the text is invalid on all three, and
            // an address valid on one network is also tested against the other two.
            const bool expected = std::find(row["valid"].begin(), row["valid"].end(), chain) != row["valid"].end();
            EXPECT_EQ(makeChain(chain)->validateAddress(text), expected) << chain << " <- '" << text << "'";
        }
    }
}

TEST(BitcoinBalance, ReadsTheIndexerBalanceAndItsFailures) {
    for (const auto& chain : kChains) {
        SCOPED_TRACE(chain);
        // Two outputs are set up so that the expected 325000 is the sum 300000 + 25000 and cannot
        // come from reading a single output.
        auto indexer = indexerFor(chain, {300000, 25000});
        auto c = makeChain(chain, indexer->urlTemplate());
        EXPECT_EQ(c->getBalance(me(chain)["address"]), "325000");
        // The last logged request is the balance call just made. Its path shows that both the
        // chain's short word and the address were filled into the URL template.
        const auto r = indexer->requests().back();
        EXPECT_EQ(r.path, "/v1/" + chainWord(chain) + "/main/addrs/" + me(chain)["address"].get<std::string>() + "/balance");
    }
    auto indexer = indexerFor("bitcoin");
    Bitcoin btc(contextFor(indexer->urlTemplate()));
    // Thirty digits do not fit in 64 bits, whose largest value has twenty, and a double would
    // round them. The balance must come through digit for digit.
    indexer->setBalanceAnswer("x", 200, R"({"balance": 123456789012345678901234567890})");
    EXPECT_EQ(btc.getBalance("x"), "123456789012345678901234567890");
    // 203 is a success status, so the failure here is the missing balance field and not the HTTP
    // code. The error then quotes the body as it was received.
    indexer->setBalanceAnswer("x", 203, R"({"note":"cached"})");
    try {
        btc.getBalance("x");
        FAIL();
    } catch (const ChainError& e) {
        EXPECT_STREQ(e.what(), R"(Error getting balance: {"note":"cached"})");
    }
    // A status outside the success range is reported as HttpError, a different type from the one
    // checked for a success answer without a balance.
    indexer->setBalanceAnswer("x", 429, R"({"error":"Limits reached."})");
    EXPECT_THROW(btc.getBalance("x"), HttpError);
    // An address stays one path segment: it never reaches another path or adds a query.
    EXPECT_ANY_THROW(btc.getBalance("../../txs/send?token=x#"));
    const auto last = indexer->requests().back();
    EXPECT_EQ(last.path.rfind("/v1/btc/main/addrs/", 0), 0u) << last.path;
    EXPECT_TRUE(last.query.empty()) << last.query;
    EXPECT_TRUE(requestsTo(*indexer, "/txs/send").empty());
}

TEST(BitcoinFee, EstimateAsksForTheSendAndReturnsTheVerifiedFee) {
    struct Case {
        // The amount is the text a caller passes in, and value is the whole number that must reach
        // the indexer.
        std::string amount, memo;
        std::uint64_t value;
        std::string dataHex;  // "" when no memo output is expected
    };
    // The rows cover the ways an amount may be written ("1500.0" is 1500, "1e3" is 1000) and how a
    // memo becomes bytes. A memo of one space is still a memo and gives the single byte 20. "ünï"
    // is encoded as UTF-8, so three characters become the five bytes c3bc 6e c3af.
    const std::vector<Case> cases = {
        {"1500.0", "", 1500, ""},
        {"1e3", "", 1000, ""},
        {"120000", "=:BTC.BTC:bc1q", 120000, "3d3a4254432e4254433a62633171"},
        {"5000", " ", 5000, "20"},
        {"5000", "ünï", 5000, "c3bc6ec3af"},
    };
    for (const auto& chain : kChains) {
        for (const auto& c : cases) {
            SCOPED_TRACE(chain + " amount " + c.amount + " memo '" + c.memo + "'");
            auto indexer = indexerFor(chain);
            auto obj = makeChain(chain, indexer->urlTemplate());
            EXPECT_EQ(obj->getFeeEstimate(me(chain)["privateKey"], other(chain)["address"], c.amount, c.memo), "2760");
            const auto sent = requestsTo(*indexer, "/txs/new");
            // ASSERT is used because sent[0] is read below. Exactly one request is expected, so an
            // estimate may not ask twice.
            ASSERT_EQ(sent.size(), 1u);
            Json expected = Json::object();
            expected["inputs"] = Json::array({{{"addresses", {me(chain)["address"]}}}});
            expected["outputs"] = Json::array({{{"addresses", {other(chain)["address"]}}, {"value", c.value}}});
            // The memo travels as an additional output of value 0 after the recipient's. Without a
            // memo the output must be absent altogether, not present with empty data.
            if (!c.dataHex.empty()) {
                expected["outputs"].push_back({{"script_type", "null-data"}, {"data_hex", c.dataHex}, {"value", 0}});
            }
            expected["preference"] = "medium";
            // The body is compared as text and not as parsed JSON, so key order and number format
            // count too: the value has to be a JSON number, not a string.
            EXPECT_EQ(sent[0].body, expected.dump());
            // An estimate asks for a transaction skeleton but must stop there; nothing may be
            // broadcast.
            EXPECT_EQ(indexer->sendCount(), 0);
        }
    }
}

TEST(BitcoinSend, SignsEveryInputAndTheIndexerAcceptsTheSignatures) {
    for (const auto& chain : kChains) {
        for (const std::string memo : {"", "=:ETH.ETH:0xabc"}) {
            SCOPED_TRACE(chain + " memo '" + memo + "'");
            // The three outputs add up to 150000. The best two give only 110000, so 140000 forces
            // three inputs and leaves 10000 for the fee and the change.
            auto indexer = indexerFor(chain, {50000, 40000, 60000});  // needs all three
            auto c = makeChain(chain, indexer->urlTemplate());
            const std::string hash = c->makeTransation(me(chain)["privateKey"], other(chain)["address"], "140000",
                                                       TransactionOptions{.memo = memo});
            // One send, and the indexer had no objection to it. This is an ASSERT because the
            // details below only mean something for an accepted send.
            ASSERT_EQ(indexer->sendVerdicts(), std::vector<std::string>{""});
            // The hash returned to the caller must be the one the indexer recorded for the
            // transaction it broadcast.
            EXPECT_EQ(indexer->broadcastHashes(), std::vector<std::string>{hash});

            const auto sends = requestsTo(*indexer, "/txs/send");
            ASSERT_EQ(sends.size(), 1u);
            // The token is sent as the query of the send request, and Dash uses a token of its
            // own.
            EXPECT_EQ(sends[0].query, std::string("token=") + (chain == "dash" ? kDashToken : kToken));
            const Json body = Json::parse(sends[0].body);
            ASSERT_EQ(body["signatures"].size(), 3u);
            // The public key is repeated once per input, so that pubkeys[i] belongs to
            // signatures[i] even though the same account owns all the inputs.
            ASSERT_EQ(body["pubkeys"], Json::array({me(chain)["publicKey"], me(chain)["publicKey"], me(chain)["publicKey"]}));
            for (const auto& sig : body["signatures"]) {
                const std::string s = sig;
                // DER: 30 <len> ...; Bitcoin and Litecoin carry the sighash byte, Dash leaves it off.
                const std::size_t derLen = 2 + std::stoul(s.substr(2, 2), nullptr, 16);
                // The string is hex, two characters per byte, and derLen is the length byte plus
                // the two header bytes. A signature starting 30 44 has derLen 2 + 68 = 70: Dash
                // must send exactly 70 bytes, the other two chains 71.
                EXPECT_EQ(s.size() / 2, chain == "dash" ? derLen : derLen + 1) << s;
            }
            // Everything else of the skeleton goes back unchanged.
            EXPECT_EQ(body["tx"]["relayed_by"], "127.0.0.1");
        }
    }
}

TEST(BitcoinSend, SignaturesAndTxidMatchTheBitcoinjsFixtures) {
    // The fixture skeletons, served as they are: our signatures must equal the peer's RFC 6979 ones,
    // the hash reported is the id bitcoinjs gives the signed transaction (a Dash input script is
    // part of it), not the indexer's answer, and the record holds that transaction's raw bytes.
    for (const auto& c : fx()["sighashes"]) {
        const std::string chain = c["chain"];
        SCOPED_TRACE(chain);
        httplib::Server server;
        std::string sent;
        const std::string base = "/v1/" + chainWord(chain) + "/main";
        // The skeleton is the same whatever is posted, so the inputs, outputs and hashes to sign
        // are those the fixture signatures were made for.
        server.Post(base + "/txs/new", [&](const httplib::Request&, httplib::Response& res) {
            res.status = 201;
            res.set_content(c["skeleton"].dump(), "application/json");
        });
        // The root path of the chain reports its height, which is where the record's
        // signedAtHeight of "812000" comes from.
        server.Get(base, [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"name":"BTC.main","height":812000})", "application/json");
        });
        // Serves the raw bytes of the transactions being spent, which the wallet fetches to prove
        // input values before it signs. An id the fixture does not know gets a 404.
        server.Get(base + R"(/txs/(\w+))", [&](const httplib::Request& req, httplib::Response& res) {
            const std::string id = req.matches[1];
            if (!c["prevTxs"].contains(id)) {
                res.status = 404;
                return;
            }
            res.set_content(Json{{"hash", id}, {"hex", c["prevTxs"][id]}}.dump(), "application/json");
        });
        // The reply names the hash "h" on purpose: if the wallet passed on the indexer's answer
        // instead of computing the id itself, the comparison with the fixture's txid would fail.
        server.Post(base + "/txs/send", [&](const httplib::Request& req, httplib::Response& res) {
            sent = req.body;
            res.status = 201;
            res.set_content(R"({"tx":{"hash":"h"}})", "application/json");
        });
        PaymentRecord record;
        {
            // The server runs only inside this block. Leaving it stops the server and joins its
            // thread, so that `sent`, which a handler writes, is read afterwards without a race.
            Serving serving(server);
            auto obj = makeChain(chain, serving.url() + "/v1/#chainName#/main");
            EXPECT_EQ(obj->makeTransation(me(chain)["privateKey"], c["recipient"], std::to_string(c["amount"].get<int>()),
                                          TransactionOptions{.memo = c["memo"], .record = &record}),
                      c["txid"]);
        }
        // The record is filled through the pointer in the options, and its hash must agree with
        // the value returned by the call.
        EXPECT_EQ(record.hash, c["txid"]);
        EXPECT_EQ(record.signedBytes, c["raw"]);
        EXPECT_EQ(record.signedAtHeight, "812000");
        // Parsing an empty body would throw, so this check first makes sure that a send request
        // arrived.
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(Json::parse(sent)["signatures"], c["signatures"]);
    }
}

TEST(BitcoinSend, TamperedSkeletonsAreRefusedWithNothingSigned) {
    struct Case {
        const char* name;
        // Edits the skeleton after the indexer double has built it and before it is served, so
        // each case starts from a valid answer and spoils one thing.
        std::function<void(Json&)> tamper;
    };
    // The edits rely on the order of the outputs: the recipient at 0, the memo at 1 and the change
    // last. The memo row needs the send below to carry a memo, and the row that swaps two hashes
    // needs at least two inputs, which the three outputs set up below provide.
    const std::vector<Case> cases = {
        {"recipient script changed",
         [](Json& s) { s["tx"]["outputs"][0]["script"] = other("bitcoin")["script"].get<std::string>().substr(0, 4) + std::string(40, 'e'); }},
        {"amount lowered", [](Json& s) { s["tx"]["outputs"][0]["value"] = 1; }},
        {"extra output",
         [](Json& s) { s["tx"]["outputs"].push_back({{"value", 500}, {"script", "76a914" + std::string(40, 'd') + "88ac"}}); }},
        {"change redirected", [](Json& s) { s["tx"]["outputs"].back()["script"] = "76a914" + std::string(40, 'd') + "88ac"; }},
        {"memo removed", [](Json& s) { s["tx"]["outputs"].erase(1); }},
        {"wrong hash to sign", [](Json& s) { s["tosign"][0] = std::string(64, 'a'); }},
        {"hash of another input order", [](Json& s) { std::swap(s["tosign"][0], s["tosign"][1]); }},
        {"fee misstated", [](Json& s) { s["tx"]["fees"] = 100; }},
        {"errors in a success answer", [](Json& s) { s["errors"] = Json::array({{{"error", "Bad transaction."}}}); }},
    };
    for (const auto& chain : kChains) {
        for (const auto& c : cases) {
            SCOPED_TRACE(chain + ": " + c.name);
            auto indexer = indexerFor(chain, {50000, 40000, 60000});
            indexer->setTamper(c.tamper);
            auto obj = makeChain(chain, indexer->urlTemplate());
            try {
                obj->makeTransation(me(chain)["privateKey"], other(chain)["address"], "140000", TransactionOptions{.memo = "m"});
                // ADD_FAILURE records the failure without leaving the test, so the log checks
                // after the catch and the remaining cases still run. FAIL would return from the
                // whole test.
                ADD_FAILURE() << "sent";
            } catch (const ChainError& e) {
                const std::string text = e.what();
                // The case is recognized by its name, so renaming it in the table means changing
                // this string as well. An answer that carries errors counts as a refusal by the
                // network, while the other edits count as a mismatch with the request, which has
                // its own message.
                if (std::string(c.name) == "errors in a success answer") {
                    EXPECT_EQ(text, "The network refused the transaction; nothing was sent.");
                } else {
                    EXPECT_EQ(text.rfind("The indexer's transaction does not match the request: ", 0), 0u) << text;
                }
            }
            EXPECT_TRUE(requestsTo(*indexer, "/txs/send").empty());
            // The estimate goes through the same verification. A fee taken from a skeleton that
            // would be refused at send time must not be shown either.
            EXPECT_THROW(obj->getFeeEstimate(me(chain)["privateKey"], other(chain)["address"], "140000", "m"), ChainError);
        }
    }
}

namespace {

// What a hostile indexer does after changing input values: it states the matching fee and hands
// out the hashes of its own version, so that only the spent transactions can tell.
void understateInput(Json& s, const std::string& chain, std::size_t input, std::int64_t by) {
    // The input and the fee go down by the same amount, so inputs still equal outputs plus fee and
    // the skeleton adds up. With an input of 50000, a fee of 2760 and `by` at 2000, they become
    // 48000 and 760.
    s["tx"]["inputs"][input]["output_value"] = s["tx"]["inputs"][input]["output_value"].get<std::int64_t>() - by;
    s["tx"]["fees"] = s["tx"]["fees"].get<std::int64_t>() - by;
    // Parsed only after the edits, so the hashes below are computed over the altered values. A
    // caller that also changes an output has to do so before calling this function.
    const btc::UnsignedTx tx = btc::parseSkeletonTx(s["tx"]);
    const auto pkh = hash160(fromHex(me(chain)["publicKey"].get<std::string>()));
    // One script serves both hash types: BIP-143 uses the P2PKH form of the key hash as script
    // code for a P2WPKH input. It is built from the test account's key, so the hashes fit only if
    // that account owns every input.
    const Bytes scriptCode = btc::p2pkhScript(Bytes(pkh.begin(), pkh.end()));
    for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
        // The SegWit hash covers the value of the input it signs, so the hash of the altered input
        // changes with it. The legacy hash covers no input values, so on Dash understating one
        // leaves the hashes as they were.
        s["tosign"][i] = toHex(chain == "dash" ? btc::legacySighash(tx, i, scriptCode) : btc::segwitV0Sighash(tx, i, scriptCode));
    }
}

}  // namespace

TEST(BitcoinSend, EveryChainProvesTheValueOfEverySpentOutputBeforeSigning) {
    struct Case {
        const char* name;
        // `arrange` changes what the indexer holds before it is built, and `tamper` changes the
        // skeleton it serves. A row may leave either one null, and the loop tests for that before
        // calling.
        std::function<void(BtcIndexerDouble::Config&, const std::string&)> arrange;
        std::function<void(Json&, const std::string&)> tamper;
    };
    // In the second row the bytes of output 0's transaction are served under the hash of output
    // 1's, so they do not hash to the name they were asked for. In the last row there are no bytes
    // to serve at all.
    const std::vector<Case> cases = {
        {"value understated", nullptr, [](Json& s, const std::string& chain) { understateInput(s, chain, 1, 2000); }},
        {"spent transaction is another one",
         [](BtcIndexerDouble::Config& c, const std::string&) { c.utxos[1].rawPrevTx = c.utxos[0].rawPrevTx; }, nullptr},
        {"spent output is not the account's",
         [](BtcIndexerDouble::Config& c, const std::string& chain) {
             c.utxos[2].rawPrevTx =
                 doubles::makePrevTx(fromHex(other(chain)["script"].get<std::string>()), 0, 60000, 9, fundingShapes(chain)[0]);
             // The hash is recomputed from the new bytes, so they do match the id that names them.
             // What remains wrong is the output itself, which pays another account.
             c.utxos[2].prevHash = doubles::txIdOf(c.utxos[2].rawPrevTx);
             c.utxos[2].outputIndex = 0;
         },
         nullptr},
        {"spent transaction unknown", [](BtcIndexerDouble::Config& c, const std::string&) { c.utxos[0].rawPrevTx.clear(); },
         nullptr},
    };
    for (const auto& chain : kChains) {
        for (const auto& c : cases) {
            SCOPED_TRACE(chain + ": " + c.name);
            BtcIndexerDouble::Config config;
            config.chainName = chainWord(chain);
            config.segwit = chain != "dash";
            config.sighashByteInSignature = chain != "dash";
            config.ownerAddress = me(chain)["address"];
            config.ownerPublicKey = fromHex(me(chain)["publicKey"].get<std::string>());
            config.token = chain == "dash" ? kDashToken : kToken;
            const Bytes script = fromHex(me(chain)["script"].get<std::string>());
            // Three outputs of 50000 against a send of 140000: two would give only 100000, so all
            // three are spent. Whichever output a row alters is therefore part of the transaction.
            for (std::uint32_t i = 0; i < 3; ++i) {
                // The loop index makes the three funding transactions differ in id and puts the
                // account's output at a different position in each. The modulo cycles through the
                // chain's funding shapes when there are fewer than three.
                const std::string raw = doubles::makePrevTx(script, i, 50000, i, fundingShapes(chain)[i % fundingShapes(chain).size()]);
                config.utxos.push_back({doubles::txIdOf(raw), i, 50000, raw});
            }
            if (c.arrange) c.arrange(config, chain);
            BtcIndexerDouble indexer(config);
            if (c.tamper) indexer.setTamper([&](Json& s) { c.tamper(s, chain); });
            auto obj = makeChain(chain, indexer.urlTemplate());
            EXPECT_THROW(obj->makeTransation(me(chain)["privateKey"], other(chain)["address"], "140000"), ChainError);
            // The estimate has to prove the inputs too, or an understated value would show the
            // user a fee lower than the one really paid.
            EXPECT_THROW(obj->getFeeEstimate(me(chain)["privateKey"], other(chain)["address"], "140000", ""), ChainError);
            EXPECT_TRUE(requestsTo(indexer, "/txs/send").empty());
        }
    }
}

// The transaction a send spends is fetched with its raw bytes as the indexer serves them (a
// SegWit one with its witnesses) and named by the hash of its form without them: inputs and
// outputs are read from either form, and only the account's output of the stated value at the
// spent index lets a signature leave the wallet. Each network's own forms are read as its nodes
// read them (a Litecoin HogEx, Dash's special transactions, with or without inputs); bytes that do
// not read are told as such, never as a forged answer.
TEST(BitcoinSend, SpentTransactionsAreProvenByTheirIdWithoutTheWitness) {
    using doubles::FundingShape;
    // What the indexer serves under the id of the untouched transaction. The id leaves the witness
    // out, so the first three must be accepted; the last alters bytes the id does cover and must
    // be refused.
    enum class Served { asIs, withoutWitness, otherWitness, otherNonWitnessPart };
    // A funding in one network's own form paying `script` at output 1: its id and its bytes as served.
    struct Funding {
        std::string id;
        Bytes served;
    };
    using NetworkFunding = std::function<Funding(const Bytes& script)>;
    // The id is taken over the form without witnesses while the served bytes include them, just as
    // an indexer would name and deliver a SegWit transaction.
    const auto servedAsIs = [](const btc::RawTx& tx) { return Funding{btc::txid(tx), btc::serializeSigned(tx)}; };
    struct Row {
        const char* name;
        FundingShape shape;
        Served served = Served::asIs;
        bool paysStranger = false;      // the output at the spent index is not the account's
        std::int64_t understated = 0;   // the skeleton states the spent value this much lower
        bool sent = true;
        const char* chain = nullptr;    // the only chain the row is for
        NetworkFunding network;         // instead of `shape`
        const char* refusal = nullptr;  // the whole text of a refusal that is not a mismatch
    };
    // Builds on a documented transaction from the fixtures. The family selects the network whose
    // rules are used to read the bytes.
    const auto documented = [](const char* description, btc::Family family) {
        return btc::parseRawTx(fromHex(networkTransaction(description)["hex"].get<std::string>()), family);
    };
    // A peg-out: the HogEx pays the account beside the HogAddr.
    const NetworkFunding hogEx = [&](const Bytes& script) {
        btc::RawTx tx = documented("HogEx paying only the HogAddr", btc::Family::litecoin);
        // The documented transaction has a single output, so the account's lands at index 1, the
        // index every row of this test spends.
        tx.tx.outputs.push_back({150000, script});
        return servedAsIs(tx);
    };
    // A peg-in whose canonical part pays someone else: the account's output is inside MWEB.
    const NetworkFunding pegIn = [&](const Bytes&) {
        // The account's script is not used here: the readable outputs pay someone else, while the
        // skeleton will still claim that output 1 is the account's.
        btc::RawTx tx = btc::parseRawTx(fromHex(doubles::makePrevTx(fromHex(other("litecoin")["script"].get<std::string>()),
                                                                     0, 90000, 4, FundingShape::p2wpkh)),
                                        btc::Family::litecoin);
        tx.mweb = {0x01};
        // Filler bytes stand for the MWEB part. The wallet is expected to notice that this part
        // exists and to say so in its refusal, not to look for the output in it.
        tx.mweb.insert(tx.mweb.end(), 96, 0x5a);
        return servedAsIs(tx);
    };
    // Dash's special transactions: the account paid at output 1 after the documented output 0.
    const auto dashFunding = [&](const char* description, const Bytes& script) {
        btc::RawTx tx = documented(description, btc::Family::dash);
        // Cuts the outputs down to the documented first one, so that the account's always follows
        // at index 1 however many the fixture had.
        tx.tx.outputs.resize(1);
        tx.tx.outputs.push_back({150000, script});
        return tx;
    };
    const auto special = [&](const char* description) {
        // `description` is captured by value because the returned function runs long after this
        // call has ended. The helpers are captured by reference and live as long as the test.
        return NetworkFunding([&, description](const Bytes& script) { return servedAsIs(dashFunding(description, script)); });
    };
    // A classical Dash transaction (version 3, type 0) without inputs, as Dash's nodes read it.
    const NetworkFunding noInputs = [&](const Bytes& script) {
        btc::RawTx tx = dashFunding("AssetUnlockTx: version 3, type 9, no inputs", script);
        // Dash keeps the version in the low 16 bits and the type in the high 16, so a plain 3
        // means type 0. That type has no payload, which is why the payload is cleared as well; the
        // missing inputs are kept.
        tx.tx.version = 3;
        tx.payload.clear();
        return servedAsIs(tx);
    };
    // A SegWit funding served with a flag the network's nodes do not define.
    const auto unknownFlag = [](std::uint8_t flag) {
        return NetworkFunding([flag](const Bytes& script) {
            const std::string raw = doubles::makePrevTx(script, 1, 150000, 6, FundingShape::p2wpkh);
            Bytes served = fromHex(raw);
            // In SegWit form the version takes bytes 0 to 3, the marker is byte 4 and the flag
            // byte 5. Only the flag is changed and the id stays that of the original bytes, so the
            // refusal has to be about the form and not about a wrong id.
            served[5] = flag;
            return Funding{doubles::txIdOf(raw), served};
        });
    };
    constexpr const char* kUnreadable =
        "A transaction this payment spends is in a form this wallet cannot read; nothing was sent.";
    // Rows with a `network` function ignore `shape` and `served`, so their shape is left as {}.
    // The expected outcome is a send unless `sent` is false, and a refusal without its own text
    // must be the mismatch message.
    const std::vector<Row> rows = {
        {"SegWit, one input", FundingShape::p2wpkh},
        {"SegWit, several inputs", FundingShape::severalP2wpkh},
        {"SegWit and legacy inputs mixed", FundingShape::mixed},
        {"Taproot", FundingShape::p2tr},
        {"P2SH-wrapped P2WPKH", FundingShape::p2shP2wpkh},
        {"legacy", FundingShape::legacy},
        {"SegWit served without its witness", FundingShape::p2wpkh, Served::withoutWitness},
        {"SegWit served with another witness", FundingShape::p2wpkh, Served::otherWitness},
        {"SegWit whose non-witness part is another transaction", FundingShape::p2wpkh, Served::otherNonWitnessPart,
         false, 0, false},
        {"legacy bytes of another transaction", FundingShape::legacy, Served::otherNonWitnessPart, false, 0, false},
        {"SegWit, value understated", FundingShape::p2tr, Served::asIs, false, 2000, false},
        {"legacy, value understated", FundingShape::legacy, Served::asIs, false, 2000, false},
        {"SegWit, output not the account's", FundingShape::p2shP2wpkh, Served::asIs, true, 0, false},
        {"legacy, output not the account's", FundingShape::legacy, Served::asIs, true, 0, false},
        {.name = "HogEx peg-out", .shape = {}, .chain = "litecoin", .network = hogEx},
        {.name = "HogEx peg-out, value understated", .shape = {}, .understated = 2000, .sent = false,
         .chain = "litecoin", .network = hogEx},
        {.name = "HogEx peg-out to someone else", .shape = {}, .paysStranger = true, .sent = false,
         .chain = "litecoin", .network = hogEx},
        {.name = "the account's output only inside MWEB", .shape = {}, .sent = false, .chain = "litecoin",
         .network = pegIn,
         .refusal = "The account's funds include an output received inside MWEB, which this wallet cannot spend; "
                    "nothing was sent."},
        {.name = "AssetUnlock, no inputs", .shape = {}, .chain = "dash",
         .network = special("AssetUnlockTx: version 3, type 9, no inputs")},
        {.name = "AssetUnlock, value understated", .shape = {}, .understated = 2000, .sent = false, .chain = "dash",
         .network = special("AssetUnlockTx: version 3, type 9, no inputs")},
        {.name = "AssetLock, one input", .shape = {}, .chain = "dash",
         .network = special("AssetLockTx: version 3, type 8, one input")},
        {.name = "classical, no inputs", .shape = {}, .chain = "dash", .network = noInputs},
        {.name = "HogEx on Bitcoin", .shape = {}, .sent = false, .chain = "bitcoin",
         .network = unknownFlag(0x08), .refusal = kUnreadable},
        {.name = "an undefined flag on Litecoin", .shape = {}, .sent = false, .chain = "litecoin",
         .network = unknownFlag(0x02), .refusal = kUnreadable},
    };
    for (const auto& chain : kChains) {
        for (const auto& row : rows) {
            // A row bound to one chain runs on that chain only. The others run everywhere, except
            // that Dash, which has no SegWit, takes just the legacy ones.
            if (row.chain ? chain != row.chain : chain == "dash" && row.shape != FundingShape::legacy) continue;
            SCOPED_TRACE(chain + ": " + row.name);
            // For the stranger rows the output at the spent index pays the other account, although
            // the skeleton still presents it as belonging to this one.
            const Bytes script = fromHex((row.paysStranger ? other(chain) : me(chain))["script"].get<std::string>());
            std::string id;
            std::string servedHex;
            if (row.network) {
                const Funding funding = row.network(script);
                id = funding.id;
                servedHex = toHex(funding.served);
            } else {
                const std::string raw = doubles::makePrevTx(script, 1, 150000, 7, row.shape);
                btc::RawTx served = btc::parseRawTx(fromHex(raw));
                switch (row.served) {
                    case Served::asIs: break;
                    // Keeps one entry per input but empties them all, so the number of witnesses
                    // still matches the number of inputs.
                    case Served::withoutWitness: served.witnesses.assign(served.witnesses.size(), {}); break;
                    // Flips one bit inside the first witness item of the first input: the served
                    // bytes change and the id does not. This needs a shape whose first input has a
                    // witness.
                    case Served::otherWitness: served.witnesses[0][0][5] ^= 1; break;
                    // Output 0 is altered while output 1 is the one being spent, so the account's
                    // output still reads correctly. Only comparing the hash of the bytes with the
                    // id can reveal the change.
                    case Served::otherNonWitnessPart: served.tx.outputs[0].value += 1; break;
                }
                // The id comes from the original bytes and not from the served ones, otherwise an
                // altered transaction would simply carry a matching id of its own.
                id = doubles::txIdOf(raw);
                servedHex = toHex(btc::serializeSigned(served));
            }
            BtcIndexerDouble::Config config = configFor(chain, {});
            config.utxos = {{id, 1, 150000, servedHex}};
            BtcIndexerDouble indexer(config);
            // There is one input, hence index 0. With 2000 taken off, the skeleton states 148000,
            // still enough for the 100000 being sent, so the refusal cannot be for lack of funds.
            if (row.understated) indexer.setTamper([&](Json& s) { understateInput(s, chain, 0, row.understated); });
            auto obj = makeChain(chain, indexer.urlTemplate());
            PaymentRecord record;
            const SendOutcome out = sendOutcome(
                [&] { return obj->makeTransation(key(chain), to(chain), "100000", {.record = &record}); });
            if (row.sent) {
                EXPECT_EQ(out.kind, "sent") << out.text;
                EXPECT_EQ(indexer.sendVerdicts(), std::vector<std::string>{""});
                // The record names the output that was spent, by the id without witness and the
                // index 1, whatever form the bytes were served in.
                EXPECT_EQ(record.outputs, (std::vector<OutPoint>{{id, 1}}));
                continue;
            }
            EXPECT_EQ(out.kind, "failed");
            if (row.refusal) {
                EXPECT_EQ(out.text, row.refusal);
            } else {
                EXPECT_EQ(out.text.rfind("The indexer's transaction does not match the request: ", 0), 0u) << out.text;
                // The two mismatch messages are told apart, so a row cannot pass by being refused
                // for the wrong reason: altered bytes must fail on the id, the other rows on the
                // output's owner or value.
                const bool idWrong = row.served == Served::otherNonWitnessPart;
                EXPECT_NE(out.text.find(idWrong ? "is not the one it names" : "not the account's or not of the stated value"),
                          std::string::npos)
                    << out.text;
            }
            // The hash is set in the record when a transaction is signed, so an empty one shows
            // that the refusal came before signing.
            EXPECT_TRUE(record.hash.empty()) << "nothing signed";
            EXPECT_TRUE(requestsTo(indexer, "/txs/send").empty());
            // A signed transaction could also leave as raw bytes through this second route, so it
            // has to be untouched too.
            EXPECT_TRUE(requestsTo(indexer, "/txs/push").empty());
        }
    }
}

// Bitcoin and Litecoin give a transaction's version no meaning: one with high bits set is a plain
// transaction there, and only Dash reads it as a special transaction with a payload.
TEST(BitcoinSend, AVersionWithHighBitsIsASpecialTransactionOnlyOnDash) {
    struct Row {
        const char* chain;
        bool payload;  // Dash's extra payload follows the lock time
        bool sent;
    };
    // The same version number must have opposite effects. On Bitcoin and Litecoin it changes
    // nothing, so a payload there is surplus data after the lock time; on Dash the type in the
    // high bits requires the payload, so leaving it out makes the bytes unreadable.
    const std::vector<Row> rows = {
        {"bitcoin", false, true}, {"litecoin", false, true}, {"dash", true, true},
        // Dash's special form without its payload, and a payload Bitcoin knows nothing of.
        {"dash", false, false}, {"bitcoin", true, false},
    };
    for (const auto& row : rows) {
        const std::string chain = row.chain;
        SCOPED_TRACE(chain + (row.payload ? " with a payload" : " without a payload"));
        btc::RawTx funding = btc::parseRawTx(fromHex(doubles::makePrevTx(fromHex(me(chain)["script"].get<std::string>()), 0,
                                                                          150000, 3, fundingShapes(chain)[0])));
        funding.tx.version = 0x00050003;  // version 3, type 5
        if (row.payload) funding.payload = {0x03, 0x01, 0x02, 0x03};
        BtcIndexerDouble::Config config = configFor(chain, {});
        // The id is computed after the version and payload are set, so it always fits the served
        // bytes. A refusal can then only come from the form of the transaction.
        config.utxos = {{btc::txid(funding), 0, 150000, toHex(btc::serializeSigned(funding))}};
        BtcIndexerDouble indexer(config);
        const SendOutcome out = sendOutcome([&] { return makeChain(chain, indexer.urlTemplate())->makeTransation(key(chain), to(chain), "100000"); });
        EXPECT_EQ(out.kind, row.sent ? "sent" : "failed") << out.text;
        if (!row.sent) {
            EXPECT_EQ(out.text, "A transaction this payment spends is in a form this wallet cannot read; nothing was sent.");
            EXPECT_TRUE(requestsTo(indexer, "/txs/send").empty());
        }
    }
}

TEST(BitcoinSend, TwoSessionsUnderstatingDifferentInputsLeakNoSignature) {
    // BIP-143 signs only each input's own value: were the values not proven, session A's
    // signature of input 1 and session B's of input 0 would complete a transaction paying the
    // 40000 both sessions hid as fee.
    for (const std::string chain : {"bitcoin", "litecoin"}) {
        SCOPED_TRACE(chain);
        // The outputs total 160000 for a send of 100000, so both are needed as inputs, and 60000
        // is left for change and fee. That is enough to take 40000 from the change.
        auto indexer = indexerFor(chain, {80000, 80000});
        std::vector<Json> posted;
        // Session 0 understates input 0 and session 1 understates input 1, so each session states
        // the true value of the input the other one lies about.
        for (std::size_t session = 0; session < 2; ++session) {
            indexer->setTamper([&, session](Json& s) {
                // The change has to be lowered before understateInput runs, because that function
                // computes the hashes to sign over the outputs as they are at that moment.
                s["tx"]["outputs"].back()["value"] = s["tx"]["outputs"].back()["value"].get<std::int64_t>() - 40000;
                understateInput(s, chain, session, 40000);
                // understateInput has just taken 40000 off the fee; adding it back restores the
                // original figure. The totals still agree, since both the inputs and the change
                // are 40000 lower, and the fee is not part of the signed hashes, so they need no
                // recomputing.
                s["tx"]["fees"] = s["tx"]["fees"].get<std::int64_t>() + 40000;  // looks like the usual fee
            });
            auto obj = makeChain(chain, indexer->urlTemplate());
            EXPECT_THROW(obj->makeTransation(me(chain)["privateKey"], other(chain)["address"], "100000"), ChainError);
            // The log is read after each session, so a signature posted in either one is collected
            // and printed by the check below.
            for (const auto& r : requestsTo(*indexer, "/txs/send")) posted.push_back(Json::parse(r.body));
        }
        EXPECT_TRUE(posted.empty()) << "signatures left the wallet: " << Json(posted).dump();
    }
}

TEST(BitcoinSend, FeeIsBoundedByTheShownFeeAndTheChainCeiling) {
    struct Case {
        const char* name;
        // Set directly in the indexer double, so the fee at send time can differ from the one the
        // user was shown.
        std::uint64_t sendFee;  // the fee the indexer picks at send time
        std::optional<std::string> shown;
        std::map<std::string, std::string> settings;
        bool sent;
    };
    // The two rows around the default margin fit a limit of 10 percent: 2760 gives 3036, so 3030
    // passes and 3040 does not. With the margin set to 20 the limit is 3312, and 3300 passes. At a
    // ceiling of 5 per vByte, a fee of 2760 would need a transaction of at least 552 vBytes, more
    // than this one has.
    const std::vector<Case> cases = {
        {"as shown", 2760, "2760", {}, true},
        {"within the margin", 3030, "2760", {}, true},
        {"above the margin", 3040, "2760", {}, false},
        {"20 times the shown fee", 55200, "2760", {}, false},
        {"no fee shown: the ceiling alone", 5520, std::nullopt, {}, true},
        {"wider margin set", 3300, "2760", {{"fees.shownFeeMarginPercent", "20"}}, true},
        {"rate above a lowered ceiling", 2760, std::nullopt, {{"MaxFeePerVByte", "5"}}, false},
        {"rate above the default ceiling", 2'000'000, std::nullopt, {}, false},
    };
    for (const auto& chain : kChains) {
        for (const auto& c : cases) {
            SCOPED_TRACE(chain + ": " + c.name);
            BtcIndexerDouble::Config config;
            config.chainName = chainWord(chain);
            config.segwit = chain != "dash";
            config.sighashByteInSignature = chain != "dash";
            config.ownerAddress = me(chain)["address"];
            config.ownerPublicKey = fromHex(me(chain)["publicKey"].get<std::string>());
            config.token = chain == "dash" ? kDashToken : kToken;
            config.fee = c.sendFee;
            const Bytes script = fromHex(me(chain)["script"].get<std::string>());
            for (std::uint32_t i = 0; i < 3; ++i) {
                // The outputs are large so that the row with a fee of 2000000 can be funded: with
                // the 140000 sent it needs 2140000, and three outputs give 3000000. The refusal is
                // then about the fee and not about the balance.
                const std::string raw = doubles::makePrevTx(script, 0, 1'000'000, i, fundingShapes(chain)[i % fundingShapes(chain).size()]);
                config.utxos.push_back({doubles::txIdOf(raw), 0, 1'000'000, raw});
            }
            BtcIndexerDouble indexer(config);
            ChainContext context = contextFor(indexer.urlTemplate());
            for (const auto& [key, value] : c.settings) {
                // The ceiling is set per chain, so its key gets a prefix, for example
                // "bitcoin.litecoinMaxFeePerVByte". The margin applies to all chains and its key
                // is used as written.
                context.settings.values[key == "MaxFeePerVByte" ? "bitcoin." + chain + key : key] = value;
            }
            // The classes are built directly from a context here, because the settings of each
            // case have to be in place before construction.
            std::unique_ptr<Bitcoin> obj = chain == "litecoin" ? std::make_unique<Litecoin>(context)
                                           : chain == "dash"   ? std::make_unique<Dash>(context)
                                                               : std::make_unique<Bitcoin>(context);
            TransactionOptions options;
            // Without a shown fee the option stays unset and only the ceiling limits the fee,
            // which is why 5520 goes through in one row although it is twice the usual amount.
            options.shownFee = c.shown;
            if (c.sent) {
                EXPECT_NO_THROW(obj->makeTransation(me(chain)["privateKey"], other(chain)["address"], "140000", options));
                EXPECT_EQ(indexer.sendCount(), 1);
            } else {
                EXPECT_THROW(obj->makeTransation(me(chain)["privateKey"], other(chain)["address"], "140000", options),
                             ChainError);
                EXPECT_TRUE(requestsTo(indexer, "/txs/send").empty());
            }
        }
    }
}

TEST(BitcoinSend, MissingIndexerSettingIsAClearError) {
    // With no address configured the call has to fail with a message naming the chain's indexer,
    // instead of trying to send a request to an empty URL.
    Bitcoin btc(contextFor(""));
    try {
        btc.getBalance(me("bitcoin")["address"]);
        FAIL();
    } catch (const ChainError& e) {
        EXPECT_STREQ(e.what(), "The btc indexer address is not set");
    }
}

TEST(BitcoinFactory, BuildsTheThreeClasses) {
    ChainSettings settings = contextFor("").settings;
    auto btc = ChainFactory::create("bitcoin", "tok", "", settings);
    auto ltc = ChainFactory::create("litecoin", "tok", "", settings);
    auto dash = ChainFactory::create("dash", "tok", "", settings);
    ASSERT_NE(dynamic_cast<Bitcoin*>(btc.get()), nullptr);
    ASSERT_NE(dynamic_cast<Litecoin*>(ltc.get()), nullptr);
    ASSERT_NE(dynamic_cast<Dash*>(dash.get()), nullptr);
    // Litecoin and Dash derive from Bitcoin, so a successful cast to Bitcoin alone would also hold
    // for them. This check shows that "bitcoin" does not give a Litecoin object.
    EXPECT_EQ(dynamic_cast<Litecoin*>(btc.get()), nullptr);
    // The static_cast is valid because the ASSERT above has already established that the object is
    // a Dash, and so a Bitcoin.
    EXPECT_EQ(static_cast<Bitcoin*>(dash.get())->apiUrl, "");
    EXPECT_EQ(btc->pelkoApiToken(), "tok");
    EXPECT_EQ(toString(BTCChains::litecoin), "BTCChains.litecoin");
}

TEST(BitcoinHistory, ReadsEachChainsPathOnTheMakerApi) {
    httplib::Server server;
    std::vector<std::string> paths, auths;
    // The handler runs on the server's own threads while the test thread makes the requests, so
    // the two lists are filled under a lock.
    std::mutex m;
    // The pattern takes any chain and any address, so a wrong chain name in the path is still
    // answered and is caught by the path comparisons at the end.
    server.Get(R"(/api/v1/account/txs/(\w+)/(\w+))", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m);
        paths.push_back(req.path);
        auths.push_back(req.get_header_value("Authorization"));
        res.set_content(R"([{"hash":"ab","amount":5,"events":[{"type":"fee","amount":2}],"to_address":"t","from_address":"f","date":0},
                            {"hash":"cd","amount":0}])",
                        "application/json");
    });
    {
        Serving serving(server);
        for (const auto& chain : kChains) {
            ChainSettings s = contextFor("").settings;
            // The host is known only once the server has been given a free port, so the settings
            // are made inside the block.
            s.makerApiHost = serving.url();
            auto c = ChainFactory::create(chain, "Bearer x", "", s);
            const auto all = c->getTransactions("addr1");
            ASSERT_EQ(all.size(), 2u);
            EXPECT_EQ(all[0].hash, "ab");
            // The fee is not a field of the entry: it comes from the event of type "fee", whose
            // amount is 2.
            EXPECT_EQ(all[0].fee, BigInt(2));
            // The same two entries are served again, but with the flag set only one of them is
            // returned. This is also the second request for each chain, which the indexes below
            // depend on.
            EXPECT_EQ(c->getTransactions("addr1", true).size(), 1u);
        }
    }
    // Each chain makes two requests, so 0, 2 and 4 are the first requests of Bitcoin, Litecoin and
    // Dash, which holds as long as kChains keeps that order. The server has stopped by now, so the
    // lists are read without the lock.
    EXPECT_EQ(paths[0], "/api/v1/account/txs/bitcoin/addr1");
    EXPECT_EQ(paths[2], "/api/v1/account/txs/litecoin/addr1");
    EXPECT_EQ(paths[4], "/api/v1/account/txs/dash/addr1");
    // The token given to the factory is sent as the header value as it stands; "Bearer " is part
    // of what the caller passes in.
    EXPECT_EQ(auths[0], "Bearer x");
}

// Solana and PELKO chain objects against the web3.js key fixtures and a loopback node that
// checks the signed token, decodes every submitted transaction and verifies its signatures.

#include <gtest/gtest.h>

#include <chainlib/chain_factory.h>
#include <chainlib/encoding.h>
#include <chainlib/hash.h>

#include <chainlib/chains/solana/solana.h>
#include "doubles/send_outcome.h"
#include "evm/dropping_proxy.h"
#include "sol_rpc_double.h"
#include "solana/solana_test_support.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>

using namespace chainlib;
using test::SolRpcDouble;

namespace {

using test::contextFor;
using test::count;
using test::me;
using test::other;
using test::sendOutcome;
using test::SendOutcome;
using test::third;

std::vector<sol::PublicKey> programsOf(const sol::Transaction& tx) {
    std::vector<sol::PublicKey> out;
    for (const auto& ix : tx.message.instructions) out.push_back(tx.message.accountKeys[ix.programIdIndex]);
    return out;
}

struct SolanaChain : ::testing::Test {
    SolRpcDouble node{test::rsaTestKey().publicPem};
    Solana sol{contextFor(node.url())};
};

struct PelkoChain : ::testing::Test {
    SolRpcDouble node{test::rsaTestKey().publicPem};
    PelkoSPL pelko{contextFor(node.url())};
    std::string ata(const Json& who) {
        return sol::associatedTokenAddress(sol::PublicKey::fromBase58(who["address"].get<std::string>()),
                                           pelko.mintAddress()).toBase58();
    }
    void giveTokens(const Json& who, std::uint64_t amount) {
        node.addTokenAccount({ata(who), pelko.mintAddress().toBase58(), who["address"], amount});
    }
};

}  // namespace

TEST(SolanaKeys, PhrasesGiveTheKeypairsOfWeb3js) {
    Solana sol(contextFor("http://127.0.0.1:9/"));
    for (const Json& k : test::solanaFixture()["keys"]) {
        const std::string pair = sol.initMnemonic(k["phrase"]);
        EXPECT_EQ(pair, k["keypair"]);
        const ChainKeys keys = sol.getKeysFromPrivateHex(pair);
        EXPECT_EQ(keys.address, k["address"]);
        EXPECT_EQ(keys.publicKey, k["publicKey"]);
        EXPECT_EQ(keys.privateKey, pair);
        EXPECT_EQ(keys.publicKey.size(), 64u);
        EXPECT_EQ(toHex(base58Decode(keys.address)), keys.publicKey);
        EXPECT_TRUE(sol.validateAddress(keys.address));
    }
}

TEST(SolanaKeys, KeypairTextsAreChecked) {
    Solana sol(contextFor("http://127.0.0.1:9/"));
    const std::string pair = me()["keypair"];
    const std::string lengthText =
        "Invalid Solana keypair length. A valid keypair must consist of exactly 64 bytes, combining "
        "both the seed and public key components.";
    auto textOf = [&](const std::string& hex) {
        try {
            sol.getKeysFromPrivateHex(hex);
        } catch (const ChainError& e) {
            return std::string(e.what());
        }
        return std::string("no failure");
    };
    EXPECT_EQ(textOf(pair.substr(0, 64)), lengthText);
    EXPECT_EQ(textOf(pair + "00"), lengthText);
    // Seed of one key with the public half of another.
    EXPECT_EQ(textOf(pair.substr(0, 64) + other()["keypair"].get<std::string>().substr(64)), "Invalid keypair");
    EXPECT_EQ(textOf(std::string(128, 'z')), "Invalid keypair");
    std::string upper = pair;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    EXPECT_EQ(sol.getKeysFromPrivateHex(upper).address, me()["address"]);
}

TEST(SolanaKeys, AddressValidation) {
    Solana sol(contextFor("http://127.0.0.1:9/"));
    const std::string good = me()["address"];
    for (const std::string& a : {good, std::string("11111111111111111111111111111111"),
                                 std::string("TokenkegQfeZyiNwAJbNbGKPFXCWuBvf9Ss623VQ5DA")})
        EXPECT_TRUE(sol.validateAddress(a)) << a;
    for (const std::string& a : {std::string(""), good + "1", good.substr(0, 20), std::string("0") + good.substr(1),
                                 std::string("1111111111111111111111111111111"), std::string(" ") + good,
                                 std::string("0x52908400098527886E0F7030069857D2E4169EE7")})
        EXPECT_FALSE(sol.validateAddress(a)) << a;
}

TEST(SolanaKeys, FactoryBuildsBothAndRefusesABadMint) {
    ChainSettings settings = contextFor("http://127.0.0.1:9/").settings;
    auto sol = ChainFactory::create("solana", "token", "", settings);
    auto spl = ChainFactory::create("pelko_spl", "token", "", settings);
    ASSERT_NE(dynamic_cast<Solana*>(sol.get()), nullptr);
    ASSERT_NE(dynamic_cast<PelkoSPL*>(spl.get()), nullptr);
    EXPECT_EQ(sol->apiParams.historyPath, "/account/txs/solana/");
    EXPECT_FALSE(spl->apiParams.historyPath.has_value());
    EXPECT_THROW(spl->getTransactions(me()["address"]), ChainException);
    // Without a usable mint, keys and addresses still work; what needs the mint fails.
    for (const std::string mint : {"not-a-mint", ""}) {
        settings.values["solana.pelkoMint"] = mint;
        auto bad = ChainFactory::create("pelko_spl", "token", "", settings);
        EXPECT_EQ(bad->getKeysFromPrivateHex(me()["keypair"]).address, me()["address"]);
        EXPECT_TRUE(bad->validateAddress(me()["address"]));
        EXPECT_THROW(bad->getBalance(me()["address"]), ChainError);
    }
}

TEST_F(SolanaChain, BalanceFeeAndSend) {
    node.setLamports(me()["address"], 2000000);
    EXPECT_EQ(sol.getBalance(me()["address"]), "2000000");
    EXPECT_EQ(sol.getBalance(other()["address"]), "0");
    EXPECT_THROW(sol.getBalance("not-an-address"), ChainError);

    EXPECT_EQ(sol.getFeeEstimate(me()["keypair"], other()["address"], "1000", "memo ignored"), "5000");
    EXPECT_EQ(count(node.methods(), "sendTransaction"), 0);
    node.setFeeUnknown(true);
    EXPECT_EQ(sol.getFeeEstimate(me()["keypair"], other()["address"], "1000", ""), "null");
    node.setFeeUnknown(false);

    const std::string signature = sol.makeTransation(me()["keypair"], other()["address"], "1000", {.memo = "x"});
    ASSERT_EQ(node.sent().size(), 1u);
    const sol::Transaction tx = node.sent()[0];
    EXPECT_EQ(signature, base58Encode(tx.signatures[0]));
    EXPECT_TRUE(tx.message.versioned);
    EXPECT_EQ(programsOf(tx), std::vector<sol::PublicKey>{sol::kSystemProgram});
    EXPECT_EQ(tx.message.accountKeys[0].toBase58(), me()["address"]);
    EXPECT_EQ(sol.getBalance(other()["address"]), "1000");
    EXPECT_EQ(sol.getBalance(me()["address"]), std::to_string(2000000 - 1000 - 5000));
    EXPECT_EQ(node.unauthorised(), 0);
}

TEST_F(SolanaChain, BadInputFailsBeforeAnythingIsSent) {
    node.setLamports(me()["address"], 2000000);
    for (const char* amount : {"0.5", "-1", "18446744073709551616"})
        EXPECT_THROW(sol.makeTransation(me()["keypair"], other()["address"], amount), ChainError) << amount;
    EXPECT_THROW(sol.makeTransation(me()["keypair"], "bad", "1"), ChainError);
    EXPECT_THROW(sol.makeTransation(me()["keypair"].get<std::string>().substr(0, 64), other()["address"], "1"), ChainError);
    EXPECT_EQ(count(node.methods(), "sendTransaction"), 0);
}

// A payment's amount is a whole number of base units above zero, in any decimal form that says so
// exactly: a fraction of a base unit or zero would sign a transfer of another amount than asked
// (of 0), and one beyond a u64 cannot be carried. SOL and PELKO, estimate and send alike refuse it
// before anything is asked of the node.
TEST(SolanaAmounts, OnlyAWholeNumberOfBaseUnitsAboveZeroIsAskedOfTheNode) {
    const std::string notWhole = "The amount must be a whole number of base units above zero";
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"0.001", notWhole}, {"0", notWhole},   {"0.0", notWhole}, {"0e3", notWhole},
        {"-0", notWhole},    {"1.5", notWhole}, {"1e-3", notWhole}, {"-1000", notWhole},
        {"", notWhole},      {"abc", notWhole}, {"18446744073709551616", "Amount out of range"},
    };
    for (const bool token : {false, true}) {
        SCOPED_TRACE(token ? "PELKO" : "SOL");
        SolRpcDouble node{test::rsaTestKey().publicPem};
        node.setLamports(me()["address"], 10000000);
        const auto chain = [&]() -> std::unique_ptr<Solana> {
            if (!token) return std::make_unique<Solana>(contextFor(node.url()));
            return std::make_unique<PelkoSPL>(contextFor(node.url()));
        }();
        if (token) {
            const PelkoSPL& pelko = dynamic_cast<const PelkoSPL&>(*chain);
            node.addTokenAccount({sol::associatedTokenAddress(sol::PublicKey::fromBase58(me()["address"].get<std::string>()),
                                                              pelko.mintAddress()).toBase58(),
                                  pelko.mintAddress().toBase58(), me()["address"], 5000});
        }
        for (const auto& [amount, text] : refused) {
            SCOPED_TRACE(amount);
            for (const bool send : {false, true}) {
                try {
                    if (send) chain->makeTransation(me()["keypair"], other()["address"], amount);
                    else chain->getFeeEstimate(me()["keypair"], other()["address"], amount, "");
                    ADD_FAILURE() << "taken";
                } catch (const ChainError& e) {
                    EXPECT_EQ(std::string(e.what()), text);
                }
            }
        }
        EXPECT_TRUE(node.methods().empty());
        // The same amount in other exact forms: a transfer of 1000 base units each time.
        for (const char* amount : {"1000", "1000.0", "1e3", "0.1e4"}) {
            SCOPED_TRACE(amount);
            EXPECT_EQ(chain->getFeeEstimate(me()["keypair"], other()["address"], amount, ""), "5000");
            PaymentRecord record;
            chain->makeTransation(me()["keypair"], other()["address"], amount, {.record = &record});
            const sol::Transaction tx = sol::Transaction::deserialize(fromHex(record.signedBytes));
            const Bytes& data = tx.message.instructions.back().data;
            ASSERT_GE(data.size(), 8u);
            std::uint64_t units = 0;
            for (std::size_t i = 0; i < 8; ++i) units |= std::uint64_t(data[data.size() - 8 + i]) << (8 * i);
            EXPECT_EQ(units, 1000u);
        }
    }
}

TEST(SolanaTransport, RequestsWithoutAValidTokenAreRefused) {
    SolRpcDouble node(test::rsaTestKey().publicPem);
    Solana sol(contextFor(node.url(), ""));
    EXPECT_ANY_THROW(sol.getBalance(me()["address"]));
    EXPECT_EQ(node.unauthorised(), 1);
    EXPECT_TRUE(node.methods().empty());
}

TEST_F(PelkoChain, BalanceReadsTheTokenAccountLayout) {
    EXPECT_EQ(pelko.getBalance(me()["address"]), "0");
    giveTokens(me(), 18446744073709551615ull);
    EXPECT_EQ(pelko.getBalance(me()["address"]), "18446744073709551615");
    // An account of another owner and mint listed first is not taken for ours.
    node.setStrayTokenAccount(true);
    EXPECT_EQ(pelko.getBalance(me()["address"]), "18446744073709551615");
    EXPECT_EQ(pelko.getBalance(other()["address"]), "0");
}

TEST_F(PelkoChain, SendToANewRecipientCreatesItsAccountInTheSameTransaction) {
    node.setLamports(me()["address"], 10000000);
    giveTokens(me(), 500);

    // The estimate builds the full transfer and sends nothing.
    EXPECT_EQ(pelko.getFeeEstimate(me()["keypair"], other()["address"], "200", ""), "5000");
    EXPECT_EQ(count(node.methods(), "sendTransaction"), 0);
    EXPECT_EQ(pelko.getBalance(other()["address"]), "0");

    pelko.makeTransation(me()["keypair"], other()["address"], "200");
    ASSERT_EQ(node.sent().size(), 1u);
    const auto tx = node.sent()[0];
    EXPECT_TRUE(tx.message.versioned);
    EXPECT_EQ(programsOf(tx), (std::vector<sol::PublicKey>{sol::associatedTokenProgram(), sol::tokenProgram()}));
    EXPECT_EQ(pelko.getBalance(other()["address"]), "200");
    EXPECT_EQ(pelko.getBalance(me()["address"]), "300");

    // The recipient now has an account: a transfer alone.
    pelko.makeTransation(me()["keypair"], other()["address"], "50");
    ASSERT_EQ(node.sent().size(), 2u);
    EXPECT_EQ(programsOf(node.sent()[1]), std::vector<sol::PublicKey>{sol::tokenProgram()});
    EXPECT_EQ(pelko.getBalance(other()["address"]), "250");
    EXPECT_TRUE(node.rejections().empty());
}

TEST_F(PelkoChain, SenderWithoutTokenAccountFailsBeforeSending) {
    node.setLamports(me()["address"], 10000000);
    for (int i = 0; i < 2; ++i) {
        try {
            if (i == 0) pelko.makeTransation(me()["keypair"], other()["address"], "1");
            else pelko.getFeeEstimate(me()["keypair"], other()["address"], "1", "");
            FAIL() << "no failure";
        } catch (const ChainError& e) {
            EXPECT_STREQ(e.what(), "No associated account for sender");
        }
    }
    EXPECT_EQ(count(node.methods(), "sendTransaction"), 0);
    EXPECT_EQ(count(node.methods(), "getLatestBlockhash"), 0);
}

TEST_F(PelkoChain, CreateTokenAccountIsIdempotentAndLegacy) {
    node.setLamports(me()["address"], 10000000);
    EXPECT_EQ(pelko.createTokenAccount(me()["keypair"], third()["address"]), ata(third()));
    // Again, e.g. after a lost answer: the very same bytes, which the network has already.
    EXPECT_EQ(pelko.createTokenAccount(me()["keypair"], third()["address"]), ata(third()));
    ASSERT_EQ(node.sent().size(), 1u);
    for (const auto& tx : node.sent()) {
        EXPECT_FALSE(tx.message.versioned);
        EXPECT_EQ(programsOf(tx), std::vector<sol::PublicKey>{sol::associatedTokenProgram()});
    }
    EXPECT_EQ(pelko.getBalance(third()["address"]), "0");
    EXPECT_EQ(pelko.tokenAccounts(sol::PublicKey::fromBase58(third()["address"].get<std::string>())).size(), 1u);
}

TEST(SolanaHostileNode, BalancesAndFeesThatAreNoAmountsAreRefused) {
    const std::string blockhash = base58Encode(sha256(asBytes("block")));
    struct Case {
        const char* name;
        Json value;
        std::optional<std::string> balance, fee;  // none: refused
    };
    const std::vector<Case> cases = {
        {"plain", 5000, "5000", "5000"},
        {"negative", -5, std::nullopt, std::nullopt},
        {"text", "lots", std::nullopt, std::nullopt},
        {"huge float", 1e300, std::nullopt, std::nullopt},
        {"deeply nested", Json::parse(std::string(200, '[') + std::string(200, ']')), std::nullopt, std::nullopt},
        {"fee above the ceiling", 2'000'000'000, "2000000000", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::HttpDouble node;
        node.jsonRpc("/", {
            {"getBalance", [&](const Json&) { return Json{{"context", {{"slot", 1}}}, {"value", c.value}}; }},
            {"getFeeForMessage", [&](const Json&) { return Json{{"context", {{"slot", 1}}}, {"value", c.value}}; }},
            {"getLatestBlockhash", [&](const Json&) {
                 return Json{{"context", {{"slot", 1}}}, {"value", {{"blockhash", blockhash}, {"lastValidBlockHeight", 9}}}};
             }},
        });
        Solana sol(contextFor(node.url() + "/"));
        if (c.balance) EXPECT_EQ(sol.getBalance(me()["address"]), *c.balance);
        else EXPECT_THROW(sol.getBalance(me()["address"]), Failure);
        if (c.fee) EXPECT_EQ(sol.getFeeEstimate(me()["keypair"], other()["address"], "1", ""), *c.fee);
        else EXPECT_THROW(sol.getFeeEstimate(me()["keypair"], other()["address"], "1", ""), Failure);
    }
}

TEST_F(SolanaChain, ASendIsSuccessfulOnlyOnceTheNetworkConfirmsIt) {
    using Outcome = SolRpcDouble::Outcome;
    struct Case {
        const char* name;
        Outcome outcome;
        int after;
        const char* expected;  // "sent", "pending" or "failed"
    };
    const Case cases[] = {
        {"confirmed at once", Outcome::confirmed, 0, "sent"},
        {"processed first, then finalized", Outcome::confirmed, 3, "sent"},
        {"never seen within the wait", Outcome::never, 0, "pending"},
        {"confirmed with an instruction error", Outcome::failed, 0, "failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SolRpcDouble node{test::rsaTestKey().publicPem};
        Solana sol{contextFor(node.url())};
        node.setLamports(me()["address"], 2000000);
        node.setOutcome(c.outcome, c.after);
        std::string outcome, signature, text;
        try {
            signature = sol.makeTransation(me()["keypair"], other()["address"], "1000");
            outcome = "sent";
        } catch (const NotYetConfirmed& e) {
            outcome = "pending";
            signature = e.hash();
            text = e.what();
        } catch (const ChainError& e) {
            outcome = "failed";
            text = e.what();
        }
        EXPECT_EQ(outcome, c.expected) << text;
        ASSERT_EQ(node.sent().size(), 1u);
        const std::string sent = base58Encode(node.sent()[0].signatures[0]);
        if (outcome == "failed") {
            EXPECT_EQ(text, "The transaction failed on the network. Signature: " + sent);
        } else {
            EXPECT_EQ(signature, sent);
        }
        if (outcome == "pending") {
            EXPECT_EQ(text, "Transaction " + sent +
                                " was sent but not confirmed within 300 milliseconds; it may still be confirmed later.");
        }
        EXPECT_GE(count(node.methods(), "getSignatureStatuses"), c.after + 1);
    }
}

TEST_F(SolanaChain, ABroadcastWhoseAnswerWasLostIsWaitedFor) {
    node.setLamports(me()["address"], 2000000);
    test::DroppingProxy lossy(node.url(), {"sendTransaction"});
    Solana viaLossy{contextFor(lossy.url())};
    const std::string signature = viaLossy.makeTransation(me()["keypair"], other()["address"], "1000");
    EXPECT_EQ(lossy.dropped(), 1u);
    ASSERT_EQ(node.sent().size(), 1u);
    EXPECT_EQ(signature, base58Encode(node.sent()[0].signatures[0]));
    EXPECT_EQ(sol.getBalance(other()["address"]), "1000");
}

// A node lists every token account of the owner for the mint, in no set order: the balance is
// their sum, and a send takes the whole amount from one account that holds it (the associated one
// when it does, else the fullest), never from an empty or frozen one; when none alone holds it the
// send is refused before anything is signed.
TEST_F(PelkoChain, TheBalanceSumsTheMintsAccountsAndASendTakesFromOneThatHoldsTheAmount) {
    const std::string spread =
        "The PELKO balance is spread over several token accounts and none holds this amount alone; send a smaller amount.";
    const std::string tooLow = "The PELKO balance is too low for this amount; nothing was sent.";
    struct Held {
        bool associated;  // else another account of the owner for the mint
        std::uint64_t amount;
        std::uint8_t state = 1;
    };
    struct Row {
        std::string name;
        std::vector<Held> accounts;  // in the order the node lists them
        std::string balance;
        std::string amount;
        std::optional<std::size_t> source;  // the account the send takes from; none: refused
        std::string refusal = "";
    };
    const std::vector<Row> rows = {
        {"0 and 7000000, the empty one first", {{true, 0}, {false, 7000000}}, "7000000", "5000000", 1},
        {"7000000 and 0, the empty one last", {{false, 7000000}, {true, 0}}, "7000000", "7000000", 0},
        {"the associated one holds the amount", {{false, 6000000}, {true, 2000000}}, "8000000", "1000000", 1},
        {"the fullest of two that do", {{false, 3000000}, {false, 4000000}, {true, 0}}, "7000000", "2500000", 1},
        {"none alone holds it", {{true, 3000000}, {false, 4000000}}, "7000000", "5000000", std::nullopt, spread},
        {"all of them hold too little", {{true, 3000000}, {false, 0}}, "3000000", "5000000", std::nullopt, tooLow},
        {"the one that holds it is frozen", {{false, 9000000, 2}, {true, 1000000}}, "10000000", "5000000", std::nullopt,
         tooLow},
    };
    const sol::PublicKey owner = sol::PublicKey::fromBase58(me()["address"].get<std::string>());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SolRpcDouble n{test::rsaTestKey().publicPem};
        PelkoSPL p{contextFor(n.url())};
        n.setLamports(me()["address"], 10000000);
        std::vector<std::string> addresses;
        for (std::size_t i = 0; i < row.accounts.size(); ++i) {
            const Held& h = row.accounts[i];
            addresses.push_back(h.associated ? sol::associatedTokenAddress(owner, p.mintAddress()).toBase58()
                                             : base58Encode(sha256(asBytes("auxiliary-" + std::to_string(i)))));
            n.addTokenAccount({addresses.back(), p.mintAddress().toBase58(), me()["address"], h.amount, h.state});
        }
        EXPECT_EQ(p.getBalance(me()["address"]), row.balance);
        std::string refusal;
        try {
            p.makeTransation(me()["keypair"], other()["address"], row.amount);
        } catch (const ChainError& e) {
            refusal = e.what();
        }
        if (!row.source) {
            EXPECT_EQ(refusal, row.refusal);
            EXPECT_EQ(count(n.methods(), "sendTransaction"), 0);
            EXPECT_EQ(count(n.methods(), "getLatestBlockhash"), 0) << "refused before anything was signed";
            continue;
        }
        EXPECT_EQ(refusal, "");
        ASSERT_EQ(n.sent().size(), 1u);
        const sol::Transaction tx = n.sent()[0];
        const auto& transfer = tx.message.instructions.back();
        EXPECT_EQ(tx.message.accountKeys[transfer.accounts[0]].toBase58(), addresses[*row.source]);
        EXPECT_EQ(p.getBalance(other()["address"]), row.amount);
        EXPECT_EQ(p.getBalance(me()["address"]),
                  std::to_string(std::stoull(row.balance) - std::stoull(row.amount)));
    }
}

// The readers on the answers Solana nodes give: the documented example answers of solana.com and
// the providers' references, with the fields they carry (context with and without apiVersion,
// "status" beside "err", u64::MAX rentEpoch), through the family's own calls. A shape the readers
// do not know is refused with a clear error, never read as a figure.
TEST(SolanaRealAnswers, DocumentedAnswersReadThroughTheReaders) {
    const Json answers = test::loadFixture("answers.json", test::peersDir() + "/solana/fixtures");
    const Json& owner = answers["tokenOwner"];
    // Serves each method its fixture answer as it stands (id and all); a look-up that does not ask
    // to search the history is served under kFromCache when that is set.
    const std::string kFromCache = "getSignatureStatuses without history";
    std::map<std::string, Json> serving;
    test::HttpDouble node;
    std::mutex mutex;
    node.handle("POST", "/", [&](const test::RecordedRequest& r) {
        std::lock_guard lock(mutex);
        const Json request = r.json();
        std::string method = request.value("method", "");
        if (method == "getSignatureStatuses" && request["params"][1].value("searchTransactionHistory", true) == false &&
            serving.count(kFromCache))
            method = kFromCache;
        const auto it = serving.find(method);
        return it == serving.end() ? test::Reply{404, "{}"} : test::Reply::json(it->second);
    });
    const auto serve = [&](const std::string& method, const Json& answer) {
        std::lock_guard lock(mutex);
        serving[method] = answer;
    };
    ChainContext c = contextFor(node.url() + "/");
    c.settings.values["solana.pelkoMint"] = owner["mint"];
    Solana sol(c);
    PelkoSPL pelko(c);

    serve("getBalance", answers["getBalance"][0]);
    EXPECT_EQ(sol.getBalance(owner["owner"]), "0");
    serve("getBalance", answers["getBalance"][1]);
    EXPECT_EQ(sol.getBalance(owner["owner"]), "1234567890");

    // The blockhash answer gives the record its slot and last valid height, before anything is posted.
    serve("getLatestBlockhash", answers["getLatestBlockhash"]);
    serve("getFeeForMessage", answers["getFeeForMessage"]);
    EXPECT_EQ(sol.getFeeEstimate(me()["keypair"], other()["address"], "1000", ""), "5000");
    PaymentRecord record;
    const SendOutcome out = sendOutcome([&] {
        return sol.makeTransation(me()["keypair"], other()["address"], "1000",
                                  {.record = &record, .onSigned = [](const PaymentRecord&) { throw std::runtime_error("stored no record"); }});
    });
    EXPECT_EQ(out.kind, "other failure") << out.text;
    EXPECT_EQ(record.blockhash, "EkSnNWid2cvwEVnVx9aBqawnmiCNiDgp3gUdkDPTKN1N");
    EXPECT_EQ(record.signedAtHeight, "2792");
    EXPECT_EQ(record.lastValidBlockHeight, "3090");
    for (const auto& r : node.requests()) EXPECT_NE(r.json().value("method", ""), "sendTransaction");

    // Statuses: finalized (with and without apiVersion) are mined, failed (an error at confirmed)
    // failed, the same error at processed pending; unknown, with the blockhash called invalid by a
    // node behind the record's slot, is unseen.
    const auto& statuses = answers["getSignatureStatuses"];
    Json failedAtProcessed = statuses["failed"];
    failedAtProcessed["result"]["value"][0]["confirmationStatus"] = "processed";
    failedAtProcessed["result"]["value"][0]["confirmations"] = 0;
    Json failedAtFinalized = statuses["failed"];
    failedAtFinalized["result"]["value"][0]["confirmationStatus"] = "finalized";
    failedAtFinalized["result"]["value"][0]["confirmations"] = nullptr;
    Json withoutErr = statuses["finalized"];
    withoutErr["result"]["value"][0].erase("err");
    serve("isBlockhashValid", answers["isBlockhashValid"]);
    for (const auto& [name, answer, expected] : std::vector<std::tuple<std::string, Json, std::optional<PaymentState>>>{
             {"finalized", statuses["finalized"], PaymentState::mined},
             {"finalizedWithApiVersion", statuses["finalizedWithApiVersion"], PaymentState::mined},
             {"failed", statuses["failed"], PaymentState::failed},
             {"failed at finalized", failedAtFinalized, PaymentState::failed},
             {"failed at processed", failedAtProcessed, PaymentState::pending},
             {"unknown", statuses["unknown"], PaymentState::unseen},
             // A status that does not say whether it failed cannot be read as a success.
             {"finalized without err", withoutErr, std::nullopt}}) {
        SCOPED_TRACE(name);
        serve("getSignatureStatuses", answer);
        if (expected) {
            EXPECT_EQ(sol.paymentState(record), *expected);
        } else {
            EXPECT_THROW(sol.paymentState(record), ChainError);
        }
    }
    serve("getSlot", answers["getSlot"]);
    EXPECT_EQ(sol.headHeight(), 1234u);
    // The documented expiry and null look-up, both read at QuickNode's slot, borne out by the
    // documented listings of the payer's transactions (neither the payment): they prove the payment
    // gone only for a blockhash whose slot lies no more than the status cache's 300 slots before;
    // for one a slot earlier they prove nothing. A listing refused for its minContextSlot proves
    // nothing; one that names the payment is read as its status.
    Json expired = answers["isBlockhashValid"];
    expired["result"]["context"] = statuses["finalizedWithApiVersion"]["result"]["context"];
    Json unknown = statuses["unknown"];
    unknown["result"]["context"] = expired["result"]["context"];
    serve("isBlockhashValid", expired);
    serve("getSignatureStatuses", unknown);
    PaymentRecord held = record;
    held.signedAtHeight = "335501562";
    const auto& listings = answers["getSignaturesForAddress"];
    Json listsPayment = listings["quicknode"];
    listsPayment["result"][0]["signature"] = held.hash;
    Json listsPaymentFailed = listsPayment;
    listsPaymentFailed["result"][0]["err"] = statuses["failed"]["result"]["value"][0]["err"];
    Json listedWithoutSlot = listings["quicknode"];
    listedWithoutSlot["result"][0].erase("slot");
    for (const auto& [name, listing, expected] : std::vector<std::tuple<std::string, Json, std::optional<PaymentState>>>{
             {"solana.com", listings["solana"], PaymentState::gone},
             {"QuickNode", listings["quicknode"], PaymentState::gone},
             {"-32016", listings["minContextSlotNotReached"], PaymentState::unseen},
             {"an entry without its slot", listedWithoutSlot, PaymentState::unseen},
             {"the payment listed", listsPayment, PaymentState::mined},
             {"the payment listed with an error", listsPaymentFailed, PaymentState::failed}}) {
        SCOPED_TRACE(name);
        serve("getSignaturesForAddress", listing);
        EXPECT_EQ(sol.paymentState(held), expected);
    }
    serve("getSignaturesForAddress", listings["quicknode"]);
    for (const auto& r : node.requests()) {
        const Json request = r.json();
        if (request.value("method", "") != "getSignaturesForAddress") continue;
        EXPECT_EQ(request["params"][0], me()["address"]);
        EXPECT_EQ(request["params"][1]["commitment"], "finalized");
        EXPECT_EQ(request["params"][1]["minContextSlot"], expired["result"]["context"]["slot"]);
    }
    PaymentRecord older = record;
    older.signedAtHeight = "335501561";
    EXPECT_EQ(sol.paymentState(older), PaymentState::unseen);
    // Either answer without its slot proves nothing; a look-up in another shape is no answer.
    Json unknownNoSlot = unknown;
    unknownNoSlot["result"].erase("context");
    serve("getSignatureStatuses", unknownNoSlot);
    EXPECT_EQ(sol.paymentState(held), PaymentState::unseen);
    Json expiredNoSlot = expired;
    expiredNoSlot["result"].erase("context");
    serve("getSignatureStatuses", unknown);
    serve("isBlockhashValid", expiredNoSlot);
    EXPECT_EQ(sol.paymentState(held), PaymentState::unseen);
    serve("isBlockhashValid", expired);
    Json twoStatuses = unknown;
    twoStatuses["result"]["value"].push_back(nullptr);
    serve("getSignatureStatuses", twoStatuses);
    EXPECT_THROW(sol.paymentState(held), ChainError);

    // A node without history refuses the search (-32011) and is asked its status cache alone: a
    // status there is mined; a null proves nothing, even within the cache's span.
    serve("getSignatureStatuses", statuses["noHistory"]);
    for (const auto& [name, expected] : std::vector<std::pair<std::string, PaymentState>>{
             {"finalizedWithApiVersion", PaymentState::mined}, {"unknown", PaymentState::unseen}}) {
        SCOPED_TRACE(std::string("without history: ") + name);
        Json fromCache = statuses[name];
        fromCache["result"]["context"] = expired["result"]["context"];
        serve(kFromCache, fromCache);
        EXPECT_EQ(sol.paymentState(held), expected);
    }
    serve(kFromCache, statuses["noHistory"]);
    EXPECT_THROW(sol.paymentState(held), RPCError);

    // The preflight's refusals as agave sends them: held and unknown-blockhash, never "not sent".
    for (const char* name : {"blockhashNotFound", "alreadyProcessed"}) {
        SCOPED_TRACE(name);
        serve("sendTransaction", answers["sendTransaction"][name]);
        serve("getSignatureStatuses", statuses["finalized"]);
        PaymentRecord sent;
        const SendOutcome posted = sendOutcome(
            [&] { return sol.makeTransation(me()["keypair"], other()["address"], "1000", {.record = &sent}); });
        EXPECT_EQ(posted.kind, "sent") << posted.text;
    }

    // The documented token account, in the base64 form asked for.
    serve("getTokenAccountsByOwner", answers["getTokenAccountsByOwner"]["base64"]);
    EXPECT_EQ(pelko.getBalance(owner["owner"]), owner["amount"]);
    // Shapes the reader does not know: refused, never a balance of 0.
    Json noAccount = answers["getTokenAccountsByOwner"]["base64"];
    noAccount["result"]["value"][0].erase("account");
    Json shortData = answers["getTokenAccountsByOwner"]["base64"];
    shortData["result"]["value"][0]["account"]["data"][0] = base64Encode(Bytes(82, 1));
    Json token2022 = answers["getTokenAccountsByOwner"]["base64"];
    token2022["result"]["value"][0]["account"]["owner"] = "TokenzQdBNbLqP5VEhdkAS6EPFLC1PHnBqCXEpPxuEb";
    for (const Json& unknown : {answers["getTokenAccountsByOwner"]["jsonParsed"], noAccount, shortData, token2022}) {
        serve("getTokenAccountsByOwner", unknown);
        try {
            const std::string balance = pelko.getBalance(owner["owner"]);
            ADD_FAILURE() << "read as " << balance;
        } catch (const ChainError& e) {
            EXPECT_STREQ(e.what(), "Unexpected getTokenAccountsByOwner answer: an account in an unknown form");
        }
    }
    // A blockhash answer without its last valid height is no answer to sign on.
    Json noHeight = answers["getLatestBlockhash"];
    noHeight["result"]["value"].erase("lastValidBlockHeight");
    serve("getLatestBlockhash", noHeight);
    EXPECT_THROW(sol.getFeeEstimate(me()["keypair"], other()["address"], "1000", ""), ChainError);
}

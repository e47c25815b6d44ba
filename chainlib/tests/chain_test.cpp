/*
 * Checks the behaviour that chains share: reading an account's history over HTTP, the token and
 * mnemonic rules, reading a fee from events, and the limits on a fee. The History fixture points a
 * fake chain at a loopback server and collects its log lines, so a test can compare the request
 * sent, the entries returned and the items skipped. A reply is registered first, then the chain
 * gets a token, which goes out as the Authorization header, and then the history is read. The
 * remaining tests call the chain or free functions without a server.
 */
#include <chainlib/chain.h>

#include <gtest/gtest.h>

#include "doubles/http_double.h"
#include "fake_chain.h"

using namespace chainlib;
using chainlib::test::FakeChain;
using chainlib::test::HttpDouble;
using chainlib::test::Reply;

namespace {

struct History : ::testing::Test {
    HttpDouble api;
    std::vector<std::string> logLines;
    ChainContext context() {
        ChainContext c;
        c.settings.makerApiHost = api.url();
        // The callback holds the fixture's address, so a chain made from this context must not log
        // after the fixture is gone.
        c.settings.log = [this](const std::string& line) { logLines.push_back(line); };
        return c;
    }
};

}  // namespace

TEST_F(History, NoEndpointFailsWithoutARequest) {
    // The second argument leaves the chain without an endpoint name, the last path part before the
    // address in the other tests.
    FakeChain chain(context(), std::nullopt);
    chain.setPelkoApiToken("t");
    try {
        chain.getTransactions("addr");
        FAIL();
    } catch (const ChainException& e) {
        EXPECT_EQ(e.message(), "No endpoint found");
        // message() gives the bare text, while what() puts "Exception: " in front of it.
        EXPECT_STREQ(e.what(), "Exception: No endpoint found");
    }
    EXPECT_EQ(api.requestCount(), 0u);
}

TEST_F(History, RequestPathAndRawAuthorizationHeader) {
    api.reply("GET", "/api/v1/account/txs/fake/addr1", Reply{200, "[]"});
    FakeChain chain(context());
    // The token is sent exactly as set, with no scheme added, even when it holds blanks and the
    // word Bearer.
    chain.setPelkoApiToken("Token abc Bearer xyz");
    EXPECT_TRUE(chain.getTransactions("addr1").empty());
    auto reqs = api.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].path, "/api/v1/account/txs/fake/addr1");
    EXPECT_EQ(reqs[0].header("Authorization"), "Token abc Bearer xyz");
    EXPECT_EQ(reqs[0].header("Accept"), "application/json");
}

TEST_F(History, BadItemsAreSkippedWithTheirLogLine) {
    // Of the eight items three are skipped: h2 has its amount as text, 7 is no object, and h7 has
    // a date that isn't a number. The other five stay in their order, so h3 is at index 1 and h6
    // at index 4.
    api.reply("GET", "/api/v1/account/txs/fake/a", Reply{200, R"([
        {"hash":"h1","amount":5,"events":[{"type":"gas","amount":9},{"type":"fee","amount":3},{"type":"fee","amount":4}],
         "to_address":"to","from_address":"from","date":1700000000123,"extra":"ignored"},
        {"hash":"h2","amount":"5"},
        7,
        {"hash":"h3","amount":0},
        {"hash":"h4"},
        {"hash":null,"amount":null,"events":null,"to_address":null,"from_address":null,"date":0},
        {"hash":"h6","amount":123456789012345678901234567890,"events":[{"type":"other"}]},
        {"hash":"h7","date":"yesterday"}
    ])"});
    FakeChain chain(context());
    chain.setPelkoApiToken("t");
    auto all = chain.getTransactions("a");
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0].hash, "h1");
    EXPECT_EQ(all[0].amount, BigInt(5));
    EXPECT_EQ(all[0].fee, BigInt(3));  // the first "fee" event
    EXPECT_EQ(all[0].toAddress, "to");
    EXPECT_EQ(all[0].fromAddress, "from");
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(all[0].date->time_since_epoch()).count(),
              1700000000123);
    EXPECT_EQ(all[1].hash, "h3");
    EXPECT_EQ(all[2].hash, "h4");
    // A missing field leaves the value unset and keeps the item; the null fields of the next entry
    // are read the same way.
    EXPECT_FALSE(all[2].amount.has_value());
    EXPECT_FALSE(all[2].date.has_value());
    EXPECT_FALSE(all[3].hash.has_value());
    EXPECT_EQ(all[3].date->time_since_epoch().count(), 0);  // "date": 0 is the epoch
    // The amount is wider than 64 bits and must come through digit for digit.
    EXPECT_EQ(toDecimalString(*all[4].amount), "123456789012345678901234567890");
    EXPECT_FALSE(all[4].fee.has_value());

    // Counted before the second read below, whose log lines would go into the same vector.
    ASSERT_EQ(logLines.size(), 3u);
    for (const auto& line : logLines) EXPECT_EQ(line.rfind("Could not parse transaction ", 0), 0u) << line;

    // The flag drops only a known amount of zero, so the entry with a null amount stays as well.
    auto nonZero = chain.getTransactions("a", true);
    ASSERT_EQ(nonZero.size(), 4u);  // h3 (amount 0) dropped; h4 without amount stays
    EXPECT_EQ(nonZero[1].hash, "h4");
}

TEST_F(History, FailuresOfTheRequestOrBody) {
    FakeChain chain(context());
    chain.setPelkoApiToken("t");
    api.reply("GET", "/api/v1/account/txs/fake/e", Reply{500, R"({"error":"x"})"});
    // A failed status gives HttpError; the two cases after it have status 200 but a body that is
    // no list or no JSON, and give ChainError.
    EXPECT_THROW(chain.getTransactions("e"), HttpError);
    api.reply("GET", "/api/v1/account/txs/fake/o", Reply{200, R"({"items":[]})"});
    EXPECT_THROW(chain.getTransactions("o"), ChainError);
    api.reply("GET", "/api/v1/account/txs/fake/h", Reply{200, "<html>", "text/html"});
    EXPECT_THROW(chain.getTransactions("h"), ChainError);
}

TEST(ChainInterface, TokenUnsetIsAProgrammingError) {
    FakeChain chain(ChainContext{});
    EXPECT_FALSE(chain.hasPelkoApiToken());
    // Reading an unset token is a logic_error, not a ChainError, so it is kept apart from failures
    // of input or network.
    EXPECT_THROW(chain.pelkoApiToken(), std::logic_error);
}

TEST(ChainInterface, InitMnemonicSplitsAtSingleBlanks) {
    FakeChain chain(ChainContext{});
    const std::string phrase = "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
    EXPECT_EQ(chain.initMnemonic(phrase), "1ab42cc412b618bdea3a599e3c9bae199ebf030895b039e9db1e30dafb12b727");
    std::string doubled = phrase;
    // "abandon" has seven letters, so index 7 is the first blank and the phrase now has two in a
    // row, which leaves an empty word between them.
    doubled.insert(7, " ");
    EXPECT_THROW(chain.initMnemonic(doubled), ChainError);
    EXPECT_THROW(chain.initMnemonic(phrase + " "), ChainError);
}

TEST(ChainInterface, TransactionTypesTextAndNamedArguments) {
    EXPECT_EQ(toString(TransactionTypes::deposit), "TransactionTypes.deposit");
    EXPECT_EQ(toString(TransactionTypes::quoteExactInputSingle), "TransactionTypes.quoteExactInputSingle");
    FakeChain chain(ChainContext{});
    // The calls go through the base class, so its default options apply: an empty memo, seen as
    // the two colons in a row, and the type regular.
    Chain& base = chain;
    EXPECT_EQ(base.makeTransation("k", "to", "1"), "hash::TransactionTypes.regular");
    EXPECT_EQ(base.makeTransation("k", "to", "1", {.memo = "m", .type = TransactionTypes::deposit}),
              "hash:m:TransactionTypes.deposit");
}

TEST(ChainInterface, FeeEventsReading) {
    EXPECT_FALSE(apiEventsToTxFee(Json()).has_value());
    EXPECT_FALSE(apiEventsToTxFee(Json::array()).has_value());
    EXPECT_EQ(apiEventsToTxFee(Json::parse(R"([{"type":"fee","amount":7}])")), BigInt(7));
    EXPECT_FALSE(apiEventsToTxFee(Json::parse(R"([{"type":"fee","amount":null}])")).has_value());
    // Digits in a text are an error, whereas a null amount just means that the fee is unknown.
    EXPECT_THROW(apiEventsToTxFee(Json::parse(R"([{"type":"fee","amount":"7"}])")), ChainError);
}

namespace {
// Depth 3 gives "[[[]]]", so the text is twice as long as the depth.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }
}  // namespace

TEST_F(History, HostileAnswersGiveErrorsOrUnknownsNeverACrash) {
    struct Case {
        const char* name;
        std::string body;
        // Zero differs from none: the body was read, but no item in it became an entry.
        std::optional<std::size_t> entries;  // none: the history fails
        bool dateKnown = false;
    };
    // The body at the bound has exactly kMaxJsonDepth levels, the outer list included. It parses,
    // but its one item is a list and no transaction, so 0 entries are left. A date out of range
    // costs only the date: the entry stays, with its date unknown.
    const std::vector<Case> cases = {
        {"4 MB of nested lists", nested(2'000'000), std::nullopt},
        {"nesting just past the bound", nested(kMaxJsonDepth + 1), std::nullopt},
        {"nesting at the bound", "[" + nested(kMaxJsonDepth - 1) + "]", 0},
        {"date of 9e15 ms", R"([{"hash":"h","date":9000000000000000}])", 1},
        {"date beyond 64 bits", R"([{"hash":"h","date":123456789012345678901234567890}])", 1},
        {"negative date", R"([{"hash":"h","date":-5}])", 1},
        {"sane date", R"([{"hash":"h","date":1700000000000}])", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case answers the same path anew, and a new chain reads it.
        api.reply("GET", "/api/v1/account/txs/fake/a", Reply{200, c.body});
        FakeChain chain(context());
        chain.setPelkoApiToken("t");
        if (!c.entries) {
            EXPECT_THROW(chain.getTransactions("a"), ChainError);
            continue;
        }
        const auto all = chain.getTransactions("a");
        ASSERT_EQ(all.size(), *c.entries);
        if (!all.empty()) EXPECT_EQ(all[0].date.has_value(), c.dateKnown);
    }
    EXPECT_THROW(parseJsonExact(nested(kMaxJsonDepth + 1)), ChainError);
    // The object is a level of its own, so kMaxJsonDepth lists inside it are one too many.
    EXPECT_THROW(parseJsonExact("{\"a\":" + nested(kMaxJsonDepth) + "}"), ChainError);
}

TEST_F(History, TheAddressIsOnePathSegment) {
    // The double records the path decoded: an address left unencoded would have been folded
    // ("..") or cut at "?" by the client before it left.
    FakeChain chain(context());
    chain.setPelkoApiToken("t");
    const std::vector<std::string> addresses = {"../../admin", "a/b?c=d#e", "..", "x y"};
    for (const auto& address : addresses) {
        try {
            // No reply is registered for these paths, so a failure is expected and ignored; only
            // the request that went out counts.
            chain.getTransactions(address);
        } catch (const std::exception&) {
        }
    }
    const auto reqs = api.requests();
    // Each address must cause exactly one request, and the loop below relies on this to index both
    // lists together.
    ASSERT_EQ(reqs.size(), addresses.size());
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        EXPECT_EQ(reqs[i].path, "/api/v1/account/txs/fake/" + addresses[i]);
        // A "?" in an address must stay part of the path and not start a query.
        EXPECT_EQ(reqs[i].query, "");
    }
}

TEST(FeeBounds, CeilingShownFeeAndMargin) {
    // The first number is the fixed ceiling and the second the limit from the fee shown to the
    // user. The lower one decides and is itself allowed: 550 passes, 551 is refused although it is
    // far below 1000.
    FeeBound bound{1000, BigInt(550)};
    EXPECT_NO_THROW(bound.check(550));
    EXPECT_THROW(bound.check(551), FeeRefused);
    EXPECT_THROW(bound.check(-1), FeeRefused);
    // Without a shown fee only the ceiling is left, so 1001 is the first amount refused.
    EXPECT_THROW((FeeBound{1000, std::nullopt}.check(1001)), FeeRefused);

    ChainContext context;
    FakeChain chain(context);
    TransactionOptions shown;
    shown.shownFee = "500";
    // 500 plus a tenth of it is 550.
    EXPECT_EQ(chain.shownFeeLimit(shown), BigInt(550));  // 10 % by default
    // No "fake.maxFee" is configured, so the 7 passed in becomes the ceiling.
    EXPECT_EQ(chain.feeBound("fake.maxFee", 7, shown).ceiling, 7);
    // A sign, a word, an exponent and an empty text are each refused, so a shown fee that can't be
    // read is never taken as no limit.
    for (const std::string bad : {"-5", "lots", "1e3", ""}) {
        shown.shownFee = bad;
        EXPECT_THROW(chain.shownFeeLimit(shown), ChainError) << bad;
    }
    // A margin of 0 makes the shown fee itself the limit, and the configured 12 replaces the
    // default of 7.
    context.settings.values = {{"fees.shownFeeMarginPercent", "0"}, {"fake.maxFee", "12"}};
    FakeChain strict(context);
    shown.shownFee = "500";
    EXPECT_EQ(strict.shownFeeLimit(shown), BigInt(500));
    EXPECT_EQ(strict.feeCeiling("fake.maxFee", 7), 12);
    context.settings.values = {{"fake.maxFee", "-3"}};
    // A negative ceiling in the settings is an error and doesn't fall back to the default of 7.
    EXPECT_THROW(FakeChain(context).feeCeiling("fake.maxFee", 7), ChainError);
}

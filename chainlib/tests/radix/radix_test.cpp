// Radix keys and addresses against the Radix engine toolkit's fixtures; balances from a loopback
// Core API node.

#include <gtest/gtest.h>

#include <chainlib/chain_factory.h>
#include <chainlib/encoding.h>

#include <chainlib/chains/radix/radix.h>
#include "http_double.h"
#include "peer_fixtures.h"

#include <stdexcept>

using namespace chainlib;
using test::HttpDouble;
using test::Reply;

namespace {

const Json& fx() {
    static const Json j = test::loadFixture("radix.json", test::peersDir() + "/solana/fixtures");
    return j;
}

const char* kPath = "/core/lts/state/account-all-fungible-resource-balances";
const char* kApiKey = "3f2c1a7e-9b4d-4c8e-a1f0-5d6b7c8e9f01";

ChainContext contextFor(const std::string& nodeBase) {
    ChainContext c;
    c.settings.values["radix.nodeUrl"] = nodeBase + "/core/lts/";
    c.settings.values["radix.apiKey"] = kApiKey;
    c.settings.log = [](const std::string&) {};
    return c;
}

std::string failureText(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no failure";
}

Json balances(std::vector<std::pair<std::string, std::string>> entries) {
    Json list = Json::array();
    for (auto& [resource, amount] : entries)
        list.push_back({{"fungible_resource_address", resource}, {"amount", amount}});
    return Json{{"state_version", 123},
                {"account_address", fx()["keys"][0]["address"]},
                {"fungible_resource_balances", list}};
}

}  // namespace

TEST(RadixKeys, PhrasesGiveTheToolkitsAddresses) {
    Radix radix(contextFor("http://127.0.0.1:9"));
    for (const Json& k : fx()["keys"]) {
        const std::string key = radix.initMnemonic(k["phrase"]);
        EXPECT_EQ(key, k["privateKey"]);
        const ChainKeys keys = radix.getKeysFromPrivateHex(key);
        EXPECT_EQ(keys.address, k["address"]);
        EXPECT_EQ(keys.publicKey, k["publicKey"]);
        EXPECT_EQ(keys.privateKey, key);
        EXPECT_EQ(keys.address.rfind("account_rdx1", 0), 0u);
        EXPECT_TRUE(radix.validateAddress(keys.address));
    }
    EXPECT_THROW(radix.getKeysFromPrivateHex("abcd"), ChainError);
}

TEST(RadixKeys, OnlyBech32mAccountAddressesAreValid) {
    Radix radix(contextFor("http://127.0.0.1:9"));
    const std::string good = fx()["keys"][0]["address"];
    const auto decoded = bech32Decode(good);
    const std::string bip173 = bech32Encode("account_rdx", decoded.data, Bech32Variant::bech32);
    const std::string resource = bech32Encode("resource_rdx", decoded.data, Bech32Variant::bech32m);
    const std::string testnet = bech32Encode("account_tdx_2_", decoded.data, Bech32Variant::bech32m);
    for (const std::string& bad : {bip173, resource, testnet, good.substr(0, good.size() - 1),
                                   good + "q", std::string(""), std::string(fx()["xrd"])})
        EXPECT_FALSE(radix.validateAddress(bad)) << bad;
}

TEST(RadixKeys, LowerBytes) {
    Bytes b(32);
    for (int i = 0; i < 32; ++i) b[i] = static_cast<std::uint8_t>(i);
    const Bytes low = Radix::lowerBytes(b);
    ASSERT_EQ(low.size(), 30u);
    EXPECT_EQ(low.front(), 2);
    EXPECT_EQ(low.back(), 31);
    EXPECT_EQ(Radix::lowerBytes(ByteView(b).first(30)).size(), 30u);
    try {
        Radix::lowerBytes(ByteView(b).first(29));
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "N is greater thar array size");
    }
}

TEST(RadixBalance, TakesTheXrdEntryWhereverItIs) {
    HttpDouble node;
    const std::string xrd = fx()["xrd"];
    node.reply("POST", kPath,
               Reply::json(balances({{"resource_rdx1t4upr78guuapv5ept7d7ptekk9mqhy605zgms33mcszen8l9fac8vf", "5"},
                                     {xrd, "1234.5678"}})));
    std::vector<std::string> logged;
    ChainContext c = contextFor(node.url());
    c.settings.log = [&](const std::string& line) { logged.push_back(line); };
    Radix radix(c);
    const std::string address = fx()["keys"][0]["address"];
    EXPECT_EQ(radix.getBalance(address), "1234567800000000000000");
    const auto reqs = node.requests();
    ASSERT_EQ(reqs.size(), 1u);
    // The key travels in the body, in this order, and nowhere else.
    EXPECT_EQ(reqs[0].body, std::string(R"({"API_key":")") + kApiKey +
                                R"(","network":"mainnet","account_address":")" + address + "\"}");
    EXPECT_EQ(reqs[0].query, "");
    for (const auto& [name, value] : reqs[0].headers) EXPECT_EQ(value.find(kApiKey), std::string::npos);
    EXPECT_EQ(logged, std::vector<std::string>{address});
}

TEST(RadixBalance, TheNodesWholeXrdBecomeSubunitsExactly) {
    HttpDouble node;
    Radix radix(contextFor(node.url()));
    const std::string address = fx()["keys"][0]["address"];
    const std::string xrd = fx()["xrd"];
    // The balance read for that amount, or the failure's text.
    const auto answer = [&](const Json& amount) -> std::string {
        Json body = balances({});
        body["fungible_resource_balances"].push_back({{"fungible_resource_address", xrd}, {"amount", amount}});
        node.enqueue("POST", kPath, Reply::json(body));
        try {
            return radix.getBalance(address);
        } catch (const std::exception& e) {
            return e.what();
        }
    };
    // More digits than a double holds, the smallest subunit, nothing, and a whole number.
    EXPECT_EQ(answer("123456789.123456789012345678"), "123456789123456789012345678");
    EXPECT_EQ(answer("0.000000000000000001"), "1");
    EXPECT_EQ(answer("0"), "0");
    EXPECT_EQ(answer("0.0"), "0");
    EXPECT_EQ(answer(Json(5)), "5000000000000000000");
    // Never a sign, an exponent or a digit finer than a subunit.
    for (const Json& bad : {Json("-1"), Json("1e3"), Json("0.0000000000000000001"), Json("1."), Json(".5"),
                            Json("12abc"), Json(""), Json(1.5e300)})
        EXPECT_EQ(answer(bad), "Unknown error while getting balance") << bad.dump();
}

// A readable list without XRD is an account that holds none: other resources only, or nothing.
TEST(RadixBalance, AnAccountWithoutXrdHoldsZero) {
    HttpDouble node;
    Radix radix(contextFor(node.url()));
    const std::string address = fx()["keys"][0]["address"];
    for (const Json& list : {balances({}), balances({{"resource_rdx1t4upr78guuapv5ept7d7ptekk9mqhy605zgms33mcszen8l9fac8vf", "5"},
                                                    {"resource_rdx1tknxxxxxxxxxradxrdxxxxxxxxx009923554798xxxxxxxxxother", "12.5"}})}) {
        node.enqueue("POST", kPath, Reply::json(list));
        EXPECT_EQ(radix.getBalance(address), "0") << list.dump();
    }
}

TEST(RadixBalance, FailuresCarryTheNodesBodyOrAPlainText) {
    HttpDouble node;
    Radix radix(contextFor(node.url()));
    const std::string address = fx()["keys"][0]["address"];
    const std::string xrd = fx()["xrd"];
    struct Case {
        Reply reply;
        std::string text;
    };
    const std::vector<Case> cases = {
        {Reply{200, R"({"state_version":1})"}, "Unknown error while getting balance"},
        {Reply{200, R"({"state_version":1,"fungible_resource_balances":{}})"}, "Unknown error while getting balance"},
        {Reply{200, "not json"}, "Unknown error while getting balance"},
        {Reply{401, R"({"code":401,"message":"Unauthorized"})"},
         R"(Error getting balance: {"code":401,"message":"Unauthorized"})"},
        {Reply{500, "boom"}, "Error getting balance: boom"},
    };
    for (const Case& c : cases) {
        node.enqueue("POST", kPath, c.reply);
        EXPECT_EQ(failureText([&] { radix.getBalance(address); }), c.text) << c.reply.body;
    }
    // No answer at all.
    node.stop();
    EXPECT_EQ(failureText([&] { radix.getBalance(address); }), "Error getting balance: null");
}

TEST(RadixBalance, SendFeeAndHistoryFailWithoutTraffic) {
    HttpDouble node;
    auto chain = ChainFactory::create("radix", "token", "", contextFor(node.url()).settings);
    ASSERT_NE(dynamic_cast<Radix*>(chain.get()), nullptr);
    const std::string key = fx()["keys"][0]["privateKey"];
    const std::string to = fx()["keys"][1]["address"];
    EXPECT_THROW(chain->makeTransation(key, to, "1"), ChainException);
    EXPECT_THROW(chain->getFeeEstimate(key, to, "1", ""), ChainException);
    EXPECT_EQ(failureText([&] { chain->getTransactions(to); }), "Exception: No endpoint found");
    // An amount that is no whole number of subunits above zero is refused as such, as on every family.
    for (const std::string amount : {"0.001", "0", "-1"}) {
        SCOPED_TRACE(amount);
        EXPECT_EQ(failureText([&] { chain->makeTransation(key, to, amount); }),
                  "The amount must be a whole number of base units above zero");
        EXPECT_EQ(failureText([&] { chain->getFeeEstimate(key, to, amount, ""); }),
                  "The amount must be a whole number of base units above zero");
    }
    EXPECT_EQ(node.requestCount(), 0u);
}

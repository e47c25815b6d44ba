#include <chainlib/encoding.h>
#include <chainlib/http_client.h>
#include <chainlib/jwt.h>
#include <chainlib/rpc_service.h>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "doubles/http_double.h"
#include "doubles/test_keys.h"

using namespace chainlib;
using chainlib::test::HttpDouble;
using chainlib::test::Reply;
using chainlib::test::rsaTestKey;

TEST(Token, SignedWithRs256AndCheckedByOpenSsl) {
    const auto& key = rsaTestKey();
    for (const auto* pem : {&key.privatePkcs8Pem, &key.privatePkcs1Pem}) {
        auto before = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
        std::string token = getToken(*pem);
        auto after = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
        EXPECT_TRUE(jwt::verifyRs256(token, key.publicPem));
        EXPECT_EQ(token.find('='), std::string::npos);
        EXPECT_EQ(jwt::decodePart(token, 0), R"({"alg":"RS256","typ":"JWT"})");
        auto claims = Json::parse(jwt::decodePart(token, 1));
        ASSERT_EQ(claims.size(), 2u);  // "iat" and "exp" only
        EXPECT_EQ(jwt::decodePart(token, 1).rfind("{\"iat\":", 0), 0u);
        std::int64_t iat = claims["iat"], exp = claims["exp"];
        EXPECT_GE(iat, before);
        EXPECT_LE(iat, after);
        EXPECT_TRUE(exp == iat + 600 || exp == iat + 601);
        // A tampered token fails.
        std::string tampered = token;
        tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
        EXPECT_FALSE(jwt::verifyRs256(tampered, key.publicPem));
    }
}

TEST(Token, DeterministicForEqualTimesAndEmptyKey) {
    const auto& key = rsaTestKey();
    EXPECT_EQ(makeToken(key.privatePkcs8Pem, 100, 700), makeToken(key.privatePkcs1Pem, 100, 700));
    EXPECT_NE(makeToken(key.privatePkcs8Pem, 100, 700), makeToken(key.privatePkcs8Pem, 101, 701));
    EXPECT_EQ(getToken(""), "");
    EXPECT_THROW(getToken("-----BEGIN PRIVATE KEY-----\nnot a key\n-----END PRIVATE KEY-----\n"), ChainError);
}

TEST(RpcService, PostsWithAFreshBearerTokenEveryCall) {
    HttpDouble node;
    node.reply("POST", "/rpc", Reply{200, R"({"jsonrpc":"2.0","id":1,"result":"0x1"})"});
    const auto& key = rsaTestKey();
    RPCHttpService service(node.url() + "/rpc", key.privatePkcs8Pem);
    auto answer = service.call(R"({"jsonrpc":"2.0","method":"eth_chainId","params":[],"id":1})",
                               std::chrono::milliseconds(1));  // a caller's limit is not used
    EXPECT_EQ(answer["result"], "0x1");
    service.call("{}");
    auto reqs = node.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].body, R"({"jsonrpc":"2.0","method":"eth_chainId","params":[],"id":1})");
    EXPECT_EQ(reqs[0].header("Content-Type"), "application/json");
    for (const auto& r : reqs) {
        auto auth = r.header("Authorization").value_or("");
        ASSERT_EQ(auth.rfind("Bearer ", 0), 0u);
        EXPECT_TRUE(jwt::verifyRs256(auth.substr(7), key.publicPem));
    }
}

TEST(RpcService, EmptyKeySendsBareBearerAndStatusIsNotExamined) {
    HttpDouble node;
    node.reply("POST", "/", Reply{401, R"({"error":{"code":-32000,"message":"unauthorized"}})"});
    RPCHttpService service(node.url() + "/", "");
    auto answer = service.call("{}");
    EXPECT_EQ(answer["error"]["message"], "unauthorized");
    // Sent as "Bearer " with nothing after it; HTTP drops the trailing blank on receipt.
    EXPECT_EQ(node.requests()[0].header("Authorization"), "Bearer");

    node.reply("POST", "/", Reply{502, "<html>bad gateway</html>", "text/html"});
    EXPECT_THROW(service.call("{}"), ChainError);
    node.reply("POST", "/", Reply{200, "[1,2]"});
    EXPECT_THROW(service.call("{}"), ChainError);
}

TEST(RpcService, UnusableKeyFailsBeforeSending) {
    HttpDouble node;
    RPCHttpService service(node.url() + "/", "not a pem");
    EXPECT_THROW(service.call("{}"), ChainError);
    EXPECT_EQ(node.requestCount(), 0u);
}

TEST(JsonRpcClient, IdsResultsAndErrors) {
    HttpDouble node;
    node.jsonRpc("/", {
        {"eth_blockNumber", [](const Json&) { return Json("0x10"); }},
        {"eth_call", [](const Json&) -> Json { throw chainlib::test::RpcFailure{3, "execution reverted"}; }},
        {"echo", [](const Json& params) { return params; }},
    });
    JsonRpcClient client(std::make_shared<RPCHttpService>(node.url() + "/", ""));
    EXPECT_EQ(client.request("eth_blockNumber"), "0x10");
    EXPECT_EQ(client.request("echo", Json::array({"latest", 1})), Json::array({"latest", 1}));
    try {
        client.request("eth_call");
        FAIL();
    } catch (const RPCError& e) {
        EXPECT_EQ(e.code(), 3);
        EXPECT_EQ(e.message(), "execution reverted");
        EXPECT_NE(std::string(e.what()).find("execution reverted"), std::string::npos);
    }
    auto reqs = node.requests();
    ASSERT_EQ(reqs.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(reqs[static_cast<std::size_t>(i)].json()["id"], i + 1);
    EXPECT_EQ(reqs[0].body.rfind(R"({"jsonrpc":"2.0","method":"eth_blockNumber")", 0), 0u);
}

TEST(JsonRpcClient, HostileErrorCodesAndResultsAndConcurrentIds) {
    HttpDouble node;
    std::mutex seenMutex;
    std::set<std::int64_t> seen;
    node.handle("POST", "/", [&](const chainlib::test::RecordedRequest& r) {
        const Json body = r.json();
        {
            std::lock_guard lock(seenMutex);
            seen.insert(body["id"].get<std::int64_t>());
        }
        const std::string method = body["method"];
        if (method == "huge") return Reply{200, R"({"jsonrpc":"2.0","id":1,"error":{"code":1e300,"message":"m"}})"};
        if (method == "nested")
            return Reply{200, R"({"jsonrpc":"2.0","id":1,"result":)" + std::string(100000, '[') + std::string(100000, ']') + "}"};
        return Reply{200, R"({"jsonrpc":"2.0","id":1,"result":"ok"})"};
    });
    JsonRpcClient client(std::make_shared<RPCHttpService>(node.url() + "/", ""));
    try {
        client.request("huge");
        FAIL();
    } catch (const RPCError& e) {
        EXPECT_EQ(e.code(), 0);  // no integer in range: no code
        EXPECT_EQ(e.message(), "m");
    }
    EXPECT_THROW(client.request("nested"), ChainError);

    // One client used from several threads: every request carries its own id.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) client.request("plain");
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(seen.size(), 42u);
}

// Whether a failed broadcast may have reached the node decides between "failed" and "pending".
// By the transport alone only a 4xx other than 408 and 429 is a refusal: a JSON-RPC error is one
// only when the family lists it.
TEST(RpcService, APostThatNeverLeftIsRefusedAndOneThatMayHaveArrivedIsNot) {
    const HttpResponse gateway{502, "<html>Bad gateway</html>", {}};
    const HttpResponse teapot{418, "", {}};
    const HttpResponse busy{429, "", {}};
    const struct {
        const char* name;
        std::function<void()> raise;
        PostFailure expected;
    } cases[] = {
        {"no connection made", [] { throw HttpError(HttpError::Kind::unreached, "Connection error"); }, PostFailure::notPosted},
        {"nothing posted", [] { throw HttpError(HttpError::Kind::invalidRequest, "no endpoint"); }, PostFailure::notPosted},
        {"raised before posting", [] { throw ChainError("No JSON-RPC endpoint is set for this network"); }, PostFailure::notPosted},
        {"connection dropped", [] { throw HttpError(HttpError::Kind::connection, "Connection error"); }, PostFailure::lost},
        {"time-out", [] { throw HttpError(HttpError::Kind::timeout, "Connection timeout"); }, PostFailure::lost},
        {"a 5xx", [&] { throw HttpError(HttpError::Kind::status, "HTTP status 502", gateway); }, PostFailure::serverError},
        {"a 4xx", [&] { throw HttpError(HttpError::Kind::status, "HTTP status 418", teapot); }, PostFailure::refused},
        {"a 429", [&] { throw HttpError(HttpError::Kind::status, "HTTP status 429", busy); }, PostFailure::lost},
        {"a 408 JSON-RPC error", [] { throw RPCError(-32000, "request timeout", nullptr, 408); }, PostFailure::lost},
        {"a 401 JSON-RPC error", [] { throw RPCError(-32000, "unauthorised", nullptr, 401); }, PostFailure::refused},
        {"the node's error on a 200", [] { throw RPCError(-32603, "Internal error"); }, PostFailure::lost},
        {"a 5xx JSON-RPC error", [] { throw RPCError(-32603, "Internal error", nullptr, 503); }, PostFailure::serverError},
        {"an unreadable 200", [] { throw RPCAnswerError("Invalid JSON-RPC answer", 200); }, PostFailure::lost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.raise();
        } catch (const std::exception& e) {
            EXPECT_EQ(postFailureOf(e), c.expected);
        }
    }
    // Port 1 on loopback refuses at once: the client says nothing of it left this machine.
    HttpClient client({.baseUrl = "http://127.0.0.1:1", .timeout = std::chrono::milliseconds(2000)});
    try {
        client.post("/", "{}");
        FAIL() << "expected HttpError";
    } catch (const HttpError& e) {
        EXPECT_EQ(postFailureOf(e), PostFailure::notPosted);
    }
}

// A failed request keeps every word its answer carried, whatever form and status: the error
// object's message and data, an error given as a bare string, a plain-text or HTML body. A family
// reads its phrases there. An "error" of null beside a result is no error.
TEST(JsonRpcClient, AFailureKeepsTheAnswersWordsInEveryForm) {
    HttpDouble node;
    const struct {
        const char* name;
        Reply reply;
        std::string message;  // of the RPCError; empty: no JSON-RPC error at all
        bool rpcError;
    } cases[] = {
        {"an error object", Reply::json({{"jsonrpc", "2.0"}, {"id", 1}, {"error", {{"code", -32000}, {"message", "Already Known"}}}}),
         "Already Known", true},
        {"an error given as a bare string, in a 400", Reply::json({{"jsonrpc", "2.0"}, {"id", 1}, {"error", "already known"}}, 400),
         "already known", true},
        {"the words in data", Reply::json({{"jsonrpc", "2.0"}, {"id", 1},
                                           {"error", {{"code", -32000}, {"message", "rejected"}, {"data", {{"reason", "Already Known"}}}}}}, 403),
         "rejected", true},
        {"a plain-text 409", Reply{409, "Already Known", "text/plain"}, "", false},
        {"an HTML 502", Reply{502, "<html><body>ALREADY KNOWN</body></html>", "text/html"}, "", false},
    };
    JsonRpcClient client(std::make_shared<RPCHttpService>(node.url() + "/", ""));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        node.reply("POST", "/", c.reply);
        try {
            client.request("eth_sendRawTransaction");
            ADD_FAILURE() << "no failure";
        } catch (const std::exception& e) {
            const auto* rpc = dynamic_cast<const RPCError*>(&e);
            ASSERT_EQ(rpc != nullptr, c.rpcError);
            if (rpc) {
                EXPECT_EQ(rpc->message(), c.message);
                EXPECT_EQ(rpc->httpStatus(), c.reply.status);
                EXPECT_EQ(rpc->body(), c.reply.body);
            } else {
                EXPECT_EQ(dynamic_cast<const RPCAnswerError&>(e).body(), c.reply.body);
            }
            EXPECT_NE(failureWords(e).find("already known"), std::string::npos) << failureWords(e);
        }
    }
    node.reply("POST", "/", Reply::json({{"jsonrpc", "2.0"}, {"id", 1}, {"error", nullptr}, {"result", "0x1"}}));
    EXPECT_EQ(client.request("eth_chainId"), "0x1");
    // A body past the bound is kept only up to it.
    node.reply("POST", "/", Reply{500, std::string(RPCHttpService::kKeptAnswerBytes + 10, 'x'), "text/plain"});
    try {
        client.request("eth_chainId");
        ADD_FAILURE() << "no failure";
    } catch (const RPCAnswerError& e) {
        EXPECT_EQ(e.body().size(), RPCHttpService::kKeptAnswerBytes);
    }
}

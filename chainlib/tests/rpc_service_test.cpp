#include <chainlib/encoding.h>
#include <chainlib/http_client.h>
#include <chainlib/jwt.h>
#include <chainlib/rpc_service.h>

#include <gtest/gtest.h>

#include <algorithm>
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

// A batch is one POST (a balancer hands it to one node whole): the calls in order with their own
// ids from the client's counter, the answers matched by id whatever their order.
TEST(JsonRpcClient, ABatchIsOnePostMatchedById) {
    HttpDouble node;
    node.handle("POST", "/", [](const chainlib::test::RecordedRequest& r) {
        const Json body = r.json();
        if (body.is_object()) return Reply::json({{"jsonrpc", "2.0"}, {"id", body["id"]}, {"result", "single"}});
        Json answers = Json::array();
        for (const Json& call : body) answers.push_back({{"jsonrpc", "2.0"}, {"id", call["id"]}, {"result", call["params"]}});
        std::reverse(answers.begin(), answers.end());
        return Reply::json(answers);
    });
    const auto& key = rsaTestKey();
    JsonRpcClient client(std::make_shared<RPCHttpService>(node.url() + "/", key.privatePkcs8Pem));
    EXPECT_EQ(client.request("first"), "single");
    const auto results = client.batch({{"a", Json::array({1})}, {"b", Json::array({"two"})}, {"c"}});
    EXPECT_EQ(results, (std::vector<Json>{Json::array({1}), Json::array({"two"}), Json::array()}));
    const auto reqs = node.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].body, R"([{"jsonrpc":"2.0","method":"a","params":[1],"id":2},)"
                            R"({"jsonrpc":"2.0","method":"b","params":["two"],"id":3},)"
                            R"({"jsonrpc":"2.0","method":"c","params":[],"id":4}])");
    EXPECT_EQ(reqs[1].header("Content-Type"), "application/json");
    const std::string auth = reqs[1].header("Authorization").value_or("");
    ASSERT_EQ(auth.rfind("Bearer ", 0), 0u);
    EXPECT_TRUE(jwt::verifyRs256(auth.substr(7), key.publicPem));
}

// A batch answer is read as hostile and all or nothing: an element that is an error, or an error
// in place of the array, is that RPCError; any element missing, added, answered twice, under an
// id not asked or out of form fails the whole batch. A single call still refuses an array.
TEST(JsonRpcClient, ABatchAnswerThatDoesNotReadWholeFailsWhole) {
    enum class Fails { rpcError, answerError };
    struct Row {
        std::string name;
        std::function<Reply(Json answers)> change;  // of the honest answers to calls with ids 1 and 2
        Fails fails;
        long status = 200;
    };
    const auto json = [](Json answers) { return Reply::json(answers); };
    const std::vector<Row> rows = {
        {"an element is an error",
         [&](Json a) {
             a[1] = {{"jsonrpc", "2.0"}, {"id", 2}, {"error", {{"code", -32005}, {"message", "Node is behind"}}}};
             return json(a);
         },
         Fails::rpcError},
        {"an error object in place of the array, in a 400",
         [](Json) {
             return Reply{400, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"batch requests are not allowed"}})"};
         },
         Fails::rpcError, 400},
        {"a result object in place of the array", [&](Json a) { return json(a[0]); }, Fails::answerError},
        {"a gateway's plain text", [](Json) { return Reply{403, "Batch requests are disabled", "text/plain"}; },
         Fails::answerError, 403},
        {"an element missing", [&](Json a) { a.erase(1); return json(a); }, Fails::answerError},
        {"an element added", [&](Json a) { a.push_back(a[0]); return json(a); }, Fails::answerError},
        {"one call answered twice, the other not", [&](Json a) { a[1] = a[0]; return json(a); }, Fails::answerError},
        {"an id not asked", [&](Json a) { a[1]["id"] = 3; return json(a); }, Fails::answerError},
        {"an id as text", [&](Json a) { a[1]["id"] = "2"; return json(a); }, Fails::answerError},
        {"an id missing", [&](Json a) { a[1].erase("id"); return json(a); }, Fails::answerError},
        {"an element that is no object", [&](Json a) { a[1] = 7; return json(a); }, Fails::answerError},
        {"an element without result or error", [&](Json a) { a[1].erase("result"); return json(a); }, Fails::answerError},
        {"nested too deep",
         [](Json) { return Reply{200, "[" + std::string(100000, '[') + std::string(100000, ']') + "]"}; },
         Fails::answerError},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HttpDouble node;
        node.handle("POST", "/", [&](const chainlib::test::RecordedRequest&) {
            return row.change(Json::array({{{"jsonrpc", "2.0"}, {"id", 1}, {"result", "one"}},
                                           {{"jsonrpc", "2.0"}, {"id", 2}, {"result", "two"}}}));
        });
        JsonRpcClient client(std::make_shared<RPCHttpService>(node.url() + "/", ""));
        try {
            client.batch({{"a"}, {"b"}});
            ADD_FAILURE() << "the batch was read";
        } catch (const RPCError& e) {
            EXPECT_EQ(row.fails, Fails::rpcError) << e.what();
            EXPECT_EQ(e.httpStatus(), row.status);
            EXPECT_NE(failureWords(e).find(row.status == 200 ? "node is behind" : "batch requests are not allowed"),
                      std::string::npos);
        } catch (const RPCAnswerError& e) {
            EXPECT_EQ(row.fails, Fails::answerError) << e.what();
            EXPECT_EQ(e.httpStatus(), row.status);
        }
    }
    HttpDouble node;
    node.reply("POST", "/", Reply{200, R"([{"jsonrpc":"2.0","id":1,"result":"one"}])"});
    JsonRpcClient client(std::make_shared<RPCHttpService>(node.url() + "/", ""));
    EXPECT_THROW(client.request("a"), RPCAnswerError);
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

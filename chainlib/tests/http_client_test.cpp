/*
 * Drives HttpClient against HttpDouble, which plays back prepared replies and records what
 * arrived, so both ends of a request can be checked. Failures surface as HttpError, whose kind
 * tells a bad status from an unreached host, a time-out, a cancellation or an oversized reply.
 * Several tests also count the recorded requests to show that nothing was sent.
 */
#include <chainlib/http_client.h>

#include <gtest/gtest.h>

#include <thread>

#include "doubles/http_double.h"

using namespace chainlib;
using chainlib::test::HttpDouble;
using chainlib::test::Reply;

TEST(HttpClient, SendsHeadersQueryAndBody) {
    HttpDouble server;
    server.reply("POST", "/api/items", Reply{201, R"({"ok":true})"});
    // The base URL carries a path of its own: "/api" and "/items" join to the "/api/items"
    // registered above.
    HttpClient client({.baseUrl = server.url() + "/api", .headers = {{"Accept", "application/json"}, {"X-Default", "1"}}});
    auto res = client.post("/items", R"({"a":1})", {{"Content-Type", "application/json"}, {"X-Default", "2"}},
                           {{"token", "a b&c"}});
    EXPECT_EQ(res.status, 201);
    EXPECT_EQ(res.body, R"({"ok":true})");
    EXPECT_EQ(res.header("content-type"), "application/json");
    auto reqs = server.requests();
    // Stops here if nothing arrived, since reqs[0] is read below.
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].body, R"({"a":1})");
    EXPECT_EQ(reqs[0].header("Accept"), "application/json");
    EXPECT_EQ(reqs[0].header("X-Default"), "2");  // the request's own header wins
    EXPECT_EQ(reqs[0].params.find("token")->second, "a b&c");
    // The space is sent as %20, not as a plus sign, and the ampersand as %26, as a bare one would
    // start a second parameter.
    EXPECT_EQ(reqs[0].query, "token=a%20b%26c");
    // With an Expect header the client could hold back the body until the server sends an interim
    // answer.
    EXPECT_FALSE(reqs[0].header("Expect").has_value());
}

TEST(HttpClient, StatusCheckAndAcceptAllMode) {
    HttpDouble server;
    server.reply("GET", "/missing", Reply{404, R"({"error":"nope"})"});
    HttpClient strict({.baseUrl = server.url()});
    try {
        strict.get("/missing", {{"key", "secret-query-value"}}, {{"Authorization", "secret-header"}});
        FAIL() << "expected HttpError";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.kind(), HttpError::Kind::status);
        // Must hold before the response is dereferenced below.
        ASSERT_TRUE(e.response().has_value());
        EXPECT_EQ(e.response()->status, 404);
        EXPECT_EQ(e.response()->body, R"({"error":"nope"})");
        const std::string text = e.what();
        // The exact match also shows that neither the query value nor the header value slipped
        // into the text.
        EXPECT_EQ(text, "HTTP status 404");
    }
    // In this mode a 404 comes back as an ordinary response and the caller has to look at the
    // status.
    HttpClient lenient({.baseUrl = server.url(), .acceptAllStatus = true});
    EXPECT_EQ(lenient.get("/missing").status, 404);
}

TEST(HttpClient, ErrorTextsCarryNoUrlQueryHeaderOrBody) {
    // Port 1 on loopback: nothing listens there, so the connection is refused at once.
    HttpClient client({.baseUrl = "http://127.0.0.1:1", .timeout = std::chrono::milliseconds(2000)});
    try {
        client.post("/path-secret", "body-secret", {{"Authorization", "header-secret"}}, {{"q", "query-secret"}});
        FAIL() << "expected HttpError";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.kind(), HttpError::Kind::unreached);
        const std::string text = e.what();
        for (const char* leak : {"secret", "127.0.0.1", "http"}) EXPECT_EQ(text.find(leak), std::string::npos) << text;
    }
}

TEST(HttpClient, TimeLimitOnEveryRequest) {
    HttpDouble server;
    // The reply is held back for 5 seconds, far beyond the 200 ms limit below.
    server.reply("GET", "/slow", Reply{200, "{}", "application/json", {}, std::chrono::milliseconds(5000)});
    HttpClient client({.baseUrl = server.url(), .timeout = std::chrono::milliseconds(200)});
    try {
        client.get("/slow");
        FAIL() << "expected a time-out";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.kind(), HttpError::Kind::timeout);
        EXPECT_FALSE(e.response().has_value());
    }
    // A request's own limit overrides the client's.
    HttpClient patient({.baseUrl = server.url(), .timeout = std::chrono::milliseconds(60000)});
    // The client's own 60 seconds would outlast the 5 second delay and the reply would arrive, so
    // only the request's 200 ms can cause the error.
    HttpRequest r;
    r.path = "/slow";
    r.timeout = std::chrono::milliseconds(200);
    EXPECT_THROW(patient.send(r), HttpError);
}

TEST(HttpClient, CancellationFromAnotherThread) {
    HttpDouble server;
    server.reply("GET", "/slow", Reply{200, "{}", "application/json", {}, std::chrono::milliseconds(10000)});
    auto cancel = std::make_shared<CancelToken>();
    HttpClient client({.baseUrl = server.url(), .cancel = cancel});
    // The pause lets the request get under way first, so the cancellation lands within the reply's
    // 10 second delay.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel->cancel();
    });
    try {
        client.get("/slow");
        FAIL() << "expected cancellation";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.kind(), HttpError::Kind::cancelled);
    }
    canceller.join();
    // Once cancelled, nothing more is sent.
    auto before = server.requestCount();
    // The token stays cancelled, so a later call on the same client fails without reaching the
    // server.
    EXPECT_THROW(client.get("/slow"), HttpError);
    EXPECT_EQ(server.requestCount(), before);
}

TEST(HttpClient, ResponseSizeLimitAndHeaderInjection) {
    HttpDouble server;
    server.reply("GET", "/big", Reply{200, std::string(4096, 'x'), "text/plain"});
    // The 4096-byte body is four times this limit.
    HttpClient client({.baseUrl = server.url(), .maxResponseBytes = 1024});
    try {
        client.get("/big");
        FAIL();
    } catch (const HttpError& e) {
        EXPECT_EQ(e.kind(), HttpError::Kind::tooLarge);
    }
    HttpClient plain({.baseUrl = server.url()});
    // A line break inside a value would end the header and start another one, so the request is
    // refused.
    EXPECT_THROW(plain.get("/big", {}, {{"Authorization", "x\r\nInjected: 1"}}), HttpError);
    // The one request counted is the oversized read; the refused one never left the client.
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST(HttpDouble, OneShotRepliesComeFirstInOrderThenTheStandingOne) {
    HttpDouble server;
    server.reply("GET", "/x", Reply{200, "standing"});
    server.enqueue("GET", "/x", Reply{500, "first"});
    server.enqueue("GET", "/x", Reply{200, "second"});
    // All statuses are accepted so that the queued 500 comes back as a response and its body can
    // be compared.
    HttpClient client({.baseUrl = server.url(), .acceptAllStatus = true});
    EXPECT_EQ(client.get("/x").body, "first");
    EXPECT_EQ(client.get("/x").body, "second");
    EXPECT_EQ(client.get("/x").body, "standing");
    // A path with no prepared reply gets a 404.
    EXPECT_EQ(client.get("/y").status, 404);
    // Filtered by method and path, so the request for /y is not counted.
    EXPECT_EQ(server.requests("GET", "/x").size(), 3u);
}

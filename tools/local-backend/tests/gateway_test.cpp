/*
 * Tests the gateway through real HTTP requests against a test database, with a few tests that call
 * its parts directly. `GatewayTest` runs the gateway inside the test process and sends requests
 * through `get` and `rpc`, while `snapshot` and separate connections look at the database behind
 * its back. The log tests run the built program as a child process through `GatewayProgram`,
 * because they judge what it writes to standard error and to files. One secret, `kSecret`, both
 * configures the gateway and signs the tokens, so the two must stay the same. A gateway has to be
 * started before `port` or `client` is used, and the child has to be stopped before its log is
 * judged.
 */
#include "gateway.h"
#include "jwt.h"
#include "row_budget.h"
#include "pg_test_support.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using json = nlohmann::json;
using pelko::pgtest::Connection;
using pelko::pgtest::TestDatabase;

namespace {

// Must stay at 32 bytes or more: `GatewayStartTest` expects a gateway with a shorter secret to be
// refused, which would stop every test that starts one.
const std::string kSecret = "test-secret-with-at-least-32-characters!";
// The lengths matter: 64, 24 and 32 characters, all hexadecimal digits. Tests that need further
// ids keep the 64, for instance 63 letters plus one digit.
const std::string kId = std::string(64, 'a');
const std::string kIv = std::string(24, '0');
const std::string kTag = std::string(32, '1');

// Runs a shell command; its output and errors go to `text`. The wait status, -1 if it could not run.
int runCommand(const std::string& command, std::string& text) {
    // The redirection belongs to the last command in the string. In a command such as `cd dir &&
    // node script`, only the errors of `node` are caught.
    FILE* out = popen((command + " 2>&1").c_str(), "r");
    if (!out) return -1;
    // Reading goes on until `fread` gives 0. Closing the pipe before the output is drained could
    // end the command with SIGPIPE and falsify its status.
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, out)) text.append(buf, n);
    // This is a wait status, not an exit code: on Linux an exit code of 1 arrives as 256. Callers
    // compare it with 0 or unpack it with `WEXITSTATUS`.
    return pclose(out);
}

// Wall-clock time, since the `exp`, `nbf` and `iat` claims of a token count seconds from the Unix
// epoch; a steady clock would not do here.
long long nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A token as a project issues it: the public key lives for good, every other role's expires.
std::string tokenFor(const std::string& role) {
    nlohmann::json claims = {{"role", role}};
    // Without `exp`, a token for another role is expected to fail with PGRST303. A token for
    // `postgres` gets one too, so its refusal later on is about the role and not the missing
    // expiry.
    if (role != "anon") claims["exp"] = nowSeconds() + 3600;
    return pelko::gateway::signJwt(claims, kSecret);
}

// GoogleTest builds a new fixture for each test, so no test sees rows another one stored. Members
// are destroyed in reverse order: `db` comes first in the class and so outlives the gateway and
// the client that depend on it.
class GatewayTest : public ::testing::Test {
protected:
    TestDatabase db;
    std::unique_ptr<pelko::gateway::Gateway> gateway;
    std::unique_ptr<httplib::Client> client;
    std::string anonKey = tokenFor("anon");
    // Set by `start` and different after a restart, so build addresses from it only after the last
    // `start` of a test.
    int port = 0;

    void SetUp() override { start(); }
    // (Re)starts the gateway with the options a test needs.
    void start(const std::function<void(pelko::gateway::Options&)>& adjust = {}) {
        // `SetUp` has already started a gateway when a test calls `start` itself, so that one is
        // stopped before it is replaced.
        if (gateway) gateway->stop();
        // Options begin from their defaults on each start; nothing carries over from the gateway
        // before. A test that restarts must set again whatever it still needs.
        pelko::gateway::Options o;
        // libpq takes a host that begins with a slash as the directory of a Unix socket. The
        // gateway logs in as `authenticator`; the role a request acts under comes from its token.
        o.conninfo = "host=" + pelko::pgtest::socketDir() + " dbname=" + db.name() + " user=authenticator";
        o.jwtSecret = kSecret;
        // Runs last, so a test can override the connection and the secret as well. An empty
        // `std::function` is false here, and calling it would throw.
        if (adjust) adjust(o);
        gateway = std::make_unique<pelko::gateway::Gateway>(o);
        port = gateway->startInBackground(0);
        // The client is bound to one port, so it is made anew after each start.
        client = std::make_unique<httplib::Client>("127.0.0.1", port);
    }
    std::string ownHost() const { return "127.0.0.1:" + std::to_string(port); }
    void TearDown() override { gateway->stop(); }

    // Requests as the application sends them: the public key both as apikey and bearer token.
    httplib::Headers headers(const std::string& key, httplib::Headers extra = {}) {
        // `httplib::Headers` is a multimap: `emplace` adds an entry and replaces none. A caller
        // that passed its own `Authorization` in `extra` would send two, so tests with a special
        // token build their headers differently.
        extra.emplace("apikey", key);
        extra.emplace("Authorization", "Bearer " + key);
        return extra;
    }
    httplib::Result get(const std::string& path, httplib::Headers extra = {}) {
        // The path goes into the request as written, so callers percent-encode spaces and quotes
        // themselves.
        return client->Get(("/rest/v1/" + path).c_str(), headers(anonKey, std::move(extra)));
    }
    httplib::Result rpc(const std::string& fn, const json& args, const std::string& key = "") {
        // An empty `key` stands for the anonymous one; tests pass another token to act as a
        // different role.
        return client->Post(("/rest/v1/rpc/" + fn).c_str(), headers(key.empty() ? anonKey : key), args.dump(),
                            "application/json");
    }

    // A fingerprint of every table's contents, to show that nothing changed.
    std::string snapshot() {
        Connection c(db.conninfo());
        // Sorting by `id` inside `string_agg` makes equal contents give equal hashes. Joining text
        // with null gives null, and `string_agg` over no rows is null, so `wallet_configs`, which
        // starts empty, needs the `coalesce`: without it the whole fingerprint would be lost until
        // a wallet is stored. The count of `pg_class` entries shows relations that were created or
        // dropped.
        auto r = c.exec(
            "select (select md5(string_agg(t::text, '|' order by t.id)) from app_token t) || "
            "(select md5(string_agg(t::text, '|' order by t.id)) from tokens t) || "
            "(select md5(string_agg(t::text, '|' order by t.id)) from token_swap_provider t) || "
            "(select md5(string_agg(t::text, '|' order by t.id)) from app_swap_provider t) || "
            "(select md5(string_agg(t::text, '|' order by t.id)) from swap_providers t) || "
            "coalesce((select md5(string_agg(t::text, '|' order by t.id)) from wallet_configs t), '-') || "
            "(select count(*) from pg_class where relnamespace = 'public'::regnamespace)::text");
        // If a table named in the query has been dropped, the query fails and its message is
        // returned, which differs from the fingerprint taken before.
        return r.ok ? r.at(0, 0).value_or("") : r.message;
    }
};

void expectErrorBody(const httplib::Result& res, int status, const std::string& code) {
    // An `ASSERT` in a helper leaves only the helper; the calling test goes on. Callers that use
    // `res` afterwards must check it themselves.
    ASSERT_TRUE(res) << "no answer";
    EXPECT_EQ(res->status, status) << res->body;
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
    // With exceptions off, text that is not JSON gives a discarded value, which fails the next
    // check with the body shown instead of throwing.
    json body = json::parse(res->body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << res->body;
    // All four keys must be present even when there is nothing to say in them; only `message` has
    // to be a string.
    for (const char* key : {"code", "details", "hint", "message"}) EXPECT_TRUE(body.contains(key)) << key;
    EXPECT_EQ(body.value("code", ""), code) << res->body;
    EXPECT_TRUE(body["message"].is_string());
}

TEST_F(GatewayTest, AnswersTheApplicationsConfigurationReads) {
    // The select has an encoded space after the comma, which the gateway must accept. Each row
    // refers to one provider, so the embedded value is an object and not a list.
    auto providers = get("app_swap_provider?select=*,%20swap_providers(status_check_url)");
    ASSERT_TRUE(providers);
    ASSERT_EQ(providers->status, 200) << providers->body;
    EXPECT_EQ(providers->get_header_value("Content-Type"), "application/json; charset=utf-8");
    // The range is zero-based and includes both ends: three rows are 0 to 2. The star means that
    // the total was not counted.
    EXPECT_EQ(providers->get_header_value("Content-Range"), "0-2/*");
    json p = json::parse(providers->body);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0]["internal_id"], "Maya");
    EXPECT_EQ(p[0]["swap_providers"], json({{"status_check_url", "https://mayanode.mayachain.info/mayachain/mimir"}}));
    EXPECT_TRUE(p[2]["swap_providers"]["status_check_url"].is_null());

    auto tokens = get("app_token?select=*,tokens(conversion)");
    ASSERT_EQ(tokens->status, 200) << tokens->body;
    json t = json::parse(tokens->body);
    ASSERT_EQ(t.size(), 16u);
    EXPECT_EQ(t[2]["internal_id"], "Bitcoin");
    EXPECT_EQ(t[2]["tokens"], json({{"conversion", 100000000}}));
    // A double holds integers exactly only up to 2^53, about 9 * 10^15. Comparing the dumped text
    // shows that 10^18 passed through as an integer; a floating value would be printed in another
    // form.
    EXPECT_EQ(t[0]["tokens"]["conversion"].dump(), "1000000000000000000");  // exact, not 1e18
    EXPECT_EQ(t[11]["internal_id"], "USDC");
    EXPECT_EQ(t[11]["parent"], 9);
    EXPECT_EQ(t[11]["primaryChainColor"], "#2775CA");

    auto entries = get("token_swap_provider?select=*&token_id=eq.11");
    ASSERT_EQ(entries->status, 200);
    json e = json::parse(entries->body);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0]["conversion"], 100000000);
    EXPECT_EQ(e[1]["status_check_key"], nullptr);

    // No rows: an empty list.
    auto none = get("token_swap_provider?token_id=eq.999");
    EXPECT_EQ(none->body, "[]");
    EXPECT_EQ(none->get_header_value("Content-Range"), "*/*");

    // One-to-many embedding, ordering, limits and single-object answers.
    auto many = get("tokens?select=name,token_swap_provider(swap_provider_id)&id=in.(1,3)&order=id.desc&limit=1");
    ASSERT_EQ(many->status, 200) << many->body;
    // Of ids 1 and 3 in descending order, `limit=1` keeps 3. The limit counts the outer rows only,
    // so both embedded entries remain, and they form a list because many rows may refer to one
    // token.
    EXPECT_EQ(json::parse(many->body),
              json::parse(R"([{"name":"Bitcoin","token_swap_provider":[{"swap_provider_id":1},{"swap_provider_id":2}]}])"));
    auto single = get("app_token?select=abbreviation&internal_id=eq.Solana", {{"Accept", "application/vnd.pgrst.object+json"}});
    EXPECT_EQ(single->body, R"({"abbreviation":"SOL"})");
    // A single-object answer needs exactly one row. This select has no filter and matches all 16,
    // so it is an error and not the first row.
    expectErrorBody(get("app_token?select=id", {{"Accept", "application/vnd.pgrst.object+json"}}), 406, "PGRST116");
}

// The steps build on one another: the row added here is read, updated, flagged and finally guarded
// by a proof, so their order must be kept.
TEST_F(GatewayTest, CallsTheWalletConfigProcedures) {
    auto none = rpc("getwalletconfigs", {{"get_id", kId}});
    ASSERT_EQ(none->status, 200);
    EXPECT_EQ(none->body, "[]");

    auto add = rpc("addwalletconfigs", {{"id", kId}, {"data", "0a0b"}, {"iv", kIv}, {"tag", kTag}});
    EXPECT_EQ(add->status, 204) << add->body;
    EXPECT_TRUE(add->body.empty());

    auto dup = rpc("addwalletconfigs", {{"id", kId}, {"data", "ffff"}, {"iv", kIv}, {"tag", kTag}});
    // 23505 is PostgreSQL's unique violation, answered as 409. The second call sends other data,
    // and the read below still finds `0a0b`, so the stored row was not overwritten.
    expectErrorBody(dup, 409, "23505");

    auto got = rpc("getwalletconfigs", {{"get_id", kId}});
    json rows = json::parse(got->body);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["data"], "0a0b");
    EXPECT_EQ(rows[0]["ignore_configs"], false);

    EXPECT_EQ(rpc("updatewalletconfigs",
                  {{"update_id", kId}, {"update_data", "0c"}, {"update_iv", kIv}, {"update_tag", kTag}})
                  ->status,
              204);
    EXPECT_EQ(rpc("ignorewalletcontacts", {{"update_id", kId}, {"update_value", true}})->status, 204);

    // The flags are read with a select naming the wallet; the table cannot be listed.
    auto flags = get("wallet_configs?select=*&id=eq." + kId, {{"x-wallet-id", kId}});
    json f = json::parse(flags->body);
    ASSERT_EQ(f.size(), 1u) << flags->body;
    EXPECT_EQ(f[0]["data"], "0c");
    EXPECT_EQ(f[0]["ignore_contacts"], true);
    // The same read without the `x-wallet-id` header gives an empty list and no error. The next
    // line shows that a filter on the id does not replace the header.
    EXPECT_EQ(get("wallet_configs?select=*")->body, "[]");
    EXPECT_EQ(get("wallet_configs?select=*&id=eq." + kId)->body, "[]");

    // Decision on ownership: a proof, once stored, guards the row over HTTP too.
    const std::string proof(64, 'c');
    // No proof was stored until now, which is why the earlier calls passed without one. This call
    // stores it, and the next, which leaves it out, fails with 42501, insufficient privilege.
    EXPECT_EQ(rpc("ignorewalletconfigs", {{"update_id", kId}, {"update_value", true}, {"update_owner_proof", proof}})
                  ->status,
              204);
    expectErrorBody(rpc("ignorewalletconfigs", {{"update_id", kId}, {"update_value", false}}), 401, "42501");
    // An update of an id that was never added is reported as P0002, no data found, and does not
    // quietly succeed with zero rows changed.
    expectErrorBody(rpc("updatewalletconfigs", {{"update_id", std::string(64, 'b')}, {"update_data", "0c"},
                                                {"update_iv", kIv}, {"update_tag", kTag}}),
                    400, "P0002");
}

TEST_F(GatewayTest, AnswersErrorsInPostgrestShape) {
    expectErrorBody(get("no_such_table"), 404, "PGRST205");
    expectErrorBody(get("app_token?select=nope"), 400, "42703");
    expectErrorBody(get("app_token?nope=eq.1"), 400, "42703");
    expectErrorBody(get("app_token?select=*,nope(x)"), 400, "PGRST200");
    // Embedding a table in itself does not settle on one relationship, so the answer is 300
    // instead of a guess.
    expectErrorBody(get("app_token?select=*,app_token(id)"), 300, "PGRST201");
    expectErrorBody(get("app_token?select=id,"), 400, "PGRST100");
    expectErrorBody(get("app_token?id=foo.1"), 400, "PGRST100");
    // The filter itself is well formed, unlike `foo.1` above. It fails because `abc` is no valid
    // number for the column, hence PostgreSQL's own 22P02 and not a parse code.
    expectErrorBody(get("app_token?id=eq.abc"), 400, "22P02");
    expectErrorBody(get("app_token?limit=-1"), 400, "PGRST100");
    expectErrorBody(rpc("nope", json::object()), 404, "PGRST202");
    // A known procedure with an argument name it does not have gets the same answer as an unknown
    // procedure: the names are part of the lookup.
    expectErrorBody(rpc("getwalletconfigs", {{"other", 1}}), 404, "PGRST202");
    auto bad = client->Post("/rest/v1/rpc/getwalletconfigs", headers(anonKey), "{", "application/json");
    expectErrorBody(bad, 400, "PGRST102");
    // Tables accept no direct writes, even with a valid key and body; rows are changed through
    // procedures.
    auto write = client->Post("/rest/v1/tokens", headers(anonKey), R"({"name":"x","conversion":1})", "application/json");
    expectErrorBody(write, 405, "PGRST117");
    expectErrorBody(client->Delete("/rest/v1/wallet_configs", headers(anonKey)), 405, "PGRST117");
}

TEST_F(GatewayTest, InjectionAttemptsChangeNothing) {
    const std::string before = snapshot();
    // Names: refused before any SQL is built.
    const std::vector<std::pair<std::string, int>> names = {
        {"app_token;drop%20table%20tokens", 404},
        {"app_token%22;drop%20table%20tokens;--", 404},
        {"pg_catalog.pg_authid", 404},
        {"pelko_private.wallet_config_owners", 404},
        {"app_token?select=id,(select%201)", 400},
        {"app_token?select=%22id%22%22%20from%20tokens;drop%20table%20tokens;--%22", 400},
        {"app_token?select=id::text", 400},
        {"app_token?select=*,tokens!inner;drop(id)", 400},
        {"app_token?id;delete%20from%20tokens=eq.1", 400},
        {"app_token?order=id;drop%20table%20tokens", 400},
        {"app_token?order=id.desc%20nulls%20first;drop", 400},
        {"app_token?limit=1;drop%20table%20tokens", 400},
        {"app_token?offset=1%20union%20select%201", 400},
        {"app_token?id=is.null;drop%20table%20tokens", 400},
        {"app_token?internal_id=in.(%22a%22)%20or%201=1", 400},
    };
    // A bad relation name gives 404. Where the relation is known but the query is not fully
    // understood, the answer is 400: `limit=1;drop...` is not read as 1 with the rest ignored.
    for (const auto& [path, status] : names) {
        auto res = get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, status) << path << " " << res->body;
        EXPECT_TRUE(json::parse(res->body, nullptr, false).contains("code")) << path;
    }
    // Values: bound as parameters, so they are only ever data.
    for (const std::string value : {"eq.1'%20or%20'1'='1", "eq.x');drop%20table%20tokens;--",
                                    "in.(%22a%22,%22b')%20or%201=1--%22)", "like.*'%20or%201=1%20--"}) {
        auto res = get("app_token?internal_id=" + value);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << value;
        // The empty list is the evidence. Had `1' or '1'='1` acted as a condition, the rows of
        // `app_token` would have come back; compared as a plain value, it matches none.
        EXPECT_EQ(res->body, "[]") << value;
    }
    // Procedures: names and argument names must match the schema; values are data.
    expectErrorBody(rpc("getwalletconfigs(get_id%20:=%20null);drop%20table%20tokens;--", json::object()), 404, "PGRST202");
    // `pg_sleep` exists in every PostgreSQL server, but outside the exposed schema, so it must
    // look as if it did not exist.
    expectErrorBody(rpc("pg_sleep", {{"seconds", 1}}), 404, "PGRST202");
    expectErrorBody(rpc("getwalletconfigs", {{"get_id\" := null); drop table tokens; --", "x"}}), 404, "PGRST202");
    auto value = rpc("getwalletconfigs", {{"get_id", "x'); delete from wallet_configs; --"}});
    EXPECT_EQ(value->status, 200);
    EXPECT_EQ(value->body, "[]");
    // 23514 is a check violation: the text reached the table as a value and was turned down by a
    // constraint there.
    expectErrorBody(rpc("addwalletconfigs", {{"id", "'); drop table tokens; --"}, {"data", "a"}, {"iv", kIv}, {"tag", kTag}}),
                    400, "23514");
    // The text is converted as a whole to a boolean, which fails with 22P02.
    expectErrorBody(rpc("ignorewalletconfigs", {{"update_id", kId}, {"update_value", "true; drop table tokens"}}), 400,
                    "22P02");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(GatewayTest, RoleComesFromAVerifiedToken) {
    ASSERT_EQ(rpc("addwalletconfigs", {{"id", kId}, {"data", "0a"}, {"iv", kIv}, {"tag", kTag}})->status, 204);
    // Reads the wallets without naming one, which makes the role visible in the answer:
    // `service_role` sees the stored row, other roles get an empty list.
    auto as = [&](const std::string& key) {
        return client->Get("/rest/v1/wallet_configs?select=id", headers(key));
    };
    EXPECT_EQ(json::parse(as(tokenFor("service_role"))->body).size(), 1u);
    EXPECT_EQ(as(tokenFor("authenticated"))->body, "[]");
    // The key is needed, as either header; a request without one is refused, reads included.
    EXPECT_EQ(client->Get("/rest/v1/tokens?select=id&id=eq.1", {{"apikey", anonKey}})->body, R"([{"id":1}])");
    EXPECT_EQ(client->Get("/rest/v1/tokens?select=id&id=eq.1", {{"Authorization", "Bearer " + anonKey}})->body,
              R"([{"id":1}])");
    expectErrorBody(client->Get("/rest/v1/tokens?select=id&id=eq.1"), 401, "PGRST302");
    expectErrorBody(client->Post("/rest/v1/rpc/addwalletconfigs",
                                 json{{"id", std::string(64, 'b')}, {"data", "0a"}, {"iv", kIv}, {"tag", kTag}}.dump(),
                                 "application/json"),
                    401, "PGRST302");
    EXPECT_EQ(json::parse(as(tokenFor("service_role"))->body).size(), 1u);  // the refused add stored nothing

    using pelko::gateway::base64UrlEncode;
    // Well formed and long enough a secret, but not the gateway's, so only the signature is at
    // fault.
    const std::string forged = pelko::gateway::signJwt({{"role", "service_role"}}, "another-secret-of-32-characters!!!");
    // Claims to need no signature and leaves that part empty after the last dot. The algorithm
    // named in a token must not decide whether it is verified.
    const std::string none = base64UrlEncode(R"({"alg":"none","typ":"JWT"})") + "." +
                             base64UrlEncode(R"({"role":"service_role"})") + ".";
    // 1000 seconds after the epoch is long past. The signature is good, so the code is 303, for
    // the claims, and not 301.
    const std::string expired = pelko::gateway::signJwt({{"role", "service_role"}, {"exp", 1000}}, kSecret);
    expectErrorBody(as(forged), 401, "PGRST301");
    expectErrorBody(as(none), 401, "PGRST301");
    expectErrorBody(as("garbage"), 401, "PGRST301");
    expectErrorBody(as(expired), 401, "PGRST303");
    // Correctly signed and not expired: a valid signature alone does not let a token choose any
    // role.
    expectErrorBody(as(tokenFor("postgres")), 401, "PGRST301");
    expectErrorBody(client->Get("/rest/v1/wallet_configs", {{"Authorization", "Basic abc"}}), 401, "PGRST301");
}

TEST_F(GatewayTest, StatementsStopAtTheTimeLimit) {
    // A short limit for this test only, still far above what an ordinary statement takes.
    start([](pelko::gateway::Options& o) { o.statementTimeoutMs = 2000; });
    Connection admin(db.conninfo());
    // The function sleeps for 5 seconds against a limit of 2, so it cannot finish. It must be
    // granted to `anon`, or the call would fail for lack of permission instead. The expected 57014
    // is PostgreSQL's code for a cancelled query.
    ASSERT_TRUE(admin.script("create function public.slow() returns int language sql as "
                             "'select pg_sleep(5); select 1'; grant execute on function public.slow() to anon;")
                    .ok);
    // Created after start: found by a schema reload. Without the limit it would answer 1.
    expectErrorBody(rpc("slow", json::object()), 500, "57014");
    // The pooled connection is usable again afterwards.
    EXPECT_EQ(get("tokens?select=id&id=eq.1")->body, R"([{"id":1}])");
}


// What a web page in the user's browser, or a token made to outlive its use, could send: each is
// answered as the gateway's guard says, and nothing is stored.
TEST_F(GatewayTest, RequestsFromOutsideTheApplicationAreRefused) {
    // A complete and valid add. Each case below spoils one thing around it, so a refusal can be
    // traced to that one thing.
    const json add = {{"id", kId}, {"data", "0a0b"}, {"iv", kIv}, {"tag", kTag}};
    const std::string body = add.dump();
    const std::string port = std::to_string(this->port);
    // Taken once, so all token times in the table are relative to the same moment.
    const long long now = nowSeconds();
    auto signedWith = [](json claims) { return pelko::gateway::signJwt(claims, kSecret); };
    struct Case {
        std::string name;
        std::string method;
        httplib::Headers headers;
        std::string contentType;  // empty: none sent
        int status;
        std::string code;
    };
    // The cases fall into four groups: a wrong host gives 421, a body not declared as JSON 415, a
    // preflight from another origin 403, and a token with unacceptable times 401. In the time
    // cases only one claim is wrong: the token issued in the future has an `exp` two hours ahead,
    // so just its `iat` is at odds.
    const std::vector<Case> cases = {
        {"foreign host", "POST", {{"Host", "attacker.example:" + port}}, "application/json", 421, "PGRST421"},
        {"rebound name", "GET", {{"Host", "attacker.example"}}, "", 421, "PGRST421"},
        {"own name, other port", "POST", {{"Host", "127.0.0.1:1"}}, "application/json", 421, "PGRST421"},
        {"own name, no port", "POST", {{"Host", "localhost"}}, "application/json", 421, "PGRST421"},
        {"no content type", "POST", {}, "", 415, "PGRST107"},
        {"plain text", "POST", {}, "text/plain", 415, "PGRST107"},
        {"form", "POST", {}, "application/x-www-form-urlencoded", 415, "PGRST107"},
        {"json named in a parameter", "POST", {}, "text/plain; x=application/json", 415, "PGRST107"},
        {"preflight from another origin", "OPTIONS",
         {{"Origin", "https://attacker.example"}, {"Access-Control-Request-Method", "POST"},
          {"Access-Control-Request-Headers", "apikey,authorization,content-type"}},
         "", 403, "PGRST403"},
        {"service token without expiry", "POST",
         {{"Authorization", "Bearer " + signedWith({{"role", "service_role"}})}}, "application/json", 401, "PGRST303"},
        {"user token without expiry", "POST",
         {{"Authorization", "Bearer " + signedWith({{"role", "authenticated"}})}}, "application/json", 401, "PGRST303"},
        {"token valid only later", "POST",
         {{"Authorization", "Bearer " + signedWith({{"role", "anon"}, {"nbf", now + 600}})}}, "application/json", 401,
         "PGRST303"},
        {"token issued in the future", "POST",
         {{"Authorization", "Bearer " + signedWith({{"role", "service_role"}, {"exp", now + 7200}, {"iat", now + 600}})}},
         "application/json", 401, "PGRST303"},
    };
    const std::string before = snapshot();
    for (const auto& c : cases) {
        httplib::Headers h = c.headers;
        // Cases without a token of their own use the valid anonymous key. The others still carry
        // it as `apikey`, which shows that a good key there does not make up for a bad bearer
        // token.
        if (!h.count("Authorization")) h.emplace("Authorization", "Bearer " + anonKey);
        h.emplace("apikey", anonKey);
        if (!c.contentType.empty()) h.emplace("Content-Type", c.contentType);
        // A raw request is built because the cases vary the method, `OPTIONS` included, as well as
        // the headers.
        httplib::Request req;
        req.method = c.method;
        req.path = c.method == "GET" ? "/rest/v1/tokens?select=id" : "/rest/v1/rpc/addwalletconfigs";
        req.headers = h;
        if (c.method == "POST") req.body = body;
        auto res = client->send(req);
        expectErrorBody(res, c.status, c.code);
        // `expectErrorBody` returns early without an answer, but this loop goes on, so `res` is
        // checked before use.
        if (res) {
            // Without these headers a browser does not let a page from another origin read the
            // answer.
            EXPECT_TRUE(res->get_header_value("Access-Control-Allow-Origin").empty()) << c.name;
            EXPECT_TRUE(res->get_header_value("Access-Control-Allow-Methods").empty()) << c.name;
        }
        // Compared after every case and not once at the end, so a failure names the request that
        // changed something.
        EXPECT_EQ(snapshot(), before) << c.name;
    }

    // What the application sends still passes: its own host by either name, JSON with a charset,
    // the public key without expiry, a dated token within its time.
    for (const std::string& host : {ownHost(), "localhost:" + port}) {
        auto read = client->Get("/rest/v1/tokens?select=id&id=eq.1", headers(anonKey, {{"Host", host}}));
        ASSERT_TRUE(read) << host;
        EXPECT_EQ(read->status, 200) << host << " " << read->body;
    }
    const std::string dated = signedWith({{"role", "service_role"}, {"iat", now - 5}, {"nbf", now - 5}, {"exp", now + 600}});
    auto service = client->Get("/rest/v1/tokens?select=id&id=eq.1", headers(dated));
    EXPECT_EQ(service->status, 200) << service->body;
    // The same body the refused cases sent. It would give 409 if one of them had stored the row,
    // and its success shows that the body was not the reason for their refusal.
    auto stored = client->Post("/rest/v1/rpc/addwalletconfigs", headers(anonKey), body, "application/json; charset=utf-8");
    EXPECT_EQ(stored->status, 204) << stored->body;
}

TEST_F(GatewayTest, AnonymousRowCreationIsBounded) {
    // A clock that stands still: the client's minute never runs out by itself.
    const auto frozen = [] { return std::chrono::steady_clock::time_point{} + std::chrono::hours(1); };
    // The limit per minute is lower than the total, so the third row runs into the minute first,
    // while the table still has room.
    start([&](pelko::gateway::Options& o) {
        o.anonRowsPerMinute = 2;
        o.anonRowsTotal = 3;
        o.clock = frozen;
    });
    // `i` must be a single digit to keep the id at 64 characters.
    auto addRow = [&](int i, const std::string& key = "") {
        return rpc("addwalletconfigs", {{"id", std::string(63, 'a') + std::to_string(i)}, {"data", "0a"}, {"iv", kIv},
                                        {"tag", kTag}},
                   key);
    };
    auto rows = [&] {
        Connection c(db.conninfo());
        return std::stoi(c.exec("select count(*) from wallet_configs").at(0, 0).value_or("-1"));
    };
    EXPECT_EQ(addRow(1)->status, 204);
    EXPECT_EQ(addRow(2)->status, 204);
    // The client's minute is used up: refused, and the row is not there.
    expectErrorBody(addRow(3), 429, "PGRST429");
    EXPECT_EQ(rows(), 2);
    // Writes that create nothing and reads go on.
    EXPECT_EQ(rpc("updatewalletconfigs", {{"update_id", std::string(63, 'a') + "1"}, {"update_data", "0c"},
                                          {"update_iv", kIv}, {"update_tag", kTag}})
                  ->status,
              204);
    EXPECT_EQ(rpc("getwalletconfigs", {{"get_id", std::string(63, 'a') + "1"}})->status, 200);
    // Another role is not the anonymous budget's concern.
    EXPECT_EQ(addRow(4, tokenFor("service_role"))->status, 204);
    EXPECT_EQ(rows(), 3);

    // The total counts the rows the table holds: a restart, with a fresh minute, does not renew it.
    start([&](pelko::gateway::Options& o) {
        // The limit per minute is back at its default here, so the refusal below comes from the
        // total: three rows are stored and three are allowed.
        o.anonRowsTotal = 3;
        o.clock = frozen;
    });
    expectErrorBody(addRow(5), 429, "PGRST429");
    EXPECT_EQ(rows(), 3);
    // A row the project removes makes room again.
    Connection admin(db.conninfo());
    // Deletes the row the service role added: the total is about what the table holds, not about
    // who stored it.
    ASSERT_TRUE(admin.exec("delete from wallet_configs where id = $1", {std::string(63, 'a') + "4"}).ok);
    EXPECT_EQ(addRow(5)->status, 204);
    EXPECT_EQ(rows(), 3);
}

TEST(RowBudgetTest, AMinutePerClient) {
    using pelko::gateway::RowBudget;
    // Times are handed to `take`, so the test steps through minutes without waiting.
    const auto t0 = RowBudget::Clock::time_point{} + std::chrono::hours(1);
    RowBudget budget(3);
    EXPECT_TRUE(budget.take("a", 2, t0));
    // Two are already taken and two more would make 4 against a limit of 3. A refused request uses
    // up nothing, which is why the single row on the next line still fits.
    EXPECT_FALSE(budget.take("a", 2, t0 + std::chrono::seconds(10)));  // 4 in a minute: the whole request refused
    EXPECT_TRUE(budget.take("a", 1, t0 + std::chrono::seconds(10)));
    EXPECT_TRUE(budget.take("b", 1, t0 + std::chrono::seconds(20)));   // each client has its own minute
    EXPECT_FALSE(budget.take("a", 1, t0 + std::chrono::seconds(59)));
    // At exactly 60 seconds the two rows from `t0` no longer count. Only the one taken at 10
    // seconds is left, so this makes two of three.
    EXPECT_TRUE(budget.take("a", 1, t0 + std::chrono::seconds(60)));   // the first two left the minute
    EXPECT_TRUE(budget.take("b", 3, t0 + std::chrono::minutes(5)));    // a later minute is a fresh one
    EXPECT_FALSE(budget.take("c", -1, t0));                            // unknown: refused
    EXPECT_TRUE(budget.take("c", 0, t0 + std::chrono::minutes(5)));
}

TEST(GatewayStartTest, ASecretShorterThan32BytesIsRefused) {
    // 31 bytes is the longest length that must still be refused.
    for (const std::string& secret : {std::string(), std::string("x"), std::string(31, 's')}) {
        pelko::gateway::Options o;
        // Nothing can be reached at this address. Expecting `std::invalid_argument` ties the
        // failure to the secret and not to the connection.
        o.conninfo = "host=/nonexistent dbname=x";
        o.jwtSecret = secret;
        EXPECT_THROW(pelko::gateway::Gateway{o}, std::invalid_argument) << secret.size();
    }
    // The program says why and stops before it touches the database or mints a key.
    for (const char* args : {"--db 'host=/nonexistent dbname=x'", "--make-key service_role"}) {
        std::string text;
        const int rc = runCommand("PELKO_JWT_SECRET=x " + std::string(PELKO_GATEWAY_BINARY) + " " + args, text);
        EXPECT_EQ(WEXITSTATUS(rc), 1) << args;
        EXPECT_NE(text.find("must hold at least 32 bytes"), std::string::npos) << text;
        // The second command asks for a key; no token text may appear in the output when the
        // secret is refused.
        EXPECT_EQ(text.find("eyJ"), std::string::npos) << text;
    }
}

// The gateway program on a database of its own, started with `args`, its standard error kept in
// `dir`/stderr; ended (SIGTERM) when this goes.
class GatewayProgram {
public:
    // Returns once the program has written its port, has ended, or about 30 seconds have passed
    // (3000 polls of 10 ms). In the last two cases `port()` stays 0, so tests check it before they
    // send anything.
    GatewayProgram(const std::string& conninfo, const std::string& dir, const std::vector<std::string>& args) {
        std::vector<std::string> argv = {PELKO_GATEWAY_BINARY, "--db", conninfo, "--port-file", dir + "/port"};
        argv.insert(argv.end(), args.begin(), args.end());
        // The child gets this one variable and nothing of the test's own environment. `execve`
        // does not search `PATH` either, so the binary must be given as a path.
        std::vector<std::string> env = {"PELKO_JWT_SECRET=" + kSecret};
        const std::string errors = dir + "/stderr";
        // Everything the child needs is made before the fork: it only redirects and runs the program.
        std::vector<char*> rawArgs, rawEnv;
        // The pointers refer to the strings inside `argv` and `env`, which must not be changed
        // from here on. `execve` needs both lists to end in a null pointer.
        for (auto& a : argv) rawArgs.push_back(a.data());
        rawArgs.push_back(nullptr);
        for (auto& e : env) rawEnv.push_back(e.data());
        rawEnv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // `execve` returns only if it failed. `_exit` then ends the child without running the
            // parent's exit handlers or flushing its copied output buffers.
            const int out = ::open("/dev/null", O_WRONLY);
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::execve(rawArgs[0], rawArgs.data(), rawEnv.data());
            ::_exit(127);
        }
        // With `WNOHANG`, 0 means that the child is still running. Any other result ends the wait
        // at once, so a program that fails at the start does not cost the full time.
        for (int polls = 0; polls < 3000 && port_ <= 0 && ::waitpid(pid_, &status_, WNOHANG) == 0; ++polls) {
            std::ifstream(dir + "/port") >> port_;
            // Called without descriptors, `poll` is just a pause of 10 ms.
            if (port_ <= 0) ::poll(nullptr, 0, 10);
        }
        // If the loop has already collected the child, this call gives -1, which is not 0 either.
        // `pid_` is then cleared so that `stop` does not signal a process id that may belong to
        // another process. After a mere timeout it is 0 and `stop` can still end the child.
        if (port_ <= 0 && ::waitpid(pid_, &status_, WNOHANG) != 0) pid_ = -1;  // it ended
    }
    ~GatewayProgram() { stop(); }
    int port() const { return port_; }
    // Ends the program; its exit status.
    int stop() {
        // May be called more than once: the first call clears `pid_`, and the destructor's call
        // then does nothing. It waits until the program has ended, so its output is complete
        // afterwards.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, &status_, 0);
            pid_ = -1;
        }
        // The raw wait status, so callers apply `WEXITSTATUS`. It stays -1 if no child was ever
        // collected.
        return status_;
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    int status_ = -1;
};

// A file that cannot be opened gives an empty list. An empty line counts as an entry, so stray
// blank lines in a log do show up, while the final newline adds none.
std::vector<std::string> linesOf(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// `threads` clients at once, each sending `requests` reads over its own kept-alive connection.
void readConcurrently(int port, const std::string& key, int threads, int requests) {
    std::vector<std::thread> clients;
    for (int t = 0; t < threads; ++t)
        clients.emplace_back([&, t] {
            // Each thread has its own client and so its own connection, which lets the requests
            // really overlap. `t` is captured by value because the loop changes it; the rest is
            // captured by reference, which holds because all threads are joined before the
            // function returns.
            httplib::Client c("127.0.0.1", port);
            c.set_keep_alive(true);
            const httplib::Headers h = {{"apikey", key}};
            for (int i = 0; i < requests; ++i) {
                // Odd threads read one table and even threads the other, so lines of different
                // lengths are written at the same time.
                const auto res = c.Get((t % 2 ? "/rest/v1/tokens?select=id" : "/rest/v1/app_token?select=id"), h);
                EXPECT_TRUE(res && res->status == 200);
            }
        });
    for (auto& c : clients) c.join();
}

class GatewayLogTest : public ::testing::Test {
protected:
    TestDatabase db;
    // `mkdtemp` writes the final name into the array it is given, so the pattern must be a
    // writable array and not a string literal.
    std::string dir = [] {
        char pattern[] = "/tmp/pelko-gateway-log.XXXXXX";
        return std::string(::mkdtemp(pattern));
    }();
    // Runs after the test body, where the `GatewayProgram` has already gone out of scope, so the
    // program has ended before its directory is removed.
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string conninfo() const { return "host=" + pelko::pgtest::socketDir() + " dbname=" + db.name() + " user=authenticator"; }
};

// Used with `regex_match`, which must cover the whole line: two entries run together or an empty
// line do not match.
const std::regex kServedLine(R"(GET /rest/v1/(tokens|app_token) 200 \d+ms)");

// Requests answered at once on several workers: each has its line, whole. The lines once ran
// together (two entries on one line, empty lines): each was written in two pieces.
TEST_F(GatewayLogTest, LinesOfConcurrentRequestsStayWhole) {
    GatewayProgram gateway(conninfo(), dir, {});
    ASSERT_GT(gateway.port(), 0) << "the gateway did not start";
    readConcurrently(gateway.port(), tokenFor("anon"), 8, 200);
    // Stopped before the file is read, so that no line is still to be written. It must also end
    // with 0 when told to stop by SIGTERM.
    EXPECT_EQ(WEXITSTATUS(gateway.stop()), 0);
    const auto lines = linesOf(dir + "/stderr");
    // 8 clients with 200 requests each: no line may be missing and none may be added.
    EXPECT_EQ(lines.size(), 1600u);
    for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, kServedLine)) << "[" << line << "]";
}

// A log file is kept within its size: past it the file becomes the previous one (one is kept) and
// a new one begins; every line stays whole, and the newest is in the current file.
TEST_F(GatewayLogTest, TheLogFileIsKeptWithinItsSize) {
    const std::string log = dir + "/gateway.log";
    GatewayProgram gateway(conninfo(), dir, {"--log", log, "--log-max-kb", "16"});
    ASSERT_GT(gateway.port(), 0) << "the gateway did not start";
    // 2400 requests, half for each table. Their lines take at least 28 and 31 bytes with the
    // newline, together 70,800 bytes or more, which is over four times the 16,384 allowed. The
    // file is therefore replaced several times, and the check for `.2` below means something.
    readConcurrently(gateway.port(), tokenFor("anon"), 8, 300);
    // Sent after all the others and to a table they do not read, so its line can be recognised as
    // the newest.
    httplib::Client last("127.0.0.1", gateway.port());
    ASSERT_EQ(last.Get("/rest/v1/swap_providers?select=id", {{"apikey", tokenFor("anon")}})->status, 200);
    EXPECT_EQ(WEXITSTATUS(gateway.stop()), 0);

    namespace fs = std::filesystem;
    ASSERT_TRUE(fs::exists(log + ".1")) << "never rotated";
    EXPECT_FALSE(fs::exists(log + ".2"));
    for (const std::string& file : {log, log + ".1"}) {
        // The limit holds for the previous file too, so a line that would pass it has to go into
        // the new file.
        EXPECT_LE(fs::file_size(file), 16u * 1024) << file;
        const auto lines = linesOf(file);
        EXPECT_FALSE(lines.empty()) << file;
        for (const auto& line : lines)
            EXPECT_TRUE(std::regex_match(line, kServedLine) || line.starts_with("GET /rest/v1/swap_providers 200 "))
                << file << ": [" << line << "]";
    }
    const auto current = linesOf(log);
    ASSERT_FALSE(current.empty());
    EXPECT_TRUE(current.back().starts_with("GET /rest/v1/swap_providers 200 ")) << current.back();
    EXPECT_EQ(linesOf(dir + "/stderr"), std::vector<std::string>{}) << "request lines went to standard error too";
}

}  // namespace

namespace {

// The official client (@supabase/postgrest-js, pinned in peers/) against the gateway.
TEST_F(GatewayTest, OfficialClientReadsEveryAnswer) {
    const std::string peers = std::string(PELKO_PEERS_DIR);
    // Without Node.js the test is skipped, but with Node.js and no client package it fails, so a
    // forgotten install is noticed.
    if (std::system("command -v node >/dev/null 2>&1") != 0) GTEST_SKIP() << "Node.js is not installed";
    ASSERT_EQ(std::system(("test -d " + peers + "/node_modules/@supabase/postgrest-js").c_str()), 0)
        << "run scripts/install-deps to install the peer client";
    // The key can stand unquoted in the shell command: a token consists of base64url characters
    // and dots, none of which the shell treats specially.
    const std::string cmd = "cd " + peers + " && PELKO_GATEWAY_URL=http://127.0.0.1:" +
                            std::to_string(port) + "/rest/v1 PELKO_ANON_KEY=" + anonKey +
                            " node --no-warnings conformance.mjs";
    std::string text;
    EXPECT_EQ(runCommand(cmd, text), 0) << text;
    // The exit status alone would also be 0 for a script that ran fewer checks, so the count is
    // compared too. It must be changed here when a check is added to the script.
    EXPECT_NE(text.find("ok 8 checks"), std::string::npos) << text;
}

}  // namespace

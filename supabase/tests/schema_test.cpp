/*
 * Checks the database schema from the outside: migrations, seed data, rights of the API roles,
 * wallet copies and their owner proofs. Tests of the Schema fixture work on a fresh copy of the
 * template, acting through as() with the role of a client and checking the outcome through admin,
 * which connects as postgres. The migration test builds its database from nothing instead.
 * Refusals are compared by SQLSTATE, so a statement that fails for the wrong reason does not pass.
 */
#include "pg_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

using pelko::pgtest::Connection;
using pelko::pgtest::Result;
using pelko::pgtest::TestDatabase;

namespace {

// Lengths are in hex digits: 64 for ids and proofs (32 bytes), 24 for iv (12 bytes) and 32 for tag
// (16 bytes). The malformed cases below differ from these in length or alphabet.
const std::string kId1 = std::string(64, 'a');
const std::string kId2 = std::string(64, 'b');
const std::string kIv = std::string(24, '0');
const std::string kTag = std::string(32, '1');
const std::string kProof = std::string(64, 'c');
const std::string kOtherProof = std::string(64, 'd');

class Schema : public ::testing::Test {
protected:
    // db must stay declared before admin: the connection needs the database to exist, and in
    // reverse order it is closed before the database is dropped.
    TestDatabase db;
    Connection admin{db.conninfo()};

    // Runs one statement as the given API role in its own transaction.
    Result as(const std::string& role, const std::string& sql,
              const std::vector<std::optional<std::string>>& params = {}) {
        // A new connection for each call means that neither the role nor any session setting
        // carries over to the next one.
        Connection c(db.conninfo());
        EXPECT_TRUE(c.exec("set role " + role).ok);
        return c.exec(sql, params);
    }

    Result add(const std::string& id, const std::string& data,
               std::optional<std::string> proof = std::nullopt, const std::string& role = "anon") {
        // Without a proof the fifth argument is bound as NULL; update() below calls a shorter form
        // of its function instead.
        return as(role,
                  "select addwalletconfigs(id := $1, data := $2, iv := $3, tag := $4, owner_proof := $5)",
                  {id, data, kIv, kTag, proof});
    }
    Result update(const std::string& id, const std::string& data,
                  std::optional<std::string> proof = std::nullopt) {
        if (!proof)  // the older four-argument form
            return as("anon",
                      "select updatewalletconfigs(update_id := $1, update_data := $2, update_iv := $3, "
                      "update_tag := $4)",
                      {id, data, kIv, kTag});
        return as("anon",
                  "select updatewalletconfigs(update_id := $1, update_data := $2, update_iv := $3, "
                  "update_tag := $4, update_owner_proof := $5)",
                  {id, data, kIv, kTag, proof});
    }
    // Reads as postgres, so the limits on the API roles do not hide a row. A missing row and a
    // NULL value give different texts.
    std::string storedData(const std::string& id) {
        auto r = admin.exec("select data from wallet_configs where id = $1", {id});
        return r.rows.empty() ? "<none>" : r.at(0, 0).value_or("<null>");
    }
};

// Works without the fixture, whose database is a copy of the template and so already migrated.
TEST(Migrations, ApplyToAnEmptyDatabaseInOrder) {
    Connection admin(pelko::pgtest::conninfoFor("postgres"));
    const std::string name = "t_fresh_migrations";
    // A failed ASSERT below leaves the test before its final drop, so a database from an earlier
    // run may still be there.
    admin.exec("drop database if exists " + name + " with (force)");
    // template0 is the pristine template of PostgreSQL, so a migration cannot lean on objects that
    // someone added to template1.
    ASSERT_TRUE(admin.exec("create database " + name + " template template0").ok);
    {
        Connection c(pelko::pgtest::conninfoFor(name));
        // Directory iteration has no defined order. The set sorts the paths, so migrations run in
        // the order of their file names.
        std::set<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(pelko::pgtest::sourceDir() +
                                                                   "/supabase/migrations"))
            if (e.path().extension() == ".sql") files.insert(e.path());
        // Guards against a wrong or empty folder, where the loop below would succeed without doing
        // anything.
        ASSERT_GE(files.size(), 3u);
        for (const auto& f : files) {
            // Each migration runs in its own transaction and is applied as a whole or not at all.
            // An error ends the script before the commit and is what script() returns.
            auto r = c.script("begin;\n" + pelko::pgtest::readFile(f) + "\ncommit;");
            ASSERT_TRUE(r.ok) << f << ": " << r.message;
        }
        auto seed = c.script(pelko::pgtest::readFile(pelko::pgtest::sourceDir() + "/supabase/seed.sql"));
        ASSERT_TRUE(seed.ok) << seed.message;
        auto counts = c.exec(
            "select (select count(*) from app_token), (select count(*) from app_swap_provider), "
            "(select count(*) from token_swap_provider), (select count(*) from wallet_configs)");
        ASSERT_TRUE(counts.ok);
        EXPECT_EQ(counts.at(0, 0), "16");
        EXPECT_EQ(counts.at(0, 1), "3");
        EXPECT_EQ(counts.at(0, 3), "0");
        // New rows continue after the seeded ids.
        auto next = c.exec("insert into tokens (name, conversion) values ('x', 1) returning id");
        // The seed brings its own ids. If the sequence had not been moved past them, this insert
        // would collide with a seeded row.
        ASSERT_TRUE(next.ok) << next.message;
        EXPECT_EQ(next.at(0, 0), "17");
    }
    admin.exec("drop database " + name + " with (force)");
}

TEST_F(Schema, SeedOffersEveryAssetOnceWithUsableData) {
    // Compared as a whole set with the ids found, so both a missing and an unexpected asset fail
    // the test.
    const std::set<std::string> chains = {"Ethereum", "Solana",   "Bitcoin",     "Binance",
                                          "Cacao",    "Rune",     "Litecoin",    "Kuji",
                                          "Arbitrum", "Dash",     "USDC",        "ArbitrumEth",
                                          "USDT",     "Cardano",  "USK",         "Maya"};
    // Names that a seeded row may use; this list is checked in one direction, so it may hold names
    // that no row uses.
    const std::set<std::string> factories = {
        "ethereum", "arbitrum_eth", "bitcoin", "litecoin", "dash",  "solana",    "binance",
        "maya",     "maya_token",   "thor",    "kujira",   "usk",   "arbitrum",  "usdc",
        "pelko",    "pelko_bsc",    "pelko_spl", "usdt",   "radix", "cardano"};
    // The left joins keep assets without a parent or fee token. An asset whose token row is
    // missing drops out of the inner join and is then missed in the comparison of ids.
    auto rows = admin.exec(
        "select a.internal_id, a.factory_name, t.conversion::text, a.\"primaryChainColor\", "
        "p.internal_id, f.internal_id, a.share_url_id, a.scanner_prefix "
        "from app_token a join tokens t on t.id = a.token_id "
        "left join app_token p on p.id = a.parent left join app_token f on f.id = a.fee_token "
        "order by a.id");
    ASSERT_TRUE(rows.ok) << rows.message;
    std::set<std::string> seen;
    std::map<std::string, std::pair<std::string, std::string>> parents;
    for (const auto& r : rows.rows) {
        seen.insert(*r[0]);
        EXPECT_TRUE(factories.count(r[1].value_or(""))) << *r[0];
        EXPECT_NE(r[6].value_or(""), "") << *r[0];
        // rfind with start position 0 can match only at the beginning, so this is a prefix test.
        EXPECT_EQ(r[7].value_or("").rfind("https://", 0), 0u) << *r[0];
        // Each pair holds the parent and the fee token, with "-" where there is none.
        parents[*r[0]] = {r[4].value_or("-"), r[5].value_or("-")};
    }
    EXPECT_EQ(seen, chains);
    EXPECT_EQ(parents["USDC"], std::make_pair(std::string("Arbitrum"), std::string("ArbitrumEth")));
    EXPECT_EQ(parents["USDT"], std::make_pair(std::string("Ethereum"), std::string("Ethereum")));
    EXPECT_EQ(parents["Maya"], std::make_pair(std::string("Cacao"), std::string("Cacao")));
    EXPECT_EQ(parents["Bitcoin"], std::make_pair(std::string("-"), std::string("-")));

    // Every provider entry of a token names a provider the application knows.
    auto orphans = admin.exec(
        "select count(*) from token_swap_provider t where not exists "
        "(select 1 from app_swap_provider a where a.swap_provider_id = t.swap_provider_id)");
    EXPECT_EQ(orphans.at(0, 0), "0");
    // Exactly two tokens may be offered by provider 3. The conversions are 10^18 for Arbitrum and
    // 10^6 for USDC.
    auto uni = admin.exec(
        "select a.internal_id, t.conversion from token_swap_provider t "
        "join app_token a on a.token_id = t.token_id where t.swap_provider_id = 3 order by a.id");
    ASSERT_EQ(uni.rows.size(), 2u);
    EXPECT_EQ(uni.at(0, 0), "Arbitrum");
    EXPECT_EQ(uni.at(0, 1), "1000000000000000000");
    EXPECT_EQ(uni.at(1, 0), "USDC");
    EXPECT_EQ(uni.at(1, 1), "1000000");
}

TEST_F(Schema, ApiRolesReadConfigurationButWriteNoTable) {
    const std::vector<std::string> configTables = {"swap_providers", "app_swap_provider", "tokens",
                                                   "app_token", "token_swap_provider"};
    // Gives the refused writes below a row they could change, which the final check then finds
    // untouched.
    ASSERT_TRUE(add(kId1, "aa").ok);
    for (const std::string role : {"anon", "authenticated"}) {
        for (const auto& t : configTables) {
            auto r = as(role, "select count(*) from " + t);
            ASSERT_TRUE(r.ok) << role << " " << t << ": " << r.message;
            // Row level security hides rows without an error, so a successful query alone would
            // not prove that the role can read the configuration.
            EXPECT_NE(r.at(0, 0), "0") << t;
        }
        // The last two entries do not write to a table: they read from and call into
        // pelko_private, which must be closed to these roles as well.
        const std::vector<std::string> writes = {
            "insert into tokens (name, conversion) values ('x', 1)",
            "update app_token set name = 'x'",
            "delete from token_swap_provider",
            "truncate app_swap_provider",
            "update swap_providers set status_check_url = 'https://evil.example/'",
            "insert into wallet_configs (id, data, iv, tag) values ('" + kId2 + "', '', '" + kIv +
                "', '" + kTag + "')",
            "update wallet_configs set data = 'bb'",
            "delete from wallet_configs",
            "select * from pelko_private.wallet_config_owners",
            "select pelko_private.check_owner('" + kId1 + "', null)",
        };
        for (const auto& w : writes) {
            auto r = as(role, w);
            EXPECT_FALSE(r.ok) << role << ": " << w;
            // 42501 is insufficient privilege. Comparing the exact state rules out a statement
            // that failed on a constraint or a typing error.
            EXPECT_EQ(r.sqlState, "42501") << role << ": " << w << " " << r.message;
        }
    }
    auto after = admin.exec(
        "select (select count(*) from tokens), (select count(*) from token_swap_provider), "
        "(select string_agg(distinct name, ',') from app_token where name = 'x'), "
        "(select data from wallet_configs where id = $1)",
        {kId1});
    EXPECT_EQ(after.at(0, 0), "16");
    EXPECT_EQ(after.at(0, 1), "18");
    // string_agg over no rows gives NULL, so nullopt means that no asset was renamed to x.
    EXPECT_EQ(after.at(0, 2), std::nullopt);
    EXPECT_EQ(after.at(0, 3), "aa");
}

TEST_F(Schema, WalletConfigsCanBeFilteredButNotListed) {
    ASSERT_TRUE(add(kId1, "aa").ok);
    ASSERT_TRUE(add(kId2, "bb").ok);
    EXPECT_EQ(as("anon", "select * from wallet_configs").rows.size(), 0u);
    EXPECT_EQ(as("anon", "select * from wallet_configs where id = $1", {kId1}).rows.size(), 0u)
        << "a filter alone must not reveal rows";

    // Here one connection has to serve all statements, because the role and the header setting
    // last only as long as its session.
    Connection c(db.conninfo());
    ASSERT_TRUE(c.exec("set role anon").ok);
    // PostgREST hands the HTTP headers of a request to SQL as JSON in this setting. The false
    // makes it last for the session instead of the single statement.
    ASSERT_TRUE(c.exec("select set_config('request.headers', $1, false)",
                       {R"({"x-wallet-id":")" + kId1 + R"("})"})
                    .ok);
    auto rows = c.exec("select id, data, iv, tag, ignore_configs, ignore_contacts from wallet_configs");
    ASSERT_TRUE(rows.ok) << rows.message;
    // Two copies are stored, but only the one named in the header is visible, even though the
    // query has no filter.
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.at(0, 0), kId1);
    EXPECT_EQ(rows.at(0, 4), "f");

    // The service role sees both rows without any header.
    EXPECT_EQ(as("service_role", "select count(*) from wallet_configs").at(0, 0), "2");
}

TEST_F(Schema, GetAddAndUpdateWalletConfigs) {
    auto none = as("anon", "select * from getwalletconfigs(get_id := $1)", {kId1});
    // Asking for an unknown wallet is not an error; it gives an empty result.
    ASSERT_TRUE(none.ok) << none.message;
    EXPECT_TRUE(none.rows.empty());

    ASSERT_TRUE(add(kId1, "0a0b").ok);
    auto got = as("anon", "select id, data, iv, tag, ignore_configs, ignore_contacts "
                          "from getwalletconfigs(get_id := $1)", {kId1});
    ASSERT_EQ(got.rows.size(), 1u);
    EXPECT_EQ(got.at(0, 1), "0a0b");
    EXPECT_EQ(got.at(0, 2), kIv);
    EXPECT_EQ(got.at(0, 3), kTag);

    // A second add for the same wallet fails and overwrites nothing.
    auto dup = add(kId1, "ffff");
    // 23505 is a unique violation.
    EXPECT_EQ(dup.sqlState, "23505");
    EXPECT_EQ(storedData(kId1), "0a0b");

    ASSERT_TRUE(update(kId1, "0c0d").ok);
    EXPECT_EQ(storedData(kId1), "0c0d");

    // Updating or flagging a wallet that has no copy is an error, not a silent no-op.
    EXPECT_EQ(update(kId2, "0c").sqlState, "P0002");
    EXPECT_EQ(as("anon", "select ignorewalletcontacts(update_id := $1, update_value := true)", {kId2})
                  .sqlState,
              "P0002");
    // The refused calls must not have created the row either.
    EXPECT_EQ(storedData(kId2), "<none>");

    for (const auto& [fn, column] : std::vector<std::pair<std::string, std::string>>{
             {"ignorewalletconfigs", "ignore_configs"}, {"ignorewalletcontacts", "ignore_contacts"}}) {
        // The flag is set first and cleared second, so both directions are seen to change the
        // stored value.
        for (const std::string value : {"true", "false"}) {
            auto r = as("anon", "select " + fn + "(update_id := $1, update_value := $2)", {kId1, value});
            ASSERT_TRUE(r.ok) << r.message;
            auto v = admin.exec("select " + column + " from wallet_configs where id = $1", {kId1});
            // PostgreSQL writes booleans as t and f in text results.
            EXPECT_EQ(v.at(0, 0), value == "true" ? "t" : "f") << fn;
        }
        // 22004 is the state for a NULL that is not allowed: the flag has to be given as true or
        // false.
        EXPECT_EQ(as("anon", "select " + fn + "(update_id := $1, update_value := null)", {kId1}).sqlState,
                  "22004");
    }
}

TEST_F(Schema, WalletConfigsRejectMalformedRows) {
    struct Case {
        std::string id, data, iv, tag;
    };
    const std::vector<Case> cases = {
        {"ABC", "aa", kIv, kTag},                                       // not a SHA-256 hex
        {std::string(64, 'A'), "aa", kIv, kTag},                       // upper case
        {"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", "aa", kIv, kTag},
        {kId1, "xyz", kIv, kTag},                                      // data not hex
        {kId1, "aa", std::string(23, '0'), kTag},                      // short nonce
        {kId1, "aa", kIv, std::string(31, '0')},                       // short tag
    };
    for (const auto& c : cases) {
        // The form without a proof keeps the owner check out of the picture. 23514 is a check
        // violation, so the refusal comes from a constraint on the values.
        auto r = as("anon", "select addwalletconfigs(id := $1, data := $2, iv := $3, tag := $4)",
                    {c.id, c.data, c.iv, c.tag});
        EXPECT_EQ(r.sqlState, "23514") << c.id << " " << c.data;
    }
    // None of the refused calls may leave a row behind.
    EXPECT_EQ(admin.exec("select count(*) from wallet_configs").at(0, 0), "0");
}

TEST_F(Schema, CloudCopiesHaveASizeLimit) {
    // 524288 hex digits stand for 256 KiB of data, and exactly that much is still accepted.
    const std::string limit(524288, 'a');
    EXPECT_TRUE(add(kId1, limit).ok);
    // Two digits are added, not one, so the text keeps an even length and only its size can be the
    // reason for the refusal.
    EXPECT_EQ(add(kId2, limit + "aa").sqlState, "23514");
    EXPECT_EQ(add(kId2, std::string(900 * 1024, 'a')).sqlState, "23514");
    EXPECT_EQ(update(kId1, limit + "aa").sqlState, "23514");
    // A refused update leaves the earlier copy as it was.
    EXPECT_EQ(storedData(kId1).size(), limit.size());
    EXPECT_EQ(admin.exec("select count(*) from wallet_configs").at(0, 0), "1");
}

TEST_F(Schema, OwnerProofGuardsWritesOnceStored) {
    // Row created with a proof: every write needs the same proof.
    ASSERT_TRUE(add(kId1, "01", kProof).ok);
    // A missing proof is refused in the same way as a wrong one, so the older form of the call is
    // no way around a stored proof.
    EXPECT_EQ(update(kId1, "02").sqlState, "42501");
    EXPECT_EQ(update(kId1, "02", kOtherProof).sqlState, "42501");
    EXPECT_EQ(storedData(kId1), "01");
    // The two flag functions are writes too and follow the same rule: no proof and a wrong proof
    // fail, the right one passes.
    for (const std::string fn : {"ignorewalletconfigs", "ignorewalletcontacts"}) {
        EXPECT_EQ(as("anon", "select " + fn + "(update_id := $1, update_value := true)", {kId1}).sqlState,
                  "42501");
        EXPECT_EQ(as("anon",
                      "select " + fn + "(update_id := $1, update_value := true, update_owner_proof := $2)",
                      {kId1, kOtherProof})
                      .sqlState,
                  "42501");
        EXPECT_TRUE(as("anon",
                       "select " + fn + "(update_id := $1, update_value := true, update_owner_proof := $2)",
                       {kId1, kProof})
                        .ok);
    }
    EXPECT_TRUE(update(kId1, "03", kProof).ok);
    EXPECT_EQ(storedData(kId1), "03");

    // Row from an older client: the old form keeps working until a proof arrives, then it is bound.
    ASSERT_TRUE(add(kId2, "11").ok);
    EXPECT_TRUE(update(kId2, "12").ok);
    // The first update that brings a proof is accepted and binds the row to it. From then on,
    // calls without a proof or with another one fail, and the data stays at 13.
    EXPECT_TRUE(update(kId2, "13", kProof).ok);
    EXPECT_EQ(update(kId2, "14").sqlState, "42501");
    EXPECT_EQ(update(kId2, "14", kOtherProof).sqlState, "42501");
    EXPECT_EQ(storedData(kId2), "13");

    // The proof itself is never stored, and a malformed one is refused.
    auto stored = admin.exec("select count(*) from pelko_private.wallet_config_owners "
                             "where encode(proof_hash, 'hex') = $1 or convert_from(proof_hash, 'LATIN1') = $1",
                             {kProof});
    // Looks for the proof both as the hex form of the stored bytes and as the bytes read as text,
    // so storing it unhashed in either way would be found.
    EXPECT_EQ(stored.at(0, 0), "0");
    EXPECT_EQ(update(kId2, "15", "not-a-proof").sqlState, "22023");
    // The id is new and well formed with 64 hex digits, so only the proof can cause the refusal.
    // 22023 is an invalid parameter value.
    EXPECT_EQ(add(std::string(63, 'e') + "f", "aa", "short").sqlState, "22023");
    // Still the two rows from above: the refused add stored nothing.
    EXPECT_EQ(admin.exec("select count(*) from wallet_configs").at(0, 0), "2");
}

TEST_F(Schema, ConfigurationChecksRefuseUnsafeValues) {
    // The statements run as service_role, so the check below can tell a refusal by a constraint
    // from one for lack of rights. Each is wrong in one respect, such as a row named as its own
    // parent or a conversion of 0.
    const std::vector<std::string> bad = {
        "update app_token set logo = '../../etc/passwd' where id = 1",
        "update app_token set logo = 'images/x.png' where id = 1",
        "update app_token set scanner_prefix = 'javascript:alert(1)//' where id = 1",
        "update app_token set \"primaryChainColor\" = 'blue' where id = 1",
        "update app_token set share_url_id = 'solana' where id = 1",  // must stay unique
        "update app_token set parent = 1 where id = 1",
        "update swap_providers set status_check_url = 'file:///etc/passwd' where id = 1",
        "update tokens set conversion = 0 where id = 1",
        "insert into token_swap_provider (token_id, swap_provider_id) values (1, 1)",
        "insert into token_swap_provider (token_id, swap_provider_id) values (1, 99)",
    };
    for (const auto& sql : bad) {
        auto r = as("service_role", sql);
        EXPECT_FALSE(r.ok) << sql;
        // Class 23 covers integrity violations of different kinds, such as check, unique and
        // foreign key. The entries break different ones, so only the first two characters are
        // compared.
        EXPECT_EQ(r.sqlState.substr(0, 2), "23") << sql << " " << r.message;
    }
}

}  // namespace

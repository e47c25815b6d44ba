/*
 * Checks the CSV text used for stored lists, then the typed readers and writers that work over a
 * secure store, here an in-memory one. The write tests start several operations at once, give them
 * different delays, and compare the final entries or the journal with the order in which they were
 * issued. That order rests on one write lock shared by the writers, so the last test also checks
 * that a failed write lets go of it.
 */
#include "test_support.h"

#include "app_state_store.h"
#include "corvane/async/when_all.h"
#include "platform/fakes/memory_secure_store.h"

using namespace pelko::platform;
using namespace std::chrono_literals;
using pelko::test::await;
namespace SSE = SecureStoreExtensions;

TEST(Csv, RowsRoundTripWithCommasQuotesAndLineBreaks)
{
    const QList<QStringList> lists = {
        {"Bitcoin", "Solana"},
        {"true", "false", "true"},
        {R"({"currencyAbbreviature":"USD","currencyName":"United States Dollar"})", R"({"a":"x,y"})"},
        {"line\r\nbreak", "plain", "quote\"inside"},
        {"", "trailing empty", ""},
    };
    for (const auto &list : lists)
        EXPECT_EQ(csvDecodeFirstRow(csvEncodeRow(list)), list) << csvEncodeRow(list).toStdString();

    EXPECT_EQ(csvEncodeRow({}), QString());
    // A field is quoted only when it needs it: the comma and the inner quotes force quoting, with
    // each inner quote doubled, while c stays bare.
    EXPECT_EQ(csvEncodeRow({"a,b", "say \"hi\"", "c"}), QString(R"("a,b","say ""hi""",c)"));
}

// Damaged text still gives a row instead of an error. A quote inside an unquoted field is an
// ordinary character, and text after a closing quote joins the field, so "x"y reads as xy.
TEST(Csv, ReadingTakesTheFirstRowAndToleratesBadQuoting)
{
    const struct
    {
        const char *text;
        QStringList row;
    } cases[] = {
        {"a,b\r\nc,d", {"a", "b"}},
        {"\"unterminated,still one", {"unterminated,still one"}},
        {"ab\"c,d", {"ab\"c", "d"}},
        {"\"x\"y,z", {"xy", "z"}},
        {",", {"", ""}},
        {"007,1.50", {"007", "1.50"}}, // texts stay as written
    };
    for (const auto &c : cases)
        EXPECT_EQ(csvDecodeFirstRow(QString::fromUtf8(c.text)), c.row) << c.text;
}

TEST(StoreAccess, ReadersFollowTheStoredTextRules)
{
    MemorySecureStore store;
    store.entries = {{"t", "true"}, {"T", "True"}, {"n", "42"}, {"neg", "-3"}, {"bad", "4x"},
                     {"spaced", " 5"}, {"empty", ""}, {"list", "a,\"b,c\""}};
    // Each key is read both ways. Only the exact text "true" counts as true, and a number must
    // fill the whole text, so "4x" and " 5" give no number.
    const struct
    {
        const char *key;
        bool flag;
        std::optional<int> number;
    } cases[] = {
        {"t", true, std::nullopt},   {"T", false, std::nullopt},    {"n", false, 42},
        {"neg", false, -3},          {"bad", false, std::nullopt},  {"spaced", false, std::nullopt},
        {"absent", false, std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(await(SSE::getBool(&store, c.key)), c.flag) << c.key;
        EXPECT_EQ(await(SSE::getInt(&store, c.key)), c.number) << c.key;
    }
    // Empty text reads like an absent key, not as a list with one empty element.
    EXPECT_EQ(await(SSE::getStringList(&store, "empty")), std::nullopt);
    EXPECT_EQ(await(SSE::getStringList(&store, "absent")), std::nullopt);
    EXPECT_EQ(await(SSE::getStringList(&store, "list")), std::optional<QStringList>({"a", "b,c"}));
}

TEST(StoreAccess, WritesLandInIssueOrderAndTheLastOfTwoQuickWritesWins)
{
    MemorySecureStore store;
    // The first write is slow; without the lock the second would land first and be overwritten.
    store.delay = [](const QString &, const QString &value) { return value == "first" ? 60ms : 0ms; };
    // A QCoro task starts running when it is called, so the order of these calls is the order in
    // which the writes ask for the lock.
    std::vector<QCoro::Task<>> writes;
    writes.push_back(SSE::setString(&store, "cv_hideBalance", "first"));
    writes.push_back(SSE::setString(&store, "cv_hideBalance", "second"));
    writes.push_back(SSE::setInt(&store, "cv_idleSeconds", 300));
    await(corvane::async::whenAll(std::move(writes)));
    EXPECT_EQ(store.entries.value("cv_hideBalance"), "second");
    ASSERT_EQ(store.journal.size(), 3);
    EXPECT_EQ(store.journal[0].value, "first");
    EXPECT_EQ(store.journal[1].value, "second");
    // The third write has no delay and goes to another key, yet still lands last: the order holds
    // across keys.
    EXPECT_EQ(store.journal[2].value, "300");
}

TEST(StoreAccess, ADeletionQueuedAfterAWriteStaysDeleted)
{
    MemorySecureStore store;
    // The write takes 50 ms, so a deletion that did not wait for it would run first and the key
    // would come back.
    store.delay = [](const QString &, const QString &value) { return value.isEmpty() ? 0ms : 50ms; };
    std::vector<QCoro::Task<>> ops;
    ops.push_back(SSE::setStringList(&store, "cv_favoriteTokens", {"Bitcoin"}));
    ops.push_back(SSE::deleteSync(&store, "cv_favoriteTokens"));
    await(corvane::async::whenAll(std::move(ops)));
    EXPECT_FALSE(store.entries.contains("cv_favoriteTokens"));
}

TEST(StoreAccess, AFailedWriteReleasesTheLockForTheNextOne)
{
    MemorySecureStore store;
    store.available = false;
    EXPECT_THROW(await(SSE::setBool(&store, "cv_hideBalance", true)), SecureStoreError);
    store.available = true;
    // If the failed write had kept the lock, this one would wait until await gives up.
    await(SSE::setBool(&store, "cv_hideBalance", true));
    EXPECT_EQ(store.entries.value("cv_hideBalance"), "true");
    EXPECT_FALSE(SSE::writeLock().isLocked());
}

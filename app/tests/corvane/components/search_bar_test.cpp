/*
 * Drives a search field's model on a manually advanced clock and counts how often the page
 * embedding it refreshes. Each edit updates the query and starts a 100 ms wait, and the refresh
 * comes only once that wait passes without another edit in the same field. The tests follow this
 * through fast typing, two fields side by side, unmounting, remounting and disposal. The clock is
 * reached through a shared instance, so one advance moves the time for both fields at once.
 */
#include "component_host.h"

#include "corvane/components/search_bar_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
// Passes the whole text so far on each step, not the single new character. The clock also moves
// after the last character, so on return gapMs of the wait has already elapsed.
void typeQuickly(SearchBarModel *bar, const QString &text, int gapMs)
{
    QString typed;
    for (QChar c : text) {
        typed += c;
        bar->textEdited(typed);
        CorvaneClock::instance()->advance(gapMs);
    }
}
} // namespace

TEST(SearchBar, FiveFastKeystrokesRefreshTheEmbeddingViewOnce100msAfterTheLast)
{
    ComponentHost<SearchBarModel> host(QStringLiteral("SearchBarWidget"));
    host.model->ensureControllers();
    typeQuickly(host.model, QStringLiteral("bitco"), 60);
    EXPECT_EQ(host.pageRefreshes, 0) << "every keystroke restarted the timer";
    // 60 ms have passed since the final "o", so 39 more makes 99, one short of the refresh.
    CorvaneClock::instance()->advance(39);
    EXPECT_EQ(host.pageRefreshes, 0);
    CorvaneClock::instance()->advance(1);
    EXPECT_EQ(host.pageRefreshes, 1);
    EXPECT_EQ(host.model->query(), QStringLiteral("bitco"));
    // A long idle stretch shows that the timer fires once and does not repeat.
    CorvaneClock::instance()->advance(1000);
    EXPECT_EQ(host.pageRefreshes, 1);

    // Clearing the field also refreshes, with the empty query.
    host.model->textEdited(QString());
    CorvaneClock::instance()->advance(100);
    EXPECT_EQ(host.pageRefreshes, 2);
    EXPECT_EQ(host.model->query(), QString());
}

TEST(SearchBar, TwoSearchBarsNeverCancelEachOther)
{
    ComponentHost<SearchBarModel> a(QStringLiteral("SearchBarWidget"));
    ComponentHost<SearchBarModel> b(QStringLiteral("SearchBarWidget"));
    a.model->textEdited(QStringLiteral("e"));
    CorvaneClock::instance()->advance(50);
    b.model->textEdited(QStringLiteral("u"));
    CorvaneClock::instance()->advance(50);
    // At 100 ms the first field's wait is complete, while the second, edited at 50 ms, is only
    // halfway.
    EXPECT_EQ(a.pageRefreshes, 1) << "a keystroke in the other field did not restart this one";
    EXPECT_EQ(b.pageRefreshes, 0);
    CorvaneClock::instance()->advance(50);
    EXPECT_EQ(b.pageRefreshes, 1);
}

TEST(SearchBar, PendingRefreshOfARemovedFieldRefreshesNothing)
{
    ComponentHost<SearchBarModel> host(QStringLiteral("SearchBarWidget"));
    // Watches the model's own signal, so a refresh emitted after unmounting is caught even if the
    // host no longer counts it.
    QSignalSpy modelRefreshes(host.model, &CorvaneModel::changed);
    host.model->textEdited(QStringLiteral("sol"));
    host.unmount();
    CorvaneClock::instance()->advance(200);
    EXPECT_EQ(host.pageRefreshes, 0);
    EXPECT_EQ(modelRefreshes.count(), 0);
    EXPECT_EQ(host.model->query(), QStringLiteral("sol")) << "the query stays in the page's model";
}

TEST(SearchBar, QueryIsEmptyBeforeTheFieldExistsAndSurvivesRebuilds)
{
    SearchBarModel fresh;
    EXPECT_EQ(fresh.query(), QString());
    EXPECT_EQ(fresh.textController(), nullptr);

    ComponentHost<SearchBarModel> host(QStringLiteral("SearchBarWidget"));
    host.model->ensureControllers();
    CVTextController *controller = host.model->textController();
    CVFocusNode *focus = host.model->focusNode();
    host.model->textEdited(QStringLiteral("usd"));
    host.unmount();
    host.mount();
    host.model->ensureControllers();
    EXPECT_EQ(host.model->textController(), controller) << "no second controller";
    EXPECT_EQ(host.model->focusNode(), focus);
    EXPECT_EQ(host.model->query(), QStringLiteral("usd"));
}

TEST(SearchBar, DisposeReleasesControllerAndFocusOnceAndCancelsTheTimer)
{
    ComponentHost<SearchBarModel> host(QStringLiteral("SearchBarWidget"));
    host.model->ensureControllers();
    // The spies must be attached while both objects still exist; they keep their counts after the
    // objects are destroyed.
    QSignalSpy textGone(host.model->textController(), &QObject::destroyed);
    QSignalSpy focusGone(host.model->focusNode(), &QObject::destroyed);
    host.model->textEdited(QStringLiteral("a"));
    host.model->disposeModel();
    // The repeated call must leave both counts at 1.
    host.model->disposeModel();
    EXPECT_EQ(textGone.count(), 1);
    EXPECT_EQ(focusGone.count(), 1);
    EXPECT_FALSE(host.model->debouncePending());
    CorvaneClock::instance()->advance(200);
    EXPECT_EQ(host.pageRefreshes, 0);
}

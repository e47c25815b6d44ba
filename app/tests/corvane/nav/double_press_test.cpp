// The second press of a double press never reaches what its first press opened: a dialog, a sheet,
// a page or a dialog's new view that opened under the pointer takes nothing from it, with the mouse
// and by touch. A press after the double-click interval, or after something a key opened, goes
// through as any other.

#include "ui_harness.h"

#include "corvane/nav/router.h"

#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace {
const QUrl kPage = QUrl::fromLocalFile(QStringLiteral(PELKO_COMPONENTS_TEST_DIR "/PressPage.qml"));
const QUrl kCard = QUrl::fromLocalFile(QStringLiteral(PELKO_COMPONENTS_TEST_DIR "/PressCard.qml"));

struct DoublePressTest : ::testing::Test
{
    void SetUp() override
    {
        UiHarness::resetGlobals();
        saved = findRouteByName(QStringLiteral("Settings"))->page;
        setRoutePage(QStringLiteral("Settings"), kPage);
    }
    void TearDown() override
    {
        harness.reset();
        setRoutePage(QStringLiteral("Settings"), saved);
        UiHarness::resetGlobals();
    }
    QUrl saved;
    LazyHarness harness;
};

enum class Opens { Dialog, Sheet, Page, View };
} // namespace

TEST_F(DoublePressTest, TheSecondPressNeverReachesWhatTheFirstOneOpened)
{
    struct Case
    {
        const char *name;
        Opens opens;
        bool touch;
        int gapMs;
        bool byKey;
        int reached; // presses the opened screen takes from the second press
    };
    const Case cases[] = {
        {"dialog, mouse", Opens::Dialog, false, 150, false, 0},
        {"dialog, touch", Opens::Dialog, true, 150, false, 0},
        {"sheet, mouse", Opens::Sheet, false, 150, false, 0},
        {"sheet, touch", Opens::Sheet, true, 150, false, 0},
        {"page, mouse", Opens::Page, false, 150, false, 0},
        {"page, touch", Opens::Page, true, 150, false, 0},
        {"a dialog's new view, mouse", Opens::View, false, 150, false, 0},
        {"a dialog's new view, touch", Opens::View, true, 399, false, 0},
        // After the interval the press is the user's own.
        {"dialog, mouse, after the interval", Opens::Dialog, false, 400, false, 1},
        {"dialog, touch, after the interval", Opens::Dialog, true, 600, false, 1},
        // Opened by a key: the press that follows is the second of nothing.
        {"dialog opened by a key", Opens::Dialog, false, 150, true, 1},
    };
    auto *router = CVRouter::instance();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        harness.reset();
        UiHarness::resetGlobals();
        ASSERT_TRUE(harness->mountRoute(QStringLiteral("Settings"), 390, 844));
        ASSERT_TRUE(harness->waitFor(QStringLiteral("pressPage")));
        QQuickItem *target = harness->find(QStringLiteral("pressPage"));
        if (c.opens == Opens::View) {
            // Open long before the double press, which lands on the dialog and asks for a new view.
            router->showDialog(kCard);
            ASSERT_TRUE(harness->waitFor(QStringLiteral("pressCard")));
            harness->advance(1000);
            target = harness->find(QStringLiteral("pressCard"));
        }
        QPointer<QQuickItem> opened;
        int before = 0;
        bool asked = false;
        const auto firstDone = [&] {
            if (!asked) {
                asked = true;
                if (c.byKey)
                    QTest::keyClick(harness->window(), Qt::Key_Shift);
                switch (c.opens) {
                case Opens::Dialog:
                    router->showDialog(kCard);
                    break;
                case Opens::Sheet:
                    router->showSheet(kCard);
                    break;
                case Opens::Page:
                    router->pushNamed(QStringLiteral("Settings"));
                    break;
                case Opens::View:
                    target->setProperty("cvLayoutKey", 1);
                    break;
                }
            }
            opened = harness->find(c.opens == Opens::Page ? QStringLiteral("pressPage") : QStringLiteral("pressCard"));
            if (!opened || (c.opens == Opens::Page && opened == target))
                return false;
            before = opened->property("presses").toInt();
            return true;
        };
        ASSERT_TRUE(c.touch ? harness->doubleTapItem(target, c.gapMs, firstDone)
                            : harness->doubleClickItem(target, c.gapMs, firstDone));
        harness->advance(500);
        harness->rest(50);
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->property("presses").toInt() - before, c.reached);
        // Whatever the second press did, what the first one opened is still there.
        EXPECT_EQ(harness->find(QStringLiteral("pressCard")) != nullptr, c.opens != Opens::Page);
    }
}

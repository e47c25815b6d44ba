/*
 * Drives the application shell and the toast model on a clock moved by hand and checks what a user
 * would notice: the page reached, the idle timer restarted, the toasts still listed, the place of
 * an overlay. Shell tests mount a window first and then hand it to the shell's start, most with
 * counting callbacks as its hooks. Tests that only read the toast model begin by resetting the
 * globals, because model and clock are shared by the whole process and a leftover toast would
 * spoil the counts. Tests that measure layout mount a route and let events run before reading
 * positions.
 */
#include "ui_harness.h"

#include "corvane/nav/router.h"
#include "corvane/shell/app_shell.h"
#include "pages/home/home_services.h"
#include "corvane/shell/pointer_activity.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/toast_overlay_model.h"
#include "corvane/timer/corvane_clock.h"
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include "pages/load/load_services.h"

#include <QInputMethodEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

// The homes these tests land on refresh prices when they open; here that stays on this machine.
static const bool homeRefreshStaysLocal = [] {
    // The replacement finishes without suspending, so whoever awaits it goes straight on. The bool
    // is there only so that its initializer installs this before the tests run, and no test here
    // puts the old function back.
    HomeServices::current().updateAllBalances = []() -> QCoro::Task<> { co_return; };
    return true;
}();

TEST(Shell, SplashForOneSecondThenTheLoadPageRoutesToHome)
{
    UiHarness h;
    ASSERT_TRUE(h.mountApp(1280, 800));
    int idleStarts = 0, watches = 0;
    // The hooks go by position: the first and third run once at start, the second on each user
    // input. This test leaves the second empty, so the shell has to run with a hook missing.
    AppShell shell({[&] { ++idleStarts; }, {}, [&] { ++watches; }});
    shell.start(h.window());
    EXPECT_EQ(idleStarts, 1);
    EXPECT_EQ(watches, 1);
    ASSERT_TRUE(h.waitFor(QStringLiteral("splash")));
    // 999 ms and then 1 ms more pin both sides of the limit: the splash must still be there at 999
    // and give way at 1000.
    h.advance(999);
    EXPECT_NE(h.find(QStringLiteral("splash")), nullptr);
    h.advance(1);
    EXPECT_TRUE(h.waitUntil([&] { return CVRouter::instance()->currentAddress() == QLatin1String("/homeDesktop"); }));
    EXPECT_EQ(h.find(QStringLiteral("splash")), nullptr);
    EXPECT_TRUE(h.waitFor(QStringLiteral("homeDesktopPage")));
    EXPECT_EQ(h.window()->title(), QStringLiteral("Pelko App"));
}

// The same start as above at 390 wide instead of 1280, which leads to the phone home. All the
// hooks are empty here.
TEST(Shell, NarrowWindowEndsOnThePhoneHome)
{
    UiHarness h;
    ASSERT_TRUE(h.mountApp(390, 844));
    AppShell shell({});
    shell.start(h.window());
    h.advance(1000);
    EXPECT_TRUE(h.waitFor(QStringLiteral("homePage")));
}

TEST(Shell, PressDragAndReleaseRestartTheIdleTimerButHoverDoesNot)
{
    UiHarness h;
    ASSERT_TRUE(h.mountRoute(QStringLiteral("HomeDesktop")));
    int restarts = 0;
    AppShell shell({{}, [&] { ++restarts; }, {}});
    shell.start(h.window());
    QWindow *w = h.window();
    QTest::mouseMove(w, QPoint(100, 100));
    QTest::mouseMove(w, QPoint(120, 110));
    EXPECT_EQ(restarts, 0) << "hovering is not activity";
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(120, 110));
    EXPECT_EQ(restarts, 1);
    // In a move event the changed button is NoButton and the held ones come in the next argument.
    // LeftButton there is what makes this a drag; the hover built further down has NoButton in
    // both.
    QMouseEvent drag(QEvent::MouseMove, QPointF(140, 120), QPointF(140, 120), w->mapToGlobal(QPointF(140, 120)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &drag);
    EXPECT_EQ(restarts, 2);
    // A release is the reverse of the drag: Left is the button that changed and none is held any
    // more. A check of the held buttons alone would miss it.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(140, 120), QPointF(140, 120),
                        w->mapToGlobal(QPointF(140, 120)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
    EXPECT_EQ(restarts, 3);
    QMouseEvent hover(QEvent::MouseMove, QPointF(150, 130), QPointF(150, 130), w->mapToGlobal(QPointF(150, 130)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &hover);
    EXPECT_EQ(restarts, 3) << "hovering is not activity";
}

// Someone typing a long memo or address on a desktop is not idle: without this the wallet locked
// under their hands.
TEST(Shell, KeyPressesAndTextInputRestartTheIdleTimerOncePerInput)
{
    UiHarness h;
    ASSERT_TRUE(h.mountRoute(QStringLiteral("HomeDesktop")));
    int restarts = 0;
    AppShell shell({{}, [&] { ++restarts; }, {}});
    shell.start(h.window());
    QWindow *w = h.window();
    QTest::keyClick(w, Qt::Key_A); // press and release: one input
    EXPECT_EQ(restarts, 1);
    QTest::keyClick(w, Qt::Key_Tab);
    EXPECT_EQ(restarts, 2);

    // An input method's commit goes straight to the focused field, with no key event at all.
    // A focused item that takes text input stands in for a field.
    auto *field = new QQuickItem(static_cast<QQuickWindow *>(w)->contentItem());
    // Without this flag the item would not count as one that takes text input, and the commit
    // below would not stand for typing.
    field->setFlag(QQuickItem::ItemAcceptsInputMethod);
    field->forceActiveFocus();
    ASSERT_EQ(w->focusObject(), field);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("ü"));
    // The event is handed straight to the item, so a filter installed on the window alone would
    // not see it.
    QCoreApplication::sendEvent(field, &commit);
    EXPECT_EQ(restarts, 3);

    // Another object's events are not this window's input.
    QObject other;
    QInputMethodEvent elsewhere;
    elsewhere.setCommitString(QStringLiteral("x"));
    QCoreApplication::sendEvent(&other, &elsewhere);
    EXPECT_EQ(restarts, 3);
}

TEST(Toasts, SuccessMarkWinsAndEmptyTextsFallBack)
{
    UiHarness::resetGlobals();
    ToastOverlayModel *toasts = ToastOverlayModel::instance();
    AlertToast both;
    both.showErrorIcon = true;
    both.showSuccessIcon = true;
    // Title and description were left untouched, so the texts read below are the fallbacks.
    const int id = toasts->showCustomToast(both, 5);
    // Ids stay with a toast while rows shift as others close, so the row is looked up from the id
    // before reading roles.
    const QModelIndex i = toasts->index(toasts->indexOf(id));
    EXPECT_TRUE(toasts->data(i, ToastOverlayModel::ShowSuccessIconRole).toBool());
    EXPECT_FALSE(toasts->data(i, ToastOverlayModel::ShowErrorIconRole).toBool());
    EXPECT_EQ(toasts->data(i, ToastOverlayModel::TitleRole).toString(), QStringLiteral("Title"));
    EXPECT_EQ(toasts->data(i, ToastOverlayModel::DescriptionRole).toString(), QStringLiteral("Description"));
    EXPECT_TRUE(toasts->data(i, ToastOverlayModel::HasDescriptionRole).toBool());

    AlertToast empty;
    empty.description = QString();
    const int id2 = toasts->showCustomToast(empty, 5);
    EXPECT_FALSE(toasts->data(toasts->index(toasts->indexOf(id2)), ToastOverlayModel::HasDescriptionRole).toBool());
}

TEST(Toasts, CloseAfterTheirTimeAndNoticesStay)
{
    UiHarness::resetGlobals();
    ToastOverlayModel *toasts = ToastOverlayModel::instance();
    // Three lifetimes start at 0: 12 seconds, 5 seconds and none. At 5000 the loading toast goes,
    // at 12000 the custom one, and the notice is still there at 72000, until it is dismissed.
    toasts->showCustomToast(AlertToast{}, 12);
    toasts->showLoadingToast();
    const int notice = toasts->showNotice(QStringLiteral("no_internet"));
    EXPECT_EQ(toasts->count(), 3);
    CorvaneClock::instance()->advance(5000);
    EXPECT_EQ(toasts->count(), 2) << "the loading toast shows 5 seconds";
    CorvaneClock::instance()->advance(7000);
    EXPECT_EQ(toasts->count(), 1);
    CorvaneClock::instance()->advance(60000);
    EXPECT_EQ(toasts->count(), 1);
    toasts->dismiss(notice);
    EXPECT_EQ(toasts->count(), 0);
}

// A toast like one on screen is not stacked under it: the one shown stays alone, takes the new
// one's action and starts its time again; a toast that differs in any word is a toast of its own.
TEST(Toasts, AToastLikeOneOnScreenRefreshesItInsteadOfStacking)
{
    UiHarness::resetGlobals();
    ToastOverlayModel *toasts = ToastOverlayModel::instance();
    QStringList copied;
    const auto held = [&](const QString &text, const QString &copy) {
        AlertToast t;
        t.title = QStringLiteral("Payment on hold");
        t.description = text;
        t.color = CorvaneTheme::instance()->warning();
        t.showCopy = true;
        // The text is captured by value because the action runs after this helper has returned;
        // the list is captured by reference and outlives the toasts, which are gone by the end of
        // the test.
        t.copyAction = [&copied, copy]() -> QCoro::Task<> {
            copied << copy;
            co_return;
        };
        return t;
    };
    const QString text = QStringLiteral("A payment from this account is still waiting to be confirmed (0xab12\u2026cd34).");
    const int first = toasts->showCustomToast(held(text, QStringLiteral("first")), 8);
    // The first toast would close at 8000. The repeat at 6000 moves that to 14000, so it is still
    // shown at 12000 and gone after the last 2000.
    CorvaneClock::instance()->advance(6000);
    EXPECT_EQ(toasts->showCustomToast(held(text, QStringLiteral("second")), 8), first);
    EXPECT_EQ(toasts->count(), 1);
    ASSERT_TRUE(toasts->alertAt(0) && toasts->alertAt(0)->copyAction);
    QCoro::waitFor(toasts->alertAt(0)->copyAction());
    EXPECT_EQ(copied, QStringList{QStringLiteral("second")}) << "the repeat's action";
    CorvaneClock::instance()->advance(6000);
    EXPECT_EQ(toasts->indexOf(first), 0) << "the repeat started its time again";
    CorvaneClock::instance()->advance(2000);
    EXPECT_EQ(toasts->count(), 0);

    // Another text, another colour: toasts of their own. Loading toasts are all alike.
    toasts->showCustomToast(held(text, {}), 8);
    toasts->showCustomToast(held(text + QStringLiteral(" Send again once it is confirmed."), {}), 8);
    AlertToast failed = held(text, {});
    failed.color = CorvaneTheme::instance()->error();
    toasts->showCustomToast(failed, 8);
    toasts->showLoadingToast();
    toasts->showLoadingToast();
    // Five calls leave four toasts: the plain text, the longer text, the error colour, and a
    // single loading toast, as the second one merges into the first.
    EXPECT_EQ(toasts->count(), 4);
    toasts->clear();
}

// The one error toast every screen shows: "Error" unless titled, the theme's error colour and
// icon, closing after its own time.
TEST(Toasts, ErrorToastsTakeTheThemesErrorColourAndTheirTime)
{
    UiHarness::resetGlobals();
    ToastOverlayModel *toasts = ToastOverlayModel::instance();
    struct Case
    {
        int id;
        QString title, text;
    };
    // With one argument the text is the description; with two, the first is the title. Both toasts
    // are shown while this list is built, so their times start together.
    const QList<Case> cases{
        {showErrorToast(QStringLiteral("Couldn't sync data")), QStringLiteral("Error"), QStringLiteral("Couldn't sync data")},
        {showErrorToast(QStringLiteral("Failure!"), QStringLiteral("Rejected"), 10), QStringLiteral("Failure!"),
         QStringLiteral("Rejected")},
    };
    for (const auto &c : cases) {
        const QModelIndex i = toasts->index(toasts->indexOf(c.id));
        // An id no longer listed gives row -1 and so an invalid index, from which the roles below
        // would read as empty values.
        ASSERT_TRUE(i.isValid()) << c.title.toStdString();
        EXPECT_EQ(toasts->data(i, ToastOverlayModel::TitleRole).toString(), c.title);
        EXPECT_EQ(toasts->data(i, ToastOverlayModel::DescriptionRole).toString(), c.text);
        EXPECT_EQ(toasts->data(i, ToastOverlayModel::ColorRole).value<QColor>(), CorvaneTheme::instance()->error());
        EXPECT_TRUE(toasts->data(i, ToastOverlayModel::ShowErrorIconRole).toBool());
        EXPECT_FALSE(toasts->data(i, ToastOverlayModel::ShowSuccessIconRole).toBool());
    }
    CorvaneClock::instance()->advance(5000);
    EXPECT_EQ(toasts->indexOf(cases[0].id), -1) << "5 seconds unless told otherwise";
    EXPECT_NE(toasts->indexOf(cases[1].id), -1);
    CorvaneClock::instance()->advance(5000);
    EXPECT_EQ(toasts->count(), 0);
}

TEST(Toasts, CopyButtonRunsItsActionOnceWhilePending)
{
    UiHarness h;
    ASSERT_TRUE(h.mountRoute(QStringLiteral("HomeDesktop")));
    int copies = 0;
    bool release = false;
    AlertToast t;
    t.title = QStringLiteral("Transaction successful!");
    t.showCopy = true;
    t.showSuccessIcon = true;
    int ended = 0;
    t.copyAction = [&]() -> QCoro::Task<void> {
        ++copies;
        // Keeps the action pending on real 5 ms timers, not the manual clock, until the test sets
        // the flag.
        while (!release)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        ++ended;
    };
    ToastOverlayModel::instance()->showCustomToast(t, 12);
    ASSERT_TRUE(h.waitFor(QStringLiteral("copyButton")));
    h.processEvents(300);
    ASSERT_TRUE(h.click(QStringLiteral("copyButton")));
    // This click lands while the first action is still waiting and must be dropped, not queued: a
    // queued one would make the final count 3 instead of 2.
    ASSERT_TRUE(h.click(QStringLiteral("copyButton")));
    EXPECT_EQ(copies, 1);
    release = true;
    ASSERT_TRUE(h.waitUntil([&] { return ended == 1; }));
    h.processEvents(10);
    // The flag is still true, so this run skips the waiting loop and leaves no coroutine holding
    // references to the test's locals.
    ASSERT_TRUE(h.click(QStringLiteral("copyButton")));
    EXPECT_EQ(copies, 2) << "works again once the first copy has ended";
    EXPECT_TRUE(h.waitUntil([&] { return h.find(QStringLiteral("successMark")) != nullptr; }));
}

// Dialogs and sheets size themselves from the window: they must follow it when it is resized
// after they opened, both ways.
TEST(Shell, DialogsAndSheetsFollowTheWindowWhenItIsResized)
{
    struct Case
    {
        const char *source;
        // Null where the dialog is found through the overlay loader's first child instead of by
        // name.
        const char *objectName;
        bool sheet;
        // The expected width for a window width: with a limit of 400, a window of 360 gives 328
        // (16 left on each side) and one of 1280 gives 400.
        std::function<qreal(qreal)> widthFor;
    };
    const Case cases[] = {
        {"pages/onboarding/EnableBiometricsWidget.qml", "enableBiometrics", false,
         [](qreal w) { return std::min<qreal>(400, w - 32); }},
        {"corvane/components/ConfirmDialogWidget.qml", nullptr, false,
         [](qreal w) { return std::min<qreal>(350, w - 32); }},
        {"pages/onboarding/MnemonicLearnMoreWidget.qml", "mnemonicLearnMore", true, [](qreal w) { return w; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        // A new harness for each case, so the overlay opened by the one before is not found again.
        UiHarness h;
        ASSERT_TRUE(h.mountRoute(QStringLiteral("Home"), 360, 844));
        CVRouter *router = CVRouter::instance();
        const QUrl url = cvQmlUrl(QString::fromLatin1(c.source));
        if (c.sheet)
            router->showSheet(url);
        else
            router->showDialog(url);
        h.processEvents();
        auto content = [&]() -> QQuickItem * {
            if (c.objectName)
                return h.find(QString::fromLatin1(c.objectName));
            auto *loader = h.find(QStringLiteral("overlayLoader"));
            return loader ? loader->childItems().value(0) : nullptr;
        };
        ASSERT_NE(content(), nullptr);
        // The widths go up, down and up again. A size fixed when the overlay opened would pass at
        // 360 and fail at the next width.
        for (int w : {360, 1280, 390, 1024}) {
            h.window()->resize(w, 800);
            h.processEvents();
            QQuickItem *item = content();
            EXPECT_DOUBLE_EQ(item->width(), c.widthFor(w)) << "window " << w;
            const QPointF topLeft = item->mapToScene(QPointF(0, 0));
            // For example, a 400 wide dialog in a 1024 window starts at 312; a sheet as wide as
            // the window starts at 0.
            EXPECT_DOUBLE_EQ(topLeft.x(), (w - item->width()) / 2) << "centred at " << w;
            EXPECT_LE(topLeft.y() + item->height(), 800.0) << "inside the window at " << w;
        }
    }
}

// A bottom message on the phone sits above the bottom navigation bar instead of covering it, and
// goes back to the window's edge once the bar is hidden.
TEST(Toasts, BottomMessageSitsAboveTheBottomNavigationBar)
{
    UiHarness h;
    ASSERT_TRUE(h.mountRoute(QStringLiteral("Home"), 390, 844));
    QQuickItem *bar = nullptr;
    // The condition also stores the bar it finds, which is used for the rest of the test.
    ASSERT_TRUE(h.waitUntil([&] { return (bar = h.find(QStringLiteral("bottomNav"))) && bar->isVisible(); }));
    const int id = ToastOverlayModel::instance()->showMessage(QStringLiteral("Address copied"));
    const QString name = QStringLiteral("message_%1").arg(id);
    ASSERT_TRUE(h.waitFor(name));
    h.processEvents();
    QQuickItem *message = h.find(name);
    // Both edges are mapped to the scene because the items' own coordinates cannot be compared.
    // Scene y grows downwards, so above the bar means a smaller value.
    const qreal barTop = bar->mapToScene(QPointF(0, 0)).y();
    const qreal messageBottom = message->mapToScene(QPointF(0, message->height())).y();
    EXPECT_LE(messageBottom, barTop) << "the message covers the bar";
    // Together with the check before it, this leaves a band of 24 pixels above the bar for the
    // message's bottom edge.
    EXPECT_GE(messageBottom, barTop - 24) << "the message floats far from the bar";

    // Once the page hides its bar, the message goes back to the window's bottom edge.
    bar->setVisible(false);
    h.processEvents();
    message = h.find(name);
    ASSERT_NE(message, nullptr);
    // The window is 844 high and the message keeps a margin of 16, so its bottom edge lies at 828.
    EXPECT_DOUBLE_EQ(message->mapToScene(QPointF(0, message->height())).y(), 844.0 - 16);
}

#include "ui_harness.h"

#include "backend/api_requests/api_manager.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/timer/corvane_clock.h"
#include "corvane/toast/toast_overlay_model.h"
#include "pages/load/load_services.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <qpa/qwindowsysteminterface.h>
#include <QtQuickTest/quicktest.h>

#include <optional>

UiHarness::UiHarness()
{
    resetGlobals();
    services = std::make_shared<FunctionLoadServices>();
    LoadModel::setServices(services);
}

UiHarness::~UiHarness()
{
    // processEvents() leaves deleteLater() alone: without a flush, delegates and pages released at
    // the end of a test are never deleted (QML objects first, while their engine still exists).
    // A request still waiting (a price refresh) ends now, so its coroutine finishes with the test;
    // so does one that a last queued call (a page starting its refresh) issues on the way out.
    for (int round = 0; round < 3; ++round) {
        ApiManager::instance().abortAll();
        processEvents(0);
    }
    // Dialogs still open give their waiting flows an answer while the views those flows return to
    // still exist; after the engine has gone they would resume into freed views. The root page the
    // reset brings back must not start the test's loading services, which may be gone already.
    LoadModel::setServices(nullptr);
    CVRouter::instance()->reset();
    processEvents(0);
    flushDeferredDeletes();
    m_engine.reset();
    LoadModel::setServices(nullptr);
    resetGlobals();
    QCoreApplication::processEvents();
    flushDeferredDeletes();
}

void UiHarness::flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void UiHarness::resetGlobals()
{
    CorvaneClock::useManualTime(true);
    CVRouter::instance()->reset();
    ToastOverlayModel::instance()->clear();
    AppStateNotifier::instance()->reset();
    CorvaneTheme::instance()->initialize(CorvaneTheme::Store{});
    CorvaneTheme::instance()->setThemeMode(CorvaneTheme::Light);
    // Let the leaving entries of the last test go.
    CorvaneClock::instance()->advance(1000);
}

bool UiHarness::mountApp(int width, int height)
{
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_engine->load(QUrl(QStringLiteral("qrc:/Pelko/qml/Main.qml")));
    if (m_engine->rootObjects().isEmpty())
        return false;
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
    if (!m_window)
        return false;
    m_window->resize(width, height);
    m_window->show();
    services->window = m_window;
    processEvents();
    return true;
}

bool UiHarness::mountRoute(const QString &routeOrAddress, int width, int height)
{
    LoadModel::setServices(nullptr); // the root Load page stays put
    if (!mountApp(width, height))
        return false;
    AppStateNotifier::instance()->stopShowingSplashImage();
    if (routeOrAddress.startsWith(QLatin1Char('/')))
        CVRouter::instance()->go(routeOrAddress);
    else
        CVRouter::instance()->goNamed(routeOrAddress);
    processEvents();
    return true;
}

bool UiHarness::mountSized(const QString &routeOrAddress, bool desktop)
{
    return desktop ? mountRoute(routeOrAddress, 1280, 800) : mountRoute(routeOrAddress, 390, 844);
}

bool UiHarness::mountLayout(const QString &phoneRoute, const QString &desktopRoute, const QString &phonePage,
                            const QString &desktopPage, bool desktop)
{
    return mountSized(desktop ? desktopRoute : phoneRoute, desktop) && waitFor(desktop ? desktopPage : phonePage);
}

QQuickItem *UiHarness::findIn(QQuickItem *root, const QString &objectName)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName && root->isVisible())
        return root;
    const auto children = root->childItems();
    // Last children first: what is drawn on top wins.
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (QQuickItem *found = findIn(*it, objectName))
            return found;
    return nullptr;
}

QQuickItem *UiHarness::find(const QString &objectName) const
{
    return m_window ? findIn(m_window->contentItem(), objectName) : nullptr;
}

bool UiHarness::clickItem(QQuickItem *item)
{
    if (!item || !m_window)
        return false;
    // Positioners place their children at the next polish: a button that has only just appeared
    // can still sit where its row put it first, and the click would land beside it.
    QPointer<QQuickItem> guard(item);
    waitUntil([&] {
        for (QQuickItem *p = guard; p; p = p->parentItem())
            if (QQuickTest::qIsPolishScheduled(p))
                return false;
        return true;
    }, 2000);
    if (!guard)
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    processEvents(10);
    return true;
}

bool UiHarness::doubleClick(const QString &objectName, int gapMs, const std::function<bool()> &firstDone)
{
    return doubleClickItem(find(objectName), gapMs, firstDone);
}

bool UiHarness::doubleClickItem(QQuickItem *item, int gapMs, const std::function<bool()> &firstDone)
{
    if (!item || !m_window || gapMs < 2)
        return false;
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, at);
    const int firstPress = QTest::lastMouseTimestamp;
    QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, at);
    processEvents(10);
    if (firstDone && !waitUntil(firstDone))
        return false;
    CorvaneClock::instance()->advance(gapMs);
    // QTest spaces its clicks beyond the double-click interval; this press comes `gapMs` after the
    // first one, as the second press of a user's double press does.
    QTest::lastMouseTimestamp = firstPress + gapMs - 1;
    QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, at);
    processEvents(10);
    return true;
}

namespace {
// One finger down and up at `at` (window coordinates), both events stamped `timestamp`.
void tapAt(QWindow *window, QPoint at, ulong timestamp)
{
    static QPointingDevice *const device = QTest::createTouchDevice();
    QWindowSystemInterface::TouchPoint point;
    point.id = 1;
    point.pressure = 1;
    const QPointF global = window->mapToGlobal(QPointF(at));
    point.area = QRectF(global - QPointF(2, 2), QSizeF(4, 4));
    const QSize size = window->size();
    point.normalPosition = QPointF(qreal(at.x()) / qMax(1, size.width()), qreal(at.y()) / qMax(1, size.height()));
    for (const QEventPoint::State state : {QEventPoint::State::Pressed, QEventPoint::State::Released}) {
        point.state = state;
        QWindowSystemInterface::handleTouchEvent<QWindowSystemInterface::SynchronousDelivery>(window, timestamp, device,
                                                                                             {point});
    }
}
} // namespace

bool UiHarness::doubleTap(const QString &objectName, int gapMs, const std::function<bool()> &firstDone)
{
    return doubleTapItem(find(objectName), gapMs, firstDone);
}

bool UiHarness::doubleTapItem(QQuickItem *item, int gapMs, const std::function<bool()> &firstDone)
{
    if (!item || !m_window || gapMs < 2)
        return false;
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    // On the timeline of QTest's mouse events, beyond their double-click interval.
    const ulong first = ulong(QTest::lastMouseTimestamp) + 1000;
    tapAt(m_window, at, first);
    processEvents(10);
    if (firstDone && !waitUntil(firstDone))
        return false;
    CorvaneClock::instance()->advance(gapMs);
    tapAt(m_window, at, first + ulong(gapMs));
    QTest::lastMouseTimestamp = int(first + ulong(gapMs)) + 1000;
    processEvents(10);
    return true;
}

QString UiHarness::text(const QString &objectName) const
{
    QQuickItem *item = find(objectName);
    return item ? item->property("text").toString() : QString();
}

QString UiHarness::textIn(QQuickItem *in, const QString &objectName) const
{
    QQuickItem *item = in ? findIn(in, objectName) : find(objectName);
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(objectName);
}

bool UiHarness::press(const QString &objectName, QQuickItem *in)
{
    QQuickItem *item = in ? findIn(in, objectName) : find(objectName);
    return item && QMetaObject::invokeMethod(item, "press");
}

bool UiHarness::actionEnabled(const QString &objectName) const
{
    QQuickItem *item = find(objectName);
    return item && item->property("actionEnabled").toBool();
}

bool UiHarness::click(const QString &objectName)
{
    return clickItem(find(objectName));
}

bool UiHarness::pointAndClick(const QString &objectName)
{
    QQuickItem *item = find(objectName);
    if (!item || !m_window)
        return false;
    const auto centre = [item] { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); };
    QTest::mouseMove(m_window, centre());
    processEvents(20);
    // The pointer's arrival can start an animated relayout (leaving the side menu narrows it and
    // shifts the page): press where the item comes to rest, or the press and release become a drag.
    if (!waitStill(item))
        return false;
    QTest::mouseMove(m_window, centre());
    QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, centre());
    processEvents(30);
    QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, centre());
    processEvents(20);
    return true;
}

bool UiHarness::waitStill(QQuickItem *item, int ms)
{
    QPointer<QQuickItem> guard(item);
    std::optional<QRectF> last;
    int stillPolls = 0;
    return waitUntil([&] {
        if (!guard)
            return false;
        const QRectF now = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        stillPolls = now == last ? stillPolls + 1 : 0;
        last = now;
        // Polls of 5 ms or more: longer than a frame even on a slow (sanitized) build, so a
        // running animation shows.
        return stillPolls >= 12;
    }, ms);
}

bool UiHarness::type(const QString &objectName, const QString &text)
{
    QQuickItem *item = find(objectName);
    if (!item || !m_window)
        return false;
    item->forceActiveFocus();
    QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m_window, Qt::Key_Backspace);
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(m_window, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, m_window, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    processEvents(10);
    return true;
}

bool UiHarness::paste(const QString &objectName, const QString &text)
{
    QQuickItem *item = find(objectName);
    if (!item || !m_window)
        return false;
    item->forceActiveFocus();
    QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(m_window, Qt::Key_V, Qt::ControlModifier);
    processEvents(10);
    return true;
}

bool UiHarness::waitUntil(const std::function<bool()> &pred, int ms)
{
    // Counted polls, not time: on a loaded machine each takes longer, and so does the wait.
    for (int polls = (ms + 4) / 5; !pred(); --polls) {
        if (polls <= 0)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(5);
    }
    return true;
}

bool UiHarness::waitFor(const QString &objectName, int ms)
{
    return waitUntil([&] { return find(objectName) != nullptr; }, ms);
}

bool UiHarness::settleUntil(const std::function<bool()> &pred, int ms)
{
    return waitUntil([&] {
        advance(settleStepMs);
        return pred();
    }, ms);
}

bool UiHarness::settleFor(const QString &objectName, int ms)
{
    return settleUntil([&] { return find(objectName) != nullptr; }, ms);
}

bool UiHarness::settleGone(const QString &objectName, int ms)
{
    return settleUntil([&] { return find(objectName) == nullptr; }, ms);
}

void UiHarness::advance(int ms)
{
    CorvaneClock::instance()->advance(ms);
    processEvents(10);
}

void UiHarness::processEvents(int ms)
{
    QTest::qWait(ms);
}

bool UiHarness::grab(const QString &path)
{
    return m_window && m_window->grabWindow().save(path);
}

void UiHarness::shots(const char *dirVariable, const QString &name, int settleMs)
{
    const QString dir = qEnvironmentVariable(dirVariable);
    if (dir.isEmpty() || !m_window)
        return;
    const QSize size = m_window->size();
    for (const auto mode : {CorvaneTheme::Light, CorvaneTheme::Dark}) {
        CorvaneTheme::instance()->setThemeMode(mode);
        processEvents(settleMs);
        grab(QStringLiteral("%1/%2-%3x%4-%5.png").arg(dir, name).arg(size.width()).arg(size.height())
                 .arg(mode == CorvaneTheme::Dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
    CorvaneTheme::instance()->setThemeMode(CorvaneTheme::Light);
    processEvents(settleMs);
}

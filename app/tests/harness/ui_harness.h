#pragma once

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class FunctionLoadServices;

// Mounts the real application (or one route) offscreen with fake services, and drives it by
// objectName: find, click, type and wait. Time runs on the manual clock: advance() moves it.
class UiHarness
{
public:
    UiHarness();
    ~UiHarness();

    // Loads Main.qml in a window of the given size. The Load page uses `services` (a fake that
    // navigates through the real router).
    bool mountApp(int width = 1280, int height = 800);
    // Mounts the application and shows one route (or address) with the splash already gone.
    bool mountRoute(const QString &routeOrAddress, int width = 1280, int height = 800);
    // As mountRoute, at the phone (390×844) or desktop (1280×800) size the screens are tested at.
    bool mountSized(const QString &routeOrAddress, bool desktop);
    // As mountSized with the layout's own route, then waits for that layout's page.
    bool mountLayout(const QString &phoneRoute, const QString &desktopRoute, const QString &phonePage,
                     const QString &desktopPage, bool desktop);

    std::shared_ptr<FunctionLoadServices> services;
    QQuickWindow *window() const { return m_window; }
    // The application's engine: the real platform dialogs are created in it.
    QQmlApplicationEngine *engine() const { return m_engine.get(); }

    // The shown item of that name (the one drawn on top), or null.
    QQuickItem *find(const QString &objectName) const;
    // The shown item of that name inside `root` (the one drawn on top), or null.
    static QQuickItem *findIn(QQuickItem *root, const QString &objectName);
    // The shown item's `text`; empty when none is shown.
    QString text(const QString &objectName) const;
    // The `text` of the shown item inside `in` (the whole window when null), or "<missing name>",
    // which no screen shows, so a missing item never passes for an empty text.
    QString textIn(QQuickItem *in, const QString &objectName) const;
    // Calls `press()` on the shown button of that name inside `in` (the whole window when null), as
    // the icon buttons' own tap does; false when there is none.
    bool press(const QString &objectName, QQuickItem *in = nullptr);
    // Whether the shown item's `actionEnabled` is set (how the app's buttons grey out).
    bool actionEnabled(const QString &objectName) const;
    bool click(const QString &objectName);
    bool clickItem(QQuickItem *item);
    // A user's double press on the item: two clicks at its centre (the pointer stays there), their
    // events `gapMs` apart by their own times, and the manual clock moved by as much between them,
    // so the second lands on whatever the first one opened or is closing. With `firstDone`, the
    // second press waits (polls counted) until it holds: what the first press opened has shown.
    bool doubleClick(const QString &objectName, int gapMs, const std::function<bool()> &firstDone = {});
    // The same with a finger: two taps at the item's centre, their touch events `gapMs` apart by
    // their own times and the manual clock moved by as much between them.
    bool doubleTap(const QString &objectName, int gapMs, const std::function<bool()> &firstDone = {});
    // The same on an item found otherwise (one of several of a name).
    bool doubleClickItem(QQuickItem *item, int gapMs, const std::function<bool()> &firstDone = {});
    bool doubleTapItem(QQuickItem *item, int gapMs, const std::function<bool()> &firstDone = {});
    // Moves the pointer onto the item before clicking, as a user does: hover handlers see it arrive.
    // The press waits until the item stops moving.
    bool pointAndClick(const QString &objectName);
    // Processes events until the item's place in the window has not changed for a while.
    bool waitStill(QQuickItem *item, int ms = 5000);
    // Replaces the field's text by typing, as a user does: select all, erase, then one key a
    // character (characters beyond ASCII go as text).
    bool type(const QString &objectName, const QString &text);
    // Selects all of the field's text and pastes `text` over it from the system clipboard, as a
    // user's Ctrl+V does.
    bool paste(const QString &objectName, const QString &text);

    // Processes events until `pred` holds, at most ms / 5 polls of 5 ms or more each (polls are
    // counted, so a loaded machine waits longer, never shorter).
    bool waitUntil(const std::function<bool()> &pred, int ms = 20000);
    bool waitFor(const QString &objectName, int ms = 20000);
    // As waitUntil, moving the manual clock by `settleStepMs` a turn: for screens whose timers run
    // on that clock while real work (derivation, key stretching on workers) goes on.
    bool settleUntil(const std::function<bool()> &pred, int ms = 30000);
    bool settleFor(const QString &objectName, int ms = 30000);
    bool settleGone(const QString &objectName, int ms = 30000);
    int settleStepMs = 100;

    void advance(int ms);
    // Processes events for ms / 5 polls with the manual clock held: lets queued work and
    // animations on real time finish.
    void rest(int ms) { waitUntil([] { return false; }, ms); }
    void processEvents(int ms = 30);
    bool grab(const QString &path);
    // With the environment variable `dirVariable` naming a folder: pictures of the window at its
    // size in both themes, <folder>/<name>-<w>x<h>-<light|dark>.png, `settleMs` after each switch.
    // The light theme is back afterwards.
    void shots(const char *dirVariable, const QString &name, int settleMs = 350);

    // Resets the process-wide router, toasts, splash flag and theme between tests.
    static void resetGlobals();

private:
    static void flushDeferredDeletes();

    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_window;
};

// A fixture's harness, made at its first use so that a test which mounts nothing opens no window;
// reset() drops it and the next use makes a fresh one.
class LazyHarness
{
public:
    // `settleStepMs`: the harness's clock step in settle waits, when not its default.
    explicit LazyHarness(std::optional<int> settleStepMs = std::nullopt)
        : m_settleStepMs(settleStepMs)
    {
    }

    UiHarness &get()
    {
        if (!m_harness) {
            m_harness = std::make_unique<UiHarness>();
            if (m_settleStepMs)
                m_harness->settleStepMs = *m_settleStepMs;
        }
        return *m_harness;
    }
    UiHarness *operator->() { return &get(); }
    explicit operator bool() const { return m_harness != nullptr; }
    void reset() { m_harness.reset(); }

private:
    std::optional<int> m_settleStepMs;
    std::unique_ptr<UiHarness> m_harness;
};

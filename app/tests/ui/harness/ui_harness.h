#pragma once

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <functional>
#include <memory>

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

    std::shared_ptr<FunctionLoadServices> services;
    QQuickWindow *window() const { return m_window; }

    QQuickItem *find(const QString &objectName) const;
    bool click(const QString &objectName);
    bool clickItem(QQuickItem *item);
    bool type(const QString &objectName, const QString &text);
    // Processes events until `pred` holds or `ms` of real time pass.
    bool waitUntil(const std::function<bool()> &pred, int ms = 20000);
    bool waitFor(const QString &objectName, int ms = 20000);
    void advance(int ms);
    void processEvents(int ms = 30);
    bool grab(const QString &path);

    // Resets the process-wide router, toasts, splash flag and theme between tests.
    static void resetGlobals();

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_window;
};

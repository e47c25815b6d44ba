#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QQuickWindow;
class PointerActivityFilter;

// The application frame around the router: ends the splash one second after start, starts the
// idle timer and the connectivity watch, and reports pointer activity to the idle timer.
class AppShell : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        std::function<void()> idleDetectorInit;
        std::function<void()> restartIdleTimer; // IdleDetector._startIdleTimer
        std::function<void()> startConnectivityWatch;
    };

    static constexpr int kSplashMs = 1000;

    explicit AppShell(Services services, QObject *parent = nullptr);
    void start(QQuickWindow *window);
    PointerActivityFilter *pointerFilter() const { return m_filter; }

private:
    Services m_services;
    PointerActivityFilter *m_filter = nullptr;
};

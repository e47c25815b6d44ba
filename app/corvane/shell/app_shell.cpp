#include "corvane/shell/app_shell.h"

#include "corvane/nav/router.h"
#include "corvane/shell/pointer_activity.h"
#include "corvane/timer/corvane_clock.h"

#include <QQuickWindow>

AppShell::AppShell(Services services, QObject *parent) : QObject(parent), m_services(std::move(services))
{
    m_filter = new PointerActivityFilter(
        [this] {
            if (m_services.restartIdleTimer)
                m_services.restartIdleTimer();
        },
        this);
}

void AppShell::start(QQuickWindow *window)
{
    CorvaneClock::instance()->singleShot(kSplashMs, this, [] {
        AppStateNotifier::instance()->stopShowingSplashImage();
    });
    if (m_services.idleDetectorInit)
        m_services.idleDetectorInit();
    if (m_services.startConnectivityWatch)
        m_services.startConnectivityWatch();
    m_filter->attach(window);
}

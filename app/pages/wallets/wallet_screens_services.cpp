#include "pages/wallets/wallet_screens_services.h"

#include "custom_code/actions/update_balances.h"

#include <QGuiApplication>
#include <QQuickWindow>

WalletScreensServices &WalletScreensServices::current()
{
    static WalletScreensServices services;
    return services;
}

int WalletScreensServices::currentWindowWidth() const
{
    if (windowWidth)
        return windowWidth();
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (qobject_cast<QQuickWindow *>(w) && w->isVisible())
            return w->width();
    return 0;
}

QCoro::Task<> WalletScreensServices::refreshBalances(CVAppState *state) const
{
    if (updateBalances)
        co_await updateBalances(state);
    else
        co_await pelko::services::updateBalances(state);
}

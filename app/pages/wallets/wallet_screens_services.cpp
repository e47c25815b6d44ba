/*
 * Gives the wallet flows their window width and balance refresh, through a hook when one is set
 * and by its own means otherwise. All callers share one instance, so a hook set on it holds for
 * each of them.
 */
#include "pages/wallets/wallet_screens_services.h"

#include "app_state.h"
#include "custom_code/actions/update_balances.h"

#include <QGuiApplication>
#include <QPointer>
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
    // Without a visible window the width is 0, which the flows' comparison with 767 takes as the
    // phone form.
    return 0;
}

QCoro::Task<> WalletScreensServices::refreshBalances(CVAppState *state) const
{
    if (updateBalances) {
        co_await updateBalances(state);
        co_return;
    }
    // The state may go during the await; it is reached only through this guard afterwards.
    QPointer<CVAppState> guard(state);
    const WalletStructPtr wallet = state->currentWallet();
    const QList<Chains> failed = co_await pelko::services::updateBalancesForUnlock(state);
    // Told as the home's refresh tells it, once per episode; a wallet switched meanwhile tells its own.
    if (!guard || guard->currentWallet() != wallet)
        co_return;
    // Each chain once: two accounts on one chain give one entry.
    QList<Chains> asked;
    for (const auto &account : wallet->accounts())
        if (account && account->chain() && !asked.contains(*account->chain()))
            asked << *account->chain();
    const QList<Chains> beginning = pelko::services::chainFailuresBeginning(guard, pelko::services::kBalanceFailure, asked, failed);
    co_await pelko::services::showRefreshFailures(pelko::services::refreshFailureText(*guard, beginning, false));
}

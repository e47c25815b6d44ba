#include "screenshot_history.h"

#include "screenshot_fixtures.h"

#include "app_state.h"
#include "corvane/nav/router.h"
#include "pages/history/history_services.h"

#include <QTimer>

bool isHistoryShot(const QString &what)
{
    static const QStringList shots = {QStringLiteral("history-groups"), QStringLiteral("history-filter"),
                                      QStringLiteral("history-locked"), QStringLiteral("history-empty"),
                                      QStringLiteral("history-nowallet"), QStringLiteral("history-failed")};
    return shots.contains(what);
}

void showHistoryShot(const QString &what, bool wide)
{
    // The stored history only: the page's refresh reports without fetching ("history-failed": an
    // empty store and a refresh that could not read Bitcoin).
    const bool failed = what == QLatin1String("history-failed");
    HistoryServices::current().getAllTransactions = [failed](pelko::services::AsyncCallback callback)
        -> QCoro::Task<QList<Chains>> {
        co_await callback();
        co_return failed ? QList<Chains>{Chains::Bitcoin} : QList<Chains>{};
    };
    const FixtureWallet wallet = what == QLatin1String("history-nowallet") ? FixtureWallet::None
                                 : what == QLatin1String("history-locked") ? FixtureWallet::Locked
                                                                           : FixtureWallet::Unlocked;
    fixtureWalletState(wallet, what != QLatin1String("history-empty") && !failed);
    CVRouter::instance()->goNamed(wide ? QStringLiteral("TransactionsDesktop") : QStringLiteral("Transactions"));
    if (what == QLatin1String("history-filter")) {
        // The dialog over the page, once the page is up; with "Sent" ticked.
        QTimer::singleShot(300, [] {
            auto filter = std::make_shared<TransactionsFilterStruct>();
            filter->setCategories(QList<TransactionCategories>{TransactionCategories::sent});
            CVAppState::instance()->setTransactionsFilter(filter);
            CVRouter::instance()->showDialog(cvQmlUrl(QStringLiteral("pages/history/TransactionsFilterWidget.qml")));
        });
    }
}

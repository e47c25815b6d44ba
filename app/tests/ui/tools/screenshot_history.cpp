/*
 * Recognises the names of the transaction history screenshots and brings up the page for each. The
 * history service is replaced first, then the fixture state is set, and only then is the page
 * opened, so the page starts on both. The filter shot needs a later step from a timer, so the
 * caller must keep the event loop running after the call returns.
 */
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
                                      QStringLiteral("history-nowallet")};
    return shots.contains(what);
}

void showHistoryShot(const QString &what, bool wide)
{
    // The stored history only: the page's refresh reports without fetching.
    HistoryServices::current().getAllTransactions = [](pelko::services::AsyncCallback callback) -> QCoro::Task<> {
        co_await callback();
    };
    // The groups, filter and empty shots all use the unlocked wallet, as would a name that
    // isHistoryShot rejects.
    const FixtureWallet wallet = what == QLatin1String("history-nowallet") ? FixtureWallet::None
                                 : what == QLatin1String("history-locked") ? FixtureWallet::Locked
                                                                           : FixtureWallet::Unlocked;
    fixtureWalletState(wallet, what != QLatin1String("history-empty"));
    CVRouter::instance()->goNamed(wide ? QStringLiteral("TransactionsDesktop") : QStringLiteral("Transactions"));
    if (what == QLatin1String("history-filter")) {
        // The dialog over the page, once the page is up; with "Sent" ticked.
        QTimer::singleShot(300, [] {
            // The filter goes into the state before the dialog opens, so that the dialog finds
            // "Sent" already chosen.
            auto filter = std::make_shared<TransactionsFilterStruct>();
            filter->setCategories(QList<TransactionCategories>{TransactionCategories::sent});
            CVAppState::instance()->setTransactionsFilter(filter);
            CVRouter::instance()->showDialog(cvQmlUrl(QStringLiteral("pages/history/TransactionsFilterWidget.qml")));
        });
    }
}

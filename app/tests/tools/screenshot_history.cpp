/*
 * Shows the transaction history in its different states without using the network. showHistoryShot
 * first replaces the service the page refreshes through, then sets up the wallet and its stored
 * history, and navigates last, so the page finds everything in place when it loads. One shot adds
 * payments that were not sent, and another opens the filter dialog from a timer once the page is
 * up.
 */
#include "screenshot_history.h"

#include "screenshot_fixtures.h"

#include "app_state.h"
#include "corvane/nav/router.h"
#include "pages/history/history_services.h"
#include "payments/held_store.h"

#include <QTimer>

bool isHistoryShot(const QString &what)
{
    // "history-groups" is not tested for below: it is the plain case, an unlocked wallet with its
    // history.
    static const QStringList shots = {QStringLiteral("history-groups"), QStringLiteral("history-filter"),
                                      QStringLiteral("history-locked"), QStringLiteral("history-empty"),
                                      QStringLiteral("history-nowallet"), QStringLiteral("history-failed"),
                                      QStringLiteral("history-not-sent")};
    return shots.contains(what);
}

void showHistoryShot(const QString &what, bool wide)
{
    // The stored history only: the page's refresh reports without fetching ("history-failed": an
    // empty store and a refresh that could not read Bitcoin).
    const bool failed = what == QLatin1String("history-failed");
    // The returned list holds the chains that could not be read, so an empty list means success.
    // `failed` is captured by value because the page calls this after the function has returned.
    HistoryServices::current().getAllTransactions = [failed](pelko::services::AsyncCallback callback)
        -> QCoro::Task<QList<Chains>> {
        co_await callback();
        co_return failed ? QList<Chains>{Chains::Bitcoin} : QList<Chains>{};
    };
    const FixtureWallet wallet = what == QLatin1String("history-nowallet") ? FixtureWallet::None
                                 : what == QLatin1String("history-locked") ? FixtureWallet::Locked
                                                                           : FixtureWallet::Unlocked;
    // The empty and failed shots both store no transactions; they differ only in what the refresh
    // above returns.
    fixtureWalletState(wallet, what != QLatin1String("history-empty") && !failed);
    if (what == QLatin1String("history-not-sent")) {
        // A Bitcoin payment the network proved gone, beside the fixture history.
        CVAppState *state = CVAppState::instance();
        const QString own = QStringLiteral("bc1qxy2kgdygjrsqtzq2n0yrf2493p83kkfjhx0wlh");
        // The Bitcoin account gets the same address as the payments below, which are filed under
        // chain and address, so that they belong to this wallet.
        for (const auto &a : state->currentWallet()->accounts())
            if (a->chain() == Chains::Bitcoin)
                a->setAddress(own);
        // One record serves all three payments, changing only what differs. Each is remembered
        // before it is moved, since moveToNotSent picks it out by its hash. They are dated 90, 150
        // and 210 seconds back, so each is older than the one before.
        PendingPayment gone;
        gone.chain = gone.network = Chains::Bitcoin;
        gone.address = own;
        gone.hash = QStringLiteral("5f2e9a0000000000000000000000000000000000000000000000000000007c01");
        gone.amount = QStringLiteral("0.015");
        gone.recipient = QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");
        gone.since = QDateTime::currentMSecsSinceEpoch() - 90 * 1000;
        auto &payments = PendingPayments::of(*state);
        payments.remember(gone);
        payments.moveToNotSent(Chains::Bitcoin, own, {gone.hash});
        // And one whose outcome was not proven.
        gone.hash = QStringLiteral("9a4c1e0000000000000000000000000000000000000000000000000000003b77");
        gone.amount = QStringLiteral("0.0042");
        gone.since = QDateTime::currentMSecsSinceEpoch() - 150 * 1000;
        payments.remember(gone);
        payments.moveToNotSent(Chains::Bitcoin, own, {gone.hash}, true);
        // And one the network took but that failed there: its fee paid.
        gone.hash = QStringLiteral("c3d1770000000000000000000000000000000000000000000000000000005e10");
        gone.amount = QStringLiteral("0.0031");
        // Only the last payment has a fee. It is set this late because the record is reused and
        // would carry the fee into the others.
        gone.fee = QStringLiteral("0.00000846");
        gone.since = QDateTime::currentMSecsSinceEpoch() - 210 * 1000;
        payments.remember(gone);
        payments.moveToNotSent(Chains::Bitcoin, own, {gone.hash}, false, true);
    }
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

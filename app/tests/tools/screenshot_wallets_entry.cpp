/*
 * Fills the application state with made-up wallets and opens a wallet dialog or sheet over the
 * home page, or leaves the home page bare for the pill pictures. The router goes to the home page
 * first, then the state is set, and the dialog or sheet comes last, so it opens on the finished
 * state.
 */
#include "screenshot_wallets_entry.h"

#include "app_state.h"
#include "corvane/nav/router.h"
#include "pages/wallets/entry/wallet_entry.h"

namespace {
void setWallets(const QStringList &aliases, bool unlocked)
{
    CVAppState *state = CVAppState::instance();
    QList<WalletStructPtr> wallets;
    for (const QString &alias : aliases) {
        auto wallet = std::make_shared<WalletStruct>();
        wallet->setAlias(alias);
        wallets << wallet;
    }
    state->update([&] {
        state->setWallets(wallets);
        // The first wallet becomes the current one. An empty list has no first element to take, so
        // it sets null instead.
        state->setCurrentWallet(wallets.isEmpty() ? nullptr : wallets.first());
        state->setIsUnlocked(unlocked);
    });
}
} // namespace

bool isWalletEntryShot(const QString &what)
{
    static const QStringList shots = {QStringLiteral("wallets-welcome"), QStringLiteral("wallets-list"),
                                      QStringLiteral("wallets-connect"), QStringLiteral("wallets-sheet-0"),
                                      QStringLiteral("wallets-sheet-1"), QStringLiteral("wallets-sheet-4"),
                                      QStringLiteral("pill-none"), QStringLiteral("pill-locked"),
                                      QStringLiteral("pill-unlocked")};
    return shots.contains(what);
}

void showWalletEntryShot(const QString &what, bool wide)
{
    // The middle wallet has no alias, so the pictures also show how an unnamed wallet looks.
    const QStringList three = {QStringLiteral("Main wallet"), QString(), QStringLiteral("Savings")};
    CVRouter *router = CVRouter::instance();
    router->goNamed(wide ? QStringLiteral("HomeDesktop") : QStringLiteral("Home"));
    const QUrl dialog = cvQmlUrl(walletentry::kWalletsDialog);
    if (what == QLatin1String("wallets-welcome")) {
        setWallets({}, false);
        router->showDialog(dialog, {{QStringLiteral("initialView"), 0}});
    } else if (what == QLatin1String("wallets-list")) {
        setWallets(three, true);
        router->showDialog(dialog, {{QStringLiteral("initialView"), 2}});
    } else if (what == QLatin1String("wallets-connect")) {
        setWallets({}, false);
        router->showDialog(dialog, {{QStringLiteral("initialView"), 1}});
    } else if (what.startsWith(QLatin1String("wallets-sheet-"))) {
        // The prefix is 14 characters long, so "wallets-sheet-4" leaves "4". The count then cuts
        // the list below: 1 keeps just "Main wallet", and 0 gives an empty list with no current
        // wallet.
        const int count = what.mid(14).toInt();
        setWallets(QStringList{QStringLiteral("Main wallet"), QStringLiteral("Trading"), QString(), QStringLiteral("Savings")}.mid(0, count),
                   true);
        router->showSheet(cvQmlUrl(walletentry::kWalletsSheet));
    } else if (what == QLatin1String("pill-none")) {
        setWallets({}, false);
    } else {
        // pill-locked and pill-unlocked share the same wallets and differ in this flag alone.
        setWallets(three, what == QLatin1String("pill-unlocked"));
    }
}

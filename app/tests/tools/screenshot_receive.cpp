/*
 * Puts the receive screens up over a fixture wallet: the application state is filled first, then
 * the phone page or the desktop dialog is opened, and shots that need an amount or a memo drive
 * that screen's own model from a timer. showReceiveShot returns before those timed steps run, so
 * the caller must keep the event loop going past their 500 ms before it takes the picture.
 */
#include "screenshot_receive.h"
#include "screenshot_components.h"

#include "coin_fixtures.h"
#include "app_state.h"
#include "corvane/components/record_handles.h"
#include "corvane/nav/router.h"
#include "pages/home/home_services.h"
#include "pages/receive/memo_bottom_sheet_model.h"
#include "pages/receive/receive_model.h"
#include "platform/clipboard.h"
#include "platform/share_sheet.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace {
// Null when the item is not in the window yet, or when its "model" property is missing or holds
// another type, so callers must check.
template<class M>
M *modelOf(QQuickWindow *window, const char *objectName)
{
    QQuickItem *item = findItem(window->contentItem(), QString::fromLatin1(objectName));
    return item ? qobject_cast<M *>(item->property("model").value<QObject *>()) : nullptr;
}
} // namespace

bool isReceiveShot(const QString &what)
{
    static const QStringList shots = {
        QStringLiteral("ShareAddress"),          QStringLiteral("receive-request"),      QStringLiteral("receive-memo"),
        QStringLiteral("share-panel"),           QStringLiteral("receive-dialog"),       QStringLiteral("receive-dialog-request"),
        QStringLiteral("receive-dialog-list"),   QStringLiteral("receive-dialog-amount"), QStringLiteral("receive-dialog-memo")};
    return shots.contains(what);
}

void showReceiveShot(const QString &what, QQmlEngine *engine, QQuickWindow *window)
{
    CVAppState *state = CVAppState::instance();
    const auto coins = offeredCoins();
    ChainDataStructPtr eth;
    for (const auto &c : coins) {
        // Lower case without spaces: a name like "Bitcoin Cash" would give "bitcoincash".
        c->setShareUrlId(c->name().toLower().remove(u' '));
        if (c->id() == Chains::Ethereum)
            eth = c;
    }
    state->update([&] {
        state->setSupportedChains(coins);
        // As many balances as coins, all 0.0 but the first; writing index 0 needs at least one
        // offered coin.
        QList<std::optional<double>> balances(coins.size(), 0.0);
        balances[0] = 1.25;
        auto wallet = walletFixture(coins, balances);
        wallet->setAlias(QStringLiteral("Main wallet"));
        wallet->setSettings(std::make_shared<ConfigDataStruct>());
        for (const auto &a : wallet->accounts())
            a->setAddress(a->chain() == Chains::Ethereum ? QStringLiteral("0x52908400098527886E0F7030069857D2E4169EE7")
                                                         : QStringLiteral("addr-") + enumName(*a->chain()));
        state->setWallets({wallet});
        state->setCurrentWallet(wallet);
        state->setHasSetupWallet(true);
        state->setIsUnlocked(true);
        state->setSelectedChain(eth);
    });
    auto *router = CVRouter::instance();
    // The name alone picks the layout, not the window's width.
    if (!what.startsWith(QLatin1String("receive-dialog"))) {
        router->goNamed(QStringLiteral("ShareAddress"));
        if (what == QLatin1String("ShareAddress"))
            return;
        // The lambda runs after this function has returned: it copies the name, but engine and
        // window must still be alive then.
        QTimer::singleShot(500, [what, engine, window] {
            auto *page = modelOf<ShareAddressModel>(window, "shareAddressPage");
            if (!page)
                return;
            // Set for each timed phone shot; receive-request stops here, with 0.5 and "abc" on the
            // page.
            page->takeAmount(QStringLiteral("0.5"));
            page->takeMemo(QStringLiteral("abc"));
            if (what == QLatin1String("receive-memo")) {
                page->openMemoSheet();
            } else if (what == QLatin1String("share-panel")) {
                // Static because the services keep a pointer to the panel after the lambda ends,
                // and the panel is given the clipboard's address.
                static pelko::platform::MemoryClipboard clipboard;
                static pelko::platform::PanelShareSheet panel(engine, &clipboard);
                ReceiveServices::current().shareSheet = &panel;
                page->share();
            }
        });
        return;
    }
    const bool list = what == QLatin1String("receive-dialog-list");
    router->goNamed(QStringLiteral("HomeDesktop"));
    // The list shot passes an empty chain, the others Ethereum.
    router->showDialog(homeSlotUrl(QStringLiteral("ReceiveDialogWidget.qml")),
                       {{QStringLiteral("chain"), list ? QVariant() : cvhandle::wrap(eth)},
                        {QStringLiteral("closeOnBack"), false}});
    if (what == QLatin1String("receive-dialog") || list)
        return;
    QTimer::singleShot(500, [what, window] {
        auto *dialog = modelOf<ReceiveDialogModel>(window, "receiveDialog");
        if (!dialog)
            return;
        // The steps build on each other: receive-dialog-amount stops with 0.5 typed but not
        // continued, receive-dialog-memo with "abc" typed, and receive-dialog-request continues
        // past both.
        dialog->openAmountForm();
        dialog->amountEdited(QStringLiteral("0.5"));
        if (what == QLatin1String("receive-dialog-amount"))
            return;
        dialog->continueAmount();
        dialog->openMemoForm();
        dialog->memoEdited(QStringLiteral("abc"));
        if (what == QLatin1String("receive-dialog-memo"))
            return;
        dialog->continueMemo();
    });
}

/*
 * Shows the amount and recipient entry components on a host page and fills them in through their
 * models. showSendEntryShot sets up CVAppState with a 0.5 BTC wallet and three contacts, replaces
 * the address check, and points the host route at the QML file for the component. The rest runs
 * from timers after the function has returned: 150 ms later the component is found and filled, and
 * for the contact picker another 300 ms later a row is unfolded. A caller must therefore keep
 * processing events before it takes the picture.
 */
#include "screenshot_send_entry.h"
#include "screenshot_components.h"

#include "../pages/send/entry/send_entry_fixtures.h"
#include "pages/send/entry/enter_amount_model.h"
#include "pages/send/entry/enter_recipient_model.h"
#include "pages/send/entry/select_contact_model.h"
#include "pages/send/entry/send_entry_services.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

using namespace sendentryfixtures;

namespace {
// Gives null for a missing item, for an item without a "model" property and for a model of another
// type, so one null check at the caller covers the three cases.
template<class M>
M *modelOf(QQuickItem *item)
{
    return item ? qobject_cast<M *>(item->property("model").value<QObject *>()) : nullptr;
}

// The order is part of the contract: entry 0 (Alice) supplies the recipient address and row 1
// (Bob), with two addresses, is unfolded in the picker. Each call builds new objects, so callers
// may rely on equal addresses but not on the same pointers.
QList<ContactStructPtr> shotContacts()
{
    return {contact(QStringLiteral("Alice Martin"), {{Chains::Bitcoin, QStringLiteral("bc1qxy2kgdygjrsqtzq2n0yrf2493p83kkfjhx0wlh")}}),
            contact(QStringLiteral("Bob Stone"), {{Chains::Bitcoin, QStringLiteral("bc1q9h6yzs3jv7n0x4k2m8d5p0a7w3c6e9r2t4y8u1")},
                                                  {Chains::Bitcoin, QStringLiteral("3J98t1WpEZ73CNmQviecrnyiWrnqRhWNLy")}}),
            contact(QStringLiteral("Carla Ruiz"), {{Chains::Bitcoin, QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq")}})};
}
} // namespace

bool isSendEntryShot(const QString &what)
{
    static const QStringList shots = {QStringLiteral("amount-entry"), QStringLiteral("amount-warning"),
                                      QStringLiteral("amount-fiat"), QStringLiteral("recipient-entry"),
                                      QStringLiteral("recipient-warning"), QStringLiteral("contact-picker")};
    return shots.contains(what);
}

void showSendEntryShot(const QString &what, QQuickWindow *window)
{
    CVAppState *state = CVAppState::instance();
    const auto coins = offeredCoins();
    ChainDataStructPtr btc;
    for (const auto &c : coins)
        if (c->id() == Chains::Bitcoin)
            btc = c;
    // No fiat is passed for the other shots, so the wallet helper gets an empty optional there.
    const std::optional<Fiats> fiat = what == QLatin1String("amount-fiat") ? std::optional(Fiats::EUR) : std::nullopt;
    auto wallet = sendWallet(coins, 0.5, fiat, shotContacts());
    state->update([&] {
        state->setSupportedChains(coins);
        state->setWallets({wallet});
        state->setCurrentWallet(wallet);
        state->setHasSetupWallet(true);
        state->setIsUnlocked(true);
        state->setSelectedChain(btc);
    });
    AccountStructPtr account;
    for (const auto &a : wallet->accounts())
        if (a->chain() == Chains::Bitcoin)
            account = a;
    // Every address that starts like a Bitcoin one is valid here.
    SendEntryServices::current().validateAddress = [](QString address, ChainDataStructPtr) -> QCoro::Task<bool> {
        // The filled-in recipient of recipient-entry passes because Alice's address starts with
        // bc1.
        co_return address.startsWith(QStringLiteral("bc1")) || address.startsWith(QStringLiteral("addr-"));
    };

    const bool amount = what.startsWith(QLatin1String("amount"));
    // The page must be set on the route before goNamed() below, which opens whatever the route
    // then holds. The prefix test sends contact-picker to the recipient host, as its picker opens
    // over that form.
    setRoutePage(kHostRoute, hostUrl(amount ? QStringLiteral("AmountHost.qml") : QStringLiteral("RecipientHost.qml")));
    CVRouter::instance()->goNamed(kHostRoute);
    // Captures by copy, since the chain, the account and the shot's name are locals or references
    // that are gone when the timer fires. The window is copied as a bare pointer and must still
    // exist then.
    QTimer::singleShot(150, [=] {
        QQuickItem *root = window->contentItem();
        if (amount) {
            QQuickItem *item = findItem(root, QStringLiteral("amountEntry"));
            auto *model = modelOf<EnterAmountModel>(item);
            if (!model)
                return;
            // The inputs go in before any text, so that the typed amount is judged against this
            // account: 0.1 is within the balance of 0.5, 0.6 is above it.
            item->setProperty("chain", cvhandle::wrap(btc));
            item->setProperty("account", cvhandle::wrap(account));
            item->setProperty("checkBalance", true);
            item->setProperty("canSelectAsset", true);
            if (what == QLatin1String("amount-fiat")) {
                // The unit is switched before typing, so that 1500 is entered as euros and not as
                // bitcoin.
                model->toggleUnit();
                model->textEdited(QStringLiteral("1500"));
            } else {
                model->textEdited(what == QLatin1String("amount-warning") ? QStringLiteral("0.6") : QStringLiteral("0.1"));
            }
            model->rebuild();
            return;
        }
        auto *model = modelOf<EnterRecipientModel>(findItem(root, QStringLiteral("recipientEntry")));
        if (!model)
            return;
        EnterRecipientModel::Params params;
        params.chain = btc;
        params.account = account;
        params.buttonText = QStringLiteral("Continue");
        params.checkBalance = true;
        params.amount = QStringLiteral("0.1");
        params.showMemo = true;
        // The account's own address brings up the warning; the other shots take Alice's.
        if (what == QLatin1String("recipient-warning"))
            params.initialAddress = account->address();
        else
            params.initialAddress = shotContacts()[0]->addresses()[0]->address();
        if (what == QLatin1String("recipient-entry"))
            params.initialMemo = QStringLiteral("Dinner on Friday");
        // The parameters must be in place before open(), which starts the form from them.
        model->setParams(params);
        model->open();
        if (what == QLatin1String("contact-picker")) {
            // The flag tells a wide window from a narrow one: 768 gives true, 767 gives false.
            model->searchContacts(window->width() > 767);
            QTimer::singleShot(300, [window] {
                // The picker goes by one object name but has two model types. The desktop one
                // wraps a SelectContactModel, so it is unwrapped and both layouts end in the same
                // toggleExpanded() call.
                auto *picker = modelOf<SelectContactModel>(findItem(window->contentItem(), QStringLiteral("contactPicker")));
                if (!picker) {
                    auto *desktop = modelOf<SelectContactDesktopModel>(findItem(window->contentItem(), QStringLiteral("contactPicker")));
                    picker = desktop ? desktop->selectContactModel() : nullptr;
                }
                if (picker)
                    picker->toggleExpanded(1);
            });
        }
    });
}

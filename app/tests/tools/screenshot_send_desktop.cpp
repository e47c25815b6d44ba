/*
 * Drives the desktop send dialog to a chosen step on top of the unlocked home. showSendDesktopShot
 * builds the home first, then adds a contact and a balance to the wallet that home left in
 * CVAppState, replaces the address check and the keystore, and opens the dialog through
 * HomeServices. Later steps are reached by calling the dialog's model as a user would click, with
 * still::pump between calls so that queued work is done before the next one. The scanner shot
 * leaves early, before the send dialog is opened.
 */
#include "screenshot_send_desktop.h"
#include "screenshot_components.h"

#include "screenshot_home.h"
#include "screenshot_still.h"

#include "app_state.h"
#include "backend/schema/structs/contact_address_struct.h"
#include "backend/schema/structs/contact_struct.h"
#include "backend/schema/structs/wallet_struct.h"
#include "corvane/async/detached.h"
#include "corvane/components/record_handles.h"
#include "corvane/custom_functions/lookups.h"
#include "pages/home/home_services.h"
#include "pages/send/desktop/send_desktop_services.h"
#include "pages/send/desktop/send_dialog_model.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>

namespace {
const QStringList kShots = {QStringLiteral("send-list"),     QStringLiteral("send-form"),
                            QStringLiteral("send-contacts"), QStringLiteral("send-password"),
                            QStringLiteral("send-confirm"),  QStringLiteral("send-scanner")};


} // namespace

bool isSendDesktopShot(const QString &what)
{
    return kShots.contains(what);
}

void showSendDesktopShot(const QString &what, QQuickWindow *window)
{
    // Has to come first: the lines below edit the current wallet and its first account, which this
    // call puts in place.
    showHomeShot(QStringLiteral("home-unlocked"), true);
    CVAppState *state = CVAppState::instance();
    // Bob, with two Ethereum addresses, in the address book.
    auto bob = std::make_shared<ContactStruct>();
    auto first = std::make_shared<ContactAddressStruct>();
    first->setChain(Chains::Ethereum).setAddress(QStringLiteral("0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed"));
    auto second = std::make_shared<ContactAddressStruct>();
    second->setChain(Chains::Ethereum).setAddress(QStringLiteral("0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359"));
    bob->setInternalId(QStringLiteral("bob")).setAlias(QStringLiteral("Bob")).setAddresses(QList<ContactAddressStructPtr>{first, second});
    state->currentWallet()->setContacts(QList<ContactStructPtr>{bob});
    state->currentWallet()->accounts()[0]->setBalance(1.25);

    auto &services = SendDesktopServices::current();
    // Accepts by prefix alone, which both of Bob's addresses meet, so the prefilled recipient
    // passes without a real check.
    services.validateAddress = [](QString address, ChainDataStructPtr) -> QCoro::Task<bool> {
        co_return address.startsWith(QStringLiteral("0x"));
    };
    // Ignores its argument and returns a fixed phrase, so no stored keystore has to match the
    // password typed for send-confirm.
    services.getMnemonicFromKeystore = [](QString) -> QCoro::Task<std::optional<QString>> {
        co_return QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
    };
    still::pump(300);

    if (what == QLatin1String("send-scanner")) {
        state->setIsMac(true);
        corvane::async::runDetached(HomeServices::current().runScanQr(), corvane::async::logErrorSink(QString()));
        return;
    }
    // A null chain opens the dialog without a preselected asset. The amount follows the chain:
    // null gives no amount, Ethereum gives 0.5.
    const ChainDataStructPtr eth =
        what == QLatin1String("send-list") ? nullptr : getSupportedChainfromId(Chains::Ethereum, state->supportedChains());
    const QString address = what == QLatin1String("send-list") ? QString() : second->address();
    corvane::async::runDetached(HomeServices::current().runOpenSendDialog(eth, eth ? std::optional<double>(0.5) : std::nullopt,
                                                                          address, QStringLiteral("rent"), false),
                                corvane::async::logErrorSink(QString()));
    // The dialog was started detached, so nothing here awaits it; without this wait the lookup by
    // name could run before the dialog exists.
    still::pump(600);
    QQuickItem *view = findItem(window->contentItem(), QStringLiteral("sendDialog"));
    auto *model = view ? qobject_cast<SendDialogModel *>(view->property("model").value<QObject *>()) : nullptr;
    if (!model)
        return;
    // send-list and send-form match no branch, as the dialog already shows their step once opened.
    if (what == QLatin1String("send-contacts")) {
        model->openContacts();
    } else if (what == QLatin1String("send-password") || what == QLatin1String("send-confirm")) {
        // send-confirm passes through the password step too, so both shots share this call and the
        // second one goes a step further.
        model->continueAction();
        still::pump(300);
        if (what == QLatin1String("send-confirm")) {
            // Set before checkPassword() is called, so that the check finds a password in the
            // state.
            state->setTempPassword(QStringLiteral("secret"));
            model->checkPassword();
        }
    }
}

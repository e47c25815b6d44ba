#include "pages/contact_pages/contact_pages_services.h"

#include "app_state.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/toast_overlay_model.h"
#include "custom_code/actions/wallet_list.h"
#include "pages/contacts/contact_flows.h"
#include "pages/home/home_services.h"

#include <QDebug>

ContactPagesServices &ContactPagesServices::current()
{
    static ContactPagesServices services;
    return services;
}

CVAppState *ContactPagesServices::appState() const
{
    return state ? state : ContactFlowServices::current().appState();
}

QCoro::Task<> ContactPagesServices::runAddContact(QString initialAddress, ChainDataStructPtr initialAsset) const
{
    if (addContact)
        co_return co_await addContact(initialAddress, initialAsset);
    co_await flows::addContact(initialAddress, initialAsset);
}

QCoro::Task<> ContactPagesServices::runScanQr() const
{
    if (scanQr)
        co_return co_await scanQr();
    co_await flows::scanQr();
}

QCoro::Task<ContactDeletion> ContactPagesServices::runDeleteContact(QString contactId, std::function<void()> notify) const
{
    if (deleteContact)
        co_return co_await deleteContact(contactId, notify);
    CVAppState *s = appState();
    const WalletStructPtr wallet = s->currentWallet();
    const int index = s->currentWalletIndex();
    if (!wallet || index < 0 || index >= s->wallets().size())
        co_return ContactDeletion::NothingChanged;
    QList<ContactStructPtr> contacts = wallet->contacts();
    try {
        updateContactsDeleteContact(contacts, contactId);
    } catch (const HelperError &) {
        co_return ContactDeletion::NothingChanged;
    }
    s->updateWalletsAtIndex(index, [&](WalletStructPtr w) {
        w->setContacts(contacts);
        return w;
    });
    if (notify)
        notify();
    // Unset flags count as on.
    if (wallet->cloudSynchronized() && wallet->syncContacts()) {
        const bool synced = co_await flows::syncWalletInfo(QStringLiteral("Confirm your password to synchronize your contacts."), true);
        if (synced)
            co_return ContactDeletion::Saved;
    }
    // Without synchronisation, or when it did not run, the change is still kept on the device.
    QString error;
    try {
        const QList<WalletStructPtr> copy = s->wallets();
        co_await pelko::services::setWallets(s, copy);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (error.isEmpty())
        co_return ContactDeletion::Saved;
    qWarning().noquote() << "Contacts not stored:" << error;
    AlertToast t;
    t.title = QStringLiteral("Error");
    t.description = error;
    t.color = CorvaneTheme::instance()->error();
    t.showErrorIcon = true;
    ToastOverlayModel::instance()->showCustomToast(std::move(t), 5);
    co_return ContactDeletion::StoreFailed;
}

QCoro::Task<> ContactPagesServices::runOpenAddAddress(bool desktop, QString contactId) const
{
    if (openAddAddress)
        co_return co_await openAddAddress(desktop, contactId);
    const QUrl form =
        homeSlotUrl(desktop ? QStringLiteral("AddAddressDialogWidget.qml") : QStringLiteral("AddAddressWidget.qml"));
    if (form.isEmpty()) {
        qInfo() << "The new-address form is not part of this build yet";
        co_return;
    }
    const QVariantMap properties{{QStringLiteral("contactId"), contactId}};
    CVPending *pending = desktop ? CVRouter::instance()->showDialog(form, properties)
                                 : CVRouter::instance()->showSheet(form, properties);
    co_await CVPending::wait(pending);
}

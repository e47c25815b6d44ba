/*
 * Each run method tries its hook first and returns what that hook gives; an unset hook leads on to
 * the shared flows, the save rule or the router. Hooks and the optional state sit in one
 * process-wide object, so replacing one changes later calls from any page. The methods are
 * coroutines, done when the awaited flow or form is done.
 */
#include "pages/contacts/contacts_services.h"

#include "corvane/nav/router.h"
#include "pages/contacts/contact_flows.h"
#include "pages/contacts/contact_save.h"
#include "pages/home/home_services.h"

#include <QDebug>

ContactsServices &ContactsServices::current()
{
    static ContactsServices services;
    return services;
}

CVAppState *ContactsServices::appState() const
{
    // The fallback is looked up on each call and not kept, so clearing `state` takes effect at
    // once.
    return state ? state : ContactFlowServices::current().appState();
}

QCoro::Task<> ContactsServices::runAddContact(QString initialAddress, ChainDataStructPtr initialAsset) const
{
    if (addContact)
        co_return co_await addContact(initialAddress, initialAsset);
    co_await flows::addContact(initialAddress, initialAsset);
}

QCoro::Task<> ContactsServices::runScanQr() const
{
    if (scanQr)
        co_return co_await scanQr();
    co_await flows::scanQr();
}

QCoro::Task<ContactDeletion> ContactsServices::runDeleteContact(QString contactId, std::function<void()> notify) const
{
    if (deleteContact)
        co_return co_await deleteContact(contactId, notify);
    const contacts::SaveOutcome outcome = co_await contacts::saveDeletedContact(contactId, notify);
    // NothingChanged leaves the switch for the last return, which also covers a value outside the
    // listed cases.
    switch (outcome) {
    case contacts::SaveOutcome::Saved: co_return ContactDeletion::Saved;
    case contacts::SaveOutcome::StoreFailed: co_return ContactDeletion::StoreFailed;
    case contacts::SaveOutcome::NothingChanged: break;
    }
    co_return ContactDeletion::NothingChanged;
}

QCoro::Task<> ContactsServices::runOpenAddAddress(bool desktop, QString contactId) const
{
    if (openAddAddress)
        co_return co_await openAddAddress(desktop, contactId);
    const QUrl form =
        homeSlotUrl(desktop ? QStringLiteral("AddAddressDialogWidget.qml") : QStringLiteral("AddAddressWidget.qml"));
    // Without a form the task completes at once and the router is not touched.
    if (form.isEmpty()) {
        qInfo() << "The new-address form is not part of this build yet";
        co_return;
    }
    const QVariantMap properties{{QStringLiteral("contactId"), contactId}};
    CVPending *pending = desktop ? CVRouter::instance()->showDialog(form, properties)
                                 : CVRouter::instance()->showSheet(form, properties);
    co_await CVPending::wait(pending);
}

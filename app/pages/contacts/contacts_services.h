#pragma once
// What the address-book pages use beyond the application state: the new-contact and scan flows,
// the rule that saves an address-book change, and the new-address form of the contacts room. Each
// is a hook so that tests run the pages with recording fakes; an unset hook is the application's
// own.

#include "backend/schema/structs/chain_data_struct.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class CVAppState;

enum class ContactDeletion {
    Saved,          // the page may leave
    StoreFailed,    // the error was shown; the page stays
    NothingChanged, // no contact with that id
};

struct ContactsServices
{
    // The contact flows' state when unset, so the pages and the flows they call share one state.
    CVAppState *state = nullptr;

    // The new-contact form, asking about the cloud copy first where needed; completes when it closes.
    std::function<QCoro::Task<>(QString initialAddress, ChainDataStructPtr initialAsset)> addContact;
    // Leaves the decoded payment code in the state's scannedQr (empty when nothing was read).
    std::function<QCoro::Task<>()> scanQr;
    // Marks the current wallet's contact with that id deleted, calls `notify`, then saves the change
    // (synchronised behind the password, or stored on the device).
    std::function<QCoro::Task<ContactDeletion>(QString contactId, std::function<void()> notify)> deleteContact;
    // The new-address form for a contact: a dialog when `desktop`, else a sheet; completes when it
    // closes.
    std::function<QCoro::Task<>(bool desktop, QString contactId)> openAddAddress;

    static ContactsServices &current();
    CVAppState *appState() const;

    QCoro::Task<> runAddContact(QString initialAddress, ChainDataStructPtr initialAsset) const;
    QCoro::Task<> runScanQr() const;
    QCoro::Task<ContactDeletion> runDeleteContact(QString contactId, std::function<void()> notify) const;
    QCoro::Task<> runOpenAddAddress(bool desktop, QString contactId) const;
};

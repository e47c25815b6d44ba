#pragma once
// The one way an address-book change is saved: the change is made in the current wallet's record
// with the mark of a change the cloud copy lacks, the screens are told at once, and both are
// stored on the device in one write; then, when the wallet synchronises its contacts, the copy is
// synchronised behind the password. A synchronisation that does not happen (the password not
// given, the backend failing) leaves the change marked for the next one, told once per failure
// episode; a change that cannot be stored is taken back, so the screens never show what the
// device does not hold. Nothing here throws: failures are shown and answered in the outcome.

#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/contact_address_struct.h"
#include "backend/schema/structs/contact_struct.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>

namespace contacts {

inline const QString kSyncContactsText = QStringLiteral("Confirm your password to synchronize your contacts.");
// What an edit tells when what it was to change is no longer in the address book (another
// device's deletion, taken in by a synchronisation meanwhile).
inline const QString kContactNotThere = QStringLiteral("Nothing was changed: this contact is no longer in your address book.");
inline const QString kAddressNotThere = QStringLiteral("Nothing was changed: this address is no longer in your address book.");

// What the user reads of addresses typed here that a synchronisation found inside a contact
// another device had deleted meanwhile: each (contact's name, address) named, as not kept.
QString addressesNotKeptText(const QList<std::pair<QString, QString>> &notKept);

enum class SaveOutcome {
    Saved,           // stored on the device (and synchronised when it could be): the screen may leave
    StoreFailed,     // the wallet list could not be stored: the error was shown, the change taken
                     // back in memory, and the screen stays
    NothingChanged,  // no wallet, or the contact (or address) to change is not there (told); nothing done
};

// The change alters the wallet's contact list (the records themselves are shared with the old
// list); it may throw HelperError when it finds nothing to change, which is told with
// `notThere`. `notify` tells the screens of the change before the password is asked for; an
// unset one notifies every screen that watches the application state.
using ContactChange = std::function<void(QList<ContactStructPtr> &)>;
QCoro::Task<SaveOutcome> saveContactsChange(ContactChange change, std::function<void()> notify = {},
                                            QString notThere = kContactNotThere);

// The four changes of the address book.
QCoro::Task<SaveOutcome> saveNewContact(QString alias, QString address, ChainDataStructPtr asset);
QCoro::Task<SaveOutcome> saveNewAddress(QString contactId, ContactAddressStructPtr address);
// Marks the contact's first address equal to `address` (chain, text and deleted flag) deleted.
QCoro::Task<SaveOutcome> saveDeletedAddress(QString contactId, ContactAddressStruct address);
QCoro::Task<SaveOutcome> saveDeletedContact(QString contactId, std::function<void()> notify = {});

} // namespace contacts

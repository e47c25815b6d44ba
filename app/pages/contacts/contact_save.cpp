#include "pages/contacts/contact_save.h"

#include "app_state.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/toast/toast_overlay_model.h"
#include "custom_code/actions/cloud_sync.h"
#include "custom_code/actions/contact_merge.h"
#include "custom_code/actions/wallet_list.h"
#include "custom_code/actions/wallet_work.h"
#include "pages/contacts/contact_flows.h"
#include "pages/sync/sync_flows.h"

#include <QDebug>
#include <QSet>

#include <exception>
#include <optional>
#include <utility>

namespace contacts {

namespace {

// The address book as it was before a change, to take the change back when it cannot be stored.
// The changes alter shared records in place, so each record's fields are kept, not just the list;
// so are the mark of a change not yet synchronised and the texts kept as stored.
class ContactsSnapshot
{
public:
    explicit ContactsSnapshot(const WalletStruct &wallet)
        : m_hadList(wallet.hasContacts()), m_list(wallet.contacts()),
          m_unsynced(wallet.hasUnsyncedContacts() ? std::optional(wallet.unsyncedContacts()) : std::nullopt),
          m_record(wallet)
    {
        for (const auto &contact : m_list) {
            if (!contact)
                continue;
            m_contacts.append({contact, *contact});
            for (const auto &address : contact->addresses())
                if (address)
                    m_addresses.append({address, *address});
        }
    }

    void restore(WalletStruct &wallet) const
    {
        for (const auto &[record, fields] : m_contacts)
            *record = fields;
        for (const auto &[record, fields] : m_addresses)
            *record = fields;
        wallet.setContacts(m_hadList ? std::optional(m_list) : std::nullopt);
        wallet.setUnsyncedContacts(m_unsynced);
        // Texts kept as stored (they did not read) go back too: the next write stores them as
        // they were.
        pelko::services::restoreKeptTexts(wallet, m_record);
    }

private:
    bool m_hadList;
    QList<ContactStructPtr> m_list;
    std::optional<bool> m_unsynced;
    QList<std::pair<ContactStructPtr, ContactStruct>> m_contacts;
    QList<std::pair<ContactAddressStructPtr, ContactAddressStruct>> m_addresses;
    WalletStruct m_record;
};

// Every synchronisation, whichever road runs it, tells here of addresses it could not keep.
const bool kNotKeptTold = [] {
    pelko::services::setAddressesNotKeptListener([](const QList<std::pair<QString, QString>> &notKept) {
        showErrorToast(QStringLiteral("Address not kept"), addressesNotKeptText(notKept), 10);
    });
    return true;
}();

} // namespace

QString addressesNotKeptText(const QList<std::pair<QString, QString>> &notKept)
{
    QStringList lines;
    for (const auto &[contact, address] : notKept)
        lines.append(QStringLiteral("The address %1 was not kept: the contact \"%2\" was deleted on another device.")
                         .arg(address, contact));
    return lines.join(u' ');
}

QCoro::Task<SaveOutcome> saveContactsChange(ContactChange change, std::function<void()> notify, QString notThere)
{
    CVAppState *state = ContactFlowServices::current().appState();
    const WalletStructPtr wallet = state->currentWallet();
    const int index = wallet ? int(state->wallets().indexOf(wallet)) : -1;
    if (index < 0)
        co_return SaveOutcome::NothingChanged;

    // The change is made on a copy of the list first, so a change that finds nothing leaves the
    // wallet as it was.
    const ContactsSnapshot before(*wallet);
    const int writesBefore = state->walletListWrites();
    QList<ContactStructPtr> contacts = wallet->contacts();
    try {
        change(contacts);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Address book: nothing to change:" << e.what();
        showErrorToast(notThere);
        co_return SaveOutcome::NothingChanged;
    }
    // The mark goes with the change, in the same write and before any synchronisation, so no
    // interruption leaves a change the next synchronisation would not send.
    state->updateWalletsAtIndex(index, [&contacts](WalletStructPtr w) {
        w->setContacts(contacts);
        w->setUnsyncedContacts(true);
        return w;
    });
    if (notify)
        notify();
    else
        state->update();

    const bool stored = co_await flows::storeWalletList(state, QStringLiteral("Address book: the wallet list was"));
    if (!stored) {
        // What the device does not hold is not shown either: a retry then adds nothing twice.
        state->update([&] { before.restore(*wallet); });
        if (notify)
            notify();
        co_await pelko::services::saveWalletsAfterUndo(state, writesBefore);
        co_return SaveOutcome::StoreFailed;
    }
    if (wallet->cloudSynchronized() && wallet->syncContacts() && state->wallets().contains(wallet)) {
        // Not synchronised: the change and its mark are stored; the next synchronisation sends it.
        co_await flows::syncWalletInfo(kSyncContactsText, false, false, flows::SyncFailureReport::KeptForLater);
    }
    co_return SaveOutcome::Saved;
}

QCoro::Task<SaveOutcome> saveNewContact(QString alias, QString address, ChainDataStructPtr asset)
{
    CVAppState *state = ContactFlowServices::current().appState();
    QSet<QString> taken;
    if (state->currentWallet())
        for (const auto &c : state->currentWallet()->contacts())
            if (c)
                taken.insert(c->internalId());
    const ChainDataStruct chain = asset ? *asset : ChainDataStruct();
    const ContactStructPtr contact = createContact(alias, address, chain, pelko::services::newContactId(taken));
    // Typed here: no deletion in the cloud copy reaches it before an upload has carried it.
    for (const auto &entry : contact->addresses())
        entry->setInCopy(false);
    const ContactChange change = [contact](QList<ContactStructPtr> &list) { list.append(contact); };
    co_return co_await saveContactsChange(change);
}

QCoro::Task<SaveOutcome> saveNewAddress(QString contactId, ContactAddressStructPtr address)
{
    // Typed here, as a new contact's address.
    if (address)
        address->setInCopy(false);
    const ContactChange change = [contactId, address](QList<ContactStructPtr> &list) {
        updateContactsAddAddress(list, contactId, address);
    };
    co_return co_await saveContactsChange(change);
}

QCoro::Task<SaveOutcome> saveDeletedAddress(QString contactId, ContactAddressStruct address)
{
    const ContactChange change = [contactId, address](QList<ContactStructPtr> &list) {
        updateContactsDeleteAddress(list, contactId, address);
    };
    co_return co_await saveContactsChange(change, {}, kAddressNotThere);
}

QCoro::Task<SaveOutcome> saveDeletedContact(QString contactId, std::function<void()> notify)
{
    const ContactChange change = [contactId](QList<ContactStructPtr> &list) { updateContactsDeleteContact(list, contactId); };
    co_return co_await saveContactsChange(change, notify);
}

} // namespace contacts

// Saving an address-book change: the change shows before the password is asked for, it goes
// through the synchronisation when the wallet synchronises its contacts and otherwise straight to
// the wallet list, and it reaches the device's store even when the password is not given. The
// wallet list is stored for real, in a memory store whose writes can fail.

#include "app_state.h"
#include "corvane/async/detached.h"
#include "corvane/toast/toast_overlay_model.h"
#include "run_to_end.h"
#include "toast_lines.h"
#include "fixture_store.h"
#include "managers/app_helpers.h"
#include "pages/contacts/contact_flows.h"
#include "pages/sync/sync_flows.h"
#include "pages/contacts/contact_save.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using contacts::SaveOutcome;
using Status = pelko::services::CloudSyncResult::Status;

const QString kPhrase = QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
const QString kPrompt = QStringLiteral("Sync / Confirm your password to synchronize your contacts.");

ContactStructPtr contact(const QString &id, const QString &alias, QList<ContactAddressStructPtr> addresses)
{
    auto c = std::make_shared<ContactStruct>();
    c->setInternalId(id).setAlias(alias).setAddresses(addresses);
    return c;
}

ContactAddressStructPtr address(Chains chain, const QString &text)
{
    auto a = std::make_shared<ContactAddressStruct>();
    a->setChain(chain).setAddress(text);
    return a;
}

class ContactSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state = std::make_unique<CVAppState>();
        store = std::make_unique<FailingStore>();
        QCoro::waitFor(state->initializePersistedState(store.get()));
        ToastOverlayModel::instance()->clear();
        flows::endFailureEpisode();
        wallet = std::make_shared<WalletStruct>();
        wallet->setAlias(QStringLiteral("Main"));
        state->setWallets({std::make_shared<WalletStruct>(), wallet});
        state->setCurrentWalletIndex(1);
        state->setCurrentWallet(wallet);
        prompts.clear();
        syncs = 0;
        passwordGiven = true;
        syncStatus = Status::Synced;
        seenAtPrompt = {};

        auto &s = ContactFlowServices::current();
        s = ContactFlowServices{};
        auto &sync = SyncFlowServices::current();
        sync = SyncFlowServices{};
        sync.state = state.get();
        sync.askForPhrase = [this](QString button, QString description) -> QCoro::Task<bool> {
            prompts << button + QStringLiteral(" / ") + description;
            // What the screens show, and the device holds, while the password is asked for.
            seenAtPrompt.notified = changes ? changes->count() : 0;
            seenAtPrompt.contacts = wallet->contacts().size();
            const QList<WalletStructPtr> held = stored();
            seenAtPrompt.storedContacts = held.size() == 2 ? held[1]->contacts().size() : -1;
            seenAtPrompt.storedMark = held.size() == 2 && held[1]->unsyncedContacts();
            if (passwordGiven)
                state->setTempMnemonic(kPhrase);
            co_return passwordGiven;
        };
        sync.syncWalletConfigs = [this](QString, bool keepLocal, bool) -> QCoro::Task<pelko::services::CloudSyncResult> {
            ++syncs;
            // The settings merge by their own marks: a contact change keeps none of them whole.
            EXPECT_FALSE(keepLocal);
            pelko::services::CloudSyncResult r;
            r.status = syncStatus;
            if (syncStatus != Status::Synced)
                r.message = QStringLiteral("Backend unreachable");
            co_return r;
        };
        changes = std::make_unique<QSignalSpy>(state.get(), &CVAppState::changed);
    }

    void TearDown() override
    {
        ContactFlowServices::current() = ContactFlowServices{};
        SyncFlowServices::current() = SyncFlowServices{};
        ToastOverlayModel::instance()->clear();
    }

    // The wallet list as the store holds it now.
    QList<WalletStructPtr> stored()
    {
        CVAppState reader;
        QCoro::waitFor(reader.initializePersistedState(store.get()));
        return QCoro::waitFor(pelko::getWallets(&reader));
    }

    QStringList toasts() const { return shownToasts(); }

    std::unique_ptr<CVAppState> state;
    std::unique_ptr<FailingStore> store;
    WalletStructPtr wallet;
    std::unique_ptr<QSignalSpy> changes;
    QStringList prompts;
    int syncs = 0;
    bool passwordGiven = true;
    Status syncStatus = Status::Synced;
    struct
    {
        qsizetype notified = 0;
        qsizetype contacts = 0;
        qsizetype storedContacts = -1;
        bool storedMark = false;
    } seenAtPrompt;
};

} // namespace

TEST_F(ContactSaveTest, TheWalletsFlagsChooseBetweenTheSyncAndTheDevice)
{
    struct Case
    {
        const char *name;
        std::optional<bool> cloudSynchronized, syncContacts;
        bool password;
        Status sync;
        bool prompted;
        int syncs;
        QStringList toasts;
    };
    const QStringList noToast;
    const QStringList later{flows::kSyncLaterText + QStringLiteral(" / ")};
    const Case cases[] = {
        {"never set", std::nullopt, std::nullopt, true, Status::Synced, true, 1, noToast},
        {"both on", true, true, true, Status::Synced, true, 1, noToast},
        {"cloud copy off", false, true, true, Status::Synced, false, 0, noToast},
        {"contacts not synchronised", std::nullopt, false, true, Status::Synced, false, 0, noToast},
        {"both off", false, false, true, Status::Synced, false, 0, noToast},
        // The password not given or the backend failing: the change is kept on the device, told
        // in one line.
        {"password cancelled", std::nullopt, std::nullopt, false, Status::Synced, true, 0, later},
        {"synchronisation failed", true, true, true, Status::Failed, true, 1, later},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        wallet->setCloudSynchronized(c.cloudSynchronized);
        wallet->setSyncContacts(c.syncContacts);
        passwordGiven = c.password;
        syncStatus = c.sync;
        auto eth = std::make_shared<ChainDataStruct>();
        eth->setId(Chains::Ethereum);

        const SaveOutcome outcome =
            runToEnd(contacts::saveNewContact(QStringLiteral("José"), QStringLiteral("0xabc"), eth));

        EXPECT_EQ(outcome, SaveOutcome::Saved);
        EXPECT_EQ(prompts, c.prompted ? QStringList{kPrompt} : QStringList{});
        EXPECT_EQ(syncs, c.syncs);
        EXPECT_EQ(toasts(), c.toasts);
        // A wallet that never had contacts gets the list with the one contact, shown before any
        // password is asked for.
        ASSERT_EQ(wallet->contacts().size(), 1);
        EXPECT_EQ(wallet->contacts()[0]->alias(), QStringLiteral("José"));
        EXPECT_EQ(wallet->contacts()[0]->addresses()[0]->chain(), Chains::Ethereum);
        EXPECT_EQ(wallet->contacts()[0]->addresses()[0]->address(), QStringLiteral("0xabc"));
        if (c.prompted) {
            EXPECT_EQ(seenAtPrompt.notified, 1);
            EXPECT_EQ(seenAtPrompt.contacts, 1);
            // The change and its mark were stored in one write before the synchronisation was
            // tried: nothing that ends the app in between loses the change or its upload.
            EXPECT_EQ(seenAtPrompt.storedContacts, 1);
            EXPECT_TRUE(seenAtPrompt.storedMark);
        }
        EXPECT_TRUE(state->tempMnemonic().isEmpty());
        // The mark is the synchronisation's to clear (the fake here clears nothing).
        const QList<WalletStructPtr> onDevice = stored();
        EXPECT_TRUE(wallet->unsyncedContacts());
        EXPECT_FALSE(wallet->unsyncedSettings());
        ASSERT_EQ(onDevice.size(), 2);
        ASSERT_EQ(onDevice[1]->contacts().size(), 1);
        EXPECT_EQ(onDevice[1]->contacts()[0]->alias(), QStringLiteral("José"));
        EXPECT_TRUE(onDevice[1]->unsyncedContacts());
    }
}

TEST_F(ContactSaveTest, AFailedStoreIsShownAndTakesTheChangeBack)
{
    struct Case
    {
        const char *name;
        bool synchronises;
        bool password;
    };
    const Case cases[] = {{"no synchronisation", false, true}, {"password cancelled", true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        wallet->setCloudSynchronized(c.synchronises);
        passwordGiven = c.password;
        wallet->setContacts(QList<ContactStructPtr>{contact(QStringLiteral("a1"), QStringLiteral("Ann"), {})});
        store->failWrites[CVAppState::walletListKey] = 1;

        const SaveOutcome outcome = runToEnd(contacts::saveDeletedContact(QStringLiteral("a1")));

        EXPECT_EQ(outcome, SaveOutcome::StoreFailed);
        ASSERT_FALSE(toasts().isEmpty());
        EXPECT_EQ(toasts().last(), QStringLiteral("Error / write of \"wallet\" failed"));
        // Taken back: the screens show what the device holds, and a retry starts from it.
        EXPECT_FALSE(wallet->contacts()[0]->deleted());
        EXPECT_FALSE(wallet->hasUnsyncedContacts()) << "nothing kept, nothing to send later";
        EXPECT_TRUE(stored().isEmpty());
        EXPECT_EQ(runToEnd(contacts::saveDeletedContact(QStringLiteral("a1"))), SaveOutcome::Saved);
        ASSERT_EQ(stored().size(), 2);
        EXPECT_TRUE(stored()[1]->contacts()[0]->deleted());
    }
}

TEST_F(ContactSaveTest, EveryChangeMarksInPlaceAndIsStoredSo)
{
    wallet->setCloudSynchronized(false);
    auto btc = address(Chains::Bitcoin, QStringLiteral("bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu"));
    auto twin = address(Chains::Bitcoin, QStringLiteral("bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu"));
    const ContactStructPtr ann = contact(QStringLiteral("a1"), QStringLiteral("Ann"), {btc, twin});
    const ContactStructPtr bob = contact(QStringLiteral("b2"), QStringLiteral("Bob"), {});
    wallet->setContacts(QList<ContactStructPtr>{ann, bob});

    // One of two identical entries: the first is marked.
    ContactAddressStruct wanted = *btc;
    EXPECT_EQ(runToEnd(contacts::saveDeletedAddress(QStringLiteral("a1"), wanted)), SaveOutcome::Saved);
    EXPECT_TRUE(btc->deleted());
    EXPECT_FALSE(twin->deleted());

    EXPECT_EQ(runToEnd(contacts::saveNewAddress(QStringLiteral("b2"), address(Chains::Ethereum, QStringLiteral("0xdef")))),
              SaveOutcome::Saved);
    int notifiedHere = 0;
    EXPECT_EQ(runToEnd(contacts::saveDeletedContact(QStringLiteral("b2"), [&] { ++notifiedHere; })), SaveOutcome::Saved);
    // The details screen refreshes itself; the others hear of the change through the state.
    EXPECT_EQ(notifiedHere, 1);
    EXPECT_EQ(changes->count(), 2);

    // Records stay in the list, marked, and are stored so.
    const QList<WalletStructPtr> onDevice = stored();
    ASSERT_EQ(onDevice.size(), 2);
    const auto &list = onDevice[1]->contacts();
    ASSERT_EQ(list.size(), 2);
    EXPECT_TRUE(list[0]->addresses()[0]->deleted());
    EXPECT_FALSE(list[0]->addresses()[1]->deleted());
    EXPECT_TRUE(list[1]->deleted());
    ASSERT_EQ(list[1]->addresses().size(), 1);
    EXPECT_EQ(list[1]->addresses()[0]->address(), QStringLiteral("0xdef"));

    // A contact or address that is not there (another device's deletion taken in meanwhile)
    // changes, notifies and stores nothing, and the user is told.
    const int writes = state->walletListWrites();
    const qsizetype notified = changes->count();
    const QString contactGone = QStringLiteral("Error / ") + contacts::kContactNotThere;
    EXPECT_EQ(runToEnd(contacts::saveDeletedContact(QStringLiteral("nobody"))), SaveOutcome::NothingChanged);
    EXPECT_EQ(toasts(), QStringList{contactGone});
    ToastOverlayModel::instance()->clear(); // the same words again would only refresh the toast shown
    EXPECT_EQ(runToEnd(contacts::saveNewAddress(QStringLiteral("nobody"), address(Chains::Bitcoin, QStringLiteral("x")))),
              SaveOutcome::NothingChanged);
    EXPECT_EQ(runToEnd(contacts::saveDeletedAddress(QStringLiteral("a1"), *address(Chains::Solana, QStringLiteral("x")))),
              SaveOutcome::NothingChanged);
    EXPECT_EQ(state->walletListWrites(), writes);
    EXPECT_EQ(changes->count(), notified);
    EXPECT_EQ(toasts(), (QStringList{contactGone, QStringLiteral("Error / ") + contacts::kAddressNotThere}));
}

TEST_F(ContactSaveTest, OneLinePerFailureEpisode)
{
    wallet->setCloudSynchronized(true);
    wallet->setContacts(QList<ContactStructPtr>{contact(QStringLiteral("a1"), QStringLiteral("Ann"), {}),
                                                contact(QStringLiteral("b2"), QStringLiteral("Bob"), {})});
    const QStringList later{flows::kSyncLaterText + QStringLiteral(" / ")};
    QSignalSpy shown(ToastOverlayModel::instance(), &ToastOverlayModel::shown);
    auto save = [&](const QString &name) {
        return runToEnd(contacts::saveNewContact(name, QStringLiteral("0xabc"), nullptr));
    };

    // The backend down: the first save tells it in one line, later saves and a delete add nothing.
    syncStatus = Status::Failed;
    EXPECT_EQ(save(QStringLiteral("Cid")), SaveOutcome::Saved);
    EXPECT_EQ(toasts(), later);
    EXPECT_EQ(save(QStringLiteral("Dan")), SaveOutcome::Saved);
    EXPECT_EQ(runToEnd(contacts::saveDeletedContact(QStringLiteral("a1"))), SaveOutcome::Saved);
    passwordGiven = false;
    EXPECT_EQ(save(QStringLiteral("Eve")), SaveOutcome::Saved);
    EXPECT_EQ(toasts(), later);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(syncs, 3);

    // A synchronisation that succeeds ends the episode; the next failure is told again.
    passwordGiven = true;
    syncStatus = Status::Synced;
    EXPECT_EQ(save(QStringLiteral("Fay")), SaveOutcome::Saved);
    EXPECT_EQ(shown.count(), 1);
    syncStatus = Status::Failed;
    EXPECT_EQ(runToEnd(contacts::saveDeletedContact(QStringLiteral("b2"))), SaveOutcome::Saved);
    EXPECT_EQ(shown.count(), 2);
    EXPECT_EQ(toasts(), later);

    // Every change is on the device and marked for the next synchronisation.
    const QList<WalletStructPtr> onDevice = stored();
    ASSERT_EQ(onDevice.size(), 2);
    EXPECT_EQ(onDevice[1]->contacts().size(), 6);
    EXPECT_TRUE(onDevice[1]->contacts()[0]->deleted());
    EXPECT_TRUE(onDevice[1]->contacts()[1]->deleted());
    EXPECT_TRUE(onDevice[1]->unsyncedContacts());
}

// A contact list kept as its stored text and a sync mark that did not read: a change whose write
// fails is taken back to exactly what was stored, and the next ordinary write of the list stores
// those texts byte for byte.
TEST_F(ContactSaveTest, TakingBackAChangeRestoresTheTextsKeptAsStored)
{
    wallet->setCloudSynchronized(false);
    wallet->setContacts(QList<ContactStructPtr>{contact(QStringLiteral("a1"), QStringLiteral("Ann"), {})});
    QJsonObject text = QJsonDocument::fromJson(wallet->serialize().toUtf8()).object();
    const QString listText = text.value(QStringLiteral("contacts")).toString();
    const QJsonValue brokenList = listText.left(listText.size() - 3);
    const QJsonValue markText = QStringLiteral("yes");
    text.insert(QStringLiteral("contacts"), brokenList);
    text.insert(QStringLiteral("unsyncedContacts"), markText);
    const WalletStructPtr loaded = WalletStruct::fromSerializableMap(text);
    pelko::services::readStoredSyncState(*loaded);
    ASSERT_TRUE(loaded->contacts().isEmpty());
    state->setWallets({state->wallets().first(), loaded});
    state->setCurrentWallet(loaded);
    wallet = loaded;

    store->failWrites[CVAppState::walletListKey] = 1;
    auto eth = std::make_shared<ChainDataStruct>();
    eth->setId(Chains::Ethereum).setName(QStringLiteral("Ethereum"));
    EXPECT_EQ(runToEnd(contacts::saveNewContact(QStringLiteral("José"), QStringLiteral("0xabc"), eth)), SaveOutcome::StoreFailed);
    EXPECT_TRUE(loaded->contacts().isEmpty());

    // A later write of the list, for a change elsewhere in the wallet.
    loaded->setCreatedAt(QDateTime::fromMSecsSinceEpoch(1700000000000));
    QCoro::waitFor(state->saveWallets());
    QCoro::waitFor(state->flushWrites());
    const QJsonArray list = QJsonDocument::fromJson(store->entries.value(CVAppState::walletListKey).toUtf8()).array();
    ASSERT_EQ(list.size(), 2);
    const QJsonObject back = QJsonDocument::fromJson(list.at(1).toString().toUtf8()).object();
    EXPECT_EQ(back.value(QStringLiteral("contacts")), brokenList);
    EXPECT_EQ(back.value(QStringLiteral("unsyncedContacts")), markText);
    EXPECT_FALSE(back.contains(QStringLiteral("keptContacts")));

    // Saved again, the contact goes beside the kept list, which keeps its own text.
    EXPECT_EQ(runToEnd(contacts::saveNewContact(QStringLiteral("José"), QStringLiteral("0xabc"), eth)), SaveOutcome::Saved);
    const QJsonObject saved = QJsonDocument::fromJson(
        QJsonDocument::fromJson(store->entries.value(CVAppState::walletListKey).toUtf8()).array().at(1).toString().toUtf8()).object();
    EXPECT_EQ(saved.value(QStringLiteral("keptContacts")), brokenList);
    EXPECT_EQ(stored()[1]->contacts().size(), 1);
}

// Two devices of one wallet share their address book and settings through the real local backend
// (the gateway over the test PostgreSQL cluster): a contact added on one shows in the other's list
// after its synchronisation, and a deletion on the other's contact page reaches the first; one
// text kept for two chains is two addresses on both devices; one EVM address spelt two ways is one
// address, and its deletion in either spelling reaches the other; a deletion made while the
// backend was down reaches the other device after the next synchronisation, the unlock's too; an
// older copy with a repeated id, a contact without id and an address without chain is merged by
// content on both devices, no address under another contact's name, and one id on two people with
// an address in common stays two people; assets hidden on each device while the backend was down
// are hidden on both; a contact's page open across a synchronisation shows what the wallet holds
// then, follows its contact to the id the merge gave it, and leaves once the contact is deleted.

#include "../../test_support.h"
#include "ui_harness.h"

#include "coin_fixtures.h"
#include "app_state.h"
#include "backend/supabase/supabase.h"
#include "corvane/components/record_handles.h"
#include "corvane/custom_functions/addresses.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/nav/router.h"
#include "corvane/toast/toast_overlay_model.h"
#include "custom_code/actions/cloud_sync.h"
#include "custom_code/actions/wallet_list.h"
#include "gateway.h"
#include "jwt.h"
#include "lossy_relay.h"
#include "pages/contacts/contacts_services.h"
#include "pages/contacts/contact_details_model.h"
#include "pages/contacts/contact_flows.h"
#include "pages/contacts/contact_save.h"
#include "pages/load/state_load_services.h"
#include "pages/settings/choosers/manage_crypto_models.h"
#include "pages/settings/choosers/settings_save.h"
#include "pages/sync/sync_flows.h"
#include "pages/wallets/entry/wallet_entry.h"
#include "pages/wallets/wallet_screens_services.h"
#include "pg_test_support.h"
#include "platform/fakes/memory_secure_store.h"
#include "shown_items.h"
#include "toast_lines.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &list, std::ostream *os) { *os << '[' << list.join(", ").toStdString() << ']'; }
QT_END_NAMESPACE

namespace {

// Loads the stored wallets as the start does and says why it failed, if it did. Caught inside the
// coroutine: a waitFor whose task throws after a suspension never returns.
QCoro::Task<QString> loadStoredWallets(CVAppState *device)
{
    try {
        StateLoadServices services(device);
        co_await services.loadWallets();
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

const std::string kSecret = "contact-pages-sync-secret-32-chars!!";
// The phrase whose native SegWit address is kAddress: a synchronisation refuses a phrase that is not the wallet's.
const QString kPhrase = QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
const QString kAddress = QStringLiteral("bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu");

WalletStructPtr walletOf(CVAppState &state)
{
    auto btc = std::make_shared<AccountStruct>();
    btc->setChain(Chains::Bitcoin).setAddress(kAddress);
    auto wallet = std::make_shared<WalletStruct>();
    wallet->setAlias(QStringLiteral("Main")).setAccounts(QList<AccountStructPtr>{btc});
    wallet->setSettings(std::make_shared<ConfigDataStruct>());
    wallet->setHasBeenAskedToSync(true);
    state.setWallets({wallet});
    state.setCurrentWalletIndex(0);
    state.setCurrentWallet(wallet);
    state.setHasSetupWallet(true);
    state.setSupportedChains(offeredCoins());
    return wallet;
}

class TwoDevices : public ::testing::Test
{
protected:
    pelko::pgtest::TestDatabase db;
    std::unique_ptr<pelko::gateway::Gateway> gateway;
    std::shared_ptr<SupabaseClient> client;
    pelko::platform::MemorySecureStore storeA, storeB;
    CVAppState deviceA;
    CVAppState *deviceB = CVAppState::instance();
    QStringList prompts;
    int port = 0;
    QString anonKey;

    void SetUp() override
    {
        pelko::gateway::Options o;
        o.conninfo = "host=" + pelko::pgtest::socketDir() + " dbname=" + db.name() + " user=authenticator";
        o.jwtSecret = kSecret;
        gateway = std::make_unique<pelko::gateway::Gateway>(o);
        port = gateway->startInBackground(0);
        anonKey = QString::fromStdString(pelko::gateway::signJwt({{"role", "anon"}}, kSecret));
        client = std::make_shared<SupabaseClient>(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), anonKey);
        QCoro::waitFor(deviceA.initializePersistedState(&storeA));
        QCoro::waitFor(deviceB->initializePersistedState(&storeB));
        walletOf(deviceA);
        walletOf(*deviceB);
        ToastOverlayModel::instance()->clear();
        WalletEntryServices::current() = WalletEntryServices{};
        WalletEntryServices::current().updateAllBalances = [](CVAppState *) -> QCoro::Task<> { co_return; };
        WalletScreensServices::current() = WalletScreensServices{};
        WalletScreensServices::current().updateBalances = [](CVAppState *) -> QCoro::Task<> { co_return; };
    }

    void TearDown() override
    {
        harness.reset();
        ContactFlowServices::current() = ContactFlowServices{};
        SyncFlowServices::current() = SyncFlowServices{};
        ContactsServices::current() = ContactsServices{};
        WalletEntryServices::current() = WalletEntryServices{};
        WalletScreensServices::current() = WalletScreensServices{};
        deviceB->setWallets({});
        deviceB->setCurrentWallet(nullptr);
        QCoro::waitFor(deviceB->flushWrites());
        client.reset();
        QCoreApplication::processEvents();
        gateway->stop();
    }

    // The flows run on `device` against the local backend; the password prompt answers at once.
    void use(CVAppState *device)
    {
        flows::endFailureEpisode();
        auto &f = ContactFlowServices::current();
        f = ContactFlowServices{};
        auto &sync = SyncFlowServices::current();
        sync = SyncFlowServices{};
        sync.state = device;
        sync.backend = client.get();
        sync.askForPhrase = [this, device](QString button, QString description) -> QCoro::Task<bool> {
            prompts << button + QStringLiteral(" / ") + description;
            device->setTempMnemonic(kPhrase);
            co_return true;
        };
        ContactsServices::current().state = device;
    }

    bool sync(CVAppState *device)
    {
        use(device);
        return QCoro::waitFor(flows::syncWalletInfo(QStringLiteral("Confirm your password to synchronize your contacts."), false));
    }

    // Device A's José, stored there and in the cloud copy, then taken over by device B.
    void shareJose(const QList<ContactAddressStructPtr> &addresses)
    {
        ASSERT_TRUE(sync(deviceB)) << "the second device's empty book is the first cloud copy";
        auto jose = std::make_shared<ContactStruct>();
        jose->setInternalId(QStringLiteral("joseId01")).setAlias(QStringLiteral("José")).setAddresses(addresses);
        deviceA.update([&] { deviceA.currentWallet()->setContacts(QList<ContactStructPtr>{jose}); });
        ASSERT_TRUE(sync(&deviceA));
        ASSERT_TRUE(sync(deviceB));
        ASSERT_EQ(deviceB->currentWallet()->contacts().size(), 1);
    }
    // The synchronisation the unlock runs: the cloud copy's settings are taken.
    pelko::services::CloudSyncResult unlockSync(CVAppState *device)
    {
        return QCoro::waitFor(pelko::services::syncWalletConfigs(device, kPhrase, false, false, false, false, client.get()));
    }
    // A new Ethereum address as a form gives it.
    static ContactAddressStructPtr entry(const QString &text)
    {
        auto a = std::make_shared<ContactAddressStruct>();
        a->setChain(Chains::Ethereum).setAddress(text);
        return a;
    }
    // "chain[x]" of each of the contact's addresses, x when deleted.
    static QStringList states(const ContactStructPtr &c)
    {
        QStringList out;
        for (const auto &a : c->addresses())
            out << enumName(a->chain().value_or(Chains::Bitcoin)) + (a->deleted() ? QStringLiteral("x") : QString());
        return out;
    }

    // The backend goes away (true) or comes back (false) for the flows that run from now on.
    void backendDown(bool down)
    {
        if (down && !reachable) {
            reachable = client;
            client = std::make_shared<SupabaseClient>(QUrl(QStringLiteral("http://127.0.0.1:1")), QStringLiteral("k"));
        } else if (!down && reachable) {
            client = std::exchange(reachable, nullptr);
        }
    }
    // Each contact as "alias{address chain[x], ...}", in the device's order.
    static QStringList book(CVAppState &device)
    {
        QStringList out;
        for (const auto &c : device.currentWallet()->contacts()) {
            QStringList texts;
            for (const auto &a : c->addresses())
                texts << a->address() + u' ' + enumName(a->chain().value_or(Chains::Bitcoin)) + (a->deleted() ? QStringLiteral("x") : QString());
            out << c->alias() + u'{' + texts.join(u',') + u'}';
        }
        return out;
    }
    static QMap<QString, QString> idsByName(CVAppState &device)
    {
        QMap<QString, QString> out;
        for (const auto &c : device.currentWallet()->contacts())
            out.insert(c->alias(), c->internalId());
        return out;
    }
    static ContactStructPtr person(const QString &id, const QString &alias, const QList<std::pair<QString, Chains>> &addresses)
    {
        QList<ContactAddressStructPtr> list;
        for (const auto &[text, chain] : addresses) {
            auto a = std::make_shared<ContactAddressStruct>();
            a->setChain(chain).setAddress(text);
            list << a;
        }
        auto c = std::make_shared<ContactStruct>();
        c->setInternalId(id).setAlias(alias).setAddresses(list);
        return c;
    }

    // On device B's page of the contact, deletes the address row `at` of the `rows` shown, as a
    // user does (its synchronisation asks for the password).
    void deleteAddressOnPageOfB(const QString &contactId, int at, int rows)
    {
        use(deviceB);
        ASSERT_TRUE(ui().mountRoute(QStringLiteral("/contactDetails?contactId=") + contactId, 390, 844));
        settle();
        const QList<QQuickItem *> menus = shownItems(ui().window()->contentItem(), QStringLiteral("addressMenuButton"));
        ASSERT_EQ(menus.size(), rows);
        ASSERT_TRUE(ui().clickItem(menus[at]));
        ASSERT_TRUE(ui().waitFor("addressOptions", 5000));
        settle();
        ASSERT_TRUE(ui().click("deleteAddress"));
        ASSERT_TRUE(ui().settleUntil(
            [&] { return shownItems(ui().window()->contentItem(), QStringLiteral("addressRow")).size() == rows - 1; }));
    }

    // The addresses the open contact page lists, as "text chain".
    QStringList listedOnPage()
    {
        QStringList out;
        QQuickItem *page = ui().find(QStringLiteral("contactDetailsPage"));
        auto *model = page ? qobject_cast<ContactDetailsPageModel *>(page->property("details").value<QObject *>()) : nullptr;
        if (!model)
            return {QStringLiteral("<no page>")};
        for (const auto &a : model->listedAddresses())
            out << a->address() + u' ' + enumName(a->chain().value_or(Chains::Bitcoin));
        return out;
    }
    int rowsShown() { return int(shownItems(ui().window()->contentItem(), QStringLiteral("addressRow")).size()); }

    // The cloud copy's columns as the backend holds them.
    pelko::services::SealedCopy sealedCopy()
    {
        const QJsonValue rows = QCoro::waitFor(client->rpc(
            QStringLiteral("getwalletconfigs"), QJsonObject{{QStringLiteral("get_id"), pelko::services::hashAddressAsWalletId(kAddress)}}));
        const QJsonObject row = rows.toArray().first().toObject();
        return {row.value(QStringLiteral("data")).toString(), row.value(QStringLiteral("iv")).toString(),
                row.value(QStringLiteral("tag")).toString()};
    }
    // What the cloud copy holds, read with the wallet's phrase.
    pelko::services::CloudPayload cloudCopy()
    {
        const auto keys = pelko::services::CloudSyncKeys::fromPhrase(kPhrase.toStdString());
        return pelko::services::decodeCloudPayload(pelko::services::openCloudCopy(keys.key, sealedCopy()));
    }
    // Files a copy under the wallet's id as another version or owner might have: `plain` sealed
    // under `phrase`'s key, with that phrase's owner proof.
    void fileCopy(const QString &phrase, const QByteArray &plain)
    {
        const auto keys = pelko::services::CloudSyncKeys::fromPhrase(phrase.toStdString());
        const auto sealed = pelko::services::sealCloudCopy(keys.key, plain);
        const QJsonObject args{{QStringLiteral("id"), pelko::services::hashAddressAsWalletId(kAddress)},
                               {QStringLiteral("data"), sealed.data},
                               {QStringLiteral("iv"), sealed.iv},
                               {QStringLiteral("tag"), sealed.tag},
                               {QStringLiteral("owner_proof"), keys.ownerProof}};
        QCoro::waitFor(client->rpc(QStringLiteral("addwalletconfigs"), args));
    }
    // Changes the device's fiat currency as its chooser does (marked as not yet synchronised).
    static void chooseFiat(CVAppState *device, Fiats fiat)
    {
        settings::changeCurrentSettings(device, [fiat](ConfigDataStruct &s) { s.setDefaultFiat(fiat); });
    }

    UiHarness &ui() { return harness.get(); }
    void settle() { ui().rest(150); }
    std::shared_ptr<SupabaseClient> reachable;

    LazyHarness harness;
};

TEST_F(TwoDevices, AContactAddedOnOneDeviceShowsOnTheOtherAndItsDeletionComesBack)
{
    ASSERT_TRUE(sync(deviceB)) << "the second device's empty book is the first cloud copy";

    // Device A adds José and synchronises, as saving a new contact does.
    auto btc = std::make_shared<ChainDataStruct>();
    btc->setId(Chains::Bitcoin).setName(QStringLiteral("Bitcoin"));
    deviceA.update([&] {
        deviceA.updateWalletsAtIndex(0, [&](WalletStructPtr w) {
            w->updateContacts([&](QList<ContactStructPtr> &list) {
                list.append(createContact(QStringLiteral("José"), QStringLiteral("bc1qjose0000000000000"), *btc, QStringLiteral("joseId01")));
            });
            return w;
        });
    });
    ASSERT_TRUE(sync(&deviceA));
    EXPECT_TRUE(storeA.entries.value(QStringLiteral("wallet")).contains(QStringLiteral("joseId01")));

    // Device B's list is empty until its own synchronisation (the unlock's) brings José.
    use(deviceB);
    ASSERT_TRUE(ui().mountRoute(QStringLiteral("Contacts"), 390, 844));
    settle();
    EXPECT_EQ(ui().text("contactsEmptyText"), "You have no contacts at the moment.");
    ASSERT_TRUE(sync(deviceB));
    settle();
    EXPECT_EQ(ui().text("contactAlias"), QStringLiteral("José"));

    // Deleting it on device B's contact page goes through the password to the cloud copy.
    prompts.clear();
    ASSERT_TRUE(ui().click("contactRow"));
    ASSERT_TRUE(ui().waitFor("contactDetailsPage", 5000));
    settle();
    ASSERT_TRUE(ui().click("topBarRight"));
    ASSERT_TRUE(ui().waitFor("deleteContact", 5000));
    ASSERT_TRUE(ui().click("deleteContact"));
    ASSERT_TRUE(ui().waitUntil([] { return CVRouter::instance()->topRouteName() == "Contacts"; }, 20000));
    EXPECT_EQ(prompts, QStringList{"Sync / Confirm your password to synchronize your contacts."});
    settle();
    EXPECT_EQ(ui().text("contactsEmptyText"), "You have no contacts at the moment.");

    // Device A learns of the deletion at its next synchronisation; nothing is removed.
    ASSERT_TRUE(sync(&deviceA));
    const auto contacts = deviceA.currentWallet()->contacts();
    ASSERT_EQ(contacts.size(), 1);
    EXPECT_EQ(contacts[0]->alias(), QStringLiteral("José"));
    EXPECT_TRUE(contacts[0]->deleted());
    EXPECT_TRUE(storeA.entries.value(QStringLiteral("wallet")).contains(QStringLiteral("deleted")));
}

TEST_F(TwoDevices, OneTextOnTwoChainsIsTwoAddressesAndEachIsDeletedOnItsOwn)
{
    const QString x = QStringLiteral("0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed");
    auto entry = [&](Chains chain) {
        auto a = std::make_shared<ContactAddressStruct>();
        a->setChain(chain).setAddress(x);
        return a;
    };
    shareJose({entry(Chains::Ethereum), entry(Chains::Arbitrum)});
    EXPECT_EQ(states(deviceB->currentWallet()->contacts()[0]), (QStringList{"Ethereum", "Arbitrum"}));

    // Device B deletes the Arbitrum entry on José's page.
    prompts.clear();
    deleteAddressOnPageOfB(QStringLiteral("joseId01"), 1, 2);
    EXPECT_EQ(prompts, QStringList{"Sync / Confirm your password to synchronize your contacts."});

    // Device A's next synchronisation (the unlock's) deletes that entry only, and leaves the copy so.
    EXPECT_EQ(unlockSync(&deviceA).status, pelko::services::CloudSyncResult::Status::Synced);
    EXPECT_EQ(states(deviceA.currentWallet()->contacts()[0]), (QStringList{"Ethereum", "Arbitrumx"}));

    // Device A deletes the Ethereum entry; device B's page then shows none.
    deviceA.update([&] {
        QList<ContactStructPtr> list = deviceA.currentWallet()->contacts();
        updateContactsDeleteAddress(list, QStringLiteral("joseId01"), *entry(Chains::Ethereum));
    });
    ASSERT_TRUE(sync(&deviceA));
    EXPECT_EQ(unlockSync(deviceB).status, pelko::services::CloudSyncResult::Status::Synced);
    EXPECT_EQ(states(deviceB->currentWallet()->contacts()[0]), (QStringList{"Ethereumx", "Arbitrumx"}));
    use(deviceB);
    harness.reset();
    ASSERT_TRUE(ui().mountRoute(QStringLiteral("/contactDetails?contactId=joseId01"), 390, 844));
    settle();
    EXPECT_TRUE(shownItems(ui().window()->contentItem(), QStringLiteral("addressRow")).isEmpty());
}

TEST_F(TwoDevices, AContactDeletedWhileTheBackendIsDownReachesTheOtherDeviceLater)
{
    auto address = std::make_shared<ContactAddressStruct>();
    address->setChain(Chains::Bitcoin).setAddress(QStringLiteral("bc1qjose0000000000000"));
    shareJose({address});

    // The backend goes away; device B deletes José all the same.
    const auto reachable = client;
    client = std::make_shared<SupabaseClient>(QUrl(QStringLiteral("http://127.0.0.1:1")), QStringLiteral("k"));
    use(deviceB);
    ASSERT_TRUE(ui().mountRoute(QStringLiteral("/contactDetails?contactId=joseId01"), 390, 844));
    settle();
    ASSERT_TRUE(ui().click("topBarRight"));
    ASSERT_TRUE(ui().waitFor("deleteContact", 5000));
    ASSERT_TRUE(ui().click("deleteContact"));
    ASSERT_TRUE(ui().waitUntil([] { return CVRouter::instance()->topRouteName() == "Contacts"; }, 20000));
    // One line says the change waits on the device, no error toast beside it.
    EXPECT_EQ(shownToasts(), QStringList{flows::kSyncLaterText + QStringLiteral(" / ")});
    QCoro::waitFor(deviceB->flushWrites());
    const auto storedB = storeB.entries.value(QStringLiteral("wallet"));
    EXPECT_TRUE(storedB.contains(QStringLiteral("unsyncedContacts"))) << "remembered across a restart";

    // Back: device B's unlock sends the deletion, and device A learns of it.
    client = reachable;
    const auto sent = unlockSync(deviceB);
    EXPECT_EQ(sent.status, pelko::services::CloudSyncResult::Status::Synced) << sent.message.toStdString();
    EXPECT_TRUE(sent.uploaded);
    EXPECT_FALSE(deviceB->currentWallet()->unsyncedContacts());
    EXPECT_TRUE(deviceB->currentWallet()->contacts()[0]->deleted());
    ASSERT_TRUE(sync(&deviceA));
    EXPECT_TRUE(deviceA.currentWallet()->contacts()[0]->deleted());
}

TEST_F(TwoDevices, AnOlderCopyIsMergedByContentOnBothDevices)
{
    const QString ann = QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");
    const QString bob = QStringLiteral("bc1qc7slrfxkknqcq2jevvvkdgvrt8080852dfjewde450xdlk4ugp7szw5tk9");
    const QString cid = QStringLiteral("bc1qwqdg6squsna38e46795at95yu9atm8azzmyvckulcc7kytlcckxswvvzej");
    const QString cid2 = QStringLiteral("0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed");
    auto address = [](const QString &text, std::optional<Chains> chain) {
        auto a = std::make_shared<ContactAddressStruct>();
        a->setChain(chain).setAddress(text);
        return a;
    };
    auto contact = [](std::optional<QString> id, const QString &alias, QList<ContactAddressStructPtr> addresses) {
        auto c = std::make_shared<ContactStruct>();
        c->setInternalId(id).setAlias(alias).setAddresses(addresses);
        return c;
    };

    // The copy an older version left: two contacts under one id, one without id, an address
    // without chain.
    fileCopy(kPhrase, pelko::services::buildCloudPayload(
                          {contact(QStringLiteral("a"), QStringLiteral("Ann"), {address(ann, std::nullopt)}),
                           contact(QStringLiteral("a"), QStringLiteral("Bob"), {address(bob, Chains::Bitcoin)}),
                           contact(std::nullopt, QStringLiteral("Cid"), {address(cid, Chains::Bitcoin)})},
                          ConfigDataStruct()));
    // Device A holds the two in the other order and Cid with one more address; device B only Bob.
    deviceA.currentWallet()->setContacts(QList<ContactStructPtr>{
        contact(QStringLiteral("a"), QStringLiteral("Bob"), {address(bob, Chains::Bitcoin)}),
        contact(QStringLiteral("a"), QStringLiteral("Ann"), {address(ann, Chains::Bitcoin)}),
        contact(QString(), QStringLiteral("Cid"), {address(cid, Chains::Bitcoin), address(cid2, Chains::Ethereum)})});
    deviceB->currentWallet()->setContacts(
        QList<ContactStructPtr>{contact(QStringLiteral("a"), QStringLiteral("Bob"), {address(bob, Chains::Bitcoin)})});

    // Each contact with its own addresses, once, under an id of its own.
    auto book = [](CVAppState &device) {
        QStringList out;
        QSet<QString> ids;
        for (const auto &c : device.currentWallet()->contacts()) {
            QStringList texts;
            for (const auto &a : c->addresses())
                texts << a->address().left(8) + u'@' + (a->chain() ? enumName(*a->chain()) : QStringLiteral("-"));
            out << c->alias() + u'{' + texts.join(u',') + u'}';
            ids.insert(c->internalId());
        }
        EXPECT_EQ(ids.size(), out.size());
        EXPECT_FALSE(ids.contains(QString()));
        out.sort();
        return out;
    };
    const QStringList expected{QStringLiteral("Ann{bc1qar0s@Bitcoin}"), QStringLiteral("Bob{bc1qc7sl@Bitcoin}"),
                               QStringLiteral("Cid{0x5aAeb6@Ethereum,bc1qwqdg@Bitcoin}")};
    ASSERT_TRUE(sync(&deviceA));
    EXPECT_EQ(book(deviceA), expected);
    ASSERT_TRUE(sync(deviceB));
    EXPECT_EQ(book(*deviceB), expected);
    auto ids = [](CVAppState &device) {
        QMap<QString, QString> out;
        for (const auto &c : device.currentWallet()->contacts())
            out.insert(c->alias(), c->internalId());
        return out;
    };
    EXPECT_EQ(ids(deviceA), ids(*deviceB));

    // Repaired once: the next synchronisations leave the copy and both books as they are.
    const auto again = unlockSync(&deviceA);
    EXPECT_EQ(again.status, pelko::services::CloudSyncResult::Status::Synced) << again.message.toStdString();
    EXPECT_FALSE(again.uploaded);
    EXPECT_EQ(book(deviceA), expected);
    EXPECT_FALSE(unlockSync(deviceB).uploaded);
    EXPECT_EQ(book(*deviceB), expected);

    // Device B's list page shows the three, each once.
    use(deviceB);
    ASSERT_TRUE(ui().mountRoute(QStringLiteral("Contacts"), 390, 844));
    settle();
    EXPECT_EQ(shownItems(ui().window()->contentItem(), QStringLiteral("contactRow")).size(), 3);
}

TEST_F(TwoDevices, OneIdOnTwoPeopleWithASharedAddressStaysTwoPeopleOnBothDevices)
{
    const QString ann = QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");
    const QString bob = QStringLiteral("bc1qc7slrfxkknqcq2jevvvkdgvrt8080852dfjewde450xdlk4ugp7szw5tk9");
    const QString shared = QStringLiteral("0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed");
    // Device A's Ann reached the copy; device B holds Bob under the same id (an older version's
    // repeated id), both with one address in common.
    deviceA.currentWallet()->setContacts(
        QList<ContactStructPtr>{person(QStringLiteral("x"), QStringLiteral("Ann"), {{ann, Chains::Bitcoin}, {shared, Chains::Ethereum}})});
    ASSERT_TRUE(sync(&deviceA));
    deviceB->currentWallet()->setContacts(
        QList<ContactStructPtr>{person(QStringLiteral("x"), QStringLiteral("Bob"), {{bob, Chains::Bitcoin}, {shared, Chains::Ethereum}})});

    const QStringList expected{QStringLiteral("Ann{%1 Bitcoin,%2 Ethereum}").arg(ann, shared),
                               QStringLiteral("Bob{%1 Bitcoin,%2 Ethereum}").arg(bob, shared)};
    auto sorted = [](QStringList list) {
        list.sort();
        return list;
    };
    // Synchronised back and forth, each device keeps both people, each with their own addresses,
    // and no name changes from one synchronisation to the next.
    ASSERT_TRUE(sync(deviceB));
    EXPECT_EQ(sorted(book(*deviceB)), expected);
    const QMap<QString, QString> idsB = idsByName(*deviceB);
    EXPECT_EQ(idsB.value(QStringLiteral("Ann")), QStringLiteral("x")) << "the copy's contact keeps its id";
    EXPECT_NE(idsB.value(QStringLiteral("Bob")), QStringLiteral("x"));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(sync(&deviceA));
        EXPECT_EQ(sorted(book(deviceA)), expected);
        ASSERT_TRUE(sync(deviceB));
        EXPECT_EQ(sorted(book(*deviceB)), expected);
        EXPECT_EQ(idsByName(deviceA), idsB);
        EXPECT_EQ(idsByName(*deviceB), idsB);
    }
    EXPECT_FALSE(unlockSync(&deviceA).uploaded) << "settled: nothing more to send";

    // Device B's page of Bob shows Bob, not Ann.
    use(deviceB);
    ASSERT_TRUE(ui().mountRoute(QStringLiteral("/contactDetails?contactId=") + idsB.value(QStringLiteral("Bob")), 390, 844));
    settle();
    EXPECT_EQ(ui().text("contactAliasTitle"), QStringLiteral("Bob"));
}

TEST_F(TwoDevices, OneAddressInTwoSpellingsIsOneEntryAndItsDeletionInEitherReachesTheOther)
{
    const QString e1 = QStringLiteral("0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed");
    const QString e2 = QStringLiteral("0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359");
    ASSERT_TRUE(sync(deviceB)) << "the second device's empty book is the first cloud copy";
    // Both devices add Ann with the same two addresses, each spelling them its own way, while
    // neither has seen the other's.
    deviceA.currentWallet()->setContacts(QList<ContactStructPtr>{
        person(QStringLiteral("annA"), QStringLiteral("Ann"), {{e1.toLower(), Chains::Ethereum}, {e2, Chains::Ethereum}})});
    deviceB->currentWallet()->setContacts(QList<ContactStructPtr>{
        person(QStringLiteral("annB"), QStringLiteral("Ann"), {{e1, Chains::Ethereum}, {e2.toLower(), Chains::Ethereum}})});
    ASSERT_TRUE(sync(&deviceA));
    ASSERT_TRUE(sync(deviceB));
    ASSERT_TRUE(sync(&deviceA));
    // One contact, each address once, spelt as each device spells it.
    EXPECT_EQ(book(deviceA), QStringList{QStringLiteral("Ann{%1 Ethereum,%2 Ethereum}").arg(e1.toLower(), e2)});
    EXPECT_EQ(book(*deviceB), QStringList{QStringLiteral("Ann{%1 Ethereum,%2 Ethereum}").arg(e1, e2.toLower())});
    const QString id = deviceA.currentWallet()->contacts()[0]->internalId();
    EXPECT_EQ(deviceB->currentWallet()->contacts()[0]->internalId(), id);

    // Device B deletes the first on Ann's page, in its spelling; device A's entry is deleted.
    prompts.clear();
    deleteAddressOnPageOfB(id, 0, 2);
    EXPECT_EQ(prompts, QStringList{"Sync / Confirm your password to synchronize your contacts."});
    EXPECT_EQ(unlockSync(&deviceA).status, pelko::services::CloudSyncResult::Status::Synced);
    EXPECT_EQ(book(deviceA), QStringList{QStringLiteral("Ann{%1 Ethereumx,%2 Ethereum}").arg(e1.toLower(), e2)});

    // Device A deletes the second in its spelling; device B's entry is deleted.
    deviceA.update([&] {
        QList<ContactStructPtr> list = deviceA.currentWallet()->contacts();
        updateContactsDeleteAddress(list, id, *person(id, QStringLiteral("Ann"), {{e2, Chains::Ethereum}})->addresses()[0]);
    });
    ASSERT_TRUE(sync(&deviceA));
    EXPECT_EQ(unlockSync(deviceB).status, pelko::services::CloudSyncResult::Status::Synced);
    EXPECT_EQ(book(*deviceB), QStringList{QStringLiteral("Ann{%1 Ethereumx,%2 Ethereumx}").arg(e1, e2.toLower())});
}

TEST_F(TwoDevices, AssetsHiddenOnEachDeviceWhileTheBackendIsDownAreHiddenOnBoth)
{
    ASSERT_TRUE(sync(deviceB));
    ASSERT_TRUE(sync(&deviceA));
    // Each device hides one asset on its shown-assets chooser while the backend is down.
    backendDown(true);
    auto hide = [&](CVAppState *device, Chains asset) {
        use(device);
        ToastOverlayModel::instance()->clear();
        ManageCryptoRowModel row;
        for (const auto &chain : device->supportedChains())
            if (chain->id() == asset)
                row.setChain(cvhandle::wrap(chain));
        row.toggle(false);
        // Stored on the device, and told once that it waits for the next synchronisation.
        EXPECT_TRUE(pelko::test::waitUntil([&] { return !shownToasts().isEmpty(); }));
        EXPECT_EQ(shownToasts(), QStringList{flows::kSyncLaterText + QStringLiteral(" / ")});
    };
    hide(&deviceA, Chains::Solana);
    hide(deviceB, Chains::Dash);
    backendDown(false);

    // Synchronised, in either order and again: both changes on both devices and in the copy.
    auto hidden = [](const QList<ChainDataStructPtr> &list) {
        QStringList out;
        for (const auto &chain : list)
            if (!chain->isSelected())
                out << enumName(*chain->id());
        out.sort();
        return out;
    };
    const QStringList both{QStringLiteral("Dash"), QStringLiteral("Solana")};
    ASSERT_TRUE(sync(deviceB));
    ASSERT_TRUE(sync(&deviceA));
    ASSERT_TRUE(sync(deviceB));
    for (CVAppState *device : {&deviceA, deviceB}) {
        EXPECT_EQ(hidden(device->currentWallet()->settings()->supportedChains()), both);
        EXPECT_EQ(hidden(device->supportedChains()), both) << "the screens show what the settings hold";
        EXPECT_TRUE(device->currentWallet()->unsyncedSettingsFields().isEmpty());
    }
    EXPECT_EQ(hidden(cloudCopy().settings->supportedChains()), both);
}

TEST_F(TwoDevices, AContactPageShowsWhatTheWalletHoldsAcrossASynchronisation)
{
    const QString x = QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");
    const QString y = QStringLiteral("0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed");
    const QString z = QStringLiteral("0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359");
    const QString w = QStringLiteral("bc1qc7slrfxkknqcq2jevvvkdgvrt8080852dfjewde450xdlk4ugp7szw5tk9");
    shareJose(person(QString(), QString(), {{x, Chains::Bitcoin}, {y, Chains::Ethereum}})->addresses());

    use(deviceB);
    ASSERT_TRUE(ui().mountRoute(QStringLiteral("/contactDetails?contactId=joseId01"), 390, 844));
    settle();
    ASSERT_EQ(rowsShown(), 2);

    // Device A deletes one address and adds another.
    deviceA.update([&] {
        QList<ContactStructPtr> list = deviceA.currentWallet()->contacts();
        updateContactsDeleteAddress(list, QStringLiteral("joseId01"), *person(QString(), QString(), {{x, Chains::Bitcoin}})->addresses()[0]);
        updateContactsAddAddress(list, QStringLiteral("joseId01"), person(QString(), QString(), {{z, Chains::Ethereum}})->addresses()[0]);
    });
    ASSERT_TRUE(sync(&deviceA));
    use(deviceB);

    // Device B's next synchronisation replaces its records while the page is open: the page lists
    // what the wallet holds, the deleted address no more.
    ASSERT_EQ(unlockSync(deviceB).status, pelko::services::CloudSyncResult::Status::Synced);
    settle();
    const QStringList both{z + QStringLiteral(" Ethereum"), y + QStringLiteral(" Ethereum")};
    EXPECT_EQ(listedOnPage(), both);
    EXPECT_EQ(rowsShown(), 2);

    // An address saved from the page is listed at once, and only once on both devices.
    auto entry = person(QString(), QString(), {{w, Chains::Bitcoin}})->addresses()[0];
    ASSERT_EQ(QCoro::waitFor(contacts::saveNewAddress(QStringLiteral("joseId01"), entry)), contacts::SaveOutcome::Saved);
    settle();
    EXPECT_EQ(listedOnPage(), QStringList{w + QStringLiteral(" Bitcoin")} + both);
    ASSERT_TRUE(sync(&deviceA));
    for (CVAppState *device : {&deviceA, deviceB}) {
        int live = 0;
        for (const auto &a : device->currentWallet()->contacts()[0]->addresses())
            live += a->address() == w && !a->deleted();
        EXPECT_EQ(live, 1);
    }

    // Device A deletes José: device B's page says so and goes to the list.
    ToastOverlayModel::instance()->clear();
    deviceA.update([&] {
        QList<ContactStructPtr> list = deviceA.currentWallet()->contacts();
        updateContactsDeleteContact(list, QStringLiteral("joseId01"));
    });
    ASSERT_TRUE(sync(&deviceA));
    use(deviceB);
    ASSERT_EQ(unlockSync(deviceB).status, pelko::services::CloudSyncResult::Status::Synced);
    ASSERT_TRUE(ui().waitUntil([] { return CVRouter::instance()->topRouteName() == "Contacts"; }, 20000));
    EXPECT_EQ(shownToasts(), QStringList{ContactDetailsPageModel::kContactGone + QStringLiteral(" / ")});
}

TEST_F(TwoDevices, AContactPageFollowsItsContactToTheIdAMergeGaveIt)
{
    const QString e1 = QStringLiteral("0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed");
    ASSERT_TRUE(sync(deviceB)) << "the second device's empty book is the first cloud copy";
    // Both devices add Ann while neither has seen the other's; device A's reaches the copy first.
    deviceA.currentWallet()->setContacts(QList<ContactStructPtr>{person(QStringLiteral("annA"), QStringLiteral("Ann"), {{e1, Chains::Ethereum}})});
    deviceB->currentWallet()->setContacts(QList<ContactStructPtr>{person(QStringLiteral("annB"), QStringLiteral("Ann"), {{e1, Chains::Ethereum}})});
    ASSERT_TRUE(sync(&deviceA));

    // Device B's page of its Ann is open when its synchronisation makes her the copy's Ann.
    use(deviceB);
    ASSERT_TRUE(ui().mountRoute(QStringLiteral("/contactDetails?contactId=annB"), 390, 844));
    settle();
    ASSERT_EQ(rowsShown(), 1);
    ASSERT_EQ(unlockSync(deviceB).status, pelko::services::CloudSyncResult::Status::Synced);
    settle();
    ASSERT_EQ(idsByName(*deviceB).value(QStringLiteral("Ann")), QStringLiteral("annA"));
    EXPECT_EQ(ui().text("contactAliasTitle"), QStringLiteral("Ann"));
    EXPECT_EQ(rowsShown(), 1);

    // Deleting her there deletes her, and device A learns of it.
    ASSERT_TRUE(ui().click("topBarRight"));
    ASSERT_TRUE(ui().waitFor("deleteContact", 5000));
    ASSERT_TRUE(ui().click("deleteContact"));
    ASSERT_TRUE(ui().waitUntil([] { return CVRouter::instance()->topRouteName() == "Contacts"; }, 20000));
    EXPECT_TRUE(deviceB->currentWallet()->contacts()[0]->deleted());
    ASSERT_TRUE(sync(&deviceA));
    EXPECT_TRUE(deviceA.currentWallet()->contacts()[0]->deleted());
}

// B added an address to Ann, deleted it and synchronised; A, not synchronised since, typed the same
// address (in the other letter case) while the backend was down. A's next synchronisation keeps
// it and sends it, and B receives it: the deletion was of B's own entry.
TEST_F(TwoDevices, AnAddressTypedHereOutlivesTheOtherDevicesDeletionOfItsOwnEntry)
{
    const QString w = QStringLiteral("0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed");
    shareJose({entry(QStringLiteral("0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359"))});

    // The live entry of `w` (in either spelling) in the device's José, if any.
    auto liveEntry = [&](CVAppState &device) {
        ContactAddressStructPtr found;
        for (const auto &a : device.currentWallet()->contacts()[0]->addresses())
            if (comparableAddress(a->address()) == w.toLower() && !a->deleted())
                found = a;
        return found;
    };
    auto live = [&](CVAppState &device) {
        int n = 0;
        for (const auto &a : device.currentWallet()->contacts()[0]->addresses())
            n += comparableAddress(a->address()) == w.toLower() && !a->deleted();
        return n;
    };

    use(deviceB);
    ASSERT_EQ(QCoro::waitFor(contacts::saveNewAddress(QStringLiteral("joseId01"), entry(w))), contacts::SaveOutcome::Saved);
    ASSERT_TRUE(liveEntry(*deviceB));
    ASSERT_EQ(QCoro::waitFor(contacts::saveDeletedAddress(QStringLiteral("joseId01"), *liveEntry(*deviceB))),
              contacts::SaveOutcome::Saved);
    ASSERT_EQ(live(*deviceB), 0);

    backendDown(true);
    use(&deviceA);
    ASSERT_EQ(QCoro::waitFor(contacts::saveNewAddress(QStringLiteral("joseId01"), entry(w.toLower()))),
              contacts::SaveOutcome::Saved);
    backendDown(false);

    const auto sent = unlockSync(&deviceA);
    EXPECT_EQ(sent.status, pelko::services::CloudSyncResult::Status::Synced) << sent.message.toStdString();
    EXPECT_TRUE(sent.uploaded);
    EXPECT_EQ(live(deviceA), 1) << book(deviceA).join(u'|').toStdString();
    EXPECT_EQ(unlockSync(deviceB).status, pelko::services::CloudSyncResult::Status::Synced);
    EXPECT_EQ(live(*deviceB), 1) << book(*deviceB).join(u'|').toStdString();

    // Sent, it is the copy's now: a deletion on B reaches it on A.
    use(deviceB);
    ASSERT_TRUE(liveEntry(*deviceB));
    ASSERT_EQ(QCoro::waitFor(contacts::saveDeletedAddress(QStringLiteral("joseId01"), *liveEntry(*deviceB))),
              contacts::SaveOutcome::Saved);
    EXPECT_EQ(unlockSync(&deviceA).status, pelko::services::CloudSyncResult::Status::Synced);
    EXPECT_EQ(live(deviceA), 0) << book(deviceA).join(u'|').toStdString();
}

// Device A's upload of a new fiat currency reaches the relay before the backend; the relay loses
// its answer (the backend took it) or the request itself (the backend never saw it). At A's next
// run, what the copy holds settles A's mark: the value A sent, or B's later change, stands; the
// copy as it was before the upload means the change never landed, and A's value is sent again.
TEST_F(TwoDevices, AnUploadWhoseAnswerWasLostIsSettledByWhatTheCopyHolds)
{
    using Lose = pelko::test::LossyRelay::Lose;
    struct Case
    {
        const char *name;
        Lose lose;
        std::optional<Fiats> laterOnB;  // B's choice before A's next run
        Fiats settled;
    };
    // Both devices start on NZD; A chooses EUR.
    const Case cases[] = {
        {"the answer lost, then a later change on the other device", Lose::Answer, Fiats::CHF, Fiats::CHF},
        {"the answer lost, nothing changed since", Lose::Answer, std::nullopt, Fiats::EUR},
        {"the answer lost, then the value from before chosen again on the other device", Lose::Answer, Fiats::NZD,
         Fiats::NZD},
        {"the request lost", Lose::Request, std::nullopt, Fiats::EUR},
        {"the request lost, then a later change on the other device", Lose::Request, Fiats::CHF, Fiats::CHF},
    };
    pelko::pgtest::Connection admin(db.conninfo());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(admin.exec("delete from wallet_configs").ok);
        walletOf(deviceA);
        walletOf(*deviceB);
        ASSERT_TRUE(sync(deviceB));
        chooseFiat(&deviceA, Fiats::NZD);
        ASSERT_TRUE(sync(&deviceA));
        ASSERT_TRUE(sync(deviceB));
        ASSERT_EQ(deviceB->currentWallet()->settings()->defaultFiat(), Fiats::NZD);

        chooseFiat(&deviceA, Fiats::EUR);
        pelko::test::LossyRelay relay(quint16(port), QStringLiteral("updatewalletconfigs"), c.lose);
        QString storedAtUpload;
        relay.onCall = [&] { storedAtUpload = storeA.entries.value(QStringLiteral("wallet")); };
        const auto direct = std::exchange(client, std::make_shared<SupabaseClient>(QUrl(relay.url()), anonKey));
        EXPECT_FALSE(sync(&deviceA));
        client = direct;
        ASSERT_GE(relay.lost(), 1);
        // Were A to stop here, the store would tell the next run what the upload carried.
        EXPECT_TRUE(storedAtUpload.contains(QStringLiteral("sentSettings")));
        EXPECT_EQ(deviceA.currentWallet()->settings()->defaultFiat(), Fiats::EUR);

        if (c.laterOnB) {
            ASSERT_TRUE(sync(deviceB));
            chooseFiat(deviceB, *c.laterOnB);
            ASSERT_TRUE(sync(deviceB));
        }
        const auto next = unlockSync(&deviceA);
        EXPECT_EQ(next.status, pelko::services::CloudSyncResult::Status::Synced) << next.message.toStdString();
        ASSERT_TRUE(sync(deviceB));
        EXPECT_EQ(deviceA.currentWallet()->settings()->defaultFiat(), c.settled);
        EXPECT_EQ(deviceB->currentWallet()->settings()->defaultFiat(), c.settled);
        EXPECT_EQ(cloudCopy().settings->defaultFiat(), c.settled);
        EXPECT_TRUE(deviceA.currentWallet()->unsyncedSettingsFields().isEmpty());
        EXPECT_FALSE(deviceA.currentWallet()->hasSentSettings());
    }
}

// A's upload of an address typed there lands, and the relay loses its answer. B, which received
// the address, deletes it. At A's next run the copy holds what A sent: the address is the copy's,
// and B's deletion stands on both devices, in whichever letter case A typed it.
TEST_F(TwoDevices, ADeletionOfAnAddressWhoseUploadLandedUnansweredStaysADeletion)
{
    const QString w = QStringLiteral("0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed");
    auto live = [&](CVAppState &device) {
        QList<ContactAddressStructPtr> out;
        for (const auto &a : device.currentWallet()->contacts()[0]->addresses())
            if (comparableAddress(a->address()) == w.toLower() && !a->deleted())
                out << a;
        return out;
    };
    const QString spellings[] = {w, w.toLower()};
    pelko::pgtest::Connection admin(db.conninfo());
    for (const QString &typed : spellings) {
        SCOPED_TRACE(typed.toStdString());
        ASSERT_TRUE(admin.exec("delete from wallet_configs").ok);
        walletOf(deviceA);
        walletOf(*deviceB);
        shareJose({entry(QStringLiteral("0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359"))});

        // Typed on A while the backend is down, then sent through the relay that loses the answer.
        backendDown(true);
        use(&deviceA);
        ASSERT_EQ(QCoro::waitFor(contacts::saveNewAddress(QStringLiteral("joseId01"), entry(typed))),
                  contacts::SaveOutcome::Saved);
        backendDown(false);
        pelko::test::LossyRelay relay(quint16(port), QStringLiteral("updatewalletconfigs"), pelko::test::LossyRelay::Lose::Answer);
        const auto direct = std::exchange(client, std::make_shared<SupabaseClient>(QUrl(relay.url()), anonKey));
        EXPECT_FALSE(sync(&deviceA));
        client = direct;
        ASSERT_GE(relay.lost(), 1);

        // B receives it and deletes it.
        ASSERT_EQ(unlockSync(deviceB).status, pelko::services::CloudSyncResult::Status::Synced);
        ASSERT_EQ(live(*deviceB).size(), 1) << book(*deviceB).join(u'|').toStdString();
        use(deviceB);
        ASSERT_EQ(QCoro::waitFor(contacts::saveDeletedAddress(QStringLiteral("joseId01"), *live(*deviceB).first())),
                  contacts::SaveOutcome::Saved);

        const auto next = unlockSync(&deviceA);
        EXPECT_EQ(next.status, pelko::services::CloudSyncResult::Status::Synced) << next.message.toStdString();
        EXPECT_TRUE(live(deviceA).isEmpty()) << book(deviceA).join(u'|').toStdString();
        EXPECT_EQ(unlockSync(deviceB).status, pelko::services::CloudSyncResult::Status::Synced);
        EXPECT_TRUE(live(*deviceB).isEmpty()) << book(*deviceB).join(u'|').toStdString();
        for (const auto &a : cloudCopy().contacts[0]->addresses())
            EXPECT_FALSE(comparableAddress(a->address()) == w.toLower() && !a->deleted()) << "the copy holds it live";
    }
}

// A wallet list whose sync marks were damaged (as disks and older versions damage them) next to an
// undamaged wallet. The marks of the fixture say that the device's EUR and its address of José are
// changes the copy lacks; the copy holds GBP and that address deleted. A mark present in a form
// that does not read counts as set: the load reads both wallets, says once that the wallet's sync
// record is kept as stored, writes it back as it was beside the other wallet's record, and the
// next synchronisation keeps the device's changes and sends them. An absent mark is nothing
// unsynced, as an older version's record.
TEST_F(TwoDevices, AStoredSyncMarkThatDoesNotReadCountsAsSetAndCostsNoWallet)
{
    const QString x = QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");
    struct Case
    {
        const char *name;
        std::optional<QJsonValue> mark;  // stored as unsyncedContacts and unsyncedSettings; none: absent
        bool kept;                       // the device's changes stand
        bool repaired;                   // the user is told of a sync record kept as stored
    };
    const Case cases[] = {
        {"the text true", QJsonValue(QStringLiteral("true")), true, false},
        {"the text 1", QJsonValue(QStringLiteral("1")), true, true},
        {"the text yes", QJsonValue(QStringLiteral("yes")), true, true},
        {"the text [", QJsonValue(QStringLiteral("[")), true, true},
        {"a JSON true", QJsonValue(true), true, true},
        {"a JSON false", QJsonValue(false), true, true},
        {"a number", QJsonValue(1), true, true},
        {"an array", QJsonValue(QJsonArray{QStringLiteral("defaultFiat")}), true, true},
        {"absent", std::nullopt, false, false},
    };
    auto liveX = [&](const QList<ContactStructPtr> &contacts) {
        int n = 0;
        for (const auto &a : contacts.value(0) ? contacts[0]->addresses() : QList<ContactAddressStructPtr>{})
            n += a->address() == x && !a->deleted();
        return n;
    };
    pelko::pgtest::Connection admin(db.conninfo());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(admin.exec("delete from wallet_configs").ok);
        ConfigDataStruct gbp;
        gbp.setDefaultFiat(Fiats::GBP);
        auto gone = person(QStringLiteral("joseId01"), QStringLiteral("José"), {{x, Chains::Bitcoin}});
        gone->addresses()[0]->setDeleted(true);
        fileCopy(kPhrase, pelko::services::buildCloudPayload({gone}, gbp));

        // Stored by an older version: no origin on the address, no settings field names.
        WalletStructPtr main = walletOf(deviceA);
        main->updateSettings([](ConfigDataStruct &s) { s.setDefaultFiat(Fiats::EUR); });
        main->setContacts(QList<ContactStructPtr>{person(QStringLiteral("joseId01"), QStringLiteral("José"), {{x, Chains::Bitcoin}})});
        QJsonObject damaged = QJsonDocument::fromJson(main->serialize().toUtf8()).object();
        for (const char *key : {"unsyncedContacts", "unsyncedSettings"}) {
            if (c.mark)
                damaged.insert(QLatin1String(key), *c.mark);
            else
                damaged.remove(QLatin1String(key));
        }
        auto spare = std::make_shared<WalletStruct>();
        spare->setAlias(QStringLiteral("Spare")).setSettings(std::make_shared<ConfigDataStruct>());
        storeA.entries.insert(CVAppState::walletListKey,
                              QString::fromUtf8(QJsonDocument(QJsonArray{QString::fromUtf8(QJsonDocument(damaged).toJson()),
                                                                         spare->serialize()})
                                                    .toJson()));
        deviceA.setWallets({});
        deviceA.setCurrentWalletIndex(0);
        ToastOverlayModel::instance()->clear();
        auto stored = [&] {
            QList<QJsonObject> out;
            for (const QJsonValue &item : QJsonDocument::fromJson(storeA.entries.value(CVAppState::walletListKey).toUtf8()).array())
                out.append(QJsonDocument::fromJson(item.toString().toUtf8()).object());
            return out;
        };

        const QString failure = QCoro::waitFor(loadStoredWallets(&deviceA));
        // The device cannot store anything until its list reads: the rows after would wait.
        ASSERT_TRUE(failure.isEmpty()) << "the wallets did not load: " << failure.toStdString();
        ASSERT_EQ(deviceA.wallets().size(), 2);
        EXPECT_EQ(deviceA.wallets()[1]->alias(), QStringLiteral("Spare"));
        const QStringList told = shownToasts();
        if (c.repaired) {
            ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
            EXPECT_TRUE(told[0].contains(QStringLiteral("the sync record of the wallet \"Main\""))) << told[0].toStdString();
            EXPECT_FALSE(told[0].contains(QStringLiteral("keyring"), Qt::CaseInsensitive));
        } else {
            EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
        }
        // Told once, though the next start reads the same marks; each write gives them back as
        // they were stored, and leaves the other wallet as it was.
        ToastOverlayModel::instance()->clear();
        ASSERT_TRUE(QCoro::waitFor(loadStoredWallets(&deviceA)).isEmpty());
        EXPECT_TRUE(shownToasts().isEmpty()) << shownToasts().join(u'|').toStdString();
        QCoro::waitFor(deviceA.saveWallets());
        const QList<QJsonObject> back = stored();
        ASSERT_EQ(back.size(), 2);
        if (c.repaired) {
            for (const char *key : {"unsyncedContacts", "unsyncedSettings"})
                EXPECT_EQ(back[0].value(QLatin1String(key)), *c.mark) << key;
        }
        EXPECT_EQ(back[1], QJsonDocument::fromJson(spare->serialize().toUtf8()).object());

        const auto next = unlockSync(&deviceA);
        EXPECT_EQ(next.status, pelko::services::CloudSyncResult::Status::Synced) << next.message.toStdString();
        const WalletStructPtr after = deviceA.currentWallet();
        EXPECT_EQ(after->alias(), QStringLiteral("Main"));
        EXPECT_EQ(after->settings()->defaultFiat(), c.kept ? Fiats::EUR : Fiats::GBP);
        EXPECT_EQ(liveX(after->contacts()), c.kept ? 1 : 0) << book(deviceA).join(u'|').toStdString();
        const auto copy = cloudCopy();
        EXPECT_EQ(copy.settings->defaultFiat(), c.kept ? Fiats::EUR : Fiats::GBP);
        EXPECT_EQ(liveX(copy.contacts), c.kept ? 1 : 0);
    }
}

// A copy filed under the wallet's id that its phrase cannot read (another owner's, or damaged):
// two saves on the device keep their changes there, leave the copy as it is, and tell it once, in
// its own words, promising no later synchronisation.
TEST_F(TwoDevices, AnUnreadableCopyIsToldOnceInItsOwnWordsAndLeftAsItIs)
{
    struct Case
    {
        const char *name;
        QString phrase;
        QByteArray plain;
    };
    const Case cases[] = {
        {"another owner's copy", QStringLiteral("zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong"),
         pelko::services::buildCloudPayload({}, ConfigDataStruct())},
        {"a damaged copy", kPhrase, QByteArray("[\"not\", \"a payload\"")},
    };
    pelko::pgtest::Connection admin(db.conninfo());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(admin.exec("delete from wallet_configs").ok);
        walletOf(*deviceB);
        fileCopy(c.phrase, c.plain);
        const QString before = sealedCopy().data;
        use(deviceB);
        ToastOverlayModel::instance()->clear();

        auto btc = std::make_shared<ChainDataStruct>();
        btc->setId(Chains::Bitcoin).setName(QStringLiteral("Bitcoin"));
        EXPECT_EQ(QCoro::waitFor(contacts::saveNewContact(QStringLiteral("Ann"), kAddress, btc)), contacts::SaveOutcome::Saved);
        settings::SettingsChange made =
            settings::changeCurrentSettings(deviceB, [](ConfigDataStruct &s) { s.setDefaultFiat(Fiats::EUR); });
        EXPECT_EQ(QCoro::waitFor(settings::saveSettingsChange(QStringLiteral("Confirm your password to synchronize your default FIAT."),
                                                              std::move(made))),
                  settings::SaveOutcome::Stored);

        EXPECT_EQ(prompts.size(), 2) << "both saves tried";
        EXPECT_EQ(shownToasts(), QStringList{QStringLiteral("Error / ") + flows::kUnreadableCopyText});
        EXPECT_EQ(sealedCopy().data, before);
        EXPECT_TRUE(deviceB->currentWallet()->unsyncedContacts());
        EXPECT_EQ(deviceB->currentWallet()->unsyncedSettingsFields(), QStringList{QStringLiteral("defaultFiat")});
        prompts.clear();
    }
}

// With the backend down, what the user reads names no part of the machinery: the question about
// the copy and a synchronisation the user asked for each say they could not sync.
TEST_F(TwoDevices, AnOutageIsToldInPlainWords)
{
    backendDown(true);
    use(deviceB);
    deviceB->currentWallet()->setHasBeenAskedToSync(false);
    ToastOverlayModel::instance()->clear();
    QCoro::waitFor(flows::askForSynchronization());
    EXPECT_EQ(shownToasts(), QStringList{QStringLiteral("Error / ") + flows::kSyncFailedText});
    ToastOverlayModel::instance()->clear();
    EXPECT_FALSE(QCoro::waitFor(flows::syncWalletInfo(QStringLiteral("Confirm your password to synchronize your wallet."), false)));
    EXPECT_EQ(shownToasts(), QStringList{QStringLiteral("Error / ") + flows::kSyncFailedText});
}

} // namespace

// A stored sync switch in a form it cannot be read in counts as off: the unlock's synchronisation
// sends nothing (no cloud copy is made), the user is told once, by wallet and part, and asked
// again. A switch stored off sends nothing either, and so does a wallet whose accounts text was
// cut (it stops the list, named as such).
TEST_F(TwoDevices, AStoredSwitchThatDoesNotReadNeverSendsAndIsToldOnce)
{
    const QString told = QStringLiteral("Stored data kept / Some stored data could not be read: the sync choice of the "
                                        "wallet \"Main\". It is kept on this device as it was stored and is never "
                                        "written over; everything else works as usual. Cloud sync stays off for a "
                                        "wallet whose sync choice could not be read until you choose again.");
    struct Case
    {
        const char *name;
        const char *key;
        QJsonValue value;
        bool copyMade;     // what reaches the backend: a cloud copy
        bool toldOfIt;     // the toast above
        bool loads = true;
    };
    const Case cases[] = {
        {"switch on (control)", "cloudSynchronized", QStringLiteral("true"), true, false},
        {"switch off", "cloudSynchronized", QStringLiteral("false"), false, false},
        {"switch off as a JSON bool", "cloudSynchronized", false, false, true},
        {"switch on as a JSON bool", "cloudSynchronized", true, false, true},
        {"contacts switch a number", "syncContacts", 0, false, true},
        {"asked an array", "hasBeenAskedToSync", QJsonArray{}, false, true},
        {"switch off, accounts cut", "accounts", QStringLiteral("[\"{\\\"chain\\\":\\\"Bitc"), false, false, false},
    };
    pelko::pgtest::Connection admin(db.conninfo());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(admin.exec("delete from wallet_configs").ok);
        WalletStructPtr main = walletOf(deviceA);
        if (QLatin1String(c.key) == u"accounts")
            main->setCloudSynchronized(false);
        QJsonObject damaged = QJsonDocument::fromJson(main->serialize().toUtf8()).object();
        damaged.insert(QLatin1String(c.key), c.value);
        auto spare = std::make_shared<WalletStruct>();
        spare->setAlias(QStringLiteral("Spare")).setSettings(std::make_shared<ConfigDataStruct>());
        storeA.entries.insert(CVAppState::walletListKey,
                              QString::fromUtf8(QJsonDocument(QJsonArray{QString::fromUtf8(QJsonDocument(damaged).toJson()),
                                                                         spare->serialize()})
                                                    .toJson()));
        deviceA.setWallets({});
        deviceA.setCurrentWallet(nullptr);
        deviceA.setCurrentWalletIndex(0);
        ToastOverlayModel::instance()->clear();

        const QString failure = QCoro::waitFor(loadStoredWallets(&deviceA));
        if (!c.loads) {
            EXPECT_EQ(failure, QStringLiteral("the accounts of the wallet \"Main\" cannot be read"));
        } else {
            ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
            ASSERT_EQ(deviceA.wallets().size(), 2);
            EXPECT_EQ(shownToasts(), c.toldOfIt ? QStringList{told} : QStringList());
            if (c.toldOfIt) {
                EXPECT_FALSE(deviceA.currentWallet()->cloudSynchronized());
                EXPECT_FALSE(deviceA.currentWallet()->hasBeenAskedToSync()) << "asked again";
            }
            // The unlock's synchronisation.
            use(&deviceA);
            try {
                QCoro::waitFor(pelko::services::syncWalletConfigsOrThrow(&deviceA, kPhrase, client.get()));
            } catch (const std::exception &e) {
                ADD_FAILURE() << e.what();
            }
            // Told once: the next start says nothing of it, and the stored text is still there.
            ToastOverlayModel::instance()->clear();
            ASSERT_TRUE(QCoro::waitFor(loadStoredWallets(&deviceA)).isEmpty());
            EXPECT_TRUE(shownToasts().isEmpty()) << shownToasts().join(u'|').toStdString();
            const QJsonObject stored = QJsonDocument::fromJson(
                QJsonDocument::fromJson(storeA.entries.value(CVAppState::walletListKey).toUtf8()).array().at(0).toString().toUtf8()).object();
            EXPECT_EQ(stored.value(QLatin1String(c.key)), c.value);
        }
        const QJsonValue rows = QCoro::waitFor(client->rpc(
            QStringLiteral("getwalletconfigs"), QJsonObject{{QStringLiteral("get_id"), pelko::services::hashAddressAsWalletId(kAddress)}}));
        EXPECT_EQ(!rows.toArray().isEmpty(), c.copyMade) << "what reached the backend";
    }
}

// A setting changed and changed back on one device (CHF to GBP to CHF) is no change: the other
// device's later choice (AUD) stands on both and in the copy.
TEST_F(TwoDevices, ASettingChangedAndChangedBackSendsNothingOverTheOtherDevicesLaterChoice)
{
    ASSERT_TRUE(sync(deviceB));
    ASSERT_TRUE(sync(&deviceA));
    chooseFiat(&deviceA, Fiats::CHF);
    ASSERT_TRUE(sync(&deviceA));
    ASSERT_TRUE(sync(deviceB));
    ASSERT_EQ(deviceB->currentWallet()->settings()->defaultFiat(), Fiats::CHF);

    // Offline on A: there and back.
    chooseFiat(&deviceA, Fiats::GBP);
    EXPECT_EQ(deviceA.currentWallet()->unsyncedSettingsFields(), QStringList{QStringLiteral("defaultFiat")});
    chooseFiat(&deviceA, Fiats::CHF);
    EXPECT_TRUE(deviceA.currentWallet()->unsyncedSettingsFields().isEmpty()) << "a net change of nothing";
    // Stored so, and read so at the next start.
    use(&deviceA);
    QCoro::waitFor(pelko::services::setWallets(&deviceA, deviceA.wallets()));

    chooseFiat(deviceB, Fiats::AUD);
    ASSERT_TRUE(sync(deviceB));
    ASSERT_TRUE(sync(&deviceA));
    ASSERT_TRUE(sync(deviceB));
    EXPECT_EQ(deviceA.currentWallet()->settings()->defaultFiat(), Fiats::AUD);
    EXPECT_EQ(deviceB->currentWallet()->settings()->defaultFiat(), Fiats::AUD);
    EXPECT_EQ(cloudCopy().settings->defaultFiat(), Fiats::AUD);

    // A change that stays a change is still sent.
    chooseFiat(&deviceA, Fiats::GBP);
    chooseFiat(&deviceA, Fiats::JPY);
    ASSERT_TRUE(sync(&deviceA));
    EXPECT_EQ(cloudCopy().settings->defaultFiat(), Fiats::JPY);
}

// An address saved on one device into a contact the other deleted meanwhile is told as not kept,
// naming the address and saying where the contact went.
TEST_F(TwoDevices, AnAddressAddedToAContactDeletedElsewhereIsToldAsNotKept)
{
    const QString w = QStringLiteral("0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed");
    shareJose({entry(QStringLiteral("0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359"))});
    use(deviceB);
    ASSERT_EQ(QCoro::waitFor(contacts::saveDeletedContact(QStringLiteral("joseId01"))), contacts::SaveOutcome::Saved);

    const QString notKept = QStringLiteral("Address not kept / The address ") + w
                            + QStringLiteral(" was not kept: the contact \"José\" was deleted on another device.");
    // Saved while the backend is down, told when the unlock's synchronisation finds the deletion.
    backendDown(true);
    use(&deviceA);
    ASSERT_EQ(QCoro::waitFor(contacts::saveNewAddress(QStringLiteral("joseId01"), entry(w))), contacts::SaveOutcome::Saved);
    backendDown(false);
    ToastOverlayModel::instance()->clear();
    EXPECT_EQ(unlockSync(&deviceA).status, pelko::services::CloudSyncResult::Status::Synced);
    EXPECT_EQ(shownToasts(), QStringList{notKept});
    ToastOverlayModel::instance()->clear();
    EXPECT_EQ(unlockSync(&deviceA).status, pelko::services::CloudSyncResult::Status::Synced);
    EXPECT_TRUE(shownToasts().isEmpty()) << "told once";

    // Saved with the backend up: the save's own synchronisation tells it.
    auto ann = person(QStringLiteral("annId"), QStringLiteral("Ann"), {{QStringLiteral("0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359"), Chains::Ethereum}});
    deviceA.update([&] { deviceA.currentWallet()->updateContacts([&](QList<ContactStructPtr> &l) { l.append(ann); }); });
    ASSERT_TRUE(sync(&deviceA));
    ASSERT_TRUE(sync(deviceB));
    use(deviceB);
    ASSERT_EQ(QCoro::waitFor(contacts::saveDeletedContact(QStringLiteral("annId"))), contacts::SaveOutcome::Saved);
    // A's save reads the copy only at its own synchronisation.
    use(&deviceA);
    ToastOverlayModel::instance()->clear();
    ASSERT_EQ(QCoro::waitFor(contacts::saveNewAddress(QStringLiteral("annId"), entry(w))), contacts::SaveOutcome::Saved);
    EXPECT_EQ(shownToasts(), QStringList{QStringLiteral("Address not kept / The address ") + w
                                         + QStringLiteral(" was not kept: the contact \"Ann\" was deleted on another device.")});
}

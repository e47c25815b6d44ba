// The cloud synchronisation of a wallet's contacts and settings, against the local gateway over a
// real PostgreSQL holding the project's schema. Two devices are two application states sharing
// one phrase.

#include "../../test_support.h"
#include "failing_store.h"

#include "app_state.h"
#include "backend/supabase/supabase.h"
#include "corvane/async/async_result.h"
#include "corvane/custom_functions/lookups.h"
#include "custom_code/actions/cloud_sync.h"
#include "custom_code/actions/contact_merge.h"
#include "custom_code/actions/wallet_list.h"
#include "custom_code/actions/wallet_work.h"
#include "gateway.h"
#include "managers/app_helpers.h"
#include "jwt.h"
#include "pg_test_support.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

using namespace pelko::services;
using pelko::pgtest::Connection;
using pelko::pgtest::TestDatabase;
using pelko::test::await;
using Status = CloudSyncResult::Status;

namespace {

// Test discovery keeps one environment entry per suite (the cluster's state folder), so the
// platform is chosen here, before main creates the application.
const bool kOffscreen = qputenv("QT_QPA_PLATFORM", "offscreen");

const std::string kSecret = "cloud-sync-test-secret-32-characters";
// The phrase whose native SegWit address is kAddress: a synchronisation refuses a phrase that is not the wallet's.
const QString kPhrase = QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
const QString kAddress = QStringLiteral("bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu");

ContactStructPtr contact(const QString &id, const QString &alias, const QString &address, bool addressDeleted = false)
{
    auto a = std::make_shared<ContactAddressStruct>();
    a->setChain(Chains::Bitcoin).setAddress(address);
    if (addressDeleted)
        a->setDeleted(true);
    auto c = std::make_shared<ContactStruct>();
    c->setInternalId(id).setAlias(alias).setAddresses(QList<ContactAddressStructPtr>{a});
    return c;
}

QStringList aliases(const QList<ContactStructPtr> &contacts)
{
    QStringList out;
    for (const auto &c : contacts)
        out.append(c->alias());
    return out;
}

// One device: its own state and store, holding one wallet of the shared phrase.
struct Device
{
    pelko::test::FailingStore store;
    CVAppState state;
    WalletStructPtr wallet = std::make_shared<WalletStruct>();

    explicit Device(Fiats fiat, QList<ContactStructPtr> contacts = {}, const QString &address = kAddress)
    {
        await(state.initializePersistedState(&store));
        auto account = std::make_shared<AccountStruct>();
        account->setChain(Chains::Bitcoin).setAddress(address);
        auto eth = std::make_shared<AccountStruct>();
        eth->setChain(Chains::Ethereum).setAddress(QStringLiteral("0xabc"));
        auto settings = std::make_shared<ConfigDataStruct>();
        settings->setDefaultFiat(fiat);
        wallet->setAlias(QStringLiteral("Main")).setAccounts(QList<AccountStructPtr>{eth, account});
        wallet->setContacts(contacts).setSettings(settings);
        state.setWallets({wallet});
        state.setCurrentWalletIndex(0);
        state.setCurrentWallet(wallet);
    }
    QString storedList() const { return store.entries.value(QStringLiteral("wallet")); }
};

class CloudSync : public ::testing::Test
{
protected:
    TestDatabase db;
    Connection admin{db.conninfo()};
    std::unique_ptr<pelko::gateway::Gateway> gateway;
    std::shared_ptr<SupabaseClient> client;
    std::mutex callsMutex;
    QStringList calls;  // the procedures and tables the gateway served, in order
    int priceReloads = 0;
    const QString walletId = hashAddressAsWalletId(kAddress);
    const CloudSyncKeys keys = CloudSyncKeys::fromPhrase(kPhrase.toStdString());

    void SetUp() override
    {
        pelko::test::watchSecret(kPhrase);
        pelko::test::watchSecret(keys.ownerProof);
        pelko::gateway::Options o;
        o.conninfo = "host=" + pelko::pgtest::socketDir() + " dbname=" + db.name() + " user=authenticator";
        o.jwtSecret = kSecret;
        o.log = [this](const std::string &line) {
            // "POST /rest/v1/rpc/name 200 ..." -> "name 200"
            const QStringList parts = QString::fromStdString(line).split(u' ');
            std::lock_guard lock(callsMutex);
            if (parts.size() >= 3)
                calls.append(parts[1].section(u'/', -1) + u' ' + parts[2]);
        };
        gateway = std::make_unique<pelko::gateway::Gateway>(o);
        const int port = gateway->startInBackground(0);
        const QString anonKey = QString::fromStdString(pelko::gateway::signJwt({{"role", "anon"}}, kSecret));
        client = std::make_shared<SupabaseClient>(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), anonKey);
        pelko::WalletServiceHooks::current().getFiatPrice = [this](QList<ChainDataStructPtr>) -> QCoro::Task<> {
            ++priceReloads;
            co_return;
        };
    }
    void TearDown() override
    {
        pelko::WalletServiceHooks::current().getFiatPrice = {};
        client.reset();
        QCoreApplication::processEvents();
        gateway->stop();
    }

    CloudSyncResult sync(Device &device, bool keepLocal = false, bool disableConfigs = false, bool disableContacts = false,
                         bool activate = false)
    {
        return await(syncWalletConfigs(&device.state, kPhrase, keepLocal, disableConfigs, disableContacts, activate,
                                       client.get()),
                     20000);
    }
    QStringList takeCalls()
    {
        // The gateway logs after answering; let its last line arrive.
        QCoreApplication::processEvents();
        std::lock_guard lock(callsMutex);
        return std::exchange(calls, {});
    }

    struct Row
    {
        SealedCopy copy;
        bool ignoreConfigs = false, ignoreContacts = false;
    };
    std::optional<Row> row()
    {
        const auto r = admin.exec("select data, iv, tag, ignore_configs, ignore_contacts from wallet_configs where id = $1",
                                  {walletId.toStdString()});
        EXPECT_TRUE(r.ok) << r.message;
        if (r.rows.empty())
            return std::nullopt;
        auto text = [&](int c) { return QString::fromStdString(r.at(0, c).value_or("")); };
        return Row{{text(0), text(1), text(2)}, text(3) == u't', text(4) == u't'};
    }
    CloudPayload cloud() { return decodeCloudPayload(openCloudCopy(keys.key, row()->copy)); }
};

} // namespace

TEST_F(CloudSync, FirstSyncOnlyAddsTheCopy)
{
    Device a(Fiats::EUR, {contact(QStringLiteral("c1"), QStringLiteral("Ann"), QStringLiteral("1A"))});
    const CloudSyncResult result = sync(a);
    EXPECT_EQ(result.status, Status::Synced) << result.message.toStdString();
    EXPECT_TRUE(result.uploaded);
    EXPECT_EQ(takeCalls(), (QStringList{QStringLiteral("getwalletconfigs 200"), QStringLiteral("addwalletconfigs 204")}));

    const auto stored = row();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->copy.iv.size(), 24);
    EXPECT_EQ(stored->copy.tag.size(), 32);
    EXPECT_FALSE(stored->ignoreConfigs || stored->ignoreContacts);
    const CloudPayload payload = cloud();
    EXPECT_EQ(aliases(payload.contacts), QStringList{QStringLiteral("Ann")});
    EXPECT_EQ(payload.settings->defaultFiat(), Fiats::EUR);
    // Neither the address nor a readable contact reaches the backend.
    EXPECT_FALSE(stored->copy.data.contains(QStringLiteral("416e6e")));  // "Ann"
    EXPECT_EQ(admin.exec("select count(*) from wallet_configs where data like '%' || $1 || '%'", {kAddress.toStdString()}).at(0, 0), "0");

    // The wallet list was stored with the wallet as it is now.
    EXPECT_TRUE(a.storedList().contains(QStringLiteral("Ann")));
    EXPECT_TRUE(a.wallet->cloudSynchronized());
    EXPECT_EQ(priceReloads, 0);
}

TEST_F(CloudSync, ASecondDeviceTakesSettingsAndContactsAndReloadsPricesOnlyWhenTheFiatChanged)
{
    Device a(Fiats::EUR, {contact(QStringLiteral("c1"), QStringLiteral("Ann"), QStringLiteral("1A"))});
    ASSERT_EQ(sync(a).status, Status::Synced);
    takeCalls();

    Device b(Fiats::USD, {contact(QStringLiteral("c2"), QStringLiteral("Bob"), QStringLiteral("1B"))});
    const CloudSyncResult first = sync(b);
    EXPECT_EQ(first.status, Status::Synced) << first.message.toStdString();
    EXPECT_EQ(b.wallet->settings()->defaultFiat(), Fiats::EUR);
    EXPECT_EQ(priceReloads, 1);
    EXPECT_EQ(aliases(b.wallet->contacts()), (QStringList{QStringLiteral("Bob"), QStringLiteral("Ann")}));
    // Bob was new to the copy: uploaded.
    EXPECT_TRUE(first.uploaded);
    EXPECT_EQ(aliases(cloud().contacts), (QStringList{QStringLiteral("Bob"), QStringLiteral("Ann")}));
    EXPECT_EQ(takeCalls(), (QStringList{QStringLiteral("getwalletconfigs 200"), QStringLiteral("wallet_configs 200"),
                                        QStringLiteral("updatewalletconfigs 204")}));

    // Nothing changed since: no upload, the same fiat reloads nothing.
    const SealedCopy before = row()->copy;
    const CloudSyncResult again = sync(b);
    EXPECT_EQ(again.status, Status::Synced);
    EXPECT_FALSE(again.uploaded);
    EXPECT_EQ(row()->copy.iv, before.iv);
    EXPECT_EQ(priceReloads, 1);
    EXPECT_EQ(takeCalls(), (QStringList{QStringLiteral("getwalletconfigs 200"), QStringLiteral("wallet_configs 200")}));

    // The first device deletes an address: the deletion reaches the copy and then the second device.
    a.wallet->setContacts(QList<ContactStructPtr>{contact(QStringLiteral("c1"), QStringLiteral("Ann"), QStringLiteral("1A"), true)});
    EXPECT_TRUE(sync(a).uploaded);
    sync(b);
    ASSERT_EQ(b.wallet->contacts().size(), 2);
    EXPECT_TRUE(b.wallet->contacts()[1]->addresses()[0]->deleted());
}

TEST_F(CloudSync, KeepLocalUploadsTheLocalSettings)
{
    Device a(Fiats::EUR);
    sync(a);
    Device b(Fiats::GBP);
    const CloudSyncResult result = sync(b, /*keepLocal*/ true, false, false, /*activate*/ true);
    EXPECT_EQ(result.status, Status::Synced);
    EXPECT_TRUE(result.uploaded);
    EXPECT_EQ(b.wallet->settings()->defaultFiat(), Fiats::GBP);
    EXPECT_EQ(cloud().settings->defaultFiat(), Fiats::GBP);
    EXPECT_EQ(priceReloads, 0);
}

TEST_F(CloudSync, DisablingCallsTheFlagsInOrderAndActivatingTurnsThemBack)
{
    Device a(Fiats::EUR, {contact(QStringLiteral("c1"), QStringLiteral("Ann"), QStringLiteral("1A"))});
    sync(a);
    takeCalls();

    const CloudSyncResult off = sync(a, false, /*disableConfigs*/ true, /*disableContacts*/ true);
    EXPECT_EQ(off.status, Status::Synced) << off.message.toStdString();
    EXPECT_EQ(takeCalls(), (QStringList{QStringLiteral("getwalletconfigs 200"), QStringLiteral("wallet_configs 200"),
                                        QStringLiteral("updatewalletconfigs 204"), QStringLiteral("ignorewalletconfigs 204"),
                                        QStringLiteral("ignorewalletcontacts 204")}));
    EXPECT_FALSE(a.wallet->syncConfigs());
    EXPECT_FALSE(a.wallet->syncContacts());
    EXPECT_FALSE(a.wallet->cloudSynchronized());
    // The local data stays; the copy holds emptied parts.
    EXPECT_EQ(aliases(a.wallet->contacts()), QStringList{QStringLiteral("Ann")});
    EXPECT_EQ(a.wallet->settings()->defaultFiat(), Fiats::EUR);
    EXPECT_TRUE(cloud().contacts.isEmpty());
    EXPECT_EQ(*cloud().settings, ConfigDataStruct());
    EXPECT_TRUE(row()->ignoreConfigs && row()->ignoreContacts);
    const auto stored = await(pelko::getWallets(&a.state));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_FALSE(stored[0]->cloudSynchronized());
    EXPECT_FALSE(stored[0]->syncContacts());

    // Another device follows the cloud flags and takes nothing over.
    Device b(Fiats::JPY, {contact(QStringLiteral("c2"), QStringLiteral("Bob"), QStringLiteral("1B"))});
    sync(b);
    EXPECT_FALSE(b.wallet->syncConfigs());
    EXPECT_FALSE(b.wallet->syncContacts());
    EXPECT_FALSE(b.wallet->cloudSynchronized());
    EXPECT_EQ(b.wallet->settings()->defaultFiat(), Fiats::JPY);
    takeCalls();

    // Only one kind switched off: the wallet stays synchronised.
    Device c(Fiats::EUR);
    admin.exec("update wallet_configs set ignore_contacts = false where id = $1", {walletId.toStdString()});
    sync(c);
    EXPECT_FALSE(c.wallet->syncConfigs());
    EXPECT_TRUE(c.wallet->syncContacts());
    EXPECT_TRUE(c.wallet->cloudSynchronized());
    takeCalls();

    const CloudSyncResult on = sync(a, false, false, false, /*activate*/ true);
    EXPECT_EQ(on.status, Status::Synced);
    EXPECT_EQ(takeCalls(), (QStringList{QStringLiteral("getwalletconfigs 200"), QStringLiteral("wallet_configs 200"),
                                        QStringLiteral("updatewalletconfigs 204"), QStringLiteral("ignorewalletcontacts 204"),
                                        QStringLiteral("ignorewalletconfigs 204")}));
    EXPECT_TRUE(a.wallet->syncConfigs() && a.wallet->syncContacts());
    EXPECT_FALSE(row()->ignoreConfigs || row()->ignoreContacts);
    EXPECT_EQ(aliases(cloud().contacts), QStringList{QStringLiteral("Ann")});
}

TEST_F(CloudSync, AWalletWithoutBitcoinAddressFetchesNothingButIsStored)
{
    for (const QString &address : {QString(), QStringLiteral("unused")}) {
        Device d(Fiats::EUR, {contact(QStringLiteral("c1"), QStringLiteral("Ann"), QStringLiteral("1A"))}, address);
        if (!address.isEmpty())
            d.wallet->setAccounts(QList<AccountStructPtr>{d.wallet->accounts().first()});  // Ethereum only
        const CloudSyncResult result = sync(d);
        EXPECT_EQ(result.status, Status::Failed);
        EXPECT_FALSE(result.uploaded);
        EXPECT_TRUE(takeCalls().isEmpty());
        EXPECT_TRUE(d.storedList().contains(QStringLiteral("Ann")));
    }
    // No row filed under the hash of the empty text.
    EXPECT_EQ(admin.exec("select count(*) from wallet_configs").at(0, 0), "0");
}

TEST_F(CloudSync, AFailedReadNeverOverwritesTheCopy)
{
    Device a(Fiats::EUR, {contact(QStringLiteral("c1"), QStringLiteral("Ann"), QStringLiteral("1A"))});
    sync(a);
    const SealedCopy original = row()->copy;

    // A device with a contact the copy lacks would normally upload; asked to activate, it would
    // replace a copy it could not decrypt. A read that failed is neither.
    auto check = [&](const char *name, Device &d) {
        for (const bool activate : {false, true}) {
            const CloudSyncResult result = sync(d, false, false, false, activate);
            EXPECT_EQ(result.status, Status::Failed) << name << activate;
            EXPECT_FALSE(result.uploaded) << name << activate;
            EXPECT_EQ(row()->copy.data, original.data) << name << activate;
            EXPECT_EQ(d.wallet->settings()->defaultFiat(), Fiats::USD) << name << activate;
            EXPECT_EQ(aliases(d.wallet->contacts()), QStringList{QStringLiteral("Bob")}) << name << activate;
            EXPECT_TRUE(d.storedList().contains(QStringLiteral("Bob"))) << name << activate;
        }
    };

    // The flag select fails.
    {
        Device b(Fiats::USD, {contact(QStringLiteral("c2"), QStringLiteral("Bob"), QStringLiteral("1B"))});
        ASSERT_TRUE(admin.script("revoke select on wallet_configs from anon").ok);
        check("flag select refused", b);
        ASSERT_TRUE(admin.script("grant select on wallet_configs to anon").ok);
    }
    // The backend is down from the start.
    {
        Device b(Fiats::USD, {contact(QStringLiteral("c2"), QStringLiteral("Bob"), QStringLiteral("1B"))});
        auto saved = client;
        client = std::make_shared<SupabaseClient>(QUrl(QStringLiteral("http://127.0.0.1:1")), QStringLiteral("k"));
        check("backend down", b);
        client = saved;
    }
    // The tag was tampered with.
    {
        admin.exec("update wallet_configs set tag = $2 where id = $1",
                   {walletId.toStdString(), (QString(31, u'0') + u'1').toStdString()});
        const SealedCopy tampered = row()->copy;
        Device b(Fiats::USD, {contact(QStringLiteral("c2"), QStringLiteral("Bob"), QStringLiteral("1B"))});
        const CloudSyncResult result = sync(b);
        // Waiting does not mend a copy that cannot be read: its own outcome.
        EXPECT_EQ(result.status, Status::Unreadable);
        EXPECT_FALSE(result.uploaded);
        EXPECT_EQ(row()->copy.tag, tampered.tag);
        EXPECT_EQ(aliases(b.wallet->contacts()), QStringList{QStringLiteral("Bob")});

        // Only the user's explicit choice replaces a copy that cannot be read.
        const CloudSyncResult replaced = sync(b, false, false, false, /*activate*/ true);
        EXPECT_EQ(replaced.status, Status::Synced) << replaced.message.toStdString();
        EXPECT_TRUE(replaced.uploaded);
        EXPECT_EQ(aliases(cloud().contacts), QStringList{QStringLiteral("Bob")});
    }
}

TEST_F(CloudSync, WritesWithoutTheOwnerProofAreRefused)
{
    Device a(Fiats::EUR, {contact(QStringLiteral("c1"), QStringLiteral("Ann"), QStringLiteral("1A"))});
    sync(a);
    const SealedCopy original = row()->copy;

    // Someone who knows the address but not the phrase.
    for (const QJsonValue &proof : {QJsonValue(), QJsonValue(QString(64, u'b'))}) {
        QJsonObject args{{QStringLiteral("update_id"), walletId}, {QStringLiteral("update_data"), QStringLiteral("00")},
                         {QStringLiteral("update_iv"), QString(24, u'0')}, {QStringLiteral("update_tag"), QString(32, u'0')}};
        if (!proof.isNull())
            args.insert(QStringLiteral("update_owner_proof"), proof);
        EXPECT_THROW(await(client->rpc(QStringLiteral("updatewalletconfigs"), args)), WalletConfigOwnerError);
        QJsonObject flag{{QStringLiteral("update_id"), walletId}, {QStringLiteral("update_value"), true}};
        EXPECT_THROW(await(client->rpc(QStringLiteral("ignorewalletconfigs"), flag)), WalletConfigOwnerError);
    }
    EXPECT_EQ(row()->copy.data, original.data);
    EXPECT_FALSE(row()->ignoreConfigs);

    // A copy bound to another owner (created first by someone else with a readable replay of
    // ours): the sync says so and keeps the local data.
    ASSERT_TRUE(admin.script("update pelko_private.wallet_config_owners set proof_hash = "
                             "pelko_private.proof_hash(repeat('c', 64))").ok);
    a.wallet->setContacts(QList<ContactStructPtr>{contact(QStringLiteral("c1"), QStringLiteral("Ann"), QStringLiteral("1A")),
                                                  contact(QStringLiteral("c3"), QStringLiteral("Cid"), QStringLiteral("1C"))});
    const CloudSyncResult result = sync(a);
    EXPECT_EQ(result.status, Status::OwnerConflict);
    EXPECT_TRUE(result.message.contains(QStringLiteral("another owner proof"))) << result.message.toStdString();
    EXPECT_EQ(row()->copy.data, original.data);
    EXPECT_EQ(aliases(a.wallet->contacts()), (QStringList{QStringLiteral("Cid"), QStringLiteral("Ann")}));
    EXPECT_TRUE(a.storedList().contains(QStringLiteral("Cid")));
}

TEST_F(CloudSync, SyncsNeverInterleaveAndApplyOnlyToTheirWallet)
{
    // Two syncs started together: without one lock both would find no copy and both add it.
    Device a(Fiats::EUR, {contact(QStringLiteral("c1"), QStringLiteral("Ann"), QStringLiteral("1A"))});
    Device b(Fiats::EUR, {contact(QStringLiteral("c2"), QStringLiteral("Bob"), QStringLiteral("1B"))});
    std::optional<CloudSyncResult> ra, rb;
    auto run = [&](Device &d, std::optional<CloudSyncResult> &out) -> QCoro::Task<> {
        out = co_await syncWalletConfigs(&d.state, kPhrase, false, false, false, false, client.get());
    };
    auto ta = run(a, ra);
    auto tb = run(b, rb);
    ASSERT_TRUE(pelko::test::waitUntil([&] { return ra && rb; }, 20000));
    EXPECT_EQ(ra->status, Status::Synced) << ra->message.toStdString();
    EXPECT_EQ(rb->status, Status::Synced) << rb->message.toStdString();
    EXPECT_EQ(aliases(cloud().contacts), (QStringList{QStringLiteral("Bob"), QStringLiteral("Ann")}));

    // The wallet leaves the list while its sync runs: nothing more is applied or written.
    Device c(Fiats::USD, {contact(QStringLiteral("c3"), QStringLiteral("Cid"), QStringLiteral("1C"))});
    std::optional<CloudSyncResult> rc;
    auto tc = run(c, rc);
    const WalletStructPtr gone = c.wallet;
    c.state.setWallets({});
    c.state.setCurrentWallet(nullptr);
    ASSERT_TRUE(pelko::test::waitUntil([&] { return bool(rc); }, 20000));
    EXPECT_EQ(rc->status, Status::WalletChanged);
    EXPECT_EQ(gone->settings()->defaultFiat(), Fiats::USD);
    EXPECT_EQ(aliases(gone->contacts()), QStringList{QStringLiteral("Cid")});
    EXPECT_EQ(aliases(cloud().contacts), (QStringList{QStringLiteral("Bob"), QStringLiteral("Ann")}));
    EXPECT_TRUE(c.storedList().isEmpty());
}

TEST_F(CloudSync, AFailedPriceReloadKeepsTheSyncGoing)
{
    Device a(Fiats::EUR);
    sync(a);
    pelko::WalletServiceHooks::current().getFiatPrice = [](QList<ChainDataStructPtr>) -> QCoro::Task<> {
        throw std::runtime_error("market data unreachable");
        co_return;
    };
    Device b(Fiats::USD, {contact(QStringLiteral("c2"), QStringLiteral("Bob"), QStringLiteral("1B"))});
    const CloudSyncResult result = sync(b);
    EXPECT_EQ(result.status, Status::Synced) << result.message.toStdString();
    EXPECT_EQ(b.wallet->settings()->defaultFiat(), Fiats::EUR);
    EXPECT_TRUE(result.uploaded);
    EXPECT_EQ(aliases(cloud().contacts), QStringList{QStringLiteral("Bob")});
}

TEST_F(CloudSync, ADeletionThatDoesNotReachTheCloudLeavesTheFlagsAsTheyWere)
{
    Device a(Fiats::EUR, {contact(QStringLiteral("c1"), QStringLiteral("Ann"), QStringLiteral("1A"))});
    sync(a);
    const SealedCopy original = row()->copy;
    const QString walletArgs = QStringLiteral("(text, text, text, text, text)");
    const QString flagArgs = QStringLiteral("(text, boolean, text)");

    struct Case
    {
        const char *name;
        QString breakIt, mendIt;  // SQL; empty for the backend down
        bool copyKept;            // the upload itself never happened
    };
    const QList<Case> cases{
        {"backend down", {}, {}, true},
        {"upload refused after the read",
         QStringLiteral("revoke execute on function public.updatewalletconfigs%1 from anon").arg(walletArgs),
         QStringLiteral("grant execute on function public.updatewalletconfigs%1 to anon").arg(walletArgs), true},
        {"mark refused after the upload",
         QStringLiteral("revoke execute on function public.ignorewalletcontacts%1 from anon").arg(flagArgs),
         QStringLiteral("grant execute on function public.ignorewalletcontacts%1 to anon").arg(flagArgs), false},
    };
    for (const Case &c : cases) {
        auto saved = client;
        if (c.breakIt.isEmpty()) {
            client = std::make_shared<SupabaseClient>(QUrl(QStringLiteral("http://127.0.0.1:1")), QStringLiteral("k"));
        } else {
            ASSERT_TRUE(admin.script(c.breakIt.toStdString()).ok) << c.name;
        }
        const CloudSyncResult result = sync(a, false, /*disableConfigs*/ true, /*disableContacts*/ true);
        client = saved;
        if (!c.mendIt.isEmpty()) {
            ASSERT_TRUE(admin.script(c.mendIt.toStdString()).ok) << c.name;
        }

        EXPECT_EQ(result.status, Status::Failed) << c.name;
        EXPECT_FALSE(a.wallet->hasSyncConfigs() || a.wallet->hasSyncContacts()) << c.name;
        EXPECT_TRUE(a.wallet->cloudSynchronized()) << c.name;
        const auto stored = await(pelko::getWallets(&a.state));
        ASSERT_EQ(stored.size(), 1) << c.name;
        EXPECT_FALSE(stored[0]->hasSyncConfigs() || stored[0]->hasSyncContacts()) << c.name;
        EXPECT_TRUE(stored[0]->cloudSynchronized()) << c.name;
        EXPECT_FALSE(row()->ignoreContacts) << c.name;
        if (c.copyKept) {
            EXPECT_EQ(row()->copy.data, original.data) << c.name;
        }
    }

    // The next ordinary sync puts the local data back into the half-emptied copy.
    EXPECT_EQ(sync(a).status, Status::Synced);
    EXPECT_EQ(aliases(cloud().contacts), QStringList{QStringLiteral("Ann")});

    // Once every write goes through, the deletion takes.
    const CloudSyncResult done = sync(a, false, true, true);
    EXPECT_EQ(done.status, Status::Synced) << done.message.toStdString();
    EXPECT_FALSE(a.wallet->syncConfigs() || a.wallet->syncContacts() || a.wallet->cloudSynchronized());
    EXPECT_TRUE(cloud().contacts.isEmpty());
}

namespace {

// A contact's addresses as "chain[x]" in their order (x = deleted).
QStringList states(const ContactStructPtr &c)
{
    QStringList out;
    for (const auto &a : c->addresses())
        out << (a->chain() ? enumName(*a->chain()) : QStringLiteral("-")) + (a->deleted() ? QStringLiteral("x") : QString());
    return out;
}

} // namespace

TEST_F(CloudSync, TwinAddressesOfOneTextTravelBetweenDevicesEachOnItsOwn)
{
    const QString x = QStringLiteral("0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed");
    auto twin = [&](Chains chain) {
        auto a = std::make_shared<ContactAddressStruct>();
        a->setChain(chain).setAddress(x);
        return a;
    };
    auto ann = std::make_shared<ContactStruct>();
    ann->setInternalId(QStringLiteral("c1")).setAlias(QStringLiteral("Ann")).setAddresses(QList<ContactAddressStructPtr>{twin(Chains::Ethereum)});
    Device a(Fiats::EUR, {ann});
    ASSERT_EQ(sync(a).status, Status::Synced);
    Device b(Fiats::EUR);
    ASSERT_EQ(sync(b).status, Status::Synced);

    // A change on `from` saved as the contact screens save it, then the other device's next
    // synchronisation (the unlock's); both end with `expected`.
    auto change = [&](Device &from, Device &to, const std::function<void(QList<ContactStructPtr> &)> &edit,
                      const QStringList &expected) {
        QList<ContactStructPtr> list = from.wallet->contacts();
        edit(list);
        from.wallet->setContacts(list);
        const CloudSyncResult sent = sync(from, /*keepLocal*/ true);
        EXPECT_EQ(sent.status, Status::Synced) << sent.message.toStdString();
        EXPECT_EQ(sync(to).status, Status::Synced);
        for (Device *d : {&from, &to}) {
            ASSERT_EQ(d->wallet->contacts().size(), 1);
            QStringList shown = states(d->wallet->contacts()[0]);
            shown.sort();
            EXPECT_EQ(shown, expected) << (d == &a ? "device a" : "device b");
        }
        QStringList inCloud = states(cloud().contacts.value(0));
        inCloud.sort();
        EXPECT_EQ(inCloud, expected) << "the cloud copy";
    };
    auto add = [&](Chains chain) {
        return [&, chain](QList<ContactStructPtr> &list) { updateContactsAddAddress(list, QStringLiteral("c1"), twin(chain)); };
    };
    auto remove = [&](Chains chain) {
        return [&, chain](QList<ContactStructPtr> &list) {
            updateContactsDeleteAddress(list, QStringLiteral("c1"), *twin(chain));
        };
    };

    {
        SCOPED_TRACE("an Arbitrum twin added on a reaches b");
        change(a, b, add(Chains::Arbitrum), {QStringLiteral("Arbitrum"), QStringLiteral("Ethereum")});
    }
    {
        SCOPED_TRACE("b deletes the Arbitrum twin: the Ethereum one stays on both");
        change(b, a, remove(Chains::Arbitrum), {QStringLiteral("Arbitrumx"), QStringLiteral("Ethereum")});
    }
    {
        SCOPED_TRACE("a adds a BNB twin while b's deletion holds");
        change(a, b, add(Chains::Binance), {QStringLiteral("Arbitrumx"), QStringLiteral("Binance"), QStringLiteral("Ethereum")});
    }
    {
        SCOPED_TRACE("a deletes the Ethereum twin: only it goes");
        change(a, b, remove(Chains::Ethereum), {QStringLiteral("Arbitrumx"), QStringLiteral("Binance"), QStringLiteral("Ethereumx")});
    }
    {
        SCOPED_TRACE("b adds the Arbitrum twin again: it comes back beside its deleted record");
        change(b, a, add(Chains::Arbitrum),
               {QStringLiteral("Arbitrum"), QStringLiteral("Arbitrumx"), QStringLiteral("Binance"), QStringLiteral("Ethereumx")});
    }
}

TEST_F(CloudSync, ACopyWithMissingOrRepeatedIdsIsRepairedOnceAndNeverGrows)
{
    Device a(Fiats::EUR);
    ASSERT_EQ(sync(a).status, Status::Synced);
    // A copy written elsewhere: one contact without an id, two sharing one.
    auto legacy = [](std::optional<QString> id, const QString &alias, const QString &address) {
        auto c = contact(QString(), alias, address);
        c->setInternalId(id);
        return c;
    };
    const QList<ContactStructPtr> written{legacy(std::nullopt, QStringLiteral("Bob"), QStringLiteral("1B")),
                                          legacy(QStringLiteral("d"), QStringLiteral("Cid"), QStringLiteral("1C")),
                                          legacy(QStringLiteral("d"), QStringLiteral("Dee"), QStringLiteral("1D"))};
    const SealedCopy sealed = sealCloudCopy(keys.key, buildCloudPayload(written, ConfigDataStruct()));
    ASSERT_TRUE(admin.exec("update wallet_configs set data = $2, iv = $3, tag = $4 where id = $1",
                           {walletId.toStdString(), sealed.data.toStdString(), sealed.iv.toStdString(), sealed.tag.toStdString()})
                    .ok);
    takeCalls();

    Device b(Fiats::EUR);
    const QStringList expected{QStringLiteral("Bob"), QStringLiteral("Cid"), QStringLiteral("Dee")};
    int uploads = 0;
    for (Device *d : {&a, &b, &a, &b}) {
        const CloudSyncResult result = sync(*d);
        EXPECT_EQ(result.status, Status::Synced) << result.message.toStdString();
        uploads += result.uploaded;
        for (const auto &list : {d->wallet->contacts(), cloud().contacts}) {
            QStringList names = aliases(list);
            names.sort();
            EXPECT_EQ(names, expected);
            QSet<QString> ids;
            for (const auto &c : list)
                ids.insert(c->internalId());
            EXPECT_EQ(ids.size(), 3);
            EXPECT_FALSE(ids.contains(QString()));
        }
    }
    EXPECT_EQ(uploads, 1) << "repaired by the first synchronisation, then left alone";
    EXPECT_EQ(aliases(a.wallet->contacts()), aliases(b.wallet->contacts()));
    EXPECT_EQ(a.wallet->contacts()[0]->internalId(), b.wallet->contacts()[0]->internalId());
}

TEST_F(CloudSync, AChangeNotYetSynchronisedIsSentInsteadOfTakingTheCopy)
{
    Device a(Fiats::EUR, {contact(QStringLiteral("c1"), QStringLiteral("Ann"), QStringLiteral("1A"))});
    ASSERT_EQ(sync(a).status, Status::Synced);

    // Changed and stored while the cloud could not be reached: the fiat, and a contact deleted
    // (a contact's deleted flag alone never asks for an upload).
    a.wallet->settings()->setDefaultFiat(Fiats::JPY);
    a.wallet->contacts()[0]->setDeleted(true);
    a.wallet->setUnsyncedSettings(true).setUnsyncedContacts(true);

    // Still unreachable: the marks and the change stay.
    auto saved = client;
    client = std::make_shared<SupabaseClient>(QUrl(QStringLiteral("http://127.0.0.1:1")), QStringLiteral("k"));
    EXPECT_EQ(sync(a).status, Status::Failed);
    client = saved;
    EXPECT_TRUE(a.wallet->unsyncedSettings() && a.wallet->unsyncedContacts());
    const auto kept = await(pelko::getWallets(&a.state));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept[0]->unsyncedSettings() && kept[0]->unsyncedContacts());

    // The next synchronisation that would take the copy (the unlock's) sends the change instead.
    const CloudSyncResult sent = sync(a);
    EXPECT_EQ(sent.status, Status::Synced) << sent.message.toStdString();
    EXPECT_TRUE(sent.uploaded);
    EXPECT_EQ(a.wallet->settings()->defaultFiat(), Fiats::JPY);
    EXPECT_EQ(priceReloads, 0);
    EXPECT_EQ(cloud().settings->defaultFiat(), Fiats::JPY);
    EXPECT_TRUE(cloud().contacts.value(0)->deleted());
    EXPECT_FALSE(a.wallet->unsyncedSettings() || a.wallet->unsyncedContacts());
    const auto stored = await(pelko::getWallets(&a.state));
    EXPECT_FALSE(stored[0]->unsyncedSettings() || stored[0]->unsyncedContacts());

    // Sent once: from now on the copy's settings are taken again.
    Device b(Fiats::USD);
    ASSERT_EQ(sync(b).status, Status::Synced);
    EXPECT_EQ(b.wallet->settings()->defaultFiat(), Fiats::JPY);
    EXPECT_TRUE(b.wallet->contacts().value(0)->deleted());
    b.wallet->settings()->setDefaultFiat(Fiats::GBP);
    ASSERT_EQ(sync(b, /*keepLocal*/ true).status, Status::Synced);
    EXPECT_EQ(sync(a).status, Status::Synced);
    EXPECT_EQ(a.wallet->settings()->defaultFiat(), Fiats::GBP);
}

TEST_F(CloudSync, SettingsMergeFieldByFieldSoANewerChangeElsewhereSurvives)
{
    Device a(Fiats::EUR);
    ASSERT_EQ(sync(a).status, Status::Synced);
    Device b(Fiats::USD);
    ASSERT_EQ(sync(b).status, Status::Synced);
    auto change = [](Device &d, const std::function<void(ConfigDataStruct &)> &edit) {
        const ConfigDataStruct before = *d.wallet->settings();
        edit(*d.wallet->settings());
        markSettingsUnsynced(*d.wallet, changedSettingsFields(before, *d.wallet->settings()));
    };

    // Device B picks another input asset and sends it.
    change(b, [](ConfigDataStruct &s) { s.setDefaultInputCrypto(Chains::Ethereum); });
    EXPECT_EQ(b.wallet->unsyncedSettingsFields(), QStringList{QStringLiteral("defaultInputCrypto")});
    ASSERT_EQ(sync(b).status, Status::Synced);
    EXPECT_FALSE(b.wallet->hasUnsyncedSettingsFields() || b.wallet->unsyncedSettings());
    EXPECT_EQ(cloud().settings->defaultInputCrypto(), Chains::Ethereum);

    // Device A changes the fiat while the backend is down, then synchronises: its fiat wins, and
    // device B's newer input asset is taken, not overwritten.
    change(a, [](ConfigDataStruct &s) { s.setDefaultFiat(Fiats::JPY); });
    auto saved = client;
    client = std::make_shared<SupabaseClient>(QUrl(QStringLiteral("http://127.0.0.1:1")), QStringLiteral("k"));
    EXPECT_EQ(sync(a).status, Status::Failed);
    client = saved;
    EXPECT_EQ(await(pelko::getWallets(&a.state)).value(0)->unsyncedSettingsFields(), QStringList{QStringLiteral("defaultFiat")});
    const CloudSyncResult merged = sync(a);
    EXPECT_EQ(merged.status, Status::Synced) << merged.message.toStdString();
    EXPECT_TRUE(merged.uploaded);
    EXPECT_EQ(a.wallet->settings()->defaultFiat(), Fiats::JPY);
    EXPECT_EQ(a.wallet->settings()->defaultInputCrypto(), Chains::Ethereum);
    EXPECT_EQ(cloud().settings->defaultFiat(), Fiats::JPY);
    EXPECT_EQ(cloud().settings->defaultInputCrypto(), Chains::Ethereum);
    EXPECT_FALSE(a.wallet->unsyncedSettings());

    // Device B, with nothing pending, takes A's fiat and keeps its own asset.
    ASSERT_EQ(sync(b).status, Status::Synced);
    EXPECT_EQ(b.wallet->settings()->defaultFiat(), Fiats::JPY);
    EXPECT_EQ(b.wallet->settings()->defaultInputCrypto(), Chains::Ethereum);

    // An older record that says unsyncedSettings without field names keeps every field.
    a.wallet->settings()->setDefaultOutputCrypto(Chains::Solana);
    a.wallet->setUnsyncedSettings(true);
    b.wallet->settings()->setDefaultFiat(Fiats::GBP);
    ASSERT_EQ(sync(b, /*keepLocal*/ true).status, Status::Synced);
    ASSERT_EQ(sync(a).status, Status::Synced);
    EXPECT_EQ(a.wallet->settings()->defaultFiat(), Fiats::JPY);
    EXPECT_EQ(cloud().settings->defaultOutputCrypto(), Chains::Solana);
}

TEST_F(CloudSync, AnEmptiedCopyNeverBlanksTheDevicesSettings)
{
    Device a(Fiats::EUR);
    a.wallet->settings()->setDefaultInputCrypto(Chains::Ethereum);
    ASSERT_EQ(sync(a).status, Status::Synced);

    // "Delete data": the copy holds an empty settings record and no contacts.
    ASSERT_EQ(sync(a, false, true, true).status, Status::Synced);
    EXPECT_FALSE(cloud().settings->hasDefaultFiat());
    EXPECT_FALSE(a.wallet->syncConfigs());
    EXPECT_EQ(a.wallet->settings()->defaultFiat(), Fiats::EUR);

    // Another device of the phrase answers the prompt and turns syncing on: its settings stay
    // and are what the copy receives.
    Device b(Fiats::CHF);
    const CloudSyncResult on = sync(b, false, false, false, /*activate*/ true);
    EXPECT_EQ(on.status, Status::Synced) << on.message.toStdString();
    EXPECT_EQ(b.wallet->settings()->defaultFiat(), Fiats::CHF);
    EXPECT_EQ(cloud().settings->defaultFiat(), Fiats::CHF);

    // The first device switches syncing back on after the other: it takes the copy's fiat and
    // keeps its own input asset, which the copy never held.
    ASSERT_EQ(sync(a, false, false, false, true).status, Status::Synced);
    EXPECT_EQ(a.wallet->settings()->defaultFiat(), Fiats::CHF);
    EXPECT_EQ(a.wallet->settings()->defaultInputCrypto(), Chains::Ethereum);
    EXPECT_EQ(cloud().settings->defaultInputCrypto(), Chains::Ethereum);
}

TEST_F(CloudSync, AfterADeletionTheDevicesSettingsAreWhatTheCopyReceivesNext)
{
    Device a(Fiats::EUR);
    ASSERT_EQ(sync(a).status, Status::Synced);
    ASSERT_EQ(sync(a, false, true, true).status, Status::Synced);
    ASSERT_EQ(sync(a, false, false, false, true).status, Status::Synced);
    EXPECT_EQ(a.wallet->settings()->defaultFiat(), Fiats::EUR);
    EXPECT_EQ(cloud().settings->defaultFiat(), Fiats::EUR);
}

TEST_F(CloudSync, ARunWithBothPartsOffSendsNothingAndTakingTheCopyUpAgainTurnsTheWalletOn)
{
    Device a(Fiats::EUR, {contact(QStringLiteral("c1"), QStringLiteral("Ann"), QStringLiteral("1A"))});
    ASSERT_EQ(sync(a).status, Status::Synced);
    ASSERT_EQ(sync(a, false, true, true).status, Status::Synced);
    const SealedCopy emptied = row()->copy;
    takeCalls();

    // Another device reads the copy's marks and turns both parts off: it sends nothing, its own
    // contacts and settings stay its own, and the copy stays as the deletion left it.
    Device b(Fiats::GBP, {contact(QStringLiteral("c2"), QStringLiteral("Bob"), QStringLiteral("1B"))});
    const CloudSyncResult off = sync(b);
    EXPECT_EQ(off.status, Status::Synced) << off.message.toStdString();
    EXPECT_FALSE(off.uploaded);
    EXPECT_EQ(takeCalls(), (QStringList{QStringLiteral("getwalletconfigs 200"), QStringLiteral("wallet_configs 200")}));
    EXPECT_EQ(row()->copy.iv, emptied.iv);
    EXPECT_FALSE(b.wallet->cloudSynchronized());
    EXPECT_EQ(b.wallet->settings()->defaultFiat(), Fiats::GBP);

    // Taken up again on the first device: both parts and the wallet's synchronisation on, stored so.
    ASSERT_FALSE(a.wallet->cloudSynchronized());
    ASSERT_EQ(sync(a, false, false, false, /*activate*/ true).status, Status::Synced);
    EXPECT_TRUE(a.wallet->cloudSynchronized() && a.wallet->syncContacts() && a.wallet->syncConfigs());
    EXPECT_TRUE(await(pelko::getWallets(&a.state)).first()->cloudSynchronized());

    // A "yes" the second device has not carried out yet (its password not given) is carried out
    // by its next plain synchronisation, the unlock's, instead of the marks turning it off again.
    admin.exec("update wallet_configs set ignore_configs = true, ignore_contacts = true where id = $1", {walletId.toStdString()});
    b.wallet->setCloudSynchronized(true).setSyncActivationPending(true);
    const CloudSyncResult on = sync(b);
    EXPECT_EQ(on.status, Status::Synced) << on.message.toStdString();
    EXPECT_TRUE(b.wallet->cloudSynchronized() && b.wallet->syncContacts() && b.wallet->syncConfigs());
    EXPECT_FALSE(b.wallet->syncActivationPending());
    EXPECT_FALSE(row()->ignoreConfigs || row()->ignoreContacts);
    EXPECT_EQ(aliases(cloud().contacts), (QStringList{QStringLiteral("Bob"), QStringLiteral("Ann")}));
    const auto stored = await(pelko::getWallets(&b.state));
    EXPECT_TRUE(stored.first()->cloudSynchronized());
    EXPECT_FALSE(stored.first()->syncActivationPending());

    // A deletion asked while a "yes" still waits is the user's later word: it is carried out, and
    // the "yes" does not turn the parts on again.
    b.wallet->setSyncActivationPending(true);
    ASSERT_EQ(sync(b, false, true, true).status, Status::Synced);
    EXPECT_FALSE(b.wallet->syncContacts() || b.wallet->syncConfigs() || b.wallet->cloudSynchronized());
    EXPECT_FALSE(b.wallet->syncActivationPending());
    EXPECT_TRUE(row()->ignoreConfigs && row()->ignoreContacts);
}

TEST_F(CloudSync, ADeviceThatRepairedItsIdsStillTakesTheCopysDeletions)
{
    // The copy an older version left: one id on two people. Each device holds it and repairs its
    // stored list on its own, as loading does, giving Bob an id of its own.
    auto older = [] {
        return QList<ContactStructPtr>{contact(QStringLiteral("x"), QStringLiteral("Ann"), QStringLiteral("1A")),
                                       contact(QStringLiteral("x"), QStringLiteral("Bob"), QStringLiteral("1B"))};
    };
    {
        const SealedCopy sealed = sealCloudCopy(keys.key, buildCloudPayload(older(), ConfigDataStruct()));
        const QJsonObject args{{QStringLiteral("id"), walletId}, {QStringLiteral("data"), sealed.data},
                               {QStringLiteral("iv"), sealed.iv}, {QStringLiteral("tag"), sealed.tag},
                               {QStringLiteral("owner_proof"), keys.ownerProof}};
        await(client->rpc(QStringLiteral("addwalletconfigs"), args));
    }
    Device a(Fiats::EUR, older()), b(Fiats::EUR, older());
    ASSERT_TRUE(repairContactIds(*a.wallet));
    ASSERT_TRUE(repairContactIds(*b.wallet));
    ASSERT_NE(a.wallet->contacts()[1]->internalId(), b.wallet->contacts()[1]->internalId());

    // The first device sends its repair and then deletes Bob.
    ASSERT_EQ(sync(a).status, Status::Synced);
    EXPECT_TRUE(a.wallet->repairedContactIds().isEmpty()) << "the copy holds the ids now";
    a.wallet->contacts()[1]->setDeleted(true);
    ASSERT_TRUE(sync(a).uploaded);

    // The second device takes the deletion, under the copy's id, and gives Bob back to nobody.
    ASSERT_EQ(sync(b).status, Status::Synced);
    ASSERT_EQ(b.wallet->contacts().size(), 2);
    EXPECT_TRUE(b.wallet->contacts()[1]->deleted());
    EXPECT_EQ(b.wallet->contacts()[1]->internalId(), a.wallet->contacts()[1]->internalId());
    EXPECT_TRUE(b.wallet->repairedContactIds().isEmpty());
    for (const auto &c : cloud().contacts)
        EXPECT_TRUE(c->alias() != QStringLiteral("Bob") || c->deleted()) << "no live Bob in the copy";
    ASSERT_EQ(sync(a).status, Status::Synced);
    EXPECT_TRUE(a.wallet->contacts()[1]->deleted());
}

namespace {

// Another wallet's phrase: it does not derive kAddress.
const QString kOtherPhrase = QStringLiteral("zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong");
const QString kOtherAddress = QStringLiteral("bc1qotherwalletaddress000000000000000000");

// One device holding two wallets, as a user's taps leave them: A (sync on, unlocked, current) and
// B (sync off, a change of its contacts not yet synchronised), both stored.
struct TwoWallets
{
    pelko::test::FailingStore store;
    CVAppState state;
    WalletStructPtr a = std::make_shared<WalletStruct>(), b = std::make_shared<WalletStruct>();

    TwoWallets()
    {
        await(state.initializePersistedState(&store));
        auto wallet = [](WalletStruct &w, const QString &alias, const QString &address, Fiats fiat, ContactStructPtr c) {
            auto btc = std::make_shared<AccountStruct>();
            btc->setChain(Chains::Bitcoin).setAddress(address);
            auto settings = std::make_shared<ConfigDataStruct>();
            settings->setDefaultFiat(fiat);
            w.setAlias(alias).setAccounts(QList<AccountStructPtr>{btc}).setSettings(settings);
            w.setContacts(QList<ContactStructPtr>{std::move(c)});
            w.setHasBeenAskedToSync(true);
        };
        wallet(*a, QStringLiteral("A"), kAddress, Fiats::USD, contact(QStringLiteral("c1"), QStringLiteral("Ann"), QStringLiteral("1A")));
        wallet(*b, QStringLiteral("B"), kOtherAddress, Fiats::CHF, contact(QStringLiteral("c2"), QStringLiteral("Bob"), QStringLiteral("1B")));
        b->setCloudSynchronized(false).setUnsyncedContacts(true);
        state.setWallets({a, b});
        state.setCurrentWalletIndex(0);
        state.setCurrentWallet(a);
        state.setHasSetupWallet(true);
        await(setWallets(&state, state.wallets()));
        state.update([this] { state.setIsUnlocked(true); });
    }
    // The stored text of the wallet with this name.
    QString stored(const QString &alias) const
    {
        for (const QJsonValue &item : QJsonDocument::fromJson(store.entries.value(QStringLiteral("wallet")).toUtf8()).array())
            if (QJsonDocument::fromJson(item.toString().toUtf8()).object().value(QStringLiteral("alias")).toString() == alias)
                return item.toString();
        return {};
    }
    void switchTo(const WalletStructPtr &wallet)
    {
        state.update([&] {
            state.setCurrentWalletIndex(int(state.wallets().indexOf(wallet)));
            state.setCurrentWallet(wallet);
            state.setIsUnlocked(false);
        });
    }
};

} // namespace

// A synchronisation waiting for the sync lock while the user switches, disconnects, locks,
// unlocks again, changes a setting or imports the same phrase: each run acts for the wallet it was
// asked for alone. A run whose wallet was left ends as "wallet changed" with nothing read, merged,
// marked or sent; the other wallet is never read, written or marked.
TEST_F(CloudSync, ARunWaitingForTheSyncLockActsOnlyForTheWalletItWasAskedFor)
{
    enum class Event { Switch, Disconnect, Lock, SecondUnlock, SettingsChange, ImportSamePhrase };
    const struct Row
    {
        const char *what;
        Event event;
    } rows[] = {
        {"switch to B", Event::Switch},
        {"disconnect A", Event::Disconnect},
        {"lock A", Event::Lock},
        {"lock and unlock A again", Event::SecondUnlock},
        {"a settings change of A, then a switch to B", Event::SettingsChange},
        {"the same phrase imported again", Event::ImportSamePhrase},
    };
    // A's copy holds EUR: the first run reloads prices, and is held there with the lock.
    {
        Device other(Fiats::EUR);
        ASSERT_EQ(sync(other).status, Status::Synced);
    }
    const SealedCopy original = row()->copy;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        TwoWallets device;
        const QString storedB = device.stored(QStringLiteral("B"));
        const WalletStruct memoryB = *device.b;
        corvane::async::AsyncResult<bool> gate;
        bool held = false;
        pelko::WalletServiceHooks::current().getFiatPrice = [&](QList<ChainDataStructPtr>) -> QCoro::Task<> {
            held = true;
            co_await gate;
        };
        std::optional<CloudSyncResult> first, second, third;
        auto run = [&](std::optional<CloudSyncResult> &out) -> QCoro::Task<> {
            out = co_await syncWalletConfigs(&device.state, kPhrase, false, false, false, false, client.get());
        };
        auto t1 = run(first);
        ASSERT_TRUE(pelko::test::waitUntil([&] { return held; }));
        takeCalls();

        if (r.event == Event::SettingsChange) {
            device.a->updateSettings([](ConfigDataStruct &s) { s.setDefaultInputCrypto(Chains::Solana); });
            markSettingsUnsynced(*device.a, {QStringLiteral("defaultInputCrypto")});
        }
        // Asked for A behind the held lock: a second unlock's, a change's.
        auto t2 = run(second);
        switch (r.event) {
        case Event::Switch:
        case Event::SettingsChange:
            device.switchTo(device.b);
            break;
        case Event::Disconnect:
            device.state.update([&] {
                device.state.removeAtIndexFromWallets(0);
                device.state.setCurrentWallet(device.b);
                device.state.setCurrentWalletIndex(0);
                device.state.setIsUnlocked(false);
            });
            break;
        case Event::Lock:
            device.state.update([&] { device.state.setIsUnlocked(false); });
            break;
        case Event::SecondUnlock:
            device.state.update([&] { device.state.setIsUnlocked(false); });
            device.state.update([&] { device.state.setIsUnlocked(true); });
            break;
        case Event::ImportSamePhrase: {
            auto again = std::make_shared<WalletStruct>(*device.a);
            device.state.update([&] {
                device.state.setWallets({device.a, device.b, again});
                device.state.setCurrentWallet(again);
                device.state.setCurrentWalletIndex(2);
            });
            break;
        }
        }
        gate.setValue(true);
        ASSERT_TRUE(pelko::test::waitUntil([&] { return first && second; }));
        EXPECT_EQ(first->status, Status::WalletChanged) << first->message.toStdString();
        EXPECT_EQ(second->status, Status::WalletChanged) << second->message.toStdString();
        EXPECT_FALSE(first->uploaded || second->uploaded);
        // The run left behind read and sent nothing more; the one behind it nothing at all.
        EXPECT_TRUE(takeCalls().isEmpty());
        EXPECT_EQ(row()->copy.data, original.data);
        EXPECT_EQ(admin.exec("select count(*) from wallet_configs").at(0, 0), "1") << "no row for B";

        if (r.event == Event::SecondUnlock) {
            // Asked again after the unlock, A synchronises as any run.
            auto t3 = run(third);
            ASSERT_TRUE(pelko::test::waitUntil([&] { return bool(third); }));
            EXPECT_EQ(third->status, Status::Synced) << third->message.toStdString();
            EXPECT_EQ(admin.exec("select count(*) from wallet_configs").at(0, 0), "1");
        }
        if (r.event == Event::SettingsChange) {
            // A's change keeps its mark for A's next run.
            EXPECT_TRUE(unsyncedSettingsFields(*device.a).contains(QStringLiteral("defaultInputCrypto")));
            EXPECT_EQ(device.a->settings()->defaultInputCrypto(), Chains::Solana);
        }
        // B: untouched in memory and in the store.
        EXPECT_EQ(*device.b, memoryB);
        EXPECT_TRUE(device.b->unsyncedContacts());
        await(device.state.flushWrites());
        EXPECT_EQ(device.stored(QStringLiteral("B")), storedB);
        pelko::WalletServiceHooks::current().getFiatPrice = [](QList<ChainDataStructPtr>) -> QCoro::Task<> { co_return; };
        // The copy A's first run merged before it was held stays as it was for the next row.
        admin.exec("update wallet_configs set data = $2, iv = $3, tag = $4 where id = $1",
                   {walletId.toStdString(), original.data.toStdString(), original.iv.toStdString(), original.tag.toStdString()});
    }
}

// A phrase that is not the wallet's (another wallet's, given around a switch) is refused before the
// copy is read: nothing is read, sealed or written, and the wallet is left as it was.
TEST_F(CloudSync, APhraseThatDoesNotDeriveTheWalletIsRefusedWithoutAWrite)
{
    Device a(Fiats::EUR, {contact(QStringLiteral("c1"), QStringLiteral("Ann"), QStringLiteral("1A"))});
    a.wallet->setUnsyncedContacts(true);
    for (const bool activate : {false, true}) {
        const CloudSyncResult result =
            await(syncWalletConfigs(&a.state, kOtherPhrase, false, false, false, activate, client.get()), 20000);
        EXPECT_EQ(result.status, Status::Failed);
        EXPECT_EQ(result.message, kPhraseNotWalletsText);
        EXPECT_FALSE(result.uploaded);
        EXPECT_TRUE(takeCalls().isEmpty());
        EXPECT_FALSE(row().has_value());
        EXPECT_TRUE(a.wallet->unsyncedContacts());
        EXPECT_TRUE(a.storedList().isEmpty());
    }
    // The wallet's own phrase goes through.
    EXPECT_EQ(sync(a).status, Status::Synced);
    EXPECT_TRUE(row().has_value());
}

// A stored "yes" to the copy that does not read (a JSON false, a cut text) never turns sync on for
// a wallet whose switch the user set off: the synchronisation after accounts are added at unlock
// makes no copy, and the switch stays off. The text "false" is the control.
TEST_F(CloudSync, ADamagedActivationMarkNeverTurnsSyncOn)
{
    const struct Row
    {
        const char *what;
        QJsonValue mark;
    } rows[] = {{"a JSON false", false}, {"a cut text", QStringLiteral("tr")}, {"the text false", QStringLiteral("false")}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Device d(Fiats::EUR, {contact(QStringLiteral("c1"), QStringLiteral("Ann"), QStringLiteral("1A"))});
        d.wallet->setCloudSynchronized(false).setHasBeenAskedToSync(true);
        QJsonObject stored = QJsonDocument::fromJson(d.wallet->serialize().toUtf8()).object();
        stored.insert(QStringLiteral("syncActivationPending"), r.mark);
        const WalletStructPtr loaded = WalletStruct::fromSerializableMap(stored);
        readStoredSyncState(*loaded);
        d.state.setWallets({loaded});
        d.state.setCurrentWallet(loaded);

        EXPECT_NO_THROW(await(syncWalletConfigsOrThrow(&d.state, kPhrase, client.get()), 20000));
        const CloudSyncResult plain = await(syncWalletConfigs(&d.state, kPhrase, false, false, false, false, client.get()), 20000);
        EXPECT_EQ(plain.status, Status::Synced);
        EXPECT_FALSE(plain.uploaded);
        EXPECT_TRUE(takeCalls().isEmpty());
        EXPECT_FALSE(row().has_value()) << "no cloud copy";
        EXPECT_FALSE(loaded->cloudSynchronized());
        EXPECT_FALSE(loaded->syncActivationPending());
        await(setWallets(&d.state, d.state.wallets()));
        const QJsonObject back = QJsonDocument::fromJson(
            QJsonDocument::fromJson(d.storedList().toUtf8()).array().at(0).toString().toUtf8()).object();
        EXPECT_EQ(back.value(QStringLiteral("cloudSynchronized")), QJsonValue(QStringLiteral("false")));
        EXPECT_EQ(back.value(QStringLiteral("syncActivationPending")), r.mark) << "kept as stored";
    }
}

// Stored wallets whose user data does not read in part: through the store's reader and a write
// back, with a second wallet beside the damaged one.

#include "test_support.h"

#include "app_state.h"
#include "managers/app_helpers.h"
#include "platform/fakes/memory_secure_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

using namespace pelko;
using namespace pelko::platform;
using pelko::test::await;

namespace {

// Text that does not parse gives an empty object, not an error, so a broken text shows up in the
// checks on its values.
QJsonObject objectOf(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

ContactStructPtr person(const QString &id, const QString &alias, const QString &address)
{
    auto a = std::make_shared<ContactAddressStruct>();
    a->setChain(Chains::Bitcoin).setAddress(address);
    auto c = std::make_shared<ContactStruct>();
    c->setInternalId(id).setAlias(alias).setAddresses(QList<ContactAddressStructPtr>{a});
    return c;
}

// The values are chosen to differ from what a failed read falls back to. The currency passed in
// for the damaged wallet is EUR while the fallback is USD, and hasBeenAskedToSync is true while
// damaged switches read as false. There are two contacts, so that one can be damaged while the
// other must survive.
WalletStructPtr storedWallet(const QString &alias, Fiats fiat)
{
    auto btc = std::make_shared<AccountStruct>();
    btc->setChain(Chains::Bitcoin).setAddress(QStringLiteral("bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu"));
    auto settings = std::make_shared<ConfigDataStruct>();
    settings->setDefaultFiat(fiat);
    auto w = std::make_shared<WalletStruct>();
    w->setAlias(alias).setAccounts(QList<AccountStructPtr>{btc}).setKeystore(QStringLiteral("{\"crypto\":{}}"));
    w->setSettings(settings).setCloudSynchronized(false).setHasBeenAskedToSync(true);
    w->setContacts(QList<ContactStructPtr>{person(QStringLiteral("ann"), QStringLiteral("Ann"), QStringLiteral("1BoatSLRHtKNngkdXEeobR76b53LETtpyT")),
                                          person(QStringLiteral("bob"), QStringLiteral("Bob"), QStringLiteral("3J98t1WpEZ73CNmQviecrnyiWrnqRhWNLy"))});
    return w;
}

// The stored text of a contact list with its second contact replaced by `element`.
QJsonValue contactsWithSecond(const QJsonObject &wallet, const QJsonValue &element)
{
    // The wallet holds its contacts as a text, which is itself a JSON array whose elements are
    // texts again. The array has to be unpacked to change one element and packed into a text
    // afterwards. The wallet must have at least two contacts, as storedWallet gives it.
    QJsonArray contacts = QJsonDocument::fromJson(wallet.value(QStringLiteral("contacts")).toString().toUtf8()).array();
    contacts[1] = element;
    return QString::fromUtf8(QJsonDocument(contacts).toJson(QJsonDocument::Compact));
}

// Drops the last three characters, closing brackets included, so the text is no longer valid JSON.
// For example, {"crypto":{}} becomes {"crypto": with no value and no end.
QString cut(const QString &text)
{
    return text.left(text.size() - 3);
}

// An application state over an in-memory store. The state is given a pointer to the store, so the
// store is declared first and outlives it.
struct Store
{
    MemorySecureStore store;
    CVAppState state;
    Store() { await(state.initializePersistedState(&store)); }
    // Writes the stored text directly, past the state's own writer, so damaged wallets can be put
    // in just as they are. The layout is an array of texts, each one a serialized wallet.
    void put(const QList<QJsonObject> &wallets)
    {
        QJsonArray items;
        for (const auto &w : wallets)
            items.append(QString::fromUtf8(QJsonDocument(w).toJson(QJsonDocument::Compact)));
        store.entries.insert(QStringLiteral("wallet"), QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact)));
    }
    // Undoes both layers of put without the wallet reader, so tests see the raw stored values,
    // including those the reader refuses.
    QList<QJsonObject> stored() const
    {
        QList<QJsonObject> out;
        for (const QJsonValue &item : QJsonDocument::fromJson(store.entries.value(QStringLiteral("wallet")).toUtf8()).array())
            out.append(objectOf(item.toString()));
        return out;
    }
};

} // namespace

// Each user-data part of the first wallet, cut, of the wrong type or missing: both wallets load,
// the rest of the damaged one reads, the part is named, and a later write (a change elsewhere in
// the wallet) stores the part's text as it was.
TEST(StoredParts, AUserDataPartThatDoesNotReadIsKeptAndNamedAndCostsNothingElse)
{
    // Both wallets pass through serialize() first, so each row changes one key of a text the code
    // itself produced.
    const QJsonObject intact = objectOf(storedWallet(QStringLiteral("Main"), Fiats::EUR)->serialize());
    const QJsonObject other = objectOf(storedWallet(QStringLiteral("Savings"), Fiats::CHF)->serialize());
    const QString contactsText = intact.value(QStringLiteral("contacts")).toString();
    const QString settingsText = intact.value(QStringLiteral("settings")).toString();
    QJsonObject bobWithNumberAlias = objectOf(person(QStringLiteral("bob"), QStringLiteral("Bob"), QStringLiteral("x"))->serialize());
    // This contact is valid JSON with a value of the wrong type, which a check on the syntax alone
    // would let through.
    bobWithNumberAlias.insert(QStringLiteral("alias"), 7);
    QJsonObject address = objectOf(person(QStringLiteral("bob"), QStringLiteral("Bob"), QStringLiteral("x"))->addresses()[0]->serialize());
    address.insert(QStringLiteral("deleted"), false);
    QJsonObject bobWithBoolDeleted = objectOf(person(QStringLiteral("bob"), QStringLiteral("Bob"), QStringLiteral("x"))->serialize());
    bobWithBoolDeleted.insert(QStringLiteral("addresses"), QString::fromUtf8(QJsonDocument(QJsonArray{address}).toJson(QJsonDocument::Compact)));
    const QString bobText = QJsonDocument::fromJson(contactsText.toUtf8()).array().at(1).toString();

    // Flags for what must hold after the damage. Contacts alone means only Ann is left, and BobToo
    // means both contacts are. SwitchOff works the other way round: it asks that the sync switches
    // read as off.
    enum Still { Contacts = 1, BobToo = 2, Settings = 4, Name = 8, SwitchOff = 16 };
    // One kind of damage: the key changed, its new value, the names expected in unreadableParts()
    // in that order, and the Still flags. A missing key is not damage, so those rows expect no
    // names although the contacts or settings fall back to their defaults. A damaged
    // syncActivationPending is named twice, as the sync choice and as the sync record.
    const struct Row
    {
        const char *what;
        const char *key;
        QJsonValue value;  // undefined: removed
        QStringList parts;
        int still;
    } rows[] = {
        {"contacts cut", "contacts", cut(contactsText), {QStringLiteral("the contacts")}, Settings | Name},
        {"contacts a number", "contacts", 12, {QStringLiteral("the contacts")}, Settings | Name},
        {"contacts an object", "contacts", QJsonObject{{"a", 1}}, {QStringLiteral("the contacts")}, Settings | Name},
        {"contacts missing", "contacts", QJsonValue::Undefined, {}, Settings | Name},
        {"a contact cut", "contacts", contactsWithSecond(intact, cut(bobText)), {QStringLiteral("a contact")}, Contacts | Settings | Name},
        {"a contact's alias a number", "contacts", contactsWithSecond(intact, QJsonDocument(bobWithNumberAlias).toJson(QJsonDocument::Compact).constData()),
         {QStringLiteral("a contact")}, Contacts | Settings | Name},
        {"an address's deleted a bool", "contacts", contactsWithSecond(intact, QString::fromUtf8(QJsonDocument(bobWithBoolDeleted).toJson(QJsonDocument::Compact))),
         {QStringLiteral("a contact")}, Contacts | Settings | Name},
        {"a contact a number", "contacts", contactsWithSecond(intact, 5), {QStringLiteral("a contact")}, Contacts | Settings | Name},
        {"settings cut", "settings", cut(settingsText), {QStringLiteral("the settings")}, Contacts | BobToo | Name},
        {"settings a number", "settings", 3, {QStringLiteral("the settings")}, Contacts | BobToo | Name},
        {"settings' shown assets cut", "settings", QStringLiteral("{\"defaultFiat\":\"EUR\",\"supportedChains\":\"[\\\"{\"}"),
         {QStringLiteral("the settings")}, Contacts | BobToo | Name},
        {"settings missing", "settings", QJsonValue::Undefined, {}, Contacts | BobToo | Name},
        {"name a number", "alias", 42, {QStringLiteral("the name")}, Contacts | BobToo | Settings},
        {"sync switch a bool", "cloudSynchronized", false, {QStringLiteral("the sync choice")}, Contacts | BobToo | Settings | Name | SwitchOff},
        {"sync switch a bool true", "cloudSynchronized", true, {QStringLiteral("the sync choice")}, Contacts | BobToo | Settings | Name | SwitchOff},
        {"contacts switch a number", "syncContacts", 1, {QStringLiteral("the sync choice")}, Contacts | BobToo | Settings | Name | SwitchOff},
        {"asked a word", "hasBeenAskedToSync", QStringLiteral("yes"), {QStringLiteral("the sync choice")}, Contacts | BobToo | Settings | Name | SwitchOff},
        // A "yes" to the copy that does not read is none: the switches are held as for a damaged one.
        {"activation a bool", "syncActivationPending", false, {QStringLiteral("the sync choice"), QStringLiteral("the sync record")},
         Contacts | BobToo | Settings | Name | SwitchOff},
        {"activation cut", "syncActivationPending", QStringLiteral("tr"), {QStringLiteral("the sync choice"), QStringLiteral("the sync record")},
         Contacts | BobToo | Settings | Name | SwitchOff},
        {"activation the text false", "syncActivationPending", QStringLiteral("false"), {}, Contacts | BobToo | Settings | Name},
        // What was told does not read: kept, and counts as nothing told.
        {"told parts a number", "toldUnreadableParts", 4, {}, Contacts | BobToo | Settings | Name},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        QJsonObject damaged = intact;
        if (row.value.isUndefined())
            damaged.remove(QLatin1String(row.key));
        else
            damaged.insert(QLatin1String(row.key), row.value);
        Store s;
        // The damaged wallet goes first, so a reader that stopped at it would lose the intact one
        // behind it.
        s.put({damaged, other});
        QList<WalletStructPtr> wallets;
        ASSERT_NO_THROW(wallets = await(getWallets(&s.state)));
        ASSERT_EQ(wallets.size(), 2);
        const WalletStructPtr main = wallets[0];
        EXPECT_EQ(main->unreadableParts(), row.parts);
        EXPECT_TRUE(wallets[1]->unreadableParts().isEmpty());
        // Compares the contents, not the pointers, with a wallet read directly from the same
        // object.
        EXPECT_EQ(*wallets[1], *WalletStruct::fromSerializableMap(other)) << "the other wallet reads whole";
        EXPECT_EQ(main->accounts().size(), 1);
        EXPECT_EQ(main->keystore(), QStringLiteral("{\"crypto\":{}}"));
        QStringList names;
        for (const auto &c : main->contacts())
            names << c->alias();
        // BobToo is tested first because it includes Ann. The row "a contact cut" has Contacts,
        // Settings and Name, 1 + 4 + 8 = 13; 13 & 2 is 0 and 13 & 1 is 1, so only Ann is expected.
        EXPECT_EQ(names, (row.still & BobToo) ? QStringList({"Ann", "Bob"}) : (row.still & Contacts) ? QStringList{"Ann"} : QStringList());
        EXPECT_EQ(main->settings()->defaultFiat(), (row.still & Settings) ? Fiats::EUR : Fiats::USD);
        EXPECT_EQ(main->alias(), (row.still & Name) ? QStringLiteral("Main") : QString());
        // Holds for every row: an activation that cannot be read must never count as a yes.
        EXPECT_FALSE(main->syncActivationPending());
        EXPECT_TRUE(main->toldUnreadableParts().isEmpty());
        if (row.still & SwitchOff) {
            // The safer choice: off, and the user is asked again.
            EXPECT_FALSE(main->cloudSynchronized());
            EXPECT_FALSE(main->syncContacts());
            EXPECT_FALSE(main->syncConfigs());
            EXPECT_FALSE(main->hasBeenAskedToSync());
        }

        // A later write of the list, with a change elsewhere in the damaged wallet.
        main->setCreatedAt(QDateTime::fromMSecsSinceEpoch(1700000000000));
        s.state.setWallets(wallets);
        await(s.state.saveWallets());
        const QList<QJsonObject> back = s.stored();
        ASSERT_EQ(back.size(), 2);
        // For a removed key both sides are undefined, so this also checks that the write does not
        // put a default in its place.
        EXPECT_EQ(back[0].value(QLatin1String(row.key)), damaged.value(QLatin1String(row.key))) << "the stored text, unchanged";
        EXPECT_EQ(back[1], other);
        EXPECT_TRUE(back[0].contains(QStringLiteral("createdAt")));
        // Read again: the same, named again.
        EXPECT_EQ(await(getWallets(&s.state))[0]->unreadableParts(), row.parts);
    }
}

// Keys, keystore and accounts stay strict: the list does not load, nothing is written, and the
// message names the wallet and the record, not the keyring.
TEST(StoredParts, KeysKeystoreAndAccountsThatDoNotReadStopTheListNamingTheRecord)
{
    const QJsonObject intact = objectOf(storedWallet(QStringLiteral("Main"), Fiats::EUR)->serialize());
    const QJsonObject other = objectOf(storedWallet(QStringLiteral("Savings"), Fiats::CHF)->serialize());
    // The message is compared in full. The third accounts row is a valid array whose one element
    // is a broken text, so the reader has to check inside the list as well as the list itself. An
    // unreadable creation time stops the load too.
    const struct
    {
        const char *key;
        QJsonValue value;
        std::string message;
    } rows[] = {
        {"accounts", cut(intact.value(QStringLiteral("accounts")).toString()), "the accounts of the wallet \"Main\" cannot be read"},
        {"accounts", 4, "the accounts of the wallet \"Main\" cannot be read"},
        {"accounts", QStringLiteral("[\"{\\\"chain\\\":\"]"), "the accounts of the wallet \"Main\" cannot be read"},
        {"keystore", 4, "the keystore of the wallet \"Main\" cannot be read"},
        {"createdAt", QJsonArray{}, "the creation time of the wallet \"Main\" cannot be read"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.message);
        QJsonObject damaged = intact;
        damaged.insert(QLatin1String(row.key), row.value);
        Store s;
        // The damaged wallet comes second here, so the message has to name the wallet that failed
        // and not the first in the list, and the intact one must not be returned alone.
        s.put({other, damaged});
        const QString before = s.store.entries.value(QStringLiteral("wallet"));
        try {
            await(getWallets(&s.state));
            // Reached only if the read succeeds. An exception of another type is not caught here
            // and fails the test through the framework.
            ADD_FAILURE() << "read";
        } catch (const StoredWalletsUnreadable &e) {
            EXPECT_EQ(std::string(e.what()), row.message);
        }
        // Compares the raw text, so even a rewrite with the same meaning would be noticed.
        EXPECT_EQ(s.store.entries.value(QStringLiteral("wallet")), before);
    }
}

// A contact list kept as its stored text stays a text of its own beside the contacts added (by
// the user or a merge), under its own key: read again, it is the same kept list, already told, and
// never one more contact inside the new list.
TEST(StoredParts, AKeptContactListStaysBesideTheContactsAddedAndIsToldOnce)
{
    QJsonObject damaged = objectOf(storedWallet(QStringLiteral("Main"), Fiats::EUR)->serialize());
    // The whole list is cut, not one contact, so neither Ann nor Bob can be read and the wallet
    // loads with no contacts.
    const QString broken = cut(damaged.value(QStringLiteral("contacts")).toString());
    damaged.insert(QStringLiteral("contacts"), broken);
    Store s;
    s.put({damaged});
    QList<WalletStructPtr> wallets = await(getWallets(&s.state));
    ASSERT_EQ(wallets[0]->unreadableParts(), QStringList{QStringLiteral("the contacts")});
    // Told, as the start tells it.
    wallets[0]->setToldUnreadableParts(wallets[0]->unreadableParts());
    // Two rounds, because they start from different stored texts. In the first the broken list
    // still lies under "contacts" and has to move to "keptContacts" when Cy takes its place. In
    // the second it is already under "keptContacts" and must stay there while Di is added.
    for (const QString &name : {QStringLiteral("Cy"), QStringLiteral("Di")}) {
        wallets[0]->updateContacts([&](QList<ContactStructPtr> &list) {
            list.append(person(name.toLower(), name, QStringLiteral("1BoatSLRHtKNngkdXEeobR76b53LETtpyT")));
        });
        s.state.setWallets(wallets);
        await(s.state.saveWallets());
        const QJsonObject stored = s.stored()[0];
        const QJsonArray list = QJsonDocument::fromJson(stored.value(QStringLiteral("contacts")).toString().toUtf8()).array();
        EXPECT_EQ(stored.value(QStringLiteral("keptContacts")).toString(), broken) << "its stored text, as it was";
        for (const QJsonValue &element : list)
            EXPECT_NE(element.toString(), broken) << "never an element of the list";
        // Replaces the wallets with what was just stored, so the next round builds on the text and
        // not on objects still in memory.
        wallets = await(getWallets(&s.state));
        QStringList names;
        for (const auto &c : wallets[0]->contacts())
            names << c->alias();
        // Every stored element must read as a contact: one after the first round, two after the
        // second.
        EXPECT_EQ(names.size(), list.size());
        EXPECT_EQ(wallets[0]->unreadableParts(), QStringList{QStringLiteral("the contacts")});
        // The told parts were set once, before the loop, so finding them here shows that they are
        // saved and read back with the wallet.
        EXPECT_EQ(wallets[0]->toldUnreadableParts(), wallets[0]->unreadableParts()) << "nothing new to tell";
    }
    // Cy and Di only; Ann and Bob remain inside the kept text.
    EXPECT_EQ(wallets[0]->contacts().size(), 2);
}

// The new-contact and new-address forms through the real application: opened as the screens open
// them, typed into, pasted into and picked from as a user does, on both layouts.

#include "contacts_ui_fixture.h"

#include "corvane/timer/corvane_clock.h"
#include "managers/app_helpers.h"
#include "pages/contacts/contact_form_model.h"

using namespace contactsfixture;

namespace {

struct Layout
{
    const char *name;
    int width, height;
    const char *form;  // what the screens open: the phone sheet or the desktop frame
};
const Layout kLayouts[] = {{"phone", 390, 844, "addContactForm"}, {"desktop", 1280, 800, "addContactDialog"}};

ContactStructPtr contactWith(const QString &id, const QString &alias, Chains chain, const QString &address)
{
    auto entry = std::make_shared<ContactAddressStruct>();
    entry->setChain(chain).setAddress(address);
    auto c = std::make_shared<ContactStruct>();
    c->setInternalId(id).setAlias(alias).setAddresses(QList<ContactAddressStructPtr>{entry});
    return c;
}

} // namespace

class ContactFormsTest : public ContactsUiTest
{
protected:
    bool invalidShown() { return ui().find(QStringLiteral("invalidAddress")) != nullptr; }
    bool saveEnabled() { return ui().actionEnabled(QStringLiteral("saveContact")); }
    // The new-address form of the contact, opened as the contact details screens open it.
    void openAddressForm(const QString &contactId, int width)
    {
        const bool wide = width > 767;
        const QUrl form = cvQmlUrl(wide ? QStringLiteral("pages/contacts/AddAddressDialogWidget.qml")
                                        : QStringLiteral("pages/contacts/AddAddressWidget.qml"));
        const QVariantMap properties{{QStringLiteral("contactId"), contactId}};
        CVPending *pending = wide ? CVRouter::instance()->showDialog(form, properties)
                                  : CVRouter::instance()->showSheet(form, properties);
        start([](CVPending *p) -> QCoro::Task<> { co_await CVPending::wait(p); }(pending));
        ASSERT_TRUE(ui().settleFor(QStringLiteral("addAddressForm")));
    }
};

TEST_F(ContactFormsTest, ANewContactFromTheFirstQuestionToTheSavedRecord)
{
    for (const Layout &layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        TearDown();
        SetUp();
        mount(layout.width, layout.height);

        start(flows::addContact());
        ASSERT_TRUE(ui().settleFor(QString::fromLatin1(layout.form)));
        // The wallet was never asked: the notice and the password "Sync" came first.
        EXPECT_EQ(dialogs, QStringList{QStringLiteral("Data synchronization")});
        EXPECT_EQ(prompts, QStringList{QStringLiteral("Sync / Confirm your password to synchronize your wallet.")});
        EXPECT_EQ(ui().text(QStringLiteral("assetText")), QStringLiteral("Select asset"));
        EXPECT_FALSE(saveEnabled());

        typeInto(QStringLiteral("aliasField"), QStringLiteral("José"), AddContactModel::kAliasDebounceMs);
        typeInto(QStringLiteral("addressField"), QStringLiteral("zzz"), ContactFormModel::kAddressDebounceMs);
        // No asset yet: nothing to check against, and nothing to save.
        EXPECT_TRUE(checked.isEmpty());
        EXPECT_FALSE(invalidShown());
        EXPECT_FALSE(saveEnabled());

        pickFirstAsset();
        EXPECT_EQ(checked, QStringList{QStringLiteral("zzz")});
        ASSERT_TRUE(ui().waitUntil([&] { return invalidShown(); }));
        EXPECT_EQ(ui().text(QStringLiteral("invalidAddress")), QStringLiteral("Invalid address."));
        EXPECT_FALSE(saveEnabled());
        // The sheet or card grows with the message: the button stays on it.
        settle();
        QQuickItem *card = ui().find(QString::fromLatin1(layout.form));
        QQuickItem *button = ui().find(QStringLiteral("saveContact"));
        EXPECT_LE(button->mapToScene(QPointF(0, button->height())).y(), card->mapToScene(QPointF(0, card->height())).y());

        clipboard.content = kEthAddress;
        ASSERT_TRUE(ui().click(QStringLiteral("pasteButton")));
        ASSERT_TRUE(ui().waitUntil([&] { return !invalidShown(); }));
        EXPECT_EQ(ui().find(QStringLiteral("addressField"))->property("text").toString(), kEthAddress);
        ASSERT_TRUE(saveEnabled());

        ASSERT_TRUE(ui().click(QStringLiteral("saveContact")));
        ASSERT_TRUE(ui().settleUntil([&] { return *done; }));
        EXPECT_EQ(prompts.size(), 2);
        EXPECT_EQ(prompts.value(1), kContactsPrompt);
        EXPECT_EQ(syncs, (QList<bool>{false, false})) << "the settings merge by their own marks";
        EXPECT_TRUE(ui().settleGone(QString::fromLatin1(layout.form)));
        ASSERT_EQ(wallet->contacts().size(), 1);
        const ContactStructPtr saved = wallet->contacts()[0];
        EXPECT_EQ(saved->alias(), QStringLiteral("José"));
        ASSERT_EQ(saved->addresses().size(), 1);
        EXPECT_EQ(saved->addresses()[0]->chain(), Chains::Ethereum);
        EXPECT_EQ(saved->addresses()[0]->address(), kEthAddress);
        EXPECT_EQ(saved->internalId().size(), 20);
        EXPECT_TRUE(state->tempMnemonic().isEmpty());
    }
}

// A double press on the Asset field opens the picker and picks nothing from it: the typed address is
// not checked against a coin the user never saw (a finger on the phone, the mouse on the desktop).
TEST_F(ContactFormsTest, ADoublePressOnTheAssetFieldOpensThePickerAndPicksNothing)
{
    for (const Layout &layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        TearDown();
        SetUp();
        mount(layout.width, layout.height);
        start(flows::addContact());
        ASSERT_TRUE(ui().settleFor(QString::fromLatin1(layout.form)));
        typeInto(QStringLiteral("addressField"), QStringLiteral("zzz"), ContactFormModel::kAddressDebounceMs);
        const auto opened = [&] { return ui().find(QStringLiteral("contactAssetPicker")) != nullptr; };
        ASSERT_TRUE(layout.width > 767 ? ui().doubleClick(QStringLiteral("assetSelector"), 120, opened)
                                       : ui().doubleTap(QStringLiteral("assetSelector"), 120, opened));
        ui().advance(400);
        settle();
        EXPECT_TRUE(opened());
        EXPECT_TRUE(checked.isEmpty());
        EXPECT_FALSE(invalidShown());
        CVRouter::instance()->safePop();
        ASSERT_TRUE(ui().settleGone(QStringLiteral("contactAssetPicker")));
        EXPECT_EQ(ui().text(QStringLiteral("assetText")), QStringLiteral("Select asset"));
    }
}

TEST_F(ContactFormsTest, AnAddressThatFailsTheCheckAtTheTapIsNotSaved)
{
    struct Case
    {
        const char *name;
        QString address;
        bool checkFails;
    };
    // The button still shows the last refresh, when a valid address was in the field; the text
    // at the tap has not been checked yet.
    const Case cases[] = {{"changed just before the tap", QStringLiteral("zzz"), false},
                          {"the check itself fails", kEthAddress + QStringLiteral("0"), true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        wallet->setHasBeenAskedToSync(true);
        mount(390, 844);
        start(flows::addContact(QString(), coin(Chains::Ethereum)));
        ASSERT_TRUE(ui().settleFor(QStringLiteral("addContactForm")));
        typeInto(QStringLiteral("aliasField"), QStringLiteral("Ann"), AddContactModel::kAliasDebounceMs);
        typeInto(QStringLiteral("addressField"), kEthAddress, ContactFormModel::kAddressDebounceMs);
        ASSERT_TRUE(saveEnabled());
        checksFail = c.checkFails;
        ASSERT_TRUE(ui().type(QStringLiteral("addressField"), c.address));
        ASSERT_TRUE(saveEnabled());

        ASSERT_TRUE(ui().click(QStringLiteral("saveContact")));
        ASSERT_TRUE(ui().waitUntil([&] { return invalidShown(); }));
        EXPECT_EQ(checked.value(checked.size() - 1), c.address);
        EXPECT_FALSE(saveEnabled());
        EXPECT_TRUE(wallet->contacts().isEmpty());
        EXPECT_TRUE(prompts.isEmpty());
        EXPECT_NE(ui().find(QStringLiteral("addContactForm")), nullptr);
        // The debounce that was pending changes nothing afterwards.
        ui().advance(ContactFormModel::kAddressDebounceMs);
        settle();
        EXPECT_TRUE(invalidShown());
        EXPECT_FALSE(*done);
    }
}

TEST_F(ContactFormsTest, AnEthereumAddressJoinsAnExistingContact)
{
    for (const Layout &layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        TearDown();
        SetUp();
        wallet->setCloudSynchronized(false);
        const ContactStructPtr bob = contactWith(QStringLiteral("bob"), QStringLiteral("Bob"), Chains::Bitcoin,
                                                 QStringLiteral("bc1qbob"));
        wallet->setContacts(QList<ContactStructPtr>{bob});
        mount(layout.width, layout.height);

        ASSERT_NO_FATAL_FAILURE(openAddressForm(QStringLiteral("bob"), layout.width));
        EXPECT_EQ(ui().find(QStringLiteral("aliasField")), nullptr);

        pickFirstAsset();
        typeInto(QStringLiteral("addressField"), kEthAddress, ContactFormModel::kAddressDebounceMs);
        ASSERT_TRUE(saveEnabled());

        // A store that fails keeps the form open with its button usable again.
        store.failWrites[CVAppState::walletListKey] = 1;
        ASSERT_TRUE(ui().click(QStringLiteral("saveContact")));
        ASSERT_TRUE(ui().waitUntil([&] { return !toasts().isEmpty(); }));
        EXPECT_EQ(toasts(), QStringList{QStringLiteral("Error / write of \"wallet\" failed")});
        settle();
        EXPECT_NE(ui().find(QStringLiteral("addAddressForm")), nullptr);
        EXPECT_FALSE(ui().find(QStringLiteral("saveContact"))->property("loading").toBool());
        EXPECT_EQ(bob->addresses().size(), 1);

        // The retry adds the address once.
        ASSERT_TRUE(ui().click(QStringLiteral("saveContact")));
        ASSERT_TRUE(ui().settleUntil([&] { return *done; }));
        EXPECT_TRUE(prompts.isEmpty());
        ASSERT_EQ(bob->addresses().size(), 2);
        EXPECT_EQ(bob->addresses()[1]->chain(), Chains::Ethereum);
        EXPECT_EQ(bob->addresses()[1]->address(), kEthAddress);
        CVAppState reader;
        QCoro::waitFor(reader.initializePersistedState(&store));
        const QList<WalletStructPtr> stored = QCoro::waitFor(pelko::getWallets(&reader));
        ASSERT_EQ(stored.size(), 1);
        ASSERT_EQ(stored[0]->contacts().size(), 1);
        EXPECT_EQ(stored[0]->contacts()[0]->addresses().size(), 2);
    }
}

// The new-address form refuses an address the contact already holds on the chosen chain, compared
// as that chain compares addresses (EVM hex without regard to case), with a line saying so; the
// same text on another chain, or one whose entry was deleted, is a new entry.
TEST_F(ContactFormsTest, TheNewAddressFormRefusesAnAddressTheContactHoldsOnThatChain)
{
    struct Case
    {
        const char *name;
        int width, height;
        int asset;  // index among the offered coins: 0 Ethereum, 3 BNB Chain
        QString typed;
        bool heldDeleted;
        bool refused;
    };
    const Case cases[] = {
        {"the same spelling, phone", 390, 844, 0, kEthAddress, false, true},
        {"the same spelling, desktop", 1280, 800, 0, kEthAddress, false, true},
        {"in lower case", 390, 844, 0, kEthAddress.toLower(), false, true},
        {"in upper case", 1280, 800, 0, QStringLiteral("0x") + kEthAddress.mid(2).toUpper(), false, true},
        {"on another chain", 390, 844, 3, kEthAddress.toLower(), false, false},
        {"its entry deleted", 1280, 800, 0, kEthAddress, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        wallet->setCloudSynchronized(false);
        const ContactStructPtr bob = contactWith(QStringLiteral("bob"), QStringLiteral("Bob"), Chains::Ethereum, kEthAddress);
        bob->addresses()[0]->setDeleted(c.heldDeleted);
        wallet->setContacts(QList<ContactStructPtr>{bob});
        mount(c.width, c.height);
        ASSERT_NO_FATAL_FAILURE(openAddressForm(QStringLiteral("bob"), c.width));
        pickAsset(c.asset);
        typeInto(QStringLiteral("addressField"), c.typed, ContactFormModel::kAddressDebounceMs);

        if (c.refused) {
            ASSERT_TRUE(ui().waitUntil([&] { return invalidShown(); }));
            EXPECT_EQ(ui().text(QStringLiteral("invalidAddress")), ContactFormModel::kAddressHeld);
            EXPECT_FALSE(saveEnabled());
            EXPECT_EQ(bob->addresses().size(), 1);
            ui().shots("PELKO_CONTACTS_SHOTS", QStringLiteral("address-held-%1").arg(c.width), 250);
            continue;
        }
        EXPECT_FALSE(invalidShown());
        ASSERT_TRUE(saveEnabled());
        ASSERT_TRUE(ui().click(QStringLiteral("saveContact")));
        ASSERT_TRUE(ui().settleUntil([&] { return *done; }));
        ASSERT_EQ(bob->addresses().size(), 2);
        EXPECT_EQ(bob->addresses()[1]->address(), c.typed);
        EXPECT_EQ(bob->addresses()[1]->chain(), coins.value(c.asset)->id());
    }
}

// The address book from no contacts to a deleted one, on both layouts, through the real pages,
// forms, rows, flows and save rule; only the cloud row, the dialogs' answers, the password, the
// synchronisation, the address check, the clipboard and the desktop send dialog are fakes.

#include "contacts_ui_fixture.h"
#include "shown_items.h"

#include "custom_code/actions/wallet_list.h"
#include "managers/app_helpers.h"
#include "corvane/timer/corvane_clock.h"
#include "pages/contacts/contact_form_model.h"

#include <algorithm>
#include <functional>

using namespace contactsfixture;

namespace {

// One row of the table the journey loops over. list and details are route names, compared with
// topRouteName(), while listPage, contactForm and addressForm are item names that the harness
// waits for.
struct Layout
{
    const char *name;
    int width, height;
    const char *list, *listPage, *details, *contactForm, *addressForm;
};
const Layout kLayouts[] = {
    {"phone", 390, 844, "Contacts", "contactsPage", "ContactDetails", "addContactForm", "addAddressForm"},
    {"desktop", 1280, 800, "ContactsDesktop", "contactsDesktopPage", "ContactDetailsDesktop", "addContactDialog", "addAddressDialog"},
};

// Typed into the new-address form as the contact's second address. It lands in row 1 of the
// address list, which is why the menu steps open row 1.
const QString kSecondEth = QStringLiteral("0x1111111111111111111111111111111111111111");

class ContactsJourney : public ContactsUiTest
{
protected:
    void search(const QString &query)
    {
        ASSERT_TRUE(ui().type(QStringLiteral("searchField"), query));
        // The condition never holds, so this waits out the full 300 and callers read the list
        // after the query has taken effect.
        ui().settleUntil([] { return false; }, 300);
    }
    qsizetype shown(const QString &name) { return shownItems(ui().window()->contentItem(), name).size(); }
};

TEST_F(ContactsJourney, FromNoContactsToADeletedOneOnBothLayouts)
{
    // The steps of a pass depend on one another: the contact added first is searched, opened,
    // given a second address and finally deleted. Moving a step changes the row and prompt counts
    // checked after it.
    for (const Layout &layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        // Both layouts run inside one test, for which the framework calls SetUp once. Rebuilding
        // the fixture by hand gives the second pass an address book without contacts and empty
        // records of dialogs and prompts, which the exact comparisons below rely on.
        TearDown();
        SetUp();
        // The synchronisation ends, as the real one does, by storing the wallet list.
        SyncFlowServices::current().syncWalletConfigs = [this](QString, bool keepLocal, bool)
            -> QCoro::Task<pelko::services::CloudSyncResult> {
            syncs << keepLocal;
            const QList<WalletStructPtr> list = state->wallets();
            co_await pelko::services::setWallets(state, list);
            co_return pelko::services::CloudSyncResult{};
        };
        // Declared inside the loop, so each layout starts with an empty record and installs a fake
        // bound to its own list.
        QStringList sendDialogs;
        HomeServices::current().openSendDialog = [&](ChainDataStructPtr chain, std::optional<double>, QString address,
                                                     QString, bool) -> QCoro::Task<> {
            sendDialogs << chain->name() + QStringLiteral(" ") + address;
            co_return;
        };
        width = layout.width;
        harness.reset();
        ASSERT_TRUE(ui().mountRoute(QString::fromLatin1(layout.list), layout.width, layout.height));
        ASSERT_TRUE(ui().waitFor(QString::fromLatin1(layout.listPage)));
        settle();
        EXPECT_EQ(ui().text("contactsEmptyText"), "You have no contacts at the moment.");

        // The first add asks about the cloud copy, then synchronises behind the password.
        ASSERT_TRUE(ui().click("contactsEmptyAdd"));
        ASSERT_TRUE(ui().settleFor(QString::fromLatin1(layout.contactForm)));
        EXPECT_EQ(dialogs, QStringList{"Data synchronization"});
        EXPECT_EQ(prompts, QStringList{"Sync / Confirm your password to synchronize your wallet."});

        typeInto("aliasField", QStringLiteral("José"), AddContactModel::kAliasDebounceMs);
        typeInto("addressField", "zzz", ContactFormModel::kAddressDebounceMs);
        pickFirstAsset();
        ASSERT_TRUE(ui().waitUntil([&] { return ui().find("invalidAddress") != nullptr; }));
        EXPECT_EQ(ui().text("invalidAddress"), "Invalid address.");
        clipboard.content = kEthAddress;
        ASSERT_TRUE(ui().click("pasteButton"));
        // A missing error line alone does not show that the form can be saved, so the wait needs
        // both: the error gone and the save button enabled.
        ASSERT_TRUE(ui().waitUntil([&] { return ui().find("invalidAddress") == nullptr && ui().actionEnabled("saveContact"); }));
        ASSERT_TRUE(ui().click("saveContact"));
        ASSERT_TRUE(ui().settleGone(QString::fromLatin1(layout.contactForm)));
        // Prompt 0 was the synchronisation, so the save's own prompt is at index 1. value() gives
        // an empty string when the index is out of range, so a prompt that was not shown fails the
        // comparison instead of stopping the program.
        EXPECT_EQ(prompts.value(1), kContactsPrompt);
        settle();

        // Listed and found by the accent-free query; an invalid pattern finds nothing.
        EXPECT_EQ(ui().text("contactAlias"), QStringLiteral("José"));
        search("jose");
        EXPECT_EQ(shown("contactRow"), 1);
        search("(");
        EXPECT_EQ(shown("contactRow"), 0);
        EXPECT_EQ(ui().text("emptyListText"), "No contacts found");
        // The row has to come back before it can be clicked: the query "(" left the list empty.
        search("");
        ASSERT_TRUE(ui().click("contactRow"));
        ASSERT_TRUE(ui().waitUntil([&] { return CVRouter::instance()->topRouteName() == layout.details; }));
        ui().advance(400);
        settle();
        EXPECT_EQ(ui().text("contactAliasTitle"), QStringLiteral("José"));

        // A second Ethereum address through the new-address form.
        ASSERT_TRUE(ui().click("contactAddAddress"));
        ASSERT_TRUE(ui().settleFor(QString::fromLatin1(layout.addressForm)));
        typeInto("addressField", kSecondEth, ContactFormModel::kAddressDebounceMs);
        pickFirstAsset();
        ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled("saveContact"); }));
        ASSERT_TRUE(ui().click("saveContact"));
        ASSERT_TRUE(ui().settleGone(QString::fromLatin1(layout.addressForm)));
        settle();
        EXPECT_EQ(shown("addressRow"), 2);

        // "Send to address" prefills the send with the row's address.
        auto openRowMenu = [&](int row) {
            // The buttons are looked up again on every call, because the page is left and shown
            // again between the two uses of this helper.
            const QList<QQuickItem *> buttons = shownItems(ui().window()->contentItem(), QStringLiteral("addressMenuButton"));
            ASSERT_GT(buttons.size(), row);
            ASSERT_TRUE(ui().clickItem(buttons[row]));
            ASSERT_TRUE(ui().waitFor("addressOptions", 5000));
            settle();
        };
        openRowMenu(1);
        ASSERT_TRUE(ui().click("sendToAddress"));
        settle();
        // The layouts part here: desktop opens the send dialog, recorded by the fake, and the
        // phone goes to a route whose address carries the recipient. The name is wrapped in
        // std::string because comparing two char pointers would compare their addresses, not their
        // text.
        if (std::string(layout.name) == "desktop") {
            EXPECT_EQ(sendDialogs, QStringList{"Ethereum " + kSecondEth});
        } else {
            ASSERT_TRUE(ui().waitUntil([] { return CVRouter::instance()->topRouteName() == "EnterTokenAmount"; }));
            EXPECT_TRUE(CVRouter::instance()->currentAddress().contains(kSecondEth));
            // Back to the contact's page, where the next step opens the row menu again.
            CVRouter::instance()->safePop();
            ui().advance(400);
            settle();
        }

        // "Delete Address" stays on the contact's page.
        openRowMenu(1);
        ASSERT_TRUE(ui().click("deleteAddress"));
        ASSERT_TRUE(ui().settleUntil([&] { return shown("addressRow") == 1; }));
        EXPECT_EQ(CVRouter::instance()->topRouteName(), layout.details);

        // "Delete contact": gone from the list, kept in the store with its deleted flag.
        ASSERT_TRUE(ui().click(std::string(layout.name) == "desktop" ? "contactOptionsButton" : "topBarRight"));
        ASSERT_TRUE(ui().waitFor("deleteContact", 5000));
        ASSERT_TRUE(ui().click("deleteContact"));
        ASSERT_TRUE(ui().settleUntil([&] { return CVRouter::instance()->topRouteName() == layout.list; }));
        ui().advance(400);
        settle();
        EXPECT_EQ(shown("contactRow"), 0);
        EXPECT_EQ(ui().text("contactsEmptyText"), "You have no contacts at the moment.");
        ASSERT_EQ(wallet->contacts().size(), 1);
        EXPECT_TRUE(wallet->contacts()[0]->deleted());
        // Pending writes must reach the store before the second state below reads it; otherwise it
        // could load an earlier list.
        QCoro::waitFor(state->flushWrites());
        // A fresh state over the same store stands for a restart, so the checks that follow see
        // what was written and not what is still in memory.
        CVAppState restarted;
        QCoro::waitFor(restarted.initializePersistedState(&store));
        const QList<WalletStructPtr> stored = QCoro::waitFor(pelko::getWallets(&restarted));
        ASSERT_EQ(stored.size(), 1);
        ASSERT_EQ(stored[0]->contacts().size(), 1);
        EXPECT_EQ(stored[0]->contacts()[0]->alias(), QStringLiteral("José"));
        EXPECT_TRUE(stored[0]->contacts()[0]->deleted()) << "stored with its deleted flag, not removed";
        // The count by step: synchronise, add the contact, add the second address, delete that
        // address, delete the contact.
        EXPECT_EQ(prompts.size(), 5) << "the wallet question, then one prompt per change";
        EXPECT_TRUE(state->tempMnemonic().isEmpty());
    }
}

} // namespace

// The address book's list and contact pages of both layouts through the real application, over a
// fixture wallet, with recording fakes for the new-contact form, the scan and the save rule.

#include "history_fixtures.h"
#include "screen_fixture.h"
#include "toast_lines.h"

#include "shown_items.h"

#include "app_state.h"
#include "corvane/components/search_bar_model.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/nav/router.h"
#include "corvane/toast/toast_overlay_model.h"
#include "custom_code/actions/get_transactions.h"
#include "custom_code/actions/refresh_support.h"
#include "pages/contacts/contact_details_model.h"
#include "pages/contacts/contacts_services.h"
#include "pages/contacts/contacts_model.h"
#include "pages/contacts/contact_flows.h"
#include "pages/load/state_load_services.h"
#include "pages/sync/sync_flows.h"
#include "pages/wallets/entry/wallet_entry.h"
#include "pages/wallets/wallet_screens_services.h"
#include "platform/fakes/memory_secure_store.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

// GoogleTest finds PrintTo through the argument's own namespace, so the overloads have to sit
// where QString lives. The macro opens Qt's namespace when Qt was built with one and expands to
// nothing otherwise. With them a failed comparison prints readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &list, std::ostream *os) { *os << '[' << list.join(", ").toStdString() << ']'; }
QT_END_NAMESPACE

namespace {

// Builds one address of a contact. The deleted flag is touched only when asked for, so a shown
// address keeps the struct's own default instead of an explicit false.
ContactAddressStructPtr address(Chains chain, const QString &text, bool deleted = false)
{
    auto a = std::make_shared<ContactAddressStruct>();
    a->setChain(chain).setAddress(text);
    if (deleted)
        a->setDeleted(true);
    return a;
}

// Builds a contact whose id doubles as the route parameter: contact("7", ...) is the one that
// "?contactId=7" opens. As with address(), the deleted flag is set only when it is true.
ContactStructPtr contact(const QString &id, const QString &alias, QList<ContactAddressStructPtr> addresses = {},
                         bool deleted = false)
{
    auto c = std::make_shared<ContactStruct>();
    c->setInternalId(id).setAlias(alias).setAddresses(addresses);
    if (deleted)
        c->setDeleted(true);
    return c;
}

// Takes the aliases as stored, so an unnamed contact gives an empty string here, while the rows on
// screen show "-" for it.
QStringList aliases(const QList<ContactStructPtr> &contacts)
{
    QStringList out;
    for (const auto &c : contacts)
        out << c->alias();
    return out;
}

// Puts recording fakes behind the pages and keeps what they record in members that the tests read.
// The services are reached through current() and outlive a single test, so they are replaced in
// SetUp and put back in TearDown.
class ContactPagesTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, so that the values written below are the ones each test
        // starts from.
        ScreenFixture::SetUp();
        state->setSupportedChains(coins);
        state->setWallets({});
        state->setCurrentWallet(nullptr);
        state->setIsUnlocked(false);
        // The scan button is offered when this is true, so tests start without it and the scan
        // test switches it on itself.
        state->setIsMac(false);
        state->setHasSetupWallet(false);
        state->setScannedQr(nullptr);
        state->setPageTopMargin(8);
        ToastOverlayModel::instance()->clear();

        auto &s = ContactsServices::current();
        // Starting from a default struct drops whatever was installed earlier; only then are the
        // single fakes filled in.
        s = ContactsServices{};
        s.addContact = [this](QString address, ChainDataStructPtr asset) -> QCoro::Task<> {
            // Records the call as "address asset", with "-" for a missing part: an empty form
            // gives "- -", an unknown Ethereum address "0xunknown Ethereum". Passing both texts to
            // one arg() call fills the places together, so a percent sign inside the address is
            // not taken for a placeholder.
            forms << QStringLiteral("%1 %2").arg(address.isEmpty() ? QStringLiteral("-") : address,
                                                 asset ? asset->name() : QStringLiteral("-"));
            co_return;
        };
        s.scanQr = [this]() -> QCoro::Task<> {
            ++scans;
            // The scan has no return value: its result travels through the state. A test therefore
            // fills in scanned before it clicks the scan button.
            state->setScannedQr(scanned);
            co_return;
        };
        // As the save rule: the change and the notification at once, then the save.
        s.deleteContact = [this](QString id, std::function<void()> notify) -> QCoro::Task<ContactDeletion> {
            // Works on a copy of the list and sets it back afterwards, so the wallet's list is
            // replaced after the helper has succeeded and not while it runs.
            QList<ContactStructPtr> contacts = state->currentWallet()->contacts();
            try {
                updateContactsDeleteContact(contacts, id);
            } catch (const HelperError &) {
                // An id the helper rejects leaves here, before the notification and before saves
                // is written. The saves list therefore holds just the deletions that got as far as
                // the save.
                co_return ContactDeletion::NothingChanged;
            }
            state->currentWallet()->setContacts(contacts);
            // Runs before the gate, so the page hears of the deleted flag while the save is still
            // open. The deletion test checks exactly that moment.
            notify();
            saves << id;
            // With a gate set, the save stays suspended until the test calls finish() on it, which
            // leaves time to look at the page and click again. Without one it completes straight
            // away.
            if (saveGate)
                co_await CVPending::wait(saveGate);
            // A failed store is reported after the contact was already marked as deleted; this
            // fake does not undo the mark.
            co_return saveStores ? ContactDeletion::Saved : ContactDeletion::StoreFailed;
        };
        s.openAddAddress = [this](bool desktop, QString id) -> QCoro::Task<> {
            // Gives "dialog 7" on desktop and "sheet 7" on the phone for contact 7, so one string
            // checks both the layout passed on and the id.
            addressForms << QStringLiteral("%1 %2").arg(desktop ? "dialog" : "sheet", id);
            co_return;
        };
        auto &entry = WalletEntryServices::current();
        entry = WalletEntryServices{};
        // Balance refreshes finish at once without touching the wallet, so the accounts stay as
        // the test built them.
        entry.updateAllBalances = [](CVAppState *) -> QCoro::Task<> { co_return; };
        auto &screens = WalletScreensServices::current();
        screens = WalletScreensServices{};
        screens.updateBalances = [](CVAppState *) -> QCoro::Task<> { co_return; };
    }

    void TearDown() override
    {
        // The pages go first: they may still call the services, and the fakes installed there
        // capture this fixture. After that the services can be reset, and the base tear-down comes
        // last because the state is still written to before it.
        harness.reset();
        ContactsServices::current() = ContactsServices{};
        ContactFlowServices::current() = ContactFlowServices{};
        SyncFlowServices::current() = SyncFlowServices{};
        WalletEntryServices::current() = WalletEntryServices{};
        WalletScreensServices::current() = WalletScreensServices{};
        ToastOverlayModel::instance()->clear();
        state->setIsMac(false);
        ScreenFixture::TearDown();
    }

    // The same pointer goes into the wallet list, into currentWallet and back to the caller. A
    // test can therefore read through its own variable what a page or a fake changed through the
    // state.
    WalletStructPtr addWallet(QList<ContactStructPtr> contacts)
    {
        auto wallet = walletFixture(coins, {});
        wallet->setAlias(QStringLiteral("Main"));
        wallet->setSettings(std::make_shared<ConfigDataStruct>());
        wallet->setContacts(contacts);
        state->setWallets({wallet});
        state->setCurrentWalletIndex(0);
        state->setCurrentWallet(wallet);
        state->setHasSetupWallet(true);
        return wallet;
    }

    void mount(const QString &routeOrAddress, bool desktop)
    {
        // Drops the previous window and its pages, so a test can mount several times and each
        // mount starts with a page built from the current state.
        harness.reset();
        ASSERT_TRUE(ui().mountSized(routeOrAddress, desktop));
        settle();
    }
    void mountList(bool desktop)
    {
        mount(desktop ? QStringLiteral("ContactsDesktop") : QStringLiteral("Contacts"), desktop);
        ASSERT_NE(listPage(), nullptr);
    }
    void mountDetails(bool desktop, const QString &id)
    {
        // The contact page needs its id, so it is mounted by address and not by route name as the
        // list is. On the phone, id 7 gives "/contactDetails?contactId=7".
        mount(QStringLiteral("/%1?contactId=%2").arg(desktop ? "contactDetailsDesktop" : "contactDetails", id), desktop);
        ASSERT_NE(detailsPage(), nullptr);
    }

    void settle() { ui().rest(150); }

    // Finds whichever of the two list pages is mounted and returns the model in its "book"
    // property; both layouts use the same model type. The result is null when neither page is
    // there. It is looked up on each call because a mount replaces the page, so a pointer from an
    // earlier mount must not be kept.
    ContactsPageModel *listPage()
    {
        for (const char *name : {"contactsPage", "contactsDesktopPage"})
            if (QQuickItem *p = ui().find(QString::fromLatin1(name)))
                return qobject_cast<ContactsPageModel *>(p->property("book").value<QObject *>());
        return nullptr;
    }
    // Works as listPage() does, through the "details" property. A null result also serves as a
    // signal: the duplicate-id test waits until it stops being null to know that the contact page
    // has opened.
    ContactDetailsPageModel *detailsPage()
    {
        for (const char *name : {"contactDetailsPage", "contactDetailsDesktopPage"})
            if (QQuickItem *p = ui().find(QString::fromLatin1(name)))
                return qobject_cast<ContactDetailsPageModel *>(p->property("details").value<QObject *>());
        return nullptr;
    }

    // Types a query into the page's search field and waits out its debounce.
    void search(const QString &name, const QString &query)
    {
        ASSERT_TRUE(ui().type(name, query));
        // The condition is false on purpose: there is no early exit, and the call acts as a plain
        // wait.
        ui().settleUntil([&] { return false; }, 300);
    }

    QList<QQuickItem *> all(const QString &name) { return shownItems(ui().window()->contentItem(), name); }
    // Reads one text out of each shown row, looking inside that row alone. Tests compare the whole
    // list, so a missing row, an extra one or a changed order fails as well as a wrong text.
    QStringList rowTexts(const QString &rowName, const QString &textName)
    {
        QStringList out;
        for (QQuickItem *row : all(rowName))
            out << ui().textIn(row, textName);
        return out;
    }

    QStringList toasts() const { return shownToasts(); }

    void shots(const QString &name) { ui().shots("PELKO_CONTACTS_SHOTS", name); }

    // Fresh for each test but not for each pass of a layout loop. Tests that loop clear them or
    // use takeFirst(), otherwise the desktop pass would find the phone's entries.
    QStringList forms, addressForms, saves;
    int scans = 0;
    // What the next scan will read; the fake puts it into the state.
    QrStructPtr scanned;
    bool saveStores = true;
    // Not owned: it points to a gate that lives in a test's loop body, so the test has to set it
    // back to null before the gate goes out of scope. Null means that saves do not wait.
    CVPending *saveGate = nullptr;
};

// --- the lists

TEST_F(ContactPagesTest, EmptyStatesFollowTheWalletAndItsContacts)
{
    for (const bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        // Needed for the second pass, since the first one ends with a wallet in the state.
        state->setWallets({});
        state->setCurrentWallet(nullptr);
        mountList(desktop);
        EXPECT_EQ(ui().text("contactsEmptyText"), "Connect a wallet to start adding contacts.");
        EXPECT_FALSE(ui().actionEnabled("contactsEmptyAdd"));
        EXPECT_EQ(ui().find("contactsAdd"), nullptr);
        EXPECT_EQ(ui().find("contactsScan"), nullptr);
        shots(QStringLiteral("contacts-nowallet"));

        addWallet({});
        // The page is already mounted, so it has to be told that the state changed before the new
        // text can be expected.
        state->update();
        settle();
        EXPECT_EQ(ui().text("contactsEmptyText"), "You have no contacts at the moment.");
        EXPECT_EQ(ui().find("contactsAdd"), nullptr) << "no add button in the header over an empty list";
        shots(QStringLiteral("contacts-empty"));
        forms.clear();
        ASSERT_TRUE(ui().click("contactsEmptyAdd"));
        settle();
        EXPECT_EQ(forms, QStringList{"- -"});

        // Only deleted contacts: still the empty state, but the header offers the add button.
        state->currentWallet()->setContacts(QList<ContactStructPtr>{contact("a", "Ann", {}, true)});
        state->update();
        settle();
        EXPECT_EQ(ui().text("contactsEmptyText"), "You have no contacts at the moment.");
        EXPECT_NE(ui().find("contactsAdd"), nullptr);
        ASSERT_TRUE(ui().click("contactsAdd"));
        settle();
        // The list was not cleared between the two buttons, so the second entry proves that the
        // header button opened the form too, again without an address or an asset.
        EXPECT_EQ(forms, (QStringList{"- -", "- -"}));
    }
}

TEST_F(ContactPagesTest, StripListAndSearchOnBothLayouts)
{
    for (const bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        addWallet({contact("1", QStringLiteral("José")), contact("2", "Gone", {}, true), contact("3", "JOSEFINA"),
                   contact("4", "Jo Se"), contact("5", "Eve"), contact("6", ""), contact("7", "Zed")});
        mountList(desktop);
        ContactsPageModel *page = listPage();
        // Seven contacts are stored and one is deleted, which leaves six. The strip takes the
        // first five in stored order, so Zed is missing from it although it has a row in the list
        // below.
        EXPECT_EQ(aliases(page->frequent()), (QStringList{QStringLiteral("José"), "JOSEFINA", "Jo Se", "Eve", ""}));
        EXPECT_EQ(all("frequentAvatar").size(), 5);
        EXPECT_EQ(rowTexts("contactRow", "contactAlias"),
                  (QStringList{QStringLiteral("José"), "JOSEFINA", "Jo Se", "Eve", "-", "Zed"}));
        // Desktop: the last row of the box has no divider; phone: every row has one.
        const QList<QQuickItem *> rows = all("contactRow");
        ASSERT_EQ(rows.size(), 6);
        // One comparison covers both layouts: the divider must be missing exactly when desktop is
        // true.
        EXPECT_EQ(UiHarness::findIn(rows.last(), "contactDivider") == nullptr, desktop);
        QQuickItem *divider = UiHarness::findIn(rows.first(), "contactDivider");
        ASSERT_NE(divider, nullptr);
        EXPECT_EQ(divider->x(), 16) << "the divider is inset on both sides";
        // 32 is the inset of 16 on the left plus the same on the right.
        EXPECT_EQ(divider->width(), rows.first()->width() - 32);
        shots(QStringLiteral("contacts-list"));

        // Accents folded and case ignored; the strip ignores the query.
        search("searchField", "jose");
        // "Jo Se" does not match "jose": accents and case are folded, but the space inside the
        // alias stays.
        EXPECT_EQ(rowTexts("contactRow", "contactAlias"), (QStringList{QStringLiteral("José"), "JOSEFINA"}));
        EXPECT_EQ(all("frequentAvatar").size(), 5);
        // An opening bracket alone is not a valid regular expression. The search must answer with
        // an empty list and its message.
        search("searchField", "(");
        EXPECT_TRUE(all("contactRow").isEmpty());
        EXPECT_EQ(ui().text("emptyListText"), "No contacts found");
        EXPECT_EQ(all("frequentAvatar").size(), 5);
        search("searchField", "");
        EXPECT_EQ(all("contactRow").size(), 6);

        // A row opens the contact's page; on desktop the strip's avatars do too.
        ASSERT_TRUE(ui().clickItem(all("contactRow").at(2)));
        settle();
        // Row 2 is "Jo Se" with id 4. The deleted contact has no row, so the rows run José (1),
        // JOSEFINA (3), Jo Se (4), and a row's index is not its index in the wallet.
        EXPECT_EQ(CVRouter::instance()->topRouteName(), desktop ? "ContactDetailsDesktop" : "ContactDetails");
        EXPECT_EQ(CVRouter::instance()->currentAddress(),
                  desktop ? "/contactDetailsDesktop?contactId=4" : "/contactDetails?contactId=4");
        CVRouter::instance()->safePop();
        ui().advance(400);
        settle();
        ASSERT_TRUE(ui().clickItem(all("frequentAvatar").at(1)));
        settle();
        // The avatar click is made on both layouts, and on the phone it must leave the list page
        // on top.
        EXPECT_EQ(CVRouter::instance()->topRouteName(),
                  desktop ? QStringLiteral("ContactDetailsDesktop") : QStringLiteral("Contacts"));
    }
}

TEST_F(ContactPagesTest, RowLogosShowUpToFourPlacesWithACountBadge)
{
    const Chains chains[] = {Chains::Bitcoin, Chains::Ethereum, Chains::Solana, Chains::Litecoin, Chains::Dash,
                             Chains::Cardano, Chains::Binance, Chains::Kuji, Chains::Rune};
    auto withAddresses = [&](int shown, int deleted) {
        // Shown and deleted addresses interleaved.
        QList<ContactAddressStructPtr> list;
        // Alternates the two kinds while both last: 4 shown and 2 deleted give addr0, gone0,
        // addr1, gone1, addr2, addr3. Code that counted places before dropping the deleted ones
        // would then give a wrong result.
        for (int i = 0; i < std::max(shown, deleted); ++i) {
            if (i < shown)
                list << address(chains[i % 9], QStringLiteral("addr%1").arg(i));
            if (i < deleted)
                list << address(Chains::Bitcoin, QStringLiteral("gone%1").arg(i), true);
        }
        return list;
    };
    struct Case { int shown; int deleted; int logos; QString badge; };
    // Up to four shown addresses get a logo each. From five on, three logos remain and the badge
    // counts the rest: 5 gives 3 and "+2", 9 gives 3 and "+6". Deleted addresses count for
    // neither, so {4, 2} still has four logos and {0, 1} has none.
    const Case cases[] = {{1, 0, 1, ""}, {4, 0, 4, ""}, {5, 0, 3, "+2"}, {9, 0, 3, "+6"}, {4, 2, 4, ""}, {0, 1, 0, ""}};
    QList<ContactStructPtr> contacts;
    for (const Case &c : cases) {
        // The id is the running number and so unique, while the alias is not: the two cases with
        // four shown addresses are both called "C4".
        auto one = contact(QString::number(contacts.size()), QStringLiteral("C%1").arg(c.shown), withAddresses(c.shown, c.deleted));
        ASSERT_EQ(contactpages::shownAddresses(*one).size(), c.shown);
        const auto places = contactpages::logoSlots(*one, coins);
        int logos = 0;
        QString badge;
        // A place is either a logo or the badge. The void casts give both branches of the
        // conditional the same type.
        for (const auto &s : places)
            s.badge.isEmpty() ? void(++logos) : void(badge = s.badge);
        EXPECT_EQ(logos, c.logos) << c.shown << " shown";
        EXPECT_EQ(badge, c.badge) << c.shown << " shown";
        contacts << one;
    }
    // A chain that is not offered keeps its place with a neutral disc.
    QList<ChainDataStructPtr> withoutDash;
    for (const auto &c : coins)
        if (c->id() != Chains::Dash)
            withoutDash << c;
    auto dash = contact("d", "Dash only", {address(Chains::Dash, "Xabc"), address(Chains::Bitcoin, "bc1q")});
    const auto places = contactpages::logoSlots(*dash, withoutDash);
    // Two addresses must give two places in address order: the first is Dash with a null chain,
    // the second Bitcoin. Drawing code therefore has to expect a null chain in a place.
    ASSERT_EQ(places.size(), 2);
    EXPECT_EQ(places[0].chain, nullptr);
    EXPECT_EQ(places[1].chain->id(), Chains::Bitcoin);

    // The rows draw them: 9 shown addresses give three logos and "+6".
    addWallet(contacts);
    mountList(false);
    const QList<QQuickItem *> rows = all("contactRow");
    // The rows come in the order of the cases, so row 1 has four shown addresses, row 2 five, row
    // 3 nine, and row 5 just a deleted one.
    ASSERT_EQ(rows.size(), 6);
    auto countIn = [](QQuickItem *row, const QString &name) { return shownItems(row, name).size(); };
    EXPECT_EQ(countIn(rows[1], "contactLogo"), 4);
    EXPECT_EQ(countIn(rows[1], "contactBadge"), 0);
    EXPECT_EQ(countIn(rows[2], "contactLogo"), 3);
    EXPECT_EQ(ui().textIn(rows[2], "contactBadgeText"), "+2");
    EXPECT_EQ(countIn(rows[3], "contactLogo"), 3);
    EXPECT_EQ(ui().textIn(rows[3], "contactBadgeText"), "+6");
    EXPECT_EQ(countIn(rows[5], "contactLogo"), 0);
    shots(QStringLiteral("contacts-badges"));
}

TEST_F(ContactPagesTest, ScanOpensAKnownContactOrTheFormWithWhatWasRead)
{
    const QString shared = QStringLiteral("bc1qsharedaddress");
    for (const bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        // The phone pass leaves this switched on, and each pass first checks the page without the
        // scanner.
        state->setIsMac(false);
        // Four contacts hold the same address, but two must be passed over: one is deleted itself,
        // the other has the address marked as deleted. Of the remaining two the earlier one wins,
        // so the expected id is "first".
        addWallet({contact("gone", "Gone", {address(Chains::Bitcoin, shared)}, true),
                   contact("old", "Old", {address(Chains::Bitcoin, shared, true)}),
                   contact("first", "First", {address(Chains::Bitcoin, shared)}),
                   contact("second", "Second", {address(Chains::Bitcoin, shared)})});
        mountList(desktop);
        EXPECT_EQ(ui().find("contactsScan"), nullptr) << "no scanner on this platform";

        state->setIsMac(true);
        state->update();
        settle();
        ASSERT_NE(ui().find("contactsScan"), nullptr);

        // A case with a route expects a contact's page and no form; one with an empty route
        // expects the form with the recorded text.
        struct Case { QString address; std::optional<Chains> chain; QString form; QString route; };
        // A known address opens its contact. An unknown one fills the form with address and asset.
        // Dash is taken off the offered chains below, so its address is kept but the asset becomes
        // "-". A scan that read nothing opens the empty form, "- -".
        const Case cases[] = {
            {shared, Chains::Bitcoin, "", desktop ? "ContactDetailsDesktop" : "ContactDetails"},
            {"0xunknown", Chains::Ethereum, "0xunknown Ethereum", ""},
            {"Xnotoffered", Chains::Dash, "Xnotoffered -", ""},
            {"", std::nullopt, "- -", ""},
        };
        QList<ChainDataStructPtr> withoutDash;
        for (const auto &c : coins)
            if (c->id() != Chains::Dash)
                withoutDash << c;
        state->setSupportedChains(withoutDash);
        for (const Case &c : cases) {
            forms.clear();
            scanned = std::make_shared<QrStruct>();
            scanned->setAddress(c.address);
            // Without a chain in the case the field is left unset, as after a scan that recognised
            // none.
            if (c.chain)
                scanned->setChain(*c.chain);
            ASSERT_TRUE(ui().click("contactsScan"));
            settle();
            if (c.route.isEmpty()) {
                EXPECT_EQ(forms, QStringList{c.form}) << c.address.toStdString();
            } else {
                EXPECT_TRUE(forms.isEmpty());
                EXPECT_EQ(CVRouter::instance()->topRouteName(), c.route);
                EXPECT_TRUE(CVRouter::instance()->currentAddress().endsWith("contactId=first"))
                    << "the first shown contact with a shown address equal to it";
                // Returns to the list, because the next case clicks the scan button there.
                CVRouter::instance()->safePop();
                ui().advance(400);
                settle();
            }
        }
        // The next pass filters coins again and expects the full set at its start.
        state->setSupportedChains(coins);
    }
}

// --- the contact pages

TEST_F(ContactPagesTest, AContactIsFoundOnceByItsIdDeletedOnesToo)
{
    for (const bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        // Contact 8 is deleted and has no alias, so opening it checks two things: the page still
        // finds a deleted contact, and the title falls back to "-".
        addWallet({contact("7", "Seven", {address(Chains::Bitcoin, "bc1qseven")}), contact("8", "", {}, true)});
        mountDetails(desktop, "8");
        EXPECT_TRUE(detailsPage()->found());
        EXPECT_EQ(ui().text("contactAliasTitle"), "-");
        EXPECT_NE(ui().find("tabAddresses"), nullptr);

        // Two ways to find nothing: an id no contact has, and an address without the parameter.
        // Both must give the same page without avatar and tabs.
        for (const QString &missing : {QStringLiteral("/%1?contactId=nobody"), QStringLiteral("/%1")}) {
            mount(missing.arg(desktop ? "contactDetailsDesktop" : "contactDetails"), desktop);
            ASSERT_NE(detailsPage(), nullptr);
            EXPECT_FALSE(detailsPage()->found());
            EXPECT_EQ(ui().find("contactAvatar"), nullptr);
            EXPECT_EQ(ui().find("tabAddresses"), nullptr);
            // What is left around the missing contact depends on the layout: desktop keeps its
            // side menu and has no top bar, the phone keeps the top bar and the bottom navigation.
            if (desktop) {
                EXPECT_NE(ui().find("sideMenu"), nullptr);
                EXPECT_EQ(ui().find("contactTopBar"), nullptr);
            } else {
                EXPECT_NE(ui().find("contactTopBar"), nullptr);
                EXPECT_NE(ui().find("bottomNav"), nullptr);
            }
        }
    }
}

TEST_F(ContactPagesTest, AStoredListWithOneIdTwiceOpensAndEditsTheContactTapped)
{
    // An older version left Ann and Bob under one id; the list is read at start-up.
    for (const bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        auto stored = walletFixture(coins, {});
        stored->setAlias(QStringLiteral("Main")).setCloudSynchronized(false);
        stored->setContacts(QList<ContactStructPtr>{contact("x", "Ann", {address(Chains::Bitcoin, "bc1qann")}),
                                                    contact("x", "Bob", {address(Chains::Bitcoin, "bc1qbob")})});
        // The wallet is written to the store as JSON instead of being set in the state, because
        // the ids are told apart while the stored list is loaded. Setting the state directly would
        // skip that step.
        store.entries.insert(QStringLiteral("wallet"), QString::fromUtf8(QJsonDocument(QJsonArray{stored->serialize()}).toJson()));
        // Emptied first, so the contacts checked below can come from the store alone.
        state->setWallets({});
        StateLoadServices load(state);
        QCoro::waitFor(load.loadWallets());
        ASSERT_EQ(state->currentWallet()->contacts().size(), 2);
        EXPECT_NE(state->currentWallet()->contacts()[0]->internalId(), state->currentWallet()->contacts()[1]->internalId());

        // Bob's row opens Bob, and his page adds and deletes his addresses, not Ann's.
        mountList(desktop);
        const QList<QQuickItem *> rows = all("contactRow");
        ASSERT_EQ(rows.size(), 2);
        ASSERT_TRUE(ui().clickItem(rows[1]));
        ASSERT_TRUE(ui().settleUntil([&] { return detailsPage() != nullptr; }));
        settle();
        EXPECT_EQ(ui().text("contactAliasTitle"), "Bob");
        // The id has to be read after loading: both were stored as "x" and at least one has been
        // replaced, so the test cannot name it in advance.
        const QString bobId = state->currentWallet()->contacts()[1]->internalId();
        ASSERT_TRUE(ui().click("contactAddAddress"));
        settle();
        // takeFirst() also removes the entry, so the desktop pass finds its own record at the
        // front.
        EXPECT_EQ(addressForms.takeFirst(), QStringLiteral("%1 %2").arg(desktop ? "dialog" : "sheet", bobId));
        const QList<QQuickItem *> menus = all("addressMenuButton");
        ASSERT_EQ(menus.size(), 1);
        ASSERT_TRUE(ui().clickItem(menus[0]));
        ASSERT_TRUE(ui().waitFor("deleteAddress", 5000));
        settle();
        ASSERT_TRUE(ui().click("deleteAddress"));
        ASSERT_TRUE(ui().settleUntil([&] { return all("addressRow").isEmpty(); }));
        // Both halves matter: a deletion that went by the shared id could mark Ann's address, or
        // both, and still empty the rows on Bob's page.
        EXPECT_FALSE(state->currentWallet()->contacts()[0]->addresses()[0]->deleted()) << "Ann's address";
        EXPECT_TRUE(state->currentWallet()->contacts()[1]->addresses()[0]->deleted()) << "Bob's address";
        harness.reset();
    }
}

TEST_F(ContactPagesTest, AddressesTabSearchesByTextOrChainName)
{
    for (const bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        // The data is made for the query "bit": the first address matches by its chain name,
        // Bitcoin, the second by its text, "0xbit...". The Solana address is deleted and must not
        // appear under either heading.
        addWallet({contact("7", QStringLiteral("José"),
                           {address(Chains::Bitcoin, "bc1qqqqqqqqqqqq7"), address(Chains::Ethereum, "0xbit00000000000"),
                            address(Chains::Solana, "So1ana0000000", true), address(Chains::Litecoin, "ltc1q00000000"),
                            address(Chains::Dash, "Xdash00000")})});
        QList<ChainDataStructPtr> withoutDash;
        for (const auto &c : coins)
            if (c->id() != Chains::Dash)
                withoutDash << c;
        state->setSupportedChains(withoutDash);
        mountDetails(desktop, "7");
        EXPECT_EQ(rowTexts("addressRow", "addressChainName"), (QStringList{"Bitcoin", "Ethereum", "Litecoin", "Dash"}))
            << "deleted addresses leave; a chain not offered keeps its own name";
        // The short form is the first seven characters, three dots and the last three.
        // "Xdash00000" has exactly ten characters, so nothing is left out, yet the dots are still
        // put in.
        EXPECT_EQ(rowTexts("addressRow", "addressShort"),
                  (QStringList{"bc1qqqq...qq7", "0xbit00...000", "ltc1q00...000", "Xdash00000"}));
        shots(QStringLiteral("contact-addresses"));

        struct Case { QString query; QStringList chains; };
        // "bit" finds one address by name and one by text, "LTC1" finds "ltc1q..." regardless of
        // case, the invalid pattern "(" finds nothing, and the empty query brings back the four
        // shown addresses.
        const Case cases[] = {{"bit", {"Bitcoin", "Ethereum"}}, {"LTC1", {"Litecoin"}}, {"(", {}}, {"", {"Bitcoin", "Ethereum", "Litecoin", "Dash"}}};
        for (const Case &c : cases) {
            search("searchField", c.query);
            EXPECT_EQ(rowTexts("addressRow", "addressChainName"), c.chains) << c.query.toStdString();
        }

        ASSERT_TRUE(ui().click("contactAddAddress"));
        settle();
        EXPECT_EQ(addressForms.takeFirst(), QStringLiteral("%1 7").arg(desktop ? "dialog" : "sheet"));
        state->setSupportedChains(coins);
    }
}

TEST_F(ContactPagesTest, MovementsFollowTheLockAndTheWalletsAccountOrder)
{
    for (const bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        // The Ethereum address is deleted, yet its movement is expected below: movements are
        // matched against deleted addresses as well, while the addresses tab shows just the
        // Bitcoin one.
        auto wallet = addWallet({contact("7", "Seven", {address(Chains::Bitcoin, "bc1qcounterpartyaddress0001"),
                                                        address(Chains::Ethereum, "0xoldpeer", true)})});
        const QDateTime now = QDateTime::currentDateTime();
        // Ethereum's account comes first in the wallet: its older movement is listed first.
        auto eth = txFixture("eth-old", Chains::Ethereum, -1, now.addDays(-30), "0xoldpeer");
        // No counterparty is passed, so the fixture's default applies; the movement is listed
        // because that default is the contact's Bitcoin address.
        auto btc = txFixture("btc-new", Chains::Bitcoin, 0.5, now);
        // On a chain the contact uses but with someone else's address, so matching by chain alone
        // would wrongly list it.
        auto other = txFixture("other", Chains::Bitcoin, 1, now, "bc1qsomeoneelse");
        storeTransactions(wallet, {btc, eth, other});
        mountDetails(desktop, "7");
        ASSERT_TRUE(ui().click("tabMovements"));
        settle();
        EXPECT_TRUE(all("movementRow").isEmpty());
        EXPECT_EQ(ui().text("emptyListText"), "Unlock your wallet to view tx's");

        // Changes the state and notifies the page in one call; the open tab must fill without
        // being opened again.
        state->update([&] { state->setIsUnlocked(true); });
        settle();
        QStringList ids;
        for (const auto &tx : detailsPage()->movements())
            ids << tx->id();
        EXPECT_EQ(ids, (QStringList{"eth-old", "btc-new"}));
        // The direction follows the sign of the amount: -1 is "Sent", 0.5 is "Received".
        EXPECT_EQ(rowTexts("movementRow", "rowDirection"), (QStringList{"Sent", "Received"}));
        EXPECT_EQ(ui().find("rowContact"), nullptr) << "no contact line on the contact's own page";
        shots(QStringLiteral("contact-movements"));

        storeTransactions(wallet, {other});
        state->update();
        settle();
        EXPECT_EQ(ui().text("emptyListText"), "No transactions found");
        ASSERT_TRUE(ui().click("tabAddresses"));
        settle();
        EXPECT_EQ(all("addressRow").size(), 1);
        // Locked again, since the next pass first expects the locked message.
        state->setIsUnlocked(false);
    }
}

// The movements come from the stored histories: when the latest read of one failed, an empty list
// is no proof of "none", and the tab says what the coin page says.
TEST_F(ContactPagesTest, MovementsSayWhenTheHistoryCouldNotBeRead)
{
    using pelko::services::AccountReads;
    for (const bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        auto wallet = addWallet({contact("7", "Seven", {address(Chains::Bitcoin, "bc1qcounterpartyaddress0001")})});
        // Marks the history of each account as read when the pass ends, also when an ASSERT leaves
        // the test early, so a recorded failure does not reach later tests. It is declared after
        // wallet and uses it by reference, so it runs while wallet still exists.
        const auto readAgain = qScopeGuard([&] {
            for (const auto &a : wallet->accounts())
                AccountReads::record(state, AccountReads::Kind::History, *a->chain(), a->address(), true);
        });
        // The stored movement belongs to someone else. The contact's list is thus empty although
        // the history itself is not, which is the honest "none" that the failed read is compared
        // with.
        storeTransactions(wallet, {txFixture("other", Chains::Bitcoin, 1, QDateTime::currentDateTime(), "bc1qsomeoneelse")});
        state->setIsUnlocked(true);
        mountDetails(desktop, "7");
        ASSERT_TRUE(ui().click("tabMovements"));
        settle();
        EXPECT_EQ(ui().text("emptyListText"), "No transactions found");

        // The history refresh reads nothing (no chain can be built): the stored lists stay.
        state->setSupportedChains({});
        const QList<Chains> unread = QCoro::waitFor(pelko::services::getAllTransactions(state, {}));
        // The chains come back before the page is refreshed, so the message that follows is due to
        // the failed read and not to a missing chain.
        state->setSupportedChains(coins);
        state->update();
        settle();
        // The call returns the chains it could not read; here that is one for each account of the
        // wallet.
        EXPECT_EQ(unread.size(), wallet->accounts().size());
        const auto bitcoin = getAccountFromCurrentWallet(Chains::Bitcoin, wallet);
        ASSERT_NE(bitcoin, nullptr);
        EXPECT_EQ(bitcoin->transactions().size(), 1) << "the stored list stays";
        EXPECT_TRUE(all("movementRow").isEmpty());
        EXPECT_EQ(ui().text("emptyListText"), "Couldn't load your transactions");
        if (desktop)
            shots(QStringLiteral("contact-movements-unread"));

        // Read again: an empty list is "none" once more.
        for (const auto &a : wallet->accounts())
            AccountReads::record(state, AccountReads::Kind::History, *a->chain(), a->address(), true);
        state->update();
        settle();
        EXPECT_EQ(ui().text("emptyListText"), "No transactions found");
        state->setIsUnlocked(false);
        ToastOverlayModel::instance()->clear();
    }
}

TEST_F(ContactPagesTest, DeletingMarksTheContactSavesOnceAndGoesToTheList)
{
    for (const bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        auto wallet = addWallet({contact("7", "Seven"), contact("8", "Eight")});
        // A new gate for each pass, because finish() ends the wait of the one save it was made
        // for.
        CVPending gate;
        saveGate = &gate;
        saves.clear();
        mountDetails(desktop, "7");
        QQuickItem *opener = ui().find(desktop ? "contactOptionsButton" : "topBarRight");
        ASSERT_NE(opener, nullptr);
        // The pointer reaches the button before it clicks, as a person's does: a menu it left
        // behind has folded and the page has its final layout.
        QTest::mouseMove(ui().window(), opener->mapToScene(QPointF(opener->width() / 2, opener->height() / 2)).toPoint());
        settle();
        ASSERT_TRUE(ui().clickItem(opener));
        ASSERT_TRUE(ui().waitFor("deleteContact", 5000));
        settle();
        shots(QStringLiteral("contact-options"));
        {
            // The pop-up hangs just under the button that opened it, not off to one side.
            QQuickItem *card = ui().find("contactOptions");
            ASSERT_NE(card, nullptr);
            const QRectF b = opener->mapRectToScene(QRectF(0, 0, opener->width(), opener->height()));
            const QRectF c = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
            // Both rectangles are in scene coordinates, so their edges can be compared directly.
            // The card's top may lie up to 16 above or below the button's bottom.
            EXPECT_NEAR(c.top(), b.bottom(), 16) << "card top " << c.top() << ", button bottom " << b.bottom();
            // Two ranges overlap when each starts before the other ends. A card at 150..330 under
            // a button at 300..340 passes; one at 100..250 does not.
            EXPECT_TRUE(c.left() <= b.right() && c.right() >= b.left())
                << "card " << c.left() << ".." << c.right() << ", button " << b.left() << ".." << b.right();
        }
        ASSERT_TRUE(ui().click("deleteContact"));
        settle();
        EXPECT_TRUE(wallet->contacts()[0]->deleted()) << "marked at once, before the save ends";
        EXPECT_EQ(wallet->contacts().size(), 2) << "nothing is removed";
        EXPECT_NE(ui().find("deleteContact"), nullptr) << "the pop-up stays while the save runs";
        // The first save is still held by the gate, so this click arrives while a deletion is
        // running.
        ASSERT_TRUE(ui().click("deleteContact"));
        settle();
        EXPECT_EQ(saves, QStringList{"7"}) << "a second tap starts nothing";

        // Lets the waiting save go on; the page may leave for the list after this point and not
        // before.
        gate.finish(std::nullopt);
        ASSERT_TRUE(ui().waitUntil([&] { return CVRouter::instance()->topRouteName() == (desktop ? "ContactsDesktop" : "Contacts"); }, 5000));
        ui().advance(400);
        settle();
        EXPECT_EQ(ui().find("contactOptionsPopup"), nullptr);
        EXPECT_EQ(CVRouter::instance()->depth(), 2) << "the list replaces the history: back does not return to the contact";
        EXPECT_EQ(rowTexts("contactRow", "contactAlias"), QStringList{"Eight"});
        // The gate is destroyed at the end of this pass, so the fixture must not keep pointing to
        // it.
        saveGate = nullptr;
    }
}

TEST_F(ContactPagesTest, AFailedStoreKeepsThePageAndAnUnknownContactDeletesNothing)
{
    auto wallet = addWallet({contact("7", "Seven")});
    // The fake still marks the contact and notifies the page, then reports StoreFailed. The page
    // has to stay open with its pop-up, so that the user can try again.
    saveStores = false;
    mountDetails(false, "7");
    ASSERT_TRUE(ui().click("topBarRight"));
    ASSERT_TRUE(ui().waitFor("deleteContact", 5000));
    ASSERT_TRUE(ui().click("deleteContact"));
    settle();
    EXPECT_EQ(saves.size(), 1);
    EXPECT_EQ(CVRouter::instance()->topRouteName(), "ContactDetails");
    EXPECT_NE(ui().find("deleteContact"), nullptr);
    EXPECT_FALSE(detailsPage()->isDeleting()) << "the busy state is cleared";

    // The phone header's options show even when no contact was found; its entry does nothing.
    saves.clear();
    // The failed attempt left the contact marked as deleted. Without this reset the check at the
    // end could not tell whether the second attempt touched it.
    wallet->contacts()[0]->setDeleted(false);
    mountDetails(false, "nobody");
    ASSERT_TRUE(ui().click("topBarRight"));
    ASSERT_TRUE(ui().waitFor("deleteContact", 5000));
    ASSERT_TRUE(ui().click("deleteContact"));
    settle();
    EXPECT_TRUE(saves.isEmpty());
    EXPECT_FALSE(wallet->contacts()[0]->deleted());
    EXPECT_EQ(CVRouter::instance()->topRouteName(), "ContactDetails");
}

} // namespace

namespace {

// The page's add button through the real new-contact flow: a backend that cannot be read is
// reported, the form still opens, and the wallet is asked again the next time.
TEST_F(ContactPagesTest, TheBackendDownWhenAskedStillOpensTheFormAndAsksAgainLater)
{
    // With no replacement installed, the page's add button goes through the application's own
    // flow, whose outer steps are faked below.
    ContactsServices::current().addContact = nullptr;
    auto wallet = addWallet({contact("7", "Seven")});
    auto btc = std::make_shared<AccountStruct>();
    btc->setChain(Chains::Bitcoin).setAddress(QStringLiteral("bc1qwalletaddress"));
    wallet->setAccounts(QList<AccountStructPtr>{btc});
    // The fake below reads this by reference, so changing it later changes the answer to the next
    // click without installing anything new.
    bool backendDown = true;
    QStringList dialogs, opened, prompts;
    auto &f = ContactFlowServices::current();
    f = ContactFlowServices{};
    auto &sync = SyncFlowServices::current();
    sync = SyncFlowServices{};
    sync.readCloudRows = [&](QString) -> QCoro::Task<QList<CloudRowFlags>> {
        if (backendDown)
            throw std::runtime_error("Network unreachable");
        // An empty list means that the cloud holds no row for the wallet, which is the case in
        // which the user is asked about synchronising.
        co_return QList<CloudRowFlags>{};
    };
    sync.showInfoDialog = [&](QString title, QString) -> QCoro::Task<> {
        dialogs << title;
        co_return;
    };
    sync.storeWallets = [](QList<WalletStructPtr>) -> QCoro::Task<bool> { co_return true; };
    sync.askForPhrase = [&](QString button, QString description) -> QCoro::Task<bool> {
        prompts << button + QStringLiteral(" / ") + description;
        // The cancelled prompt makes the synchronisation fail, which gives the "Couldn't sync
        // data" toast, but the form is still expected to open.
        co_return false; // cancelled
    };
    f.openAddContactForm = [&](bool desktop, QString, ChainDataStructPtr) -> QCoro::Task<> {
        opened << (desktop ? QStringLiteral("dialog") : QStringLiteral("sheet"));
        co_return;
    };

    mountList(true);
    ASSERT_TRUE(ui().click("contactsAdd"));
    ASSERT_TRUE(ui().waitUntil([&] { return !opened.isEmpty(); }, 5000));
    EXPECT_EQ(opened, QStringList{"dialog"});
    EXPECT_EQ(toasts(), QStringList{"Error / Network unreachable"});
    EXPECT_TRUE(dialogs.isEmpty());
    // The flag must stay false after a failed read. Set too early, it would keep the question from
    // being asked on the next click.
    EXPECT_FALSE(wallet->hasBeenAskedToSync()) << "asked again once the backend answers";

    backendDown = false;
    ToastOverlayModel::instance()->clear();
    ASSERT_TRUE(ui().click("contactsAdd"));
    ASSERT_TRUE(ui().waitUntil([&] { return opened.size() == 2; }, 5000));
    EXPECT_EQ(dialogs, QStringList{"Data synchronization"});
    // Being asked is what counts, not the outcome: the flag is set although the password prompt
    // was cancelled.
    EXPECT_TRUE(wallet->hasBeenAskedToSync());
    EXPECT_EQ(prompts, QStringList{"Sync / Confirm your password to synchronize your wallet."});
    EXPECT_EQ(toasts(), QStringList{"Error / Couldn't sync data"});
    ASSERT_TRUE(ui().click("contactsAdd"));
    ASSERT_TRUE(ui().waitUntil([&] { return opened.size() == 3; }, 5000));
    // The third click opens the form a third time, but the number of dialogs stays at one because
    // the wallet now carries the flag.
    EXPECT_EQ(dialogs.size(), 1) << "asked once per wallet";
}

} // namespace

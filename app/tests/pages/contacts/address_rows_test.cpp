// A contact's address rows and the two options pop-ups through the real application: what a row
// shows, and what Copy Address, Send to address, Delete Address and Delete contact do.

#include "contacts_ui_fixture.h"

#include "managers/app_helpers.h"
#include "pages/contacts/address_item_model.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>

using namespace contactsfixture;

namespace {

// Builds a new object on each call, so equal arguments give equal but distinct entries. The delete
// test relies on this to tell which of two twins was marked.
ContactAddressStructPtr entry(std::optional<Chains> chain, const QString &address)
{
    auto a = std::make_shared<ContactAddressStruct>();
    a->setChain(chain).setAddress(address);
    return a;
}

} // namespace

// Puts address rows over the page of the real window and records the send dialogs that would open.
// A test calls showRows() with entries and a width, acts through tapOption(), and reads the
// outcome from the toasts, the router, the clipboard, the stored wallets or sendDialogs.
class AddressRowsTest : public ContactsUiTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, because the rest adjusts the state and wallet that come from
        // it.
        ContactsUiTest::SetUp();
        // Dash is not offered here, as on a device that synchronised the contact from another.
        QList<ChainDataStructPtr> offered;
        for (const auto &c : coins)
            if (c->id() != Chains::Dash)
                offered.append(c);
        state->setSupportedChains(offered);
        wallet->setCloudSynchronized(false);
        auto &home = HomeServices::current();
        // Starts from the default services, so that no replacement from an earlier test remains,
        // and then overrides only the send dialog.
        home = HomeServices{};
        home.openSendDialog = [this](ChainDataStructPtr chain, std::optional<double>, QString address, QString,
                                     bool closeOnBack) -> QCoro::Task<> {
            // Writes one line per dialog: chain name, address, then "stays" when closeOnBack is
            // false. A missing chain is written as a dash.
            sendDialogs << QStringLiteral("%1 %2 %3").arg(chain ? chain->name() : QStringLiteral("-"), address,
                                                          closeOnBack ? QStringLiteral("closes") : QStringLiteral("stays"));
            co_return;
        };
    }

    // The rows of `addresses` for the contact "jose" on a card over the page, as the contact
    // details screen of the window's layout lists them.
    void showRows(const QList<ContactAddressStructPtr> &addresses, int w)
    {
        // A test may call this twice. The old rows go first, so that a lookup of "row0" can only
        // find a new one.
        host.reset();
        mount(w, w > 767 ? 800 : 844);
        auto jose = std::make_shared<ContactStruct>();
        jose->setInternalId(QStringLiteral("jose")).setAlias(QStringLiteral("José")).setAddresses(addresses);
        // The rows name their contact by the id "jose", so the wallet has to hold a contact with
        // that id and these same entry objects for an action to reach them.
        wallet->setContacts(QList<ContactStructPtr>{jose});
        // Only the opening of the delegate: its brace is closed by the shared tail below, which
        // adds the properties that both kinds of row take. A width of 767 still gets the phone
        // row, 768 the desktop one, which also needs to know whether it is last.
        const QByteArray row = w > 767 ? QByteArrayLiteral("AddressItemDesktopWidget { isLast: index === addresses.length - 1;")
                                       : QByteArrayLiteral("AddressItemWidget {");
        const QByteArray qml = QByteArrayLiteral("import QtQuick\nimport Pelko\nRectangle { anchors.fill: parent; property var addresses\n"
                                                 "  color: CorvaneTheme.primaryBackground\n"
                                                 "  Column { id: rows; y: 80; width: parent.width\n"
                                                 "    Repeater { model: addresses\n      ")
                               + row
                               + QByteArrayLiteral(" required property var modelData; required property int index\n"
                                                   "        objectName: 'row' + index; width: rows.width; address: modelData; contactId: 'jose' } } } }");
        QQmlComponent component(ui().engine());
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/Rows.qml")));
        // The entries cross into QML as wrapped handles in a variant list, which then serves as
        // the model of the Repeater.
        QVariantList handles;
        for (const auto &a : addresses)
            handles.append(cvhandle::wrap(a));
        // The list is passed at creation, so the rows are built from it straight away. If the QML
        // does not compile, or its root is not an item, host is null and the assertion prints the
        // component's errors.
        host.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties({{QStringLiteral("addresses"), handles}})));
        ASSERT_TRUE(host) << component.errorString().toStdString();
        // This sets only the visual parent, which makes the item appear in the window; host keeps
        // ownership. The z value lifts it over the page.
        host->setParentItem(ui().window()->contentItem());
        host->setZ(50);
        ASSERT_TRUE(ui().waitFor(QStringLiteral("row0")));
        settle();
    }

    QQuickItem *row(int i) { return ui().find(QStringLiteral("row%1").arg(i)); }
    QString rowText(int i, const char *name) { return ui().textIn(row(i), QString::fromLatin1(name)); }

    // Opens row i's options through its menu button, then taps `item` in them.
    void tapOption(int i, const char *item)
    {
        // The button is searched for inside the row, since every row has one of that name. The
        // options are searched for in the whole window.
        ASSERT_TRUE(ui().press(QStringLiteral("addressMenuButton"), row(i)));
        ASSERT_TRUE(ui().waitFor(QStringLiteral("addressOptions")));
        ASSERT_TRUE(ui().click(QString::fromLatin1(item)));
        settle();
    }

    void TearDown() override
    {
        // The item was created by the fixture's engine and is shown in its window, so it is
        // released before the base class tears down.
        host.reset();
        ContactsUiTest::TearDown();
    }

    std::unique_ptr<QQuickItem> host;
    QStringList sendDialogs;
};

TEST_F(AddressRowsTest, ARowShowsItsChainAndTheShortenedAddress)
{
    struct Case
    {
        std::optional<Chains> chain;
        QString address;
        QString name, shown;
        bool neutralLogo;
    };
    // Ten characters are shown whole. The longer ones keep their first seven and last three, so
    // the eleven of "0123456789A" become "0123456...89A". An empty address is shown as a dash.
    const Case cases[] = {
        {Chains::Ethereum, QStringLiteral("0123456789"), QStringLiteral("Ethereum"), QStringLiteral("0123456789"), false},
        {Chains::Bitcoin, QStringLiteral("0123456789A"), QStringLiteral("Bitcoin"), QStringLiteral("0123456...89A"), false},
        {Chains::Solana, QString(), QStringLiteral("Solana"), QStringLiteral("-"), false},
        // Not offered in this wallet: its own name and a neutral mark, never another chain's.
        {Chains::Dash, QStringLiteral("XpESxaUmonkq8RaLLp46Brx2K39ggQe226"), QStringLiteral("Dash"),
         QStringLiteral("XpESxaU...226"), true},
    };
    // One phone width and one desktop width: names, addresses and logos must agree in both, and
    // only the dividers differ.
    for (int w : {390, 1280}) {
        SCOPED_TRACE(w);
        QList<ContactAddressStructPtr> addresses;
        for (const Case &c : cases)
            addresses << entry(c.chain, c.address);
        showRows(addresses, w);
        for (int i = 0; i < int(std::size(cases)); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rowText(i, "addressChainName"), cases[i].name);
            EXPECT_EQ(rowText(i, "addressShort"), cases[i].shown);
            // A row has one mark or the other, never both or neither, so the two checks are each
            // other's opposite.
            EXPECT_EQ(UiHarness::findIn(row(i), QStringLiteral("neutralLogo")) != nullptr, cases[i].neutralLogo);
            EXPECT_EQ(UiHarness::findIn(row(i), QStringLiteral("addressLogo")) != nullptr, !cases[i].neutralLogo);
            // Phones draw a line under every row, desktop under all but the last.
            const bool last = i == int(std::size(cases)) - 1;
            // At 1280 rows 0 to 2 have a divider and row 3 has none; at 390 all four have one.
            EXPECT_EQ(UiHarness::findIn(row(i), QStringLiteral("addressDivider")) != nullptr, w <= 767 || !last);
        }
    }
}

TEST_F(AddressRowsTest, CopyPutsTheWholeAddressOnTheClipboard)
{
    // The system's clipboard, for real.
    ContactFlowServices::current().clipboard = nullptr;
    // Replaces whatever the clipboard held, so the check below cannot pass on text from before.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    // Longer than ten characters, so the row shows it shortened and copying the displayed text
    // would fail the test.
    const QString full = QStringLiteral("bc1qxy2kgdygjrsqtzq2n0yrf2493p83kkfjhx0wlh");
    showRows({entry(Chains::Bitcoin, full)}, 390);
    tapOption(0, "copyAddress");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), full);
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("Copied to clipboard / ")});
    EXPECT_TRUE(ui().settleGone(QStringLiteral("addressOptions")));
}

TEST_F(AddressRowsTest, SendOpensTheSendScreenOfTheLayout)
{
    // Exactly 767 is still the phone's way: the coin chosen and the send page pushed.
    showRows({entry(Chains::Ethereum, kEthAddress), entry(Chains::Dash, QStringLiteral("XpESxaUmonkq8RaLLp46Brx2K39ggQe226"))}, 767);
    tapOption(0, "sendToAddress");
    ASSERT_TRUE(ui().settleUntil([] { return CVRouter::instance()->topRouteName() == QStringLiteral("EnterTokenAmount"); }));
    // The address travels in the route itself, while the coin is handed over through the state's
    // selected chain.
    EXPECT_TRUE(CVRouter::instance()->currentAddress().contains(QStringLiteral("initialAddress=") + kEthAddress));
    ASSERT_TRUE(state->selectedChain());
    EXPECT_EQ(state->selectedChain()->id(), Chains::Ethereum);
    EXPECT_TRUE(sendDialogs.isEmpty());

    // Above 767: the desktop send dialog with the address, which does not close on back.
    state->setSelectedChain(nullptr);
    showRows({entry(Chains::Ethereum, kEthAddress), entry(Chains::Dash, QStringLiteral("XpESxaUmonkq8RaLLp46Brx2K39ggQe226"))}, 768);
    tapOption(0, "sendToAddress");
    ASSERT_TRUE(ui().settleUntil([&] { return !sendDialogs.isEmpty(); }));
    EXPECT_EQ(sendDialogs, QStringList{QStringLiteral("Ethereum ") + kEthAddress + QStringLiteral(" stays")});
    EXPECT_EQ(CVRouter::instance()->topRouteName(), kHostRoute);

    // A chain this wallet does not offer: refused with a message, nothing opened.
    tapOption(1, "sendToAddress");
    ASSERT_TRUE(ui().waitUntil([&] { return !toasts().isEmpty(); }));
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("Error / ") + AddressItemModel::kNotOffered});
    // Still the one dialog from the Ethereum row; the refused tap added none.
    EXPECT_EQ(sendDialogs.size(), 1);
    EXPECT_EQ(CVRouter::instance()->topRouteName(), kHostRoute);
}

TEST_F(AddressRowsTest, DeleteMarksTheFirstEqualEntryAndStaysOnThePage)
{
    // Two identical entries: the first is marked.
    const ContactAddressStructPtr first = entry(Chains::Ethereum, kEthAddress);
    const ContactAddressStructPtr twin = entry(Chains::Ethereum, kEthAddress);
    showRows({first, twin}, 390);
    const qsizetype depth = CVRouter::instance()->depth();
    // The second row is tapped, yet the first entry gets marked: the deletion goes by equal
    // content and stops at the first match, not at the object behind the row.
    tapOption(1, "deleteAddress");
    ASSERT_TRUE(ui().settleUntil([&] { return first->deleted(); }));
    EXPECT_FALSE(twin->deleted());
    EXPECT_EQ(CVRouter::instance()->depth(), depth);
    EXPECT_EQ(CVRouter::instance()->topRouteName(), kHostRoute);
    // A second state over the same store shows what was persisted, not what the first state holds
    // in memory.
    CVAppState reader;
    QCoro::waitFor(reader.initializePersistedState(&store));
    // The write may land after the tap has settled, so the wallets are read only once at least one
    // write is counted.
    ASSERT_TRUE(ui().waitUntil([&] { return state->walletListWrites() > 0; }));
    const QList<WalletStructPtr> stored = QCoro::waitFor(pelko::getWallets(&reader));
    ASSERT_EQ(stored.size(), 1);
    // Deleting sets a flag and removes nothing: both entries are still stored, in their old order.
    EXPECT_TRUE(stored[0]->contacts()[0]->addresses()[0]->deleted());
    EXPECT_FALSE(stored[0]->contacts()[0]->addresses()[1]->deleted());
}

TEST_F(AddressRowsTest, TheContactPopupIgnoresTapsWhileItsDeleteRuns)
{
    mount(390, 844);
    QQmlComponent component(ui().engine());
    // The handler returns a promise and keeps its resolver in "finish", so the test decides when
    // the delete ends. "calls" counts how often it was started.
    component.setData(QByteArrayLiteral("import QtQuick\nimport Pelko\nItem { anchors.fill: parent\n"
                                        "  property int calls: 0\n  property var finish: null\n"
                                        "  ContactOptionsWidget { objectName: 'options'; x: 40; y: 80; width: 232; height: implicitHeight\n"
                                        "    onDelete: function () { calls++; return new Promise(function (resolve) { finish = resolve; }); } } }"),
                      QUrl(QStringLiteral("qrc:/test/ContactOptions.qml")));
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(component.create()));
    ASSERT_TRUE(item) << component.errorString().toStdString();
    item->setParentItem(ui().window()->contentItem());
    ASSERT_TRUE(ui().waitFor(QStringLiteral("deleteContact")));

    ASSERT_TRUE(ui().click(QStringLiteral("deleteContact")));
    // The first promise is still unresolved here, so this click must not start a second delete.
    ASSERT_TRUE(ui().click(QStringLiteral("deleteContact")));
    settle();
    EXPECT_EQ(item->property("calls").toInt(), 1);

    // Once the action has finished, the entry answers again.
    QJSValue finish = item->property("finish").value<QJSValue>();
    ASSERT_TRUE(finish.isCallable());
    // Resolves the promise; settle() then lets whatever waits on it run before the next click.
    finish.call();
    settle();
    ASSERT_TRUE(ui().click(QStringLiteral("deleteContact")));
    settle();
    EXPECT_EQ(item->property("calls").toInt(), 2);
}

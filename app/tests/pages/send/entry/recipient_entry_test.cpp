// The recipient entry and its contact picker through the real application: the warnings in their
// order, validations that answer late or for an older text, paste, scan, the picker's rows and a
// picked address that the chain refuses.

#include "send_entry_test_base.h"

#include "corvane/async/async_result.h"
#include "corvane/custom_functions/amount_text.h"
#include "pages/send/entry/enter_recipient_model.h"
#include "pages/send/entry/select_contact_model.h"
#include "pages/send/entry/send_entry_services.h"
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QJSValue>
#include <QMimeData>
#include <QSet>

namespace {

// Runs the recipient form in the application with a fake address check, a fake scanner and a
// memory clipboard. SetUp puts the fakes into the shared SendEntryServices, mount() opens the form
// over a wallet and records what Continue hands on, and tests then type, paste, scan or pick. An
// address passes if it is in validAddresses; while holdChecks is set, each check waits in
// heldChecks until a test answers it, so answers can come in any order. Typed text needs its
// debounce time advanced before it is checked.
struct HeldCheck
{
    QString address;
    // The fake check awaits this; setValue from a test resumes it with the verdict.
    corvane::async::AsyncResult<bool> answer;
};

// One call of the form's continue handler, copied out so that tests can compare it later. A memo
// of nullopt means that none was given, which is not the same as an empty text.
struct Continued
{
    QString address;
    QString contactAlias;
    std::optional<QString> memo;
};

class RecipientEntryTest : public SendEntryTestBase
{
protected:
    // The services are one shared object, so it is reset to its defaults before the fakes go in;
    // nothing set earlier can leak into a test.
    void SetUp() override
    {
        SendEntryTestBase::SetUp();
        auto &s = SendEntryServices::current();
        s = SendEntryServices{};
        s.clipboard = &clipboard;
        // A coroutine lambda keeps its captures in the closure, not in the coroutine frame, so the
        // function stored in the services has to outlive a check that is suspended. The address is
        // taken by value and therefore lives in the frame across the wait.
        s.validateAddress = [this](QString address, ChainDataStructPtr chain) -> QCoro::Task<bool> {
            // Logged before any wait, so a held check already counts as started.
            checked << address;
            EXPECT_EQ(chain->id(), Chains::Bitcoin);
            if (!holdChecks)
                co_return validAddresses.contains(address);
            // Shared between the list and the waiting coroutine: the test can answer through the
            // list while the coroutine keeps its own reference until it has resumed.
            auto held = std::make_shared<HeldCheck>();
            held->address = address;
            heldChecks << held;
            const bool valid = co_await held->answer;
            co_return valid;
        };
        // The scan returns nothing itself. Its result goes into the application state, and the
        // form takes the address from there.
        s.scanQr = [this]() -> QCoro::Task<> {
            ++scans;
            state->setScannedQr(scanned);
            co_return;
        };
    }
    // The fakes capture this fixture, so they are removed from the shared services before the
    // fixture goes away.
    void TearDown() override
    {
        SendEntryServices::current() = SendEntryServices{};
        SendEntryTestBase::TearDown();
    }

    // The form on a page for Bitcoin, over a wallet holding `btcBalance` and the contacts.
    void mount(EnterRecipientModel::Params params, double btcBalance = 4, QList<ContactStructPtr> contacts = {},
               QSize size = {390, 844})
    {
        useWallet(sendWallet(coins, btcBalance, std::nullopt, contacts));
        state->setIsUnlocked(true);
        showHost(QStringLiteral("RecipientHost.qml"), QStringLiteral("recipientEntry"), size);
        // Fetched anew at every mount, so a test that mounts twice talks to the latest form and
        // not to the one before.
        model = qobject_cast<EnterRecipientModel *>(entry->property("model").value<QObject *>());
        ASSERT_TRUE(model);
        params.chain = coin(Chains::Bitcoin);
        params.account = account(Chains::Bitcoin);
        // params is mount's own copy, so moving from it leaves the caller's intact; a test can
        // change one field and mount the same parameters again.
        model->setParams(std::move(params));
        // The handler reads the alias without a null test: the form has to pass a contact record
        // even when the address belongs to nobody.
        model->setOnContinue([this](QString address, ContactStructPtr contact, std::optional<QString> memo) -> QCoro::Task<> {
            continued.append({address, contact->alias(), memo});
            co_return;
        });
        // As a parent that set the parameters before the first frame: the opening runs with them.
        QCoro::waitFor(model->openTask());
        harness->processEvents();
    }
    // The form as the send page uses it: with a memo and a balance test. Without an amount there
    // is nothing to compare with the balance.
    static EnterRecipientModel::Params sendPage(std::optional<QString> amount = std::nullopt)
    {
        EnterRecipientModel::Params p;
        p.buttonText = QStringLiteral("Continue");
        p.checkBalance = true;
        p.amount = amount;
        p.showMemo = true;
        return p;
    }
    // The new text replaces what the field held. With settle false the debounce is left running,
    // so the field shows the new text while no check for it has started.
    void typeAddress(const QString &text, bool settle = true)
    {
        ASSERT_TRUE(harness->type(QStringLiteral("addressField"), text));
        if (settle)
            harness->advance(EnterRecipientModel::kAddressDebounceMs);
        harness->processEvents();
    }
    void press(const QString &name)
    {
        ASSERT_TRUE(harness->click(name)) << name.toStdString();
        harness->processEvents(30);
    }
    QString warning() const { return harness->text(QStringLiteral("warningText")); }
    bool continueEnabled() const { return harness->actionEnabled(QStringLiteral("recipientContinue")); }
    // The row is looked up first because it exists only while there is a contact to show; an empty
    // result therefore stands for no row.
    QString sendTo() const { return harness->find(QStringLiteral("sendToRow")) ? harness->text(QStringLiteral("sendToAlias")) : QString(); }
    QString field() const { return harness->text(QStringLiteral("addressField")); }
    // On the desktop the item's model is a wrapper holding the actual picker model, so it is
    // unwrapped here and tests read both layouts alike. It gives null while no picker is open,
    // which the tests use to wait for the opening.
    SelectContactModel *picker() const
    {
        QQuickItem *item = harness->find(QStringLiteral("contactPicker"));
        if (!item)
            return nullptr;
        QObject *m = item->property("model").value<QObject *>();
        if (auto *desktop = qobject_cast<SelectContactDesktopModel *>(m))
            return desktop->selectContactModel();
        return qobject_cast<SelectContactModel *>(m);
    }
    // Needs an open picker, since picker() is dereferenced without a test.
    QStringList rowAliases() const
    {
        QStringList aliases;
        for (const QVariant &row : picker()->rows())
            aliases << row.toMap().value(QStringLiteral("alias")).toString();
        return aliases;
    }

    pelko::platform::MemoryClipboard clipboard;
    // The wallet's own address is in the set too, so the own-address warning cannot be mistaken
    // for a failed validation.
    QSet<QString> validAddresses{QStringLiteral("bc1-alice"), QStringLiteral("bc1-bob"), QStringLiteral("bc1-bob2"),
                                 QStringLiteral("addr-Bitcoin")};
    // Each address handed to the check, in order and with repeats, so the size tells whether an
    // action started another check.
    QStringList checked;
    bool holdChecks = false;
    // In the order the checks started; the tests answer them by index.
    QList<std::shared_ptr<HeldCheck>> heldChecks;
    // An empty record at first, standing for a code that holds no address.
    QrStructPtr scanned = std::make_shared<QrStruct>();
    int scans = 0;
    EnterRecipientModel *model = nullptr;
    QList<Continued> continued;
};

// The list after the addresses holds the indexes of the deleted ones, and a final true marks the
// whole contact as deleted. For Bitcoin that leaves Alice, Bob and Frank, in this order, as picker
// rows 0, 1 and 2.
QList<ContactStructPtr> addressBook()
{
    return {
        contact(QStringLiteral("Alice"), {{Chains::Bitcoin, QStringLiteral("bc1-alice")}}),
        // Two usable Bitcoin addresses, a deleted one between them.
        contact(QStringLiteral("Bob"), {{Chains::Bitcoin, QStringLiteral("bc1-bob")}, {Chains::Bitcoin, QStringLiteral("bc1-old")},
                                        {Chains::Bitcoin, QStringLiteral("bc1-bob2")}}, {1}),
        // Only a deleted address on the chain: nothing to offer.
        contact(QStringLiteral("Carol"), {{Chains::Bitcoin, QStringLiteral("bc1-carol")}}, {0}),
        contact(QStringLiteral("Dave"), {{Chains::Ethereum, QStringLiteral("0xdave")}}),
        contact(QStringLiteral("Eve"), {{Chains::Bitcoin, QStringLiteral("bc1-eve")}}, {}, true),
        // An address the chain refuses.
        contact(QStringLiteral("Frank"), {{Chains::Bitcoin, QStringLiteral("not-an-address")}}),
    };
}

// One warning shows at a time: balance before own address, own address before invalid address.
// With a balance of 4, an amount of 5 hides both address warnings, while exactly 4 still passes.
// Without checkBalance, or without an amount, the balance never warns. An untouched field shows no
// address warning but keeps Continue disabled.
TEST_F(RecipientEntryTest, WarningsFollowTheirOrder)
{
    struct Case
    {
        bool checkBalance;
        std::optional<double> amount;
        const char *typed; // nullptr: nothing typed
        const char *warning;
        bool enabled;
    };
    // Balance 4; the own address is addr-Bitcoin.
    const Case cases[] = {
        {true, 5, nullptr, "Not enough balance", false},
        {true, 5, "addr-Bitcoin", "Not enough balance", false},
        {true, 5, "junk", "Not enough balance", false},
        {true, 4, "addr-Bitcoin", "The entered address is your address", false},
        {true, 4, "junk", "The entered address isn't valid", false},
        {true, 4, "bc1-bob", "", true},
        {false, 5, "bc1-bob", "", true},
        {false, 5, "addr-Bitcoin", "The entered address is your address", false},
        {true, std::nullopt, "bc1-bob", "", true},
        {true, std::nullopt, nullptr, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("check %1, amount %2, typed %3")
                         .arg(c.checkBalance).arg(c.amount ? *c.amount : -1).arg(QLatin1String(c.typed ? c.typed : "-"))
                         .toStdString());
        // The form takes the amount as text, so the number is converted; no amount stays nullopt
        // instead of becoming zero.
        auto params = sendPage(c.amount ? std::optional(amounttext::fromDouble(*c.amount)) : std::nullopt);
        params.checkBalance = c.checkBalance;
        // Each case gets its own mount, so no text or verdict from the case before can decide the
        // result.
        mount(params);
        if (c.typed)
            typeAddress(QString::fromLatin1(c.typed));
        EXPECT_EQ(warning(), QString::fromLatin1(c.warning));
        EXPECT_EQ(continueEnabled(), c.enabled);
    }
}

TEST_F(RecipientEntryTest, AContactsAddressShowsThemAndContinuesWithTheMemo)
{
    mount(sendPage(QStringLiteral("0.1")), 4, addressBook());
    typeAddress(QStringLiteral("bc1-alice"));
    EXPECT_EQ(sendTo(), QStringLiteral("Alice"));
    press(QStringLiteral("recipientContinue"));
    ASSERT_TRUE(harness->type(QStringLiteral("memoField"), QStringLiteral("invoice 7")));
    // Lets the memo's debounce run out, so that the second press carries the typed memo.
    harness->advance(EnterRecipientModel::kMemoDebounceMs);
    press(QStringLiteral("recipientContinue"));
    ASSERT_EQ(continued.size(), 2);
    EXPECT_EQ(continued[0].address, QStringLiteral("bc1-alice"));
    EXPECT_EQ(continued[0].contactAlias, QStringLiteral("Alice"));
    EXPECT_EQ(continued[0].memo, std::nullopt) << "an empty memo is handed on as none";
    EXPECT_EQ(continued[1].memo, QStringLiteral("invoice 7"));

    // An address of no contact: the contact handed on is an empty record.
    typeAddress(QStringLiteral("bc1-bob2"));
    typeAddress(QStringLiteral("bc1-bob"));
    EXPECT_EQ(sendTo(), QStringLiteral("Bob"));
    // Made valid but in no contact's list: Continue opens, while the row naming the contact has to
    // disappear.
    validAddresses << QStringLiteral("bc1-stranger");
    typeAddress(QStringLiteral("bc1-stranger"));
    EXPECT_EQ(sendTo(), QString());
    press(QStringLiteral("recipientContinue"));
    ASSERT_EQ(continued.size(), 3);
    EXPECT_EQ(continued[2].contactAlias, QString());
}

TEST_F(RecipientEntryTest, OnlyTheLatestValidationOfTheShownTextCounts)
{
    mount(sendPage(QStringLiteral("0.1")), 4, addressBook());
    // Set after the mount, so only the checks started by this test wait. Index 0 will be bc1-alice
    // and index 1 junk.
    holdChecks = true;
    typeAddress(QStringLiteral("bc1-alice"));
    typeAddress(QStringLiteral("junk"));
    // The first check is still open when the second one starts; a new text does not wait for the
    // old answer.
    ASSERT_EQ(heldChecks.size(), 2);
    EXPECT_FALSE(continueEnabled()) << "enabled while the text is being checked";
    heldChecks[1]->answer.setValue(false);
    harness->processEvents();
    EXPECT_EQ(warning(), QStringLiteral("The entered address isn't valid"));
    // The older check answers last: it is dropped.
    heldChecks[0]->answer.setValue(true);
    harness->processEvents();
    EXPECT_EQ(warning(), QStringLiteral("The entered address isn't valid"));
    EXPECT_FALSE(continueEnabled());
    EXPECT_EQ(sendTo(), QString());

    // A check that answers after the field changed again applies to nothing.
    typeAddress(QStringLiteral("bc1-bob"));
    ASSERT_EQ(heldChecks.size(), 3);
    // bc1-bob's check is still the latest one started, because the debounce for bc1-bo has not run
    // out. Being the newest is not enough, then: the answer must also belong to the text now in
    // the field.
    typeAddress(QStringLiteral("bc1-bo"), false);
    heldChecks[2]->answer.setValue(true);
    harness->processEvents();
    EXPECT_FALSE(continueEnabled()) << "the answer for bc1-bob enabled bc1-bo";
    EXPECT_EQ(sendTo(), QString());
    // Nor does a verdict for the old text survive into the new one.
    harness->advance(EnterRecipientModel::kAddressDebounceMs);
    ASSERT_EQ(heldChecks.size(), 4);
    EXPECT_EQ(heldChecks[3]->address, QStringLiteral("bc1-bo"));
    // While bc1-bo is being checked no warning shows, neither from bc1-bob nor left over from
    // junk.
    EXPECT_EQ(warning(), QString());
    heldChecks[3]->answer.setValue(false);
    harness->processEvents();
    EXPECT_EQ(warning(), QStringLiteral("The entered address isn't valid"));
}

TEST_F(RecipientEntryTest, PasteTakesTheClipboardText)
{
    mount(sendPage(QStringLiteral("0.1")), 4, addressBook());
    press(QStringLiteral("addressPaste"));
    EXPECT_EQ(field(), QString()) << "an empty clipboard changed the field";
    EXPECT_TRUE(checked.isEmpty());

    clipboard.content = QStringLiteral("bc1-alice");
    // No debounce is advanced here: unlike typed text, a pasted address is checked at once.
    press(QStringLiteral("addressPaste"));
    EXPECT_EQ(field(), QStringLiteral("bc1-alice"));
    EXPECT_EQ(model->pastedAddress(), QStringLiteral("bc1-alice"));
    EXPECT_EQ(model->pastedValidation(), true);
    EXPECT_EQ(sendTo(), QStringLiteral("Alice"));
    EXPECT_TRUE(continueEnabled());

    clipboard.content = QStringLiteral("memo text");
    press(QStringLiteral("memoPaste"));
    EXPECT_EQ(harness->text(QStringLiteral("memoField")), QStringLiteral("memo text"));

    // A clipboard holding no text (an empty one) changes nothing: no field, no check, no warning.
    const int checks = int(checked.size());
    clipboard.content = QString();
    press(QStringLiteral("addressPaste"));
    press(QStringLiteral("memoPaste"));
    EXPECT_EQ(field(), QStringLiteral("bc1-alice"));
    EXPECT_EQ(harness->text(QStringLiteral("memoField")), QStringLiteral("memo text"));
    EXPECT_EQ(int(checked.size()), checks);
    EXPECT_EQ(warning(), QString());
    EXPECT_TRUE(continueEnabled());
}

TEST_F(RecipientEntryTest, PasteReadsTheSystemClipboard)
{
    // SetUp installed the memory clipboard. With none in the services, paste falls back to the one
    // of QGuiApplication.
    SendEntryServices::current().clipboard = nullptr;
    mount(sendPage(QStringLiteral("0.1")), 4, addressBook());
    QGuiApplication::clipboard()->setText(QStringLiteral("bc1-bob"));
    press(QStringLiteral("addressPaste"));
    EXPECT_EQ(field(), QStringLiteral("bc1-bob"));
    EXPECT_EQ(sendTo(), QStringLiteral("Bob"));

    // A picture, or an empty text, on the system clipboard is no text to paste.
    auto *picture = new QMimeData;
    picture->setImageData(QImage(4, 4, QImage::Format_RGB32));
    // The clipboard takes ownership of the mime data, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(picture);
    press(QStringLiteral("addressPaste"));
    EXPECT_EQ(field(), QStringLiteral("bc1-bob"));
    QGuiApplication::clipboard()->setText(QString());
    press(QStringLiteral("addressPaste"));
    EXPECT_EQ(field(), QStringLiteral("bc1-bob"));
    EXPECT_EQ(warning(), QString());
}

TEST_F(RecipientEntryTest, ScanIsOfferedOnlyWithTheScanner)
{
    mount(sendPage(QStringLiteral("0.1")), 4, addressBook());
    EXPECT_FALSE(harness->find(QStringLiteral("scanButton")));
    // The flag is set before the second mount, so the form is built with the scan button.
    state->setIsMac(true);
    mount(sendPage(QStringLiteral("0.1")), 4, addressBook());
    press(QStringLiteral("scanButton"));
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(field(), QString()) << "a code without an address changed the field";
    // The first scan put the old record into the application state, so a new object is used;
    // changing the old one would alter what the state already holds.
    scanned = std::make_shared<QrStruct>();
    // The memo is set to show that a scan fills in the address and leaves the memo field empty.
    scanned->setAddress(QStringLiteral("bc1-bob")).setAmount(3).setMemo(QStringLiteral("ignored"));
    press(QStringLiteral("scanButton"));
    EXPECT_EQ(field(), QStringLiteral("bc1-bob"));
    EXPECT_EQ(model->scannedValidation(), true);
    EXPECT_EQ(harness->text(QStringLiteral("memoField")), QString());
    EXPECT_TRUE(continueEnabled());
}

TEST_F(RecipientEntryTest, OpeningTakesTheInitialValues)
{
    auto params = sendPage(QStringLiteral("0.1"));
    params.initialAddress = QStringLiteral("bc1-alice");
    params.initialMemo = QStringLiteral("rent");
    mount(params, 4, addressBook());
    // mount() waits for the opening task, so the verdict on the initial address is already there.
    EXPECT_EQ(model->initialValidation(), true);
    EXPECT_EQ(sendTo(), QStringLiteral("Alice"));
    EXPECT_EQ(harness->text(QStringLiteral("memoField")), QStringLiteral("rent"));
    EXPECT_TRUE(continueEnabled());

    // A contact handed in wins over the one the address belongs to.
    params.initialContact = addressBook()[1];
    mount(params, 4, addressBook());
    EXPECT_EQ(sendTo(), QStringLiteral("Bob"));
}

TEST_F(RecipientEntryTest, ThePickerListsContactsWithAUsableAddressAndUnfoldsRows)
{
    mount(sendPage(QStringLiteral("0.1")), 4, addressBook());
    ASSERT_TRUE(harness->find(QStringLiteral("searchContacts")));
    press(QStringLiteral("searchContacts"));
    ASSERT_TRUE(harness->settleUntil([&] { return picker() != nullptr; }));
    // Carol's only address is deleted, Dave has none on Bitcoin, Eve is deleted.
    EXPECT_EQ(rowAliases(), (QStringList{QStringLiteral("Alice"), QStringLiteral("Bob"), QStringLiteral("Frank")}));
    // Bob has three Bitcoin addresses, but the deleted one is not counted.
    EXPECT_EQ(harness->text(QStringLiteral("addressCount")), QStringLiteral("+2"));

    ASSERT_TRUE(harness->click(QStringLiteral("expandButton")));
    harness->processEvents();
    EXPECT_EQ(picker()->expandedIndex(), 1);
    EXPECT_TRUE(harness->find(QStringLiteral("contactAddress1")));

    // The search filters by alias; the unfolding stays at its position.
    picker()->searchBarModel()->textEdited(QStringLiteral("bo"));
    harness->advance(SearchBarModel::kDebounceMs);
    EXPECT_EQ(rowAliases(), QStringList{QStringLiteral("Bob")});
    // The unfolded position stayed 1 while the search left Bob alone at row 0. Clearing the text
    // moves him back to row 1, where his addresses are unfolded again for the click below.
    picker()->searchBarModel()->textEdited(QString());
    harness->advance(SearchBarModel::kDebounceMs);

    // Bob's second usable address: the deleted one between is skipped.
    ASSERT_TRUE(harness->click(QStringLiteral("contactAddress1")));
    // In the application a choice closes the picker, and the field is read once it has gone.
    ASSERT_TRUE(harness->settleGone(QStringLiteral("contactPicker")));
    EXPECT_EQ(field(), QStringLiteral("bc1-bob2"));
    EXPECT_EQ(sendTo(), QStringLiteral("Bob"));
    // Taken from the picker, the address is still checked like a pasted one.
    EXPECT_EQ(checked.value(checked.size() - 1), QStringLiteral("bc1-bob2"));
    EXPECT_EQ(model->pickedValidation(), true);
    EXPECT_TRUE(continueEnabled());
}

TEST_F(RecipientEntryTest, APickedAddressTheChainRefusesKeepsTheFormClosed)
{
    mount(sendPage(QStringLiteral("0.1")), 4, addressBook());
    press(QStringLiteral("searchContacts"));
    ASSERT_TRUE(harness->settleUntil([&] { return picker() != nullptr; }));
    // Frank is row 2: Carol, Dave and Eve are not listed. The picker offers his address without
    // judging it; the check after the choice refuses it.
    ASSERT_TRUE(harness->click(QStringLiteral("contactRow2")));
    ASSERT_TRUE(harness->settleGone(QStringLiteral("contactPicker")));
    EXPECT_EQ(field(), QStringLiteral("not-an-address"));
    EXPECT_EQ(model->pickedValidation(), false);
    EXPECT_EQ(warning(), QStringLiteral("The entered address isn't valid"));
    EXPECT_FALSE(continueEnabled());
    harness->shots("PELKO_SEND_ENTRY_SHOTS", QStringLiteral("recipient-invalid-picked"));
    // The click has to reach the button, yet a disabled Continue must hand nothing on.
    press(QStringLiteral("recipientContinue"));
    EXPECT_TRUE(continued.isEmpty());
}

TEST_F(RecipientEntryTest, TheDesktopPickerIsA680WideDialog)
{
    mount(sendPage(QStringLiteral("0.1")), 4, addressBook(), {1280, 800});
    press(QStringLiteral("searchContacts"));
    ASSERT_TRUE(harness->settleUntil([&] { return picker() != nullptr; }));
    EXPECT_EQ(harness->find(QStringLiteral("contactPicker"))->width(), 680);
    // At most 80 percent of the window's height, here 640 of 800.
    EXPECT_LE(harness->find(QStringLiteral("contactPicker"))->height(), 800 * 0.8);
    ASSERT_TRUE(harness->click(QStringLiteral("contactRow0")));
    ASSERT_TRUE(harness->settleGone(QStringLiteral("contactPicker")));
    EXPECT_EQ(sendTo(), QStringLiteral("Alice"));
}

TEST_F(RecipientEntryTest, TheAddressDialogsFormHasNoMemoAndNoBalanceTest)
{
    // Only the button text is set; checkBalance and showMemo keep their defaults. The wallet holds
    // 0, and a valid address is still enough to continue.
    EnterRecipientModel::Params params;
    params.buttonText = QStringLiteral("Continue");
    mount(params, 0, addressBook(), {1280, 800});
    EXPECT_FALSE(harness->find(QStringLiteral("memoField")));
    EXPECT_EQ(harness->text(QStringLiteral("recipientIntro")), QStringLiteral("Introduce the recepient’s address below."));
    typeAddress(QStringLiteral("bc1-alice"));
    EXPECT_TRUE(continueEnabled());
    ASSERT_TRUE(harness->type(QStringLiteral("addressField"), QStringLiteral("bc1-alice")));
    // The window passes keys to the item with focus, hence the typing just before. Return in the
    // address field works like pressing Continue.
    QTest::keyClick(harness->window(), Qt::Key_Return);
    harness->processEvents();
    ASSERT_EQ(continued.size(), 1);
    EXPECT_EQ(continued[0].memo, std::nullopt);
}

// Does not use mount(), since here the QML page passes the parameters and takes the result. The
// model member stays null, so only helpers that go through the harness can be used.
TEST_F(RecipientEntryTest, AQmlOpenerSetsItsPropertiesAndReceivesTheAddress)
{
    useWallet(sendWallet(coins, 4, std::nullopt, addressBook()));
    harness = std::make_unique<UiHarness>();
    setRoutePage(kHostRoute, hostUrl(QStringLiteral("RecipientQmlHost.qml")));
    ASSERT_TRUE(harness->mountRoute(kHostRoute, 1280, 800));
    QQuickItem *page = nullptr;
    // The assignment inside the condition keeps the page that was found, so the wait ends with a
    // usable pointer.
    ASSERT_TRUE(harness->waitUntil([&] { return (page = harness->find(QStringLiteral("recipientHost"))) != nullptr; }));
    page->setProperty("chain", cvhandle::wrap(coin(Chains::Bitcoin)));
    page->setProperty("account", cvhandle::wrap(account(Chains::Bitcoin)));
    // Set last, so that chain and account are in place by the time the page is told it is ready.
    page->setProperty("ready", true);
    // Nobody types here: the address comes from the page and still has to pass the check before
    // Continue opens.
    ASSERT_TRUE(harness->settleUntil([&] { return continueEnabled(); }));
    EXPECT_EQ(field(), QStringLiteral("bc1-alice"));
    EXPECT_EQ(sendTo(), QStringLiteral("Alice"));
    EXPECT_FALSE(harness->find(QStringLiteral("memoField")));
    press(QStringLiteral("recipientContinue"));
    // Comparing the whole list also shows that one press gives exactly one result.
    EXPECT_EQ(page->property("results").value<QJSValue>().toVariant().toStringList(),
              QStringList{QStringLiteral("bc1-alice|none")});
}

} // namespace

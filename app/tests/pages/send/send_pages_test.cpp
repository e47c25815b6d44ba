// The phone send pages through the real application: amount, recipient, password, sheet, result.

#include "send_fixture.h"

#include "corvane/nav/router.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/send_transaction.h"
#include "pages/send/enter_token_amount_model.h"
#include "pages/send/entry/enter_amount_model.h"
#include "pages/send/entry/enter_recipient_model.h"
#include "pages/send/entry/send_entry_services.h"
#include "pages/send/select_destination_model.h"
#include "payments/held_store.h"

#include <QTest>

#include <atomic>
#include <cmath>
#include <mutex>

namespace {

// The chain library's side of a send, recorded: every fee quote and send with the base units
// the chain object was handed. Guarded, as the chain objects run on workers.
struct ChainRecord
{
    std::mutex mutex;
    QStringList quoted, sent;
};
// The registry builds chain objects from a context alone, so they reach the record through this
// global. A test must set it before the first quote and clear it before its local record goes out
// of scope.
ChainRecord *g_chainRecord = nullptr;

// Answers just enough for a quote and a send to go through: a key, a valid address, a fee and a
// hash are fixed, and the amounts are what gets recorded.
class RecordingChain : public chainlib::BaseChain
{
public:
    explicit RecordingChain(chainlib::ChainContext c) : BaseChain(std::move(c)) {}
    std::string getPrivateKeyFromMnemonic(const std::vector<std::string> &) override { return "11"; }
    std::string getPrivateKeyFromPhraseKeys(chainlib::PhraseKeys &) override { return "11"; }
    chainlib::ChainKeys getKeysFromPrivateHex(const std::string &hex) override { return {"addr", hex, ""}; }
    bool validateAddress(const std::string &) noexcept override { return true; }
    std::string getBalance(const std::string &) override { return "0"; }
    std::string getFeeEstimate(const std::string &, const std::string &, const std::string &amount,
                               const std::string &) override
    {
        std::lock_guard lock(g_chainRecord->mutex);
        g_chainRecord->quoted << QString::fromStdString(amount);
        // One base unit: a real fee, yet small enough that the balances set in the test cover it
        // next to the amount.
        return "1";
    }
    std::string makeTransation(const std::string &, const std::string &, const std::string &amount,
                               const chainlib::TransactionOptions & = {}) override
    {
        std::lock_guard lock(g_chainRecord->mutex);
        g_chainRecord->sent << QString::fromStdString(amount);
        return "0xexact";
    }
    // What was sent is mined by the next send.
    chainlib::PaymentState paymentState(const chainlib::PaymentRecord &) override
    {
        // Without this a send would stay held and the next one from the same account could be
        // refused; the cases below send from the Ethereum account twice.
        return chainlib::PaymentState::mined;
    }
};

// A contact with a single address. On another chain than that one it has no address to offer,
// which the hand-on test uses for Bob.
ContactStructPtr contactWith(const QString &alias, Chains chain, const QString &address)
{
    auto entry = std::make_shared<ContactAddressStruct>();
    entry->setChain(chain);
    entry->setAddress(address);
    auto c = std::make_shared<ContactStruct>();
    c->setAlias(alias);
    c->setInternalId(alias.toLower());
    c->setAddresses(QList<ContactAddressStructPtr>{entry});
    return c;
}

class SendPagesTest : public SendTest
{
protected:
    void SetUp() override
    {
        SendTest::SetUp();
        auto &entry = SendEntryServices::current();
        // The entry components have services of their own beside SendServices, so they are reset
        // and faked separately. The clipboard is the same one, so a test fills it once for every
        // paste button.
        entry = SendEntryServices{};
        entry.clipboard = &clipboard;
        entry.validateAddress = [this](QString address, ChainDataStructPtr) -> QCoro::Task<bool> {
            // Two addresses are valid and everything else is not, whatever the chain; a test with
            // other addresses must replace this.
            co_return address == kOwnBtc || address == kAliceBtc;
        };
    }
    void TearDown() override
    {
        SendEntryServices::current() = SendEntryServices{};
        SendTest::TearDown();
    }

    // The wallet with Alice in its contacts, Bitcoin selected, the amount page pushed over a page.
    void openAmountPage(bool unlocked = true)
    {
        // The contacts go in before the page is mounted, so the recipient page can match Alice's
        // address to her name.
        auto wallet = addWallet();
        wallet->setContacts(QList<ContactStructPtr>{contactWith(QStringLiteral("Alice"), Chains::Bitcoin, kAliceBtc)});
        state->setIsUnlocked(unlocked);
        state->setSelectedChain(chain(Chains::Bitcoin));
        // Contacts serves as the page underneath, so the send page is pushed as it would be from
        // inside the application, with something to go back to.
        ASSERT_TRUE(ui().mountRoute(QStringLiteral("Contacts"), 390, 844));
        CVRouter::instance()->pushNamed(QStringLiteral("EnterTokenAmount"));
        ASSERT_TRUE(ui().settleFor(QStringLiteral("amountField")));
    }
    // Bitcoin selected, the recipient page pushed for 0.1 BTC to Alice, its Continue enabled.
    void openRecipientPage()
    {
        // The caller has to add a wallet first; this helper does not. The amount goes in as a
        // number here, while the amount page hands on text.
        state->setSelectedChain(chain(Chains::Bitcoin));
        ASSERT_TRUE(ui().mountRoute(QStringLiteral("Contacts"), 390, 844));
        RouteParams params;
        params.emplace_back(QStringLiteral("amount"), 0.1);
        params.emplace_back(QStringLiteral("address"), kAliceBtc);
        CVRouter::instance()->pushNamed(QStringLiteral("SelectDestination"), params);
        ASSERT_TRUE(ui().settleFor(QStringLiteral("addressField")));
        ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("recipientContinue")); }));
    }
    void typeAmount(const QString &text)
    {
        ASSERT_TRUE(ui().type(QStringLiteral("amountField"), text));
        // The clock is moved past the wait instead of sleeping, and the events then run, so
        // warning and button match the text on return. typeAddress() works the same way.
        ui().advance(EnterAmountModel::kDebounceMs);
        ui().processEvents();
    }
    void typeAddress(const QString &text)
    {
        ASSERT_TRUE(ui().type(QStringLiteral("addressField"), text));
        ui().advance(EnterRecipientModel::kAddressDebounceMs);
        ui().processEvents();
    }
    void typePassword(const QString &password)
    {
        ASSERT_TRUE(ui().settleFor(QStringLiteral("confirmPasswordFieldInput")));
        ASSERT_TRUE(ui().type(QStringLiteral("confirmPasswordFieldInput"), password));
        // More than the field's 500 ms wait, so this types slowly on purpose; the last test leaves
        // that wait out.
        ui().advance(600);
        ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("confirmButton")); }));
        ASSERT_TRUE(ui().click(QStringLiteral("confirmButton")));
    }
    QString warning() { return ui().text(QStringLiteral("warningText")); }
};

// The one test that walks the entire way. The order matters: the later checks build on the wallet,
// the pasted address and the fees set by earlier steps.
TEST_F(SendPagesTest, PhoneJourneyFromTheAmountToTheHome)
{
    openAmountPage();
    ui().shots("PELKO_SEND_SHOTS", QStringLiteral("send-amount"));
    // The wallet holds 0.5 BTC, so 0.6 is too much and 0.1 is not.
    typeAmount(QStringLiteral("0.6"));
    EXPECT_EQ(warning(), "Amount is greater than balance");
    EXPECT_FALSE(ui().actionEnabled(QStringLiteral("amountContinue")));
    typeAmount(QStringLiteral("0.1"));
    EXPECT_EQ(warning(), "");
    ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("amountContinue")); }));
    ASSERT_TRUE(ui().click(QStringLiteral("amountContinue")));
    ASSERT_TRUE(ui().settleFor(QStringLiteral("addressField")));
    EXPECT_EQ(CVRouter::instance()->topRouteName(), "SelectDestination");
    EXPECT_TRUE(CVRouter::instance()->currentAddress().contains("amount=0.1"));
    EXPECT_EQ(ui().text(QStringLiteral("recipientContinue")), "Continue");

    // The wallet's own address is refused; Alice's, pasted, names her.
    typeAddress(kOwnBtc);
    // The address passes the validity check, so the refusal comes from its being the wallet's own.
    EXPECT_EQ(warning(), "The entered address is your address");
    EXPECT_FALSE(ui().actionEnabled(QStringLiteral("recipientContinue")));
    ui().shots("PELKO_SEND_SHOTS", QStringLiteral("send-recipient-warning"));
    clipboard.content = kAliceBtc;
    ASSERT_TRUE(ui().click(QStringLiteral("addressPaste")));
    ASSERT_TRUE(ui().settleUntil([&] { return ui().text(QStringLiteral("sendToAlias")) == "Alice"; }));
    ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("recipientContinue")); }));

    // A wrong password, then the right one.
    state->setTempPassword(QStringLiteral("left over"));
    ASSERT_TRUE(ui().click(QStringLiteral("recipientContinue")));
    typePassword(QStringLiteral("wrong"));
    ASSERT_TRUE(ui().settleFor(QStringLiteral("okButton")));
    EXPECT_EQ(ui().text(QStringLiteral("dialogTitle")), "Invalid Password");
    EXPECT_EQ(ui().text(QStringLiteral("dialogMessage")), "Check the entered password");
    // The state held "left over" before the press, so an empty value shows that a failed attempt
    // clears it too.
    EXPECT_TRUE(state->tempPassword().isEmpty());
    ASSERT_TRUE(ui().pointAndClick(QStringLiteral("okButton")));
    ASSERT_TRUE(ui().settleGone(QStringLiteral("okButton")));
    // Both the message and the password dialog must be gone before Continue can be pressed again;
    // the press would otherwise meet a dialog.
    ASSERT_TRUE(ui().settleGone(QStringLiteral("confirmPasswordFieldInput")));
    ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("recipientContinue")); }));
    ASSERT_TRUE(ui().click(QStringLiteral("recipientContinue")));
    typePassword(kPassword);
    EXPECT_EQ(passwordsTried, (QStringList{"wrong", kPassword}));

    // The sheet: Alice, the fee, a re-quote after the count-down.
    ASSERT_TRUE(ui().settleUntil([&] { return ui().text("transactionFee") == "0.0000210000 BTC"; }));
    EXPECT_EQ(ui().text("transactionContact"), "Alice");
    EXPECT_EQ(state->pendingRecipient(), kAliceBtc);
    EXPECT_TRUE(state->tempPassword().isEmpty());
    // The sheet asks again when its count-down ends and then finds this value. Fees show ten
    // decimals, so 0.000023 reads 0.0000230000. Two calls in all prove that there was one
    // re-quote, not several.
    fees = {QStringLiteral("0.000023")};
    ASSERT_TRUE(ui().settleUntil([&] { return ui().text("transactionFee") == "0.0000230000 BTC"; }));
    EXPECT_EQ(feeCalls.size(), 2);

    ASSERT_TRUE(ui().click(QStringLiteral("transactionConfirm")));
    ASSERT_TRUE(ui().settleUntil([&] { return CVRouter::instance()->topRouteName() == "Home"; }));
    ASSERT_EQ(sendCalls.size(), 1);
    EXPECT_EQ(sendCalls[0].amount, "0.1");
    EXPECT_EQ(sendCalls[0].recipient, kAliceBtc);
    EXPECT_EQ(sendCalls[0].phrase, kPhrase);
    EXPECT_EQ(sendCalls[0].memo, std::nullopt);
    // The send carries the fee the sheet showed last, not the first quote of 0.000021.
    EXPECT_EQ(sendCalls[0].shownFee, QStringLiteral("0.000023"));
    EXPECT_EQ(state->lastTransaction()->id(), "0xhash/1?");
    EXPECT_EQ(state->lastTransaction()->to(), QStringList{kAliceBtc});
    EXPECT_TRUE(state->pendingRecipient().isEmpty());
    EXPECT_TRUE(state->tempPassword().isEmpty());
    ASSERT_NE(lastToast(), nullptr);
    EXPECT_EQ(lastToast()->title, "Transaction successful!");
    EXPECT_EQ(lastToast()->description, QStringLiteral("Sent 0.1 BTC to bc1qali...ice"));
    // Two entries are left: the amount and recipient pages, the dialog and the sheet no longer lie
    // beneath the home.
    EXPECT_EQ(CVRouter::instance()->kinds(), (QList<CVRouter::EntryKind>{CVRouter::Root, CVRouter::Page}));
}

// The toasts a payment ends with leave the pages' headers in sight: "Enter amount", then
// "Enter recipient".
TEST_F(SendPagesTest, ToastsLeaveThePagesTitlesInSight)
{
    openAmountPage();
    expectToastsClearOf(ui(), {QStringLiteral("topBarTitle")});
    typeAmount(QStringLiteral("0.1"));
    ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("amountContinue")); }));
    ASSERT_TRUE(ui().click(QStringLiteral("amountContinue")));
    ASSERT_TRUE(ui().settleFor(QStringLiteral("addressField")));
    ASSERT_EQ(ui().text(QStringLiteral("topBarTitle")), QStringLiteral("Enter recipient"));
    expectToastsClearOf(ui(), {QStringLiteral("topBarTitle")});
    ui().shots("PELKO_SEND_SHOTS", QStringLiteral("send-recipient-toasts"));
}

// A locked wallet gets no Max shortcut and no balance warning: 0.6 passes although the account
// holds 0.5. The way on is offered as unlocking, on the recipient page's button.
TEST_F(SendPagesTest, LockedWalletNeitherChecksTheAmountNorAsksForAPassword)
{
    openAmountPage(false);
    EXPECT_EQ(ui().find(QStringLiteral("maxShortcut")), nullptr);
    typeAmount(QStringLiteral("0.6"));
    EXPECT_EQ(warning(), "");
    ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("amountContinue")); }));
    ASSERT_TRUE(ui().click(QStringLiteral("amountContinue")));
    ASSERT_TRUE(ui().settleFor(QStringLiteral("addressField")));
    EXPECT_EQ(ui().text(QStringLiteral("recipientContinue")), "Unlock and continue");
}

TEST_F(SendPagesTest, TheAmountPageHandsOnTheOpenersAddressContactAndMemo)
{
    addWallet();
    state->setSelectedChain(chain(Chains::Bitcoin));
    auto bob = contactWith(QStringLiteral("Bob"), Chains::Ethereum, QStringLiteral("0xbob"));
    auto alice = contactWith(QStringLiteral("Alice"), Chains::Bitcoin, kAliceBtc);
    struct Case
    {
        // What the opener passed, then what must come out. `contact` says whether a contact is
        // handed on, not which one.
        QVariantMap params;
        std::optional<QString> address;
        bool contact;
        std::optional<QString> memo;
    };
    // A typed address stands with or without a contact. With a contact alone, the address is the
    // contact's on the selected chain, here Bitcoin: Alice has one, Bob has an Ethereum address
    // and yields none.
    const std::vector<Case> cases{
        {{}, std::nullopt, false, std::nullopt},
        {{{"initialAddress", "bc1-typed"}, {"initialMemo", "rent"}}, QStringLiteral("bc1-typed"), false, QStringLiteral("rent")},
        {{{"initialAddress", "bc1-typed"}, {"initialContact", QVariant::fromValue(alice)}}, QStringLiteral("bc1-typed"), true, std::nullopt},
        {{{"initialContact", QVariant::fromValue(alice)}}, kAliceBtc, true, std::nullopt},
        // No address on the chain: none handed on.
        {{{"initialContact", QVariant::fromValue(bob)}}, std::nullopt, true, std::nullopt},
    };
    for (const Case &c : cases) {
        EnterTokenAmountModel m;
        m.setRouteParams(c.params);
        // The model is asked directly, without a page. Entries without a value are dropped, so a
        // missing parameter and a null one both read as nullopt below.
        const RouteParams params = withoutNulls(m.destinationParams(QStringLiteral("0.25")));
        auto value = [&](const char *name) -> std::optional<QVariant> {
            for (const auto &[k, v] : params)
                if (k == QLatin1String(name))
                    return v;
            return std::nullopt;
        };
        EXPECT_EQ(value("amount")->toString(), QStringLiteral("0.25"));
        EXPECT_EQ(value("address") ? std::optional(value("address")->toString()) : std::nullopt, c.address);
        EXPECT_EQ(value("initialContact").has_value(), c.contact);
        EXPECT_EQ(value("initialMemo") ? std::optional(value("initialMemo")->toString()) : std::nullopt, c.memo);
    }
}

TEST_F(SendPagesTest, TypedAmountsReachTheChainLibraryInExactBaseUnits)
{
    // The real fee quote and send services over recording chain objects.
    ChainRecord record;
    g_chainRecord = &record;
    // The names must equal the factory names set on the coins further down, since that is how a
    // chain object is picked.
    auto registry = std::make_shared<chainlib::ChainRegistry>();
    for (const char *name : {"usdc", "bitcoin", "solana", "ethereum"})
        registry->add(name, [](const chainlib::ChainContext &c) { return std::make_unique<RecordingChain>(c); });
    pelko::services::ChainGateway::setRegistry(registry);
    // With the fakes taken out the real services answer, and they reach the recording chains
    // through the registry.
    SendServices::current().getTransactionFee = nullptr;
    SendServices::current().makeTransaction = nullptr;
    // Alice's Bitcoin address is typed for every coin, so the check has to accept it on the other
    // chains too.
    SendEntryServices::current().validateAddress = [](QString, ChainDataStructPtr) -> QCoro::Task<bool> { co_return true; };

    struct Case
    {
        Chains asset;
        const char *factory;
        double conversion; // 6, 8, 9 and 18 decimals
        const char *typed;
        const char *baseUnits;
    };
    // 12.345678 USDC times 10^6 is 12345678, and 0.12345678 BTC times 10^8 gives the same number,
    // so the cases differ in their decimals and not in the outcome alone.
    const Case cases[] = {
        {Chains::USDC, "usdc", 1e6, "12.345678", "12345678"},
        {Chains::Bitcoin, "bitcoin", 1e8, "0.12345678", "12345678"},
        {Chains::Solana, "solana", 1e9, "1.123456789", "1123456789"},
        // Through a double this would be 123456789012345680: 2 wei more.
        {Chains::Ethereum, "ethereum", 1e18, "0.123456789012345678", "123456789012345678"},
        // A comma is the decimal point: one wei, not one ether.
        {Chains::Ethereum, "ethereum", 1e18, "0,000000000000000001", "1"},
    };
    auto wallet = addWallet();
    chain(Chains::ArbitrumEth)->setConversion(1e18); // USDC pays its fee in it
    ASSERT_TRUE(ui().mountRoute(QStringLiteral("Contacts"), 390, 844));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        chain(c.asset)->setFactoryName(QString::fromLatin1(c.factory)).setConversion(c.conversion);
        // The logarithm gives the number of decimals, 1e6 becoming 6; rounding catches a result
        // just below the whole number. "100" and six zeros is then 100 USDC in base units, written
        // as text because 100 ether would not fit into 64 bits.
        const int decimals = qRound(std::log10(c.conversion));
        getAccountFromCurrentWallet(c.asset, wallet)->setExactBalance(QStringLiteral("100") + QString(decimals, QLatin1Char('0')), 100);
        getAccountFromCurrentWallet(Chains::ArbitrumEth, wallet)->setExactBalance(QStringLiteral("1") + QString(18, QLatin1Char('0')), 1); // USDC's fee
        state->setSelectedChain(chain(c.asset));
        CVRouter::instance()->pushNamed(QStringLiteral("EnterTokenAmount"));
        ASSERT_TRUE(ui().settleFor(QStringLiteral("amountField")));
        typeAmount(QString::fromLatin1(c.typed));
        ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("amountContinue")); }));
        ASSERT_TRUE(ui().click(QStringLiteral("amountContinue")));
        ASSERT_TRUE(ui().settleFor(QStringLiteral("addressField")));
        typeAddress(kAliceBtc);
        ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("recipientContinue")); }));
        ASSERT_TRUE(ui().click(QStringLiteral("recipientContinue")));
        typePassword(kPassword);
        ASSERT_TRUE(ui().settleUntil([&] { return ui().actionEnabled(QStringLiteral("transactionConfirm")); }));
        ASSERT_TRUE(ui().click(QStringLiteral("transactionConfirm")));
        ASSERT_TRUE(ui().settleUntil([&] { return CVRouter::instance()->topRouteName() == "Home"; }));
        // The chain objects run on workers, so the lists are read under the same mutex.
        std::lock_guard lock(record.mutex);
        EXPECT_EQ(record.sent.value(record.sent.size() - 1), QString::fromLatin1(c.baseUnits));
        // The last entry is compared because the sheet may quote more than once for a case. Sends
        // get no such leeway: the total below must equal the number of cases.
        EXPECT_EQ(record.quoted.value(record.quoted.size() - 1), QString::fromLatin1(c.baseUnits));
    }
    EXPECT_EQ(record.sent.size(), int(std::size(cases)));
    // Registry and pointer are put back while `record` still exists, so no later test reaches a
    // dead local.
    pelko::services::ChainGateway::setRegistry(nullptr);
    g_chainRecord = nullptr;
}

// A chain whose held payment no node shows, even after its re-post; the re-posts are counted.
struct HeldChainRecord
{
    // Atomic because the chain object may run on a worker while the test reads the count.
    std::atomic<int> reposts{0};
};
HeldChainRecord *g_heldRecord = nullptr;

class HeldChain : public RecordingChain
{
public:
    using RecordingChain::RecordingChain;
    chainlib::PaymentState paymentState(const chainlib::PaymentRecord &) override
    {
        // Replaces the "mined" of the base class; a payment nobody shows is what makes the
        // application post it again.
        return chainlib::PaymentState::unseen;
    }
    chainlib::PaymentState repost(const chainlib::PaymentRecord &) override
    {
        ++g_heldRecord->reposts;
        return chainlib::PaymentState::pending;
    }
};

// One press, one question: Continue pressed twice on the recipient page beside a held payment no
// node shows posts it again once, and the question it leads to stays until it is answered: the
// second tap lands on it and does not take it away.
TEST_F(SendPagesTest, ADoublePressOnContinuePostsTheHeldPaymentAgainOnceAndAsksOnce)
{
    HeldChainRecord held;
    g_heldRecord = &held;
    auto registry = std::make_shared<chainlib::ChainRegistry>();
    registry->add("bitcoin", [](const chainlib::ChainContext &c) { return std::make_unique<HeldChain>(c); });
    pelko::services::ChainGateway::setRegistry(registry);
    // The real check for held payments is under test here, so the fixture's fake answer is
    // removed.
    SendServices::current().pendingPaymentRefusal = nullptr;
    chain(Chains::Bitcoin)->setFactoryName(QStringLiteral("bitcoin")).setConversion(1e8);
    addWallet();
    PendingPayment payment;
    payment.chain = payment.network = Chains::Bitcoin;
    // The held payment must belong to the same chain and address as the account that sends, or it
    // would not stand in the way.
    payment.address = kOwnBtc;
    payment.hash = QString(64, QLatin1Char('a'));
    payment.outputs = {{QString(64, QLatin1Char('f')), 1}};
    payment.signedBytes = QStringLiteral("02f8aa");
    payment.amount = QStringLiteral("0.25");
    payment.recipient = kAliceBtc;
    // Remembered before Continue is pressed, because that press is what starts the check.
    PendingPayments::of(*state).remember(payment);
    ASSERT_NO_FATAL_FAILURE(openRecipientPage());
    ASSERT_TRUE(ui().click(QStringLiteral("recipientContinue")));
    ASSERT_TRUE(ui().settleFor(QStringLiteral("primaryButton")));
    // The question is already open, so this press stands for the second tap of an impatient user.
    ASSERT_TRUE(ui().click(QStringLiteral("recipientContinue")));
    settle();
    EXPECT_EQ(ui().text(QStringLiteral("dialogTitle")), QStringLiteral("Replace a payment?"));
    EXPECT_NE(ui().find(QStringLiteral("primaryButton")), nullptr) << "the question is still there";
    EXPECT_EQ(held.reposts.load(), 1);
    ASSERT_TRUE(ui().click(QStringLiteral("primaryButton")));
    typePassword(kPassword);
    ASSERT_TRUE(ui().waitFor(QStringLiteral("transactionConfirm")));
    // Still one: answering the question and typing the password do not post the old payment again.
    EXPECT_EQ(held.reposts.load(), 1);
    pelko::services::ChainGateway::setRegistry(nullptr);
    g_heldRecord = nullptr;
}

// A second press never undoes the first: the password a double press on the recipient page's
// Continue opens stays open (the second press lands beside it).
TEST_F(SendPagesTest, ADoublePressOnTheRecipientPagesContinueKeepsThePasswordOpen)
{
    addWallet();
    ASSERT_NO_FATAL_FAILURE(openRecipientPage());
    ASSERT_TRUE(ui().doubleClick(QStringLiteral("recipientContinue"), 100));
    ASSERT_TRUE(ui().settleFor(QStringLiteral("confirmPasswordFieldInput")));
    ui().advance(400);
    settle();
    EXPECT_NE(ui().find(QStringLiteral("confirmPasswordFieldInput")), nullptr);
    EXPECT_EQ(CVRouter::instance()->topRouteName(), "SelectDestination");
    // The second press did not submit the empty password field either.
    EXPECT_TRUE(passwordsTried.isEmpty());
}

// A double tap on the amount page's Continue opens the recipient page once, and its second tap,
// landing on that page, reaches nothing there: no picker, no address, no password.
TEST_F(SendPagesTest, ADoubleTapOnTheAmountPagesContinueOpensTheRecipientPageAndNothingOnIt)
{
    openAmountPage();
    typeAmount(QStringLiteral("0.1"));
    ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("amountContinue")); }));
    auto *router = CVRouter::instance();
    // Compared with the depth afterwards: one more means one recipient page, where two pushes
    // would give two.
    const int depth = router->depth();
    ASSERT_TRUE(ui().doubleTap(QStringLiteral("amountContinue"), 100,
                               [&] { return router->topRouteName() == QLatin1String("SelectDestination"); }));
    ui().advance(400);
    settle();
    EXPECT_EQ(router->topRouteName(), "SelectDestination");
    EXPECT_EQ(router->topKind(), CVRouter::Page);
    EXPECT_EQ(router->depth(), depth + 1);
    EXPECT_EQ(ui().text(QStringLiteral("addressField")), QString());
    EXPECT_TRUE(passwordsTried.isEmpty());
}

TEST_F(SendPagesTest, AnAmountThatMovesNothingIsRefusedBeforeThePassword)
{
    // Sets the smallest amount: one part in 10^8, which the warning writes as 0.00000001 BTC.
    chain(Chains::Bitcoin)->setConversion(1e8);
    openAmountPage();
    struct Case
    {
        const char *typed;
        const char *warning;
        bool enabled;
    };
    // 0.000000009 BTC is 0.9 satoshi and moves nothing, so it is refused, with another text than a
    // plain zero. 0.000000019 is 1.9 satoshi; a whole one remains, so it passes.
    const Case cases[] = {
        {"0", "The amount must be greater than 0", false},
        {"0.000", "The amount must be greater than 0", false},
        {"0.000000009", "The amount must be at least 0.00000001 BTC", false},
        {"0.00000001", "", true},
        {"0.000000019", "", true}, // one satoshi and a part of one
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        typeAmount(QString::fromLatin1(c.typed));
        EXPECT_EQ(warning(), QString::fromLatin1(c.warning));
        EXPECT_EQ(ui().actionEnabled(QStringLiteral("amountContinue")), c.enabled);
    }
    typeAmount(QStringLiteral("0.000000001"));
    ui().shots("PELKO_SEND_SHOTS", QStringLiteral("send-amount-minimum"));
    // A pressed Continue over 0 goes nowhere.
    typeAmount(QStringLiteral("0"));
    // The result is ignored because the button is disabled; the route and the untouched keystore
    // tell whether the press did anything.
    ui().click(QStringLiteral("amountContinue"));
    settle();
    EXPECT_EQ(CVRouter::instance()->topRouteName(), "EnterTokenAmount");
    EXPECT_TRUE(passwordsTried.isEmpty());
}

// A fiat amount becomes coins in decimal arithmetic, down to the satoshi; the sheet shows that
// amount in all its digits and it is the one sent.
TEST_F(SendPagesTest, AFiatAmountIsConvertedExactlyAndConfirmedAsSent)
{
    chain(Chains::Bitcoin)->setConversion(1e8);
    openAmountPage();
    // Switches the field from coins to fiat, so the 100 typed next is money and not bitcoin.
    ASSERT_TRUE(ui().click(QStringLiteral("unitToggle")));
    settle();
    typeAmount(QStringLiteral("100")); // 100 / 64250 = 0.0015564202…: a double gave 0.001556420233463035
    ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("amountContinue")); }));
    ASSERT_TRUE(ui().click(QStringLiteral("amountContinue")));
    ASSERT_TRUE(ui().settleFor(QStringLiteral("addressField")));
    // The quotient is cut to Bitcoin's eight decimals before it is handed on, so page, sheet,
    // quote and send all work with 0.00155642.
    EXPECT_TRUE(CVRouter::instance()->currentAddress().contains("amount=0.00155642"));
    typeAddress(kAliceBtc);
    ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("recipientContinue")); }));
    ASSERT_TRUE(ui().click(QStringLiteral("recipientContinue")));
    typePassword(kPassword);
    ASSERT_TRUE(ui().settleUntil([&] { return ui().actionEnabled(QStringLiteral("transactionConfirm")); }));
    EXPECT_EQ(ui().text("transactionTotal"), "0.00155642 BTC");
    ASSERT_TRUE(ui().click(QStringLiteral("transactionConfirm")));
    ASSERT_TRUE(ui().settleUntil([&] { return CVRouter::instance()->topRouteName() == "Home"; }));
    ASSERT_EQ(sendCalls.size(), 1);
    EXPECT_EQ(sendCalls[0].amount, "0.00155642");
    EXPECT_EQ(feeCalls.value(0).amount, "0.00155642");
}

// The memo rule of the desktop form holds on the phone: a longer memo is refused with the same
// warning and reaches the sheet only whole.
TEST_F(SendPagesTest, AMemoLongerThan64IsRefusedWithTheFormsWarning)
{
    const QString tooLong = QStringLiteral("THOR:SWAP:ETH.ETH:0x90F79bf6EB2c4f870365E785982E1f101E93b906:1/3/0");
    // Guards the test's own text: two characters over the limit. The first 64 are used further
    // down as the longest memo that passes.
    ASSERT_EQ(tooLong.size(), 66);
    openAmountPage();
    typeAmount(QStringLiteral("0.1"));
    ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("amountContinue")); }));
    ASSERT_TRUE(ui().click(QStringLiteral("amountContinue")));
    ASSERT_TRUE(ui().settleFor(QStringLiteral("addressField")));
    typeAddress(kAliceBtc);
    for (const bool pasted : {false, true}) {
        SCOPED_TRACE(pasted ? "pasted" : "typed");
        if (pasted) {
            // Emptied first, so that the paste brings the text in by itself and does not meet what
            // was typed in the round before.
            ASSERT_TRUE(ui().type(QStringLiteral("memoField"), QString()));
            clipboard.content = tooLong;
            ASSERT_TRUE(ui().click(QStringLiteral("memoPaste")));
        } else {
            ASSERT_TRUE(ui().type(QStringLiteral("memoField"), tooLong));
            // Pressed within the memo's wait: refused all the same.
            ASSERT_TRUE(ui().press(QStringLiteral("recipientContinue")));
        }
        ui().advance(EnterRecipientModel::kMemoDebounceMs);
        settle();
        EXPECT_EQ(ui().text(QStringLiteral("memoField")), tooLong) << "nothing is cut";
        EXPECT_EQ(warning(), QStringLiteral("The memo can't be longer than 64 characters"));
        EXPECT_FALSE(ui().actionEnabled(QStringLiteral("recipientContinue")));
        EXPECT_EQ(ui().find(QStringLiteral("confirmPasswordFieldInput")), nullptr);
    }
    ui().shots("PELKO_SEND_SHOTS", QStringLiteral("send-recipient-memo-too-long"));
    // Exactly at the limit, the warning goes and the sheet and the quote get the memo unshortened.
    ASSERT_TRUE(ui().type(QStringLiteral("memoField"), tooLong.left(64)));
    ui().advance(EnterRecipientModel::kMemoDebounceMs);
    settle();
    EXPECT_EQ(warning(), QString());
    ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("recipientContinue")); }));
    ASSERT_TRUE(ui().click(QStringLiteral("recipientContinue")));
    typePassword(kPassword);
    ASSERT_TRUE(ui().settleUntil([&] { return ui().actionEnabled(QStringLiteral("transactionConfirm")); }));
    EXPECT_EQ(ui().text("transactionMemo"), tooLong.left(64));
    EXPECT_EQ(feeCalls.value(0).memo, tooLong.left(64));
}

// A scanned payment code goes from the home to the recipient page with its amount; one below a
// satoshi moves nothing and is refused there, before any password, as the desktop form does.
TEST_F(SendPagesTest, AScannedAmountBelowOneBaseUnitIsRefusedBeforeThePassword)
{
    chain(Chains::Bitcoin)->setConversion(1e8);
    addWallet();
    state->setSelectedChain(chain(Chains::Bitcoin));
    ASSERT_TRUE(ui().mountRoute(QStringLiteral("Contacts"), 390, 844));
    struct Case
    {
        double scanned; // QrStruct.amount, handed on as the home hands it
        const char *warning;
    };
    // In satoshis these are 0.9, 0.0001 and exactly 1; the last is the smallest amount that goes
    // through.
    const Case cases[] = {
        {0.000000009, "The amount must be at least 0.00000001 BTC"},
        {1e-12, "The amount must be at least 0.00000001 BTC"},
        {0.00000001, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scanned);
        RouteParams params;
        params.emplace_back(QStringLiteral("amount"), c.scanned);
        params.emplace_back(QStringLiteral("address"), kAliceBtc);
        params.emplace_back(QStringLiteral("initialMemo"), QString());
        CVRouter::instance()->pushNamed(QStringLiteral("SelectDestination"), params);
        ASSERT_TRUE(ui().settleFor(QStringLiteral("addressField")));
        settle();
        EXPECT_EQ(warning(), QString::fromLatin1(c.warning));
        // An empty warning in the table marks the accepted case, and the button and dialog checks
        // follow from it.
        const bool refused = *c.warning != '\0';
        ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("recipientContinue")) == !refused; }));
        // Pressed in the refused cases too, where the button is disabled, so the result is not
        // checked; whether a password field appears decides.
        ui().press(QStringLiteral("recipientContinue"));
        settle();
        EXPECT_EQ(ui().find(QStringLiteral("confirmPasswordFieldInput")) != nullptr, !refused);
        if (!refused)
            typePassword(kPassword);
        // Leaves the page, and in the accepted case whatever opened after the password, so the
        // next case starts from Contacts again.
        CVRouter::instance()->goNamed(QStringLiteral("Contacts"));
        settle();
    }
    // One password for three cases: the two refused ones did not get that far. Nothing is
    // confirmed on a sheet, so nothing was sent.
    EXPECT_EQ(passwordsTried, QStringList{kPassword});
    EXPECT_TRUE(sendCalls.isEmpty());
}

// What the password field holds when Enter or the button is pressed is what goes on, also within
// the field's wait after the last key.
TEST_F(SendPagesTest, APasswordSubmittedRightAfterTypingIsTaken)
{
    openAmountPage();
    typeAmount(QStringLiteral("0.1"));
    ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("amountContinue")); }));
    ASSERT_TRUE(ui().click(QStringLiteral("amountContinue")));
    ASSERT_TRUE(ui().settleFor(QStringLiteral("addressField")));
    typeAddress(kAliceBtc);
    for (const bool byEnter : {false, true}) {
        SCOPED_TRACE(byEnter ? "Enter" : "click");
        ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("recipientContinue")); }));
        ASSERT_TRUE(ui().click(QStringLiteral("recipientContinue")));
        ASSERT_TRUE(ui().settleFor(QStringLiteral("confirmPasswordFieldInput")));
        ASSERT_TRUE(ui().type(QStringLiteral("confirmPasswordFieldInput"), kPassword));
        // The field has not passed its text on yet at this moment, so submitting must take it from
        // the field itself; an older value would be empty or cut short.
        ui().advance(100); // well within the 500 ms wait
        if (byEnter)
            QTest::keyClick(ui().window(), Qt::Key_Return);
        else
            ASSERT_TRUE(ui().click(QStringLiteral("confirmButton")));
        ASSERT_TRUE(ui().settleUntil([&] { return ui().find(QStringLiteral("transactionConfirm")) != nullptr; }));
        // Closes the sheet without an answer, which leads back to the recipient page for the
        // second round. The wait keeps the next press from meeting a sheet that is still closing.
        CVRouter::instance()->popWith(std::nullopt);
        ASSERT_TRUE(ui().settleGone(QStringLiteral("transactionInfo")));
    }
    // Both ways handed over the full password at the first try.
    EXPECT_EQ(passwordsTried, (QStringList{kPassword, kPassword}));
}

} // namespace

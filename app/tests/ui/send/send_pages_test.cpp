// The phone send pages through the real application: amount, recipient, password, sheet, result.

#include "send_fixture.h"

#include "corvane/nav/router.h"
#include "pages/send/enter_token_amount_model.h"
#include "pages/send/select_destination_model.h"
#include "pages/send_entry/enter_amount_model.h"
#include "pages/send_entry/enter_recipient_model.h"
#include "pages/send_entry/send_entry_services.h"

namespace {

// Builds a contact with a single address on one chain. Its internal id is the alias in lower case,
// so "Alice" gets "alice", and two contacts with the same alias would share an id.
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

// Adds the services of the amount and recipient pages to the send fixture, and helpers that act as
// the user does. The helpers that type an amount or an address also move the manual clock past the
// model's debounce, so a test can read the warning and the button as soon as they return.
class SendPagesTest : public SendTest
{
protected:
    void SetUp() override
    {
        SendTest::SetUp();
        // `entry` refers to the shared services themselves, so the assignment clears whatever was
        // set before, and the fields below then take effect for the pages.
        auto &entry = SendEntryServices::current();
        entry = SendEntryServices{};
        entry.clipboard = &clipboard;
        // The wallet's own address counts as valid here, so when a page refuses it, the refusal
        // must come from the comparison with the wallet and not from this check.
        entry.validateAddress = [this](QString address, ChainDataStructPtr) -> QCoro::Task<bool> {
            co_return address == kOwnBtc || address == kAliceBtc;
        };
    }
    void TearDown() override
    {
        // The services point at this fixture's clipboard and capture the fixture itself, so they
        // are emptied before it goes away.
        SendEntryServices::current() = SendEntryServices{};
        SendTest::TearDown();
    }

    // The wallet with Alice in its contacts, Bitcoin selected, the amount page pushed over a page.
    void openAmountPage(bool unlocked = true)
    {
        // The wallet, the lock state and the chain are in place before the route is mounted, so
        // the pages open on them.
        auto wallet = addWallet();
        wallet->setContacts(QList<ContactStructPtr>{contactWith(QStringLiteral("Alice"), Chains::Bitcoin, kAliceBtc)});
        state->setIsUnlocked(unlocked);
        state->setSelectedChain(chain(Chains::Bitcoin));
        ASSERT_TRUE(ui().mountRoute(QStringLiteral("Contacts"), 390, 844));
        CVRouter::instance()->pushNamed(QStringLiteral("EnterTokenAmount"));
        ASSERT_TRUE(ui().settleFor(QStringLiteral("amountField")));
    }
    void typeAmount(const QString &text)
    {
        ASSERT_TRUE(ui().type(QStringLiteral("amountField"), text));
        // The text is examined only after the debounce. Without this step the warning and the
        // button would still belong to the previous text.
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
        // The field belongs to a dialog that opens after an earlier click, so it is waited for.
        // The button is clicked only once it is enabled, since the typed password has to reach it
        // first.
        ASSERT_TRUE(ui().settleFor(QStringLiteral("confirmPasswordFieldInput")));
        ASSERT_TRUE(ui().type(QStringLiteral("confirmPasswordFieldInput"), password));
        ui().advance(600);
        ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("confirmButton")); }));
        ASSERT_TRUE(ui().click(QStringLiteral("confirmButton")));
    }
    QString warning() { return ui().text(QStringLiteral("warningText")); }
};

// Follows one payment through the pages: an amount over the balance, the wallet's own address and
// a wrong password are each refused and then put right, and the send runs once at the end. Each
// part starts from the page the part before it has left open.
TEST_F(SendPagesTest, PhoneJourneyFromTheAmountToTheHome)
{
    openAmountPage();
    ui().shots("PELKO_SEND_SHOTS", QStringLiteral("send-amount"));
    // 0.6 is above the wallet's balance and 0.1 is within it, so the same field goes from refused
    // to accepted and the warning has to clear again.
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
    EXPECT_EQ(warning(), "The entered address is your address");
    EXPECT_FALSE(ui().actionEnabled(QStringLiteral("recipientContinue")));
    ui().shots("PELKO_SEND_SHOTS", QStringLiteral("send-recipient-warning"));
    clipboard.content = kAliceBtc;
    ASSERT_TRUE(ui().click(QStringLiteral("addressPaste")));
    // No contact was picked: the name is found by comparing the pasted address with the wallet's
    // contacts.
    ASSERT_TRUE(ui().settleUntil([&] { return ui().text(QStringLiteral("sendToAlias")) == "Alice"; }));
    ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("recipientContinue")); }));

    // A wrong password, then the right one.
    state->setTempPassword(QStringLiteral("left over"));
    ASSERT_TRUE(ui().click(QStringLiteral("recipientContinue")));
    typePassword(QStringLiteral("wrong"));
    ASSERT_TRUE(ui().settleFor(QStringLiteral("okButton")));
    EXPECT_EQ(ui().text(QStringLiteral("dialogTitle")), "Invalid Password");
    EXPECT_EQ(ui().text(QStringLiteral("dialogMessage")), "Check the entered password");
    // The value put there before the dialog opened must not survive a failed attempt either.
    EXPECT_TRUE(state->tempPassword().isEmpty());
    ASSERT_TRUE(ui().pointAndClick(QStringLiteral("okButton")));
    // Both the message and the password dialog have to be gone, because the second attempt starts
    // again from the page's own button.
    ASSERT_TRUE(ui().settleGone(QStringLiteral("okButton")));
    ASSERT_TRUE(ui().settleGone(QStringLiteral("confirmPasswordFieldInput")));
    ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("recipientContinue")); }));
    ASSERT_TRUE(ui().click(QStringLiteral("recipientContinue")));
    typePassword(kPassword);
    // Both passwords reached the check, in this order and once each.
    EXPECT_EQ(passwordsTried, (QStringList{"wrong", kPassword}));

    // The sheet: Alice, the fee, a re-quote after the count-down.
    ASSERT_TRUE(ui().settleUntil([&] { return ui().text("transactionFee") == "0.0000210000 BTC"; }));
    EXPECT_EQ(ui().text("transactionContact"), "Alice");
    EXPECT_EQ(state->pendingRecipient(), kAliceBtc);
    EXPECT_TRUE(state->tempPassword().isEmpty());
    // The next quote returns a new fee. The sheet shows ten decimals, so 0.000023 appears as
    // 0.0000230000, and the two fee calls are the one for the opening sheet and the one after the
    // count-down.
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
    // The send receives the fee last shown on the sheet, without its unit, and not the first quote
    // of 0.0000210000.
    EXPECT_EQ(sendCalls[0].shownFee, QStringLiteral("0.0000230000"));
    EXPECT_EQ(state->lastTransaction()->id(), "0xhash/1?");
    EXPECT_EQ(state->lastTransaction()->to(), QStringList{kAliceBtc});
    // The recipient and the password are cleared after the send, so the next payment does not
    // start with them.
    EXPECT_TRUE(state->pendingRecipient().isEmpty());
    EXPECT_TRUE(state->tempPassword().isEmpty());
    ASSERT_NE(lastToast(), nullptr);
    EXPECT_EQ(lastToast()->title, "Transaction successful!");
    EXPECT_EQ(lastToast()->description, QStringLiteral("Sent 0.1 BTC to bc1qali...ice"));
    // Two entries are left with Home on top, so the amount page, the recipient page and the sheet
    // cannot all still be there to go back to.
    EXPECT_EQ(CVRouter::instance()->kinds(), (QList<CVRouter::EntryKind>{CVRouter::Root, CVRouter::Page}));
}

// With a locked wallet the amount page has no shortcut for the maximum and accepts the 0.6 that
// the journey above refuses. The recipient page's button then names the unlocking as part of its
// step.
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

// Works on the model alone, without a window: each case gives it the opener's parameters and reads
// what it would pass to the recipient page.
TEST_F(SendPagesTest, TheAmountPageHandsOnTheOpenersAddressContactAndMemo)
{
    addWallet();
    state->setSelectedChain(chain(Chains::Bitcoin));
    auto bob = contactWith(QStringLiteral("Bob"), Chains::Ethereum, QStringLiteral("0xbob"));
    auto alice = contactWith(QStringLiteral("Alice"), Chains::Bitcoin, kAliceBtc);
    struct Case
    {
        QVariantMap params;
        std::optional<QString> address;
        bool contact;
        std::optional<QString> memo;
    };
    // A typed address is kept even when a contact comes with it. With a contact alone, its address
    // on the selected chain is used: Alice has one on Bitcoin, while Bob has one on Ethereum only,
    // so he is passed on without an address.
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
        const RouteParams params = withoutNulls(m.destinationParams(0.25));
        // Searches the pairs by name and gives nullopt for a missing one, so the checks below can
        // tell a parameter that was left out from one that is present.
        auto value = [&](const char *name) -> std::optional<QVariant> {
            for (const auto &[k, v] : params)
                if (k == QLatin1String(name))
                    return v;
            return std::nullopt;
        };
        EXPECT_EQ(value("amount")->toDouble(), 0.25);
        EXPECT_EQ(value("address") ? std::optional(value("address")->toString()) : std::nullopt, c.address);
        // Only the presence of the contact is compared, not which contact it is.
        EXPECT_EQ(value("initialContact").has_value(), c.contact);
        EXPECT_EQ(value("initialMemo") ? std::optional(value("initialMemo")->toString()) : std::nullopt, c.memo);
    }
}

} // namespace

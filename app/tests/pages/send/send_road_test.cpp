// The phone send road after the recipient form: the password dialog or the unlock sheet, the
// swap offer, the confirmation sheet and the result, through the real dialogs and sheets.

#include "send_fixture.h"

#include "custom_code/actions/send_transaction.h"
#include "custom_code/actions/swap_to_send.h"
#include "custom_code/actions/wallet_list.h"
#include "pages/send/held_way_forward.h"
#include "pages/send/select_destination_model.h"
#include "pages/send/send_results.h"
#include "pages/send/transaction_info_model.h"
#include "pages/swap/swap_runs.h"
#include "pages/swap/swap_services.h"
#include "payments/held_at_start.h"
#include "payments/held_store.h"
#include "payments/held_words.h"

#include <QScopeGuard>

namespace {

// Drives the phone send road from a plain page through its dialogs and sheets, and checks what was
// asked of the services and what state is left. A test adds a wallet, takes a model from page(),
// lets startSend() run the send in the background and works the dialogs while that coroutine
// waits. `running` falls when the send returns, so waiting for it parts one attempt from the next.
// Fields such as heldPayment, sendError and sendPending steer the answers and must be set before
// the step that reads them; lists such as heldChecks, feeCalls and sendCalls record the calls.
// LockedRoadTest runs the same helpers from a locked wallet.
class SendRoadTest : public SendTest
{
protected:
    // A wallet whose Ethereum account holds a payment its check found stuck, offered its cancel.
    pelko::services::WayForward heldForCancel()
    {
        using pelko::services::WayForward;
        // The wallet comes first: the way forward carries the account's own address, read from the
        // current wallet.
        addWallet();
        const QString own = getAccountFromCurrentWallet(Chains::Ethereum, state->currentWallet())->address();
        // The words go into the dialogs and toasts as they are. The hash is shortened there to its
        // first six and last four characters: 0xab120000cd34 reads 0xab12…cd34.
        const WayForward way{WayForward::Kind::cancel, Chains::Ethereum, Chains::Ethereum, own,
                             QStringLiteral("0xab120000cd34"), QStringLiteral("12 ETH to 0x12345...678 (0xab12\u2026cd34)")};
        // Both are needed for the offer. The text alone makes the road stop with a toast; with a
        // way forward beside it, the road opens a dialog.
        heldPayment = pelko::services::stuckText(way.hash);
        heldWayForward = way;
        return way;
    }
    // The recipient page's model over a plain page, as the route hands it `amount`.
    SelectDestinationModel *page(Chains asset, double amount)
    {
        // The asset is no route parameter: only the amount is, and the asset travels through the
        // state's selected chain.
        state->setSelectedChain(chain(asset));
        // Mounted once, so a second page() in a test keeps the window it has. "Contacts" is only
        // the page below the road; tests that expect the user to stay look for that route on top.
        if (!harness) {
            // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not
            // compile in a function that returns a pointer.
            EXPECT_TRUE(ui().mountRoute(QStringLiteral("Contacts"), 390, 844));
        }
        auto *m = new SelectDestinationModel(ui().window());
        m->init(nullptr);
        m->setRouteParams({{QStringLiteral("amount"), amount}});
        return m;
    }

    // Runs the send action in the background, as the form's Continue does.
    void startSend(SelectDestinationModel *m, const QString &address, ContactStructPtr contact = nullptr,
                   std::optional<QString> memo = std::nullopt)
    {
        // Set before the coroutine starts, since it runs at once up to its first wait. A send that
        // ends without waiting clears the flag inside the call below, and setting it afterwards
        // would leave it true for good.
        running = true;
        // The lambda captures nothing and takes all it needs as parameters. A coroutine keeps
        // copies of its parameters, but not the closure, which is gone at the end of this
        // statement while the send still waits.
        [](SendRoadTest *t, SelectDestinationModel *m, QString address, ContactStructPtr contact,
           std::optional<QString> memo) -> QCoro::Task<> {
            co_await m->send(address, contact, memo);
            // Reached only when the whole road is over, so a false `running` also means that the
            // model has finished its own clearing up.
            t->running = false;
        }(this, m, address, contact, memo);
    }

    // Fills in the password dialog of the unlocked road and presses its button. It does not wait
    // for the outcome: the caller looks for the "Invalid Password" dialog or for what follows a
    // right password. A failing ASSERT leaves only this helper, so the test itself runs on to its
    // next check.
    void typePassword(const QString &password)
    {
        ASSERT_TRUE(ui().settleFor(QStringLiteral("confirmPasswordFieldInput")));
        ASSERT_TRUE(ui().type(QStringLiteral("confirmPasswordFieldInput"), password));
        ui().advance(600);
        // The button takes a moment to become enabled after the typing, and a click before that
        // would do nothing.
        ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("confirmButton")); }));
        ASSERT_TRUE(ui().click(QStringLiteral("confirmButton")));
    }

    // The fixture wallet stored with a password record and a keystore, locked.
    void addStoredWallet()
    {
        auto wallet = addWallet();
        // The state is emptied so that the wallet stored next is the one first() finds below.
        state->setWallets({});
        state->setCurrentWallet(nullptr);
        QCoro::waitFor(pelko::services::addWallet(state, wallet, kPassword, kPhrase));
        state->update([&] {
            state->setCurrentWalletIndex(0);
            state->setCurrentWallet(state->wallets().first());
            state->setHasSetupWallet(true);
            // This flag picks the road: locked, the send opens the unlock sheet; unlocked, it asks
            // through the password dialog.
            state->setIsUnlocked(false);
        });
    }

    // Unlocks with the right password. The sheet's field has another name than the password
    // dialog's, and the tests tell by those names which of the two the road opened.
    void unlockThroughTheSheet()
    {
        ASSERT_TRUE(ui().settleFor(QStringLiteral("unlockPasswordFieldInput")));
        settle();
        typeIntoUnlockSheet(kPassword);
    }

    // True from startSend() until the send has returned. One flag serves all attempts of a test,
    // so an attempt has to end before the next one starts.
    bool running = false;
};

// Two attempts through one model, so whatever the refused one left behind would show in the
// second. A wrong password ends the road instead of asking again, which is why the second attempt
// starts from the beginning.
TEST_F(SendRoadTest, UnlockedWrongThenRightPasswordSendsAndGoesHome)
{
    addWallet();
    auto *m = page(Chains::Bitcoin, 0.1);
    auto alice = std::make_shared<ContactStruct>();
    alice->setAlias(QStringLiteral("Alice"));

    // A wrong password: "Invalid Password", and no password is left behind.
    startSend(m, kAliceBtc, alice, QString());
    typePassword(QStringLiteral("wrong"));
    ASSERT_TRUE(ui().waitUntil([&] { return ui().find(QStringLiteral("okButton")) != nullptr; }));
    EXPECT_EQ(ui().text(QStringLiteral("dialogTitle")), "Invalid Password");
    EXPECT_TRUE(state->tempPassword().isEmpty());
    EXPECT_EQ(passwordsTried, QStringList{"wrong"});
    ASSERT_TRUE(ui().pointAndClick(QStringLiteral("okButton")));
    // The road waits for the error dialog to be answered, so it can end only after the click on
    // OK.
    ASSERT_TRUE(ui().settleUntil([&] { return !running; }));
    ASSERT_TRUE(ui().settleGone(QStringLiteral("okButton")));
    ASSERT_TRUE(ui().settleGone(QStringLiteral("confirmPasswordFieldInput")));
    EXPECT_EQ(ui().find(QStringLiteral("transactionInfo")), nullptr);
    // The model holds the phrase only after a right password.
    EXPECT_FALSE(m->holdsPhrase());

    // The right one: the sheet, with no memo for the empty field.
    startSend(m, kAliceBtc, alice, QString());
    typePassword(kPassword);
    ASSERT_TRUE(ui().waitFor(QStringLiteral("transactionConfirm")));
    EXPECT_TRUE(state->tempPassword().isEmpty());
    EXPECT_EQ(state->pendingRecipient(), kAliceBtc);
    // The sheet opens before its fee is known, so the text is waited for. The fee is padded to ten
    // decimals here, while the send below gets it as 0.000021.
    ASSERT_TRUE(ui().waitUntil([&] { return ui().text("transactionFee") == "0.0000210000 BTC"; }));
    EXPECT_EQ(ui().text("transactionContact"), "Alice");
    EXPECT_EQ(feeCalls.last().memo, std::nullopt);
    EXPECT_EQ(feeCalls.last().phrase, kPhrase);
    ui().shots("PELKO_SEND_SHOTS", QStringLiteral("send-sheet-phone"));

    ASSERT_TRUE(ui().click("transactionConfirm"));
    ASSERT_TRUE(ui().settleUntil([&] { return CVRouter::instance()->topRouteName() == "Home" && !running; }));
    // ASSERT, because the lines below read the first element, which must exist.
    ASSERT_EQ(sendCalls.size(), 1);
    // The send is given the fee the user saw, so that it can be held to it.
    EXPECT_EQ(sendCalls[0].shownFee, QStringLiteral("0.000021"));
    EXPECT_EQ(sendCalls[0].memo, std::nullopt);
    EXPECT_EQ(state->lastTransaction()->id(), "0xhash/1?");
    EXPECT_EQ(state->lastTransaction()->amount(), 0.1);
    EXPECT_EQ(state->lastTransaction()->to(), QStringList{kAliceBtc});
    EXPECT_EQ(state->lastTransaction()->chain(), Chains::Bitcoin);
    // Cleared by a success only; after a failed send the recipient stays.
    EXPECT_TRUE(state->pendingRecipient().isEmpty());
    EXPECT_TRUE(state->tempPassword().isEmpty());
    // Only the root and one page are left in the history: neither the sheet nor a dialog keeps an
    // entry the user could go back to.
    EXPECT_EQ(CVRouter::instance()->kinds(), (QList<CVRouter::EntryKind>{CVRouter::Root, CVRouter::Page}));

    const AlertToast *toast = lastToast();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->title, "Transaction successful!");
    // The address is shortened to its first seven and last three characters.
    EXPECT_EQ(toast->description, QStringLiteral("Sent 0.1 BTC to bc1qali...ice"));
    EXPECT_TRUE(toast->showCopy);
    EXPECT_TRUE(toast->showViewDetails);
    // The toast's actions are coroutines, so each is run to its end before its effect is read.
    QCoro::waitFor(toast->copyAction());
    EXPECT_EQ(clipboard.content, QStringLiteral("0xhash/1?"));
    QCoro::waitFor(toast->viewDetailsAction());
    // The id holds two characters with a meaning of their own in a link, so they have to be
    // encoded: "/" becomes %2F and "?" becomes %3F. Left as they are, they would split the path
    // and start a query.
    EXPECT_EQ(opened, QStringList{"https://explorer.example/tx/0xhash%2F1%3F"});
    // The home and the next balance check see what the send left.
    EXPECT_EQ(refreshedAfterSend, QList<Chains>{Chains::Bitcoin});
}

// Broadcast but not confirmed within the wait: sent, with its hash and link, never a failure.
TEST_F(SendRoadTest, APendingSendIsReportedAsSentAndGoesHome)
{
    addWallet();
    auto *m = page(Chains::Bitcoin, 0.1);
    // The send will answer with a hash, marked as pending.
    sendPending = true;
    startSend(m, kAliceBtc);
    typePassword(kPassword);
    ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled("transactionConfirm"); }));
    ASSERT_TRUE(ui().click("transactionConfirm"));
    // A second press right after the first. Its result is not checked, as the button may already
    // refuse it or be gone; what counts is the single send call below.
    ui().click("transactionConfirm");
    ASSERT_TRUE(ui().settleUntil([&] { return CVRouter::instance()->topRouteName() == "Home" && !running; }));
    EXPECT_EQ(sendCalls.size(), 1);
    EXPECT_FALSE(shownToasts.contains(QStringLiteral("Failure!"))) << shownToasts.join(" | ").toStdString();
    const AlertToast *toast = lastToast();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->title, "Transaction pending");
    // This hash is short enough to be shown whole. The text must say not to send again, since a
    // second send could pay twice.
    EXPECT_EQ(toast->description, QStringLiteral("Sent 0.1 BTC to bc1qali...ice. Not confirmed yet (0xhash/1?): don't send it again."));
    EXPECT_EQ(toast->color, CorvaneTheme::instance()->warning());
    EXPECT_TRUE(toast->showCopy);
    EXPECT_TRUE(toast->showViewDetails);
    QCoro::waitFor(toast->viewDetailsAction());
    EXPECT_EQ(opened, QStringList{"https://explorer.example/tx/0xhash%2F1%3F"});
    // A pending payment is recorded and refreshed just as a confirmed one is.
    EXPECT_EQ(state->lastTransaction()->id(), "0xhash/1?");
    EXPECT_EQ(refreshedAfterSend, QList<Chains>{Chains::Bitcoin});
    EXPECT_FALSE(m->holdsPhrase());
}

// The account's earlier payment is still held by the network: the send stops before the password,
// with the check's text, on the unlocked road and on the locked one.
TEST_F(SendRoadTest, APaymentStillPendingStopsTheSendBeforeThePassword)
{
    const QString refusal = QStringLiteral(
        "A payment from this account is still waiting to be confirmed (0xab12\u2026cd34). Send again once it is confirmed.");
    // No way forward is set beside the text, so the road answers with a toast and opens no dialog.
    heldPayment = refusal;
    addWallet();
    auto *m = page(Chains::Bitcoin, 0.1);
    startSend(m, kAliceBtc);
    ASSERT_TRUE(ui().settleUntil([&] { return !running; }));
    // The check is asked about the sender's own account, not about the recipient, and once per
    // attempt.
    EXPECT_EQ(heldChecks, QStringList{QStringLiteral("Bitcoin ") + kOwnBtc});
    EXPECT_EQ(ui().find(QStringLiteral("confirmPasswordFieldInput")), nullptr);
    EXPECT_TRUE(passwordsTried.isEmpty());
    EXPECT_TRUE(sendCalls.isEmpty());
    // A hold, not a failure: its own title, in the warning colour.
    EXPECT_TRUE(toasts().contains(QStringLiteral("Payment on hold: ") + refusal)) << toasts().join(" | ").toStdString();
    EXPECT_FALSE(shownToasts.contains(QStringLiteral("Failure!")));
    ASSERT_NE(lastToast(), nullptr);
    EXPECT_EQ(lastToast()->color, CorvaneTheme::instance()->warning());
    ui().shots("PELKO_SEND_SHOTS", QStringLiteral("send-hold-phone"));

    // Once it is confirmed, the send goes on to the password.
    heldPayment.reset();
    // The same model goes on once the hold is gone, so the refusal left nothing in it that blocks
    // a later attempt.
    startSend(m, kAliceBtc);
    typePassword(kPassword);
    ASSERT_TRUE(ui().waitFor(QStringLiteral("transactionConfirm")));
}

// The account's address can be read while the wallet is locked, so the check runs before the
// unlock sheet. Were it to come after, the user would type a password for a payment that cannot go
// out.
TEST_F(SendRoadTest, APaymentStillPendingStopsTheLockedSendBeforeTheUnlock)
{
    heldPayment = QStringLiteral(
        "A payment from this account is still waiting to be confirmed (0xab12\u2026cd34). Send again once it is confirmed.");
    addStoredWallet();
    auto *locked = page(Chains::Bitcoin, 0.1);
    startSend(locked, kAliceBtc);
    ASSERT_TRUE(ui().settleUntil([&] { return !running; }));
    EXPECT_EQ(heldChecks, QStringList{QStringLiteral("Bitcoin ") + kOwnBtc});
    EXPECT_EQ(ui().find(QStringLiteral("unlockPasswordFieldInput")), nullptr);
    EXPECT_TRUE(sendCalls.isEmpty());
}

// Beside a held payment no node shows, the send spends one of its outputs: before the password the
// user reads which payment this one takes the place of and that only one of the two can arrive,
// and goes on or stops. Stopping is no failure and leaves the account free.
TEST_F(SendRoadTest, BesideAHeldPaymentNoNodeShowsTheUserChoosesBeforeThePassword)
{
    using pelko::services::PaymentClaims;
    using pelko::services::PaymentKind;
    const QString words = QStringLiteral("0.25 BTC to bc1qfir...abc (0xab12\u2026cd34)");
    // Unlike heldPayment, this does not refuse the send: it names the payment the new one would
    // take the place of, and the road asks the user.
    heldReplaced = {words};
    addWallet();
    auto *m = page(Chains::Bitcoin, 0.1);
    // Cancel comes first, so that the second pass also shows that stopping left the model and the
    // account usable. Continue ends with the sheet open and the road still running, so nothing
    // could follow it.
    for (const bool goOn : {false, true}) {
        SCOPED_TRACE(goOn ? "Continue" : "Cancel");
        startSend(m, kAliceBtc);
        ASSERT_TRUE(ui().settleFor(QStringLiteral("primaryButton")));
        EXPECT_EQ(ui().text(QStringLiteral("dialogTitle")), QStringLiteral("Replace a payment?"));
        EXPECT_EQ(ui().text(QStringLiteral("dialogMessage")),
                  QStringLiteral("No node shows ") + words
                      + QStringLiteral(" yet. This payment takes its place: if this one confirms, that one will not arrive."));
        EXPECT_EQ(ui().find(QStringLiteral("confirmPasswordFieldInput")), nullptr);
        if (!goOn) {
            ui().shots("PELKO_SEND_SHOTS", QStringLiteral("send-replace-phone"));
            ASSERT_TRUE(ui().click(QStringLiteral("secondaryButton")));
            ASSERT_TRUE(ui().settleUntil([&] { return !running; }));
            EXPECT_EQ(ui().find(QStringLiteral("confirmPasswordFieldInput")), nullptr);
            EXPECT_TRUE(shownToasts.isEmpty()) << shownToasts.join(" | ").toStdString();
            // Claiming for a swap succeeds only if the stopped send gave its claim back. The claim
            // made here is a temporary that ends with this statement, so the next pass can take
            // the account itself.
            EXPECT_TRUE(PaymentClaims::roads().claim(Chains::Bitcoin, kOwnBtc, PaymentKind::swap)) << "the account is free";
            continue;
        }
        ASSERT_TRUE(ui().click(QStringLiteral("primaryButton")));
        typePassword(kPassword);
        ASSERT_TRUE(ui().waitFor(QStringLiteral("transactionConfirm")));
    }
    // One check for each pass: going on after the question does not ask the network again.
    EXPECT_EQ(heldChecks.size(), 2);
    // The check is asked about the payment the page describes, so that the family can say whether
    // it could take the held payment's place.
    ASSERT_TRUE(heldPlanned.last());
    EXPECT_EQ(heldPlanned.last()->recipient, kAliceBtc);
    // The route gave the number 0.1; the check receives it as decimal text.
    EXPECT_EQ(heldPlanned.last()->amount, QStringLiteral("0.1"));
    EXPECT_TRUE(sendCalls.isEmpty());
}

// The send's own answer is a hold (an earlier payment became pending, or the payment could not be
// built to take a held one's place): it reads as a hold too.
TEST_F(SendRoadTest, ASendHeldByAnEarlierPaymentReadsAsAHold)
{
    addWallet();
    auto *m = page(Chains::Bitcoin, 0.1);
    // The texts come from the functions that word the holds, so the road is tried on the real
    // wording.
    for (const QString &hold :
         {pelko::services::pendingPaymentText(QStringLiteral("0xab120000cd34")),
          pelko::services::cannotReplaceText({QStringLiteral("0.25 BTC to bc1qfir...abc (0xab12\u2026cd34)")})}) {
        // Emptied for each pass, so that a toast of the first hold cannot answer for the second.
        shownToasts.clear();
        // The send answers a hold through the same error text as a failure, so only the wording
        // tells the two apart: "insufficient funds" reads as "Failure!", these texts read as
        // "Payment on hold".
        sendError = hold;
        startSend(m, kAliceBtc);
        typePassword(kPassword);
        ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled("transactionConfirm"); }));
        ASSERT_TRUE(ui().click("transactionConfirm"));
        ASSERT_TRUE(ui().settleUntil([&] { return !running; }));
        EXPECT_TRUE(toasts().contains(QStringLiteral("Payment on hold: ") + hold)) << toasts().join(" | ").toStdString();
        EXPECT_FALSE(shownToasts.contains(QStringLiteral("Failure!")));
    }
}

// One payment per account at a time, on the phone road: a swap of the account being made, or a
// swap run still holding its funds, stops the send before the password; a send past its check
// holds the account, and a swap started meanwhile is refused, naming the send, until the road ends.
TEST_F(SendRoadTest, ASendAndASwapFromOneAccountNeverRunTogether)
{
    using pelko::services::PaymentClaims;
    using pelko::services::PaymentKind;
    addWallet();
    auto *m = page(Chains::Bitcoin, 0.1);
    // Runs one attempt to its end and expects it to stop before the password, with `text` in the
    // toast. Toasts are not emptied between calls, so each call needs a text that no earlier one
    // has shown.
    const auto refusedWith = [&](const QString &text) {
        startSend(m, kAliceBtc);
        EXPECT_TRUE(ui().settleUntil([&] { return !running; }));
        EXPECT_EQ(ui().find(QStringLiteral("confirmPasswordFieldInput")), nullptr);
        EXPECT_TRUE(toasts().contains(QStringLiteral("Payment on hold: ") + text)) << toasts().join(" | ").toStdString();
    };
    {
        // The claim lasts as long as this variable, so it needs a name: a temporary would free the
        // account before the send is tried. The block's end frees it for the swap run below.
        const auto swap = PaymentClaims::roads().claim(Chains::Bitcoin, kOwnBtc, PaymentKind::swap);
        refusedWith(QStringLiteral("A swap from this account is being made right now. Try again once it is done."));
        ui().shots("PELKO_SEND_SHOTS", QStringLiteral("send-refused-busy"));
    }

    // A swap run holds what it spent until both balances were read again.
    auto &swaps = SwapServices::current();
    // Two gates hold the swap run still at its two stages, the making of the swap and the reading
    // of the balances, so that a send can be tried in each. The copies in the lambdas share their
    // result with these, so setValue() here lets the waiting coroutine go on.
    corvane::async::AsyncResult<bool> swapGate, balanceGate;
    swaps.makeSwap = [swapGate](AccountStruct, Chains, SwapQuoteStruct, QString, QString, SwapProviders,
                                QString) -> QCoro::Task<SwapResultStruct> {
        // Copied into the coroutine's own frame before the wait: a coroutine does not keep the
        // lambda's captures alive, it only refers to them.
        auto gate = swapGate;
        co_await gate;
        SwapResultStruct r;
        r.setTxHash(QStringLiteral("0xswap"));
        co_return r;
    };
    // Each balance read waits on the same gate, so the run stays in its second stage until the
    // test opens it.
    swaps.updateBalance = [balanceGate](ChainDataStruct) -> QCoro::Task<> {
        auto gate = balanceGate;
        co_await gate;
    };
    // The services are shared by the whole process. The guard puts fresh ones back on every way
    // out, a failed ASSERT included, so that these gates do not reach other tests.
    const auto resetSwaps = qScopeGuard([] { SwapServices::current() = SwapServices{}; });
    SwapRuns::Order order;
    // The source is the very account the send pays from. The run's hold goes by chain and address.
    order.source = *getAccountFromCurrentWallet(Chains::Bitcoin, state->currentWallet());
    order.input = *chain(Chains::Bitcoin);
    order.output = *chain(Chains::Rune);
    // The account is held from the start of the run, while the swap is still being made.
    SwapRuns::instance()->start(order);
    refusedWith(SwapRuns::runningText());
    swapGate.setValue(true);
    // The swap is made, but the run goes on. Waiting for the changed reason shows that the second
    // stage has begun before the send is tried again.
    ASSERT_TRUE(ui().settleUntil(
        [] { return SwapRuns::instance()->heldReason(Chains::Bitcoin, kOwnBtc) == SwapRuns::refreshingText(); }));
    refusedWith(SwapRuns::refreshingText());
    balanceGate.setValue(true);
    // With no run left, the account is free and the send below can claim it.
    ASSERT_TRUE(ui().settleUntil([] { return !SwapRuns::instance()->hasRuns(); }));
    EXPECT_TRUE(sendCalls.isEmpty());
    EXPECT_TRUE(heldChecks.isEmpty()) << "refused before the network is asked";

    // Free again: the send claims the account and a swap started while its password is asked is
    // refused, naming the send, before its own password.
    startSend(m, kAliceBtc);
    ASSERT_TRUE(ui().settleFor(QStringLiteral("confirmPasswordFieldInput")));
    // Asks for the account as a swap. The answer carries either a claim or the text of the
    // refusal.
    const auto swapTry = [&] {
        return QCoro::waitFor(SendServices::current().claimAccount(*chain(Chains::Bitcoin), kOwnBtc, PaymentKind::swap));
    };
    const SendServices::AccountClaim during = swapTry();
    EXPECT_FALSE(during.claim);
    EXPECT_EQ(during.refusal,
              QStringLiteral("A payment from this account is being sent right now. Try again once it is done."));
    // The refused swap leaves the open password dialog as it was, and the send goes on from it.
    typePassword(kPassword);
    ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("transactionConfirm")); }));
    ASSERT_TRUE(ui().click("transactionConfirm"));
    ASSERT_TRUE(ui().settleUntil([&] { return !running; }));
    EXPECT_EQ(sendCalls.size(), 1);
    EXPECT_TRUE(swapTry().claim) << "the road has ended";
}

// A hold the application cannot settle is refused before the password with its way forward, in
// one dialog that says what it risks: "Not now" leaves everything as it was; "Let it go" lets
// the held payment go and says so. Neither asks for the password or sends anything.
TEST_F(SendRoadTest, AHoldWithAWayForwardOffersItInOneDialogBeforeThePassword)
{
    using pelko::services::WayForward;
    const QString refusal = pelko::services::stuckText(QStringLiteral("0xab120000cd34"));
    // The kind decides what the dialog offers. Letting go only frees the account; unlike a cancel,
    // it sends nothing to the network.
    const WayForward way{WayForward::Kind::letGo, Chains::Bitcoin, Chains::Bitcoin, kOwnBtc,
                         QStringLiteral("0xab120000cd34"), QStringLiteral("0.25 BTC to bc1qfir...abc (0xab12\u2026cd34)")};
    heldPayment = refusal;
    heldWayForward = way;
    QList<WayForward> letGone;
    // Recorded only, so the hold stays in place and both passes meet the same offer.
    SendServices::current().letGo = [&letGone](WayForward w) { letGone << w; };
    addWallet();
    auto *m = page(Chains::Bitcoin, 0.1);
    // "Not now" comes first, so that its check for an empty list means something: after the other
    // answer the list holds an entry.
    for (const bool take : {false, true}) {
        SCOPED_TRACE(take ? "Let it go" : "Not now");
        shownToasts.clear();
        startSend(m, kAliceBtc);
        ASSERT_TRUE(ui().settleFor(QStringLiteral("primaryButton")));
        EXPECT_EQ(ui().text(QStringLiteral("dialogTitle")), QStringLiteral("Payment on hold"));
        EXPECT_EQ(ui().text(QStringLiteral("dialogMessage")),
                  QStringLiteral("A payment from this account (0xab12\u2026cd34) is still held, so nothing new was "
                                 "signed. The outcome of 0.25 BTC to bc1qfir...abc (0xab12\u2026cd34) could not be "
                                 "proven for a long while: it may already have been paid, or may still arrive. You can "
                                 "let it go: its account is then free for new payments."));
        EXPECT_EQ(ui().text(QStringLiteral("primaryButton")), QStringLiteral("Let it go"));
        EXPECT_EQ(ui().text(QStringLiteral("secondaryButton")), QStringLiteral("Not now"));
        if (!take)
            ui().shots("PELKO_SEND_SHOTS", QStringLiteral("send-way-forward-phone"));
        ASSERT_TRUE(ui().click(take ? QStringLiteral("primaryButton") : QStringLiteral("secondaryButton")));
        ASSERT_TRUE(ui().settleUntil([&] { return !running; }));
        // The road ends here after "Let it go" too. The freed account is not used at once: the
        // user has to start the payment again.
        EXPECT_EQ(ui().find(QStringLiteral("confirmPasswordFieldInput")), nullptr);
        EXPECT_TRUE(passwordsTried.isEmpty());
        EXPECT_TRUE(sendCalls.isEmpty());
        // The service must receive the very way forward that the dialog offered, once.
        EXPECT_EQ(letGone, take ? QList<WayForward>{way} : QList<WayForward>{});
        // An entry of toasts() is the title, a colon and the description. filter() finds part of
        // an entry, so this counts by title alone, while contains() needs the whole text.
        EXPECT_EQ(toasts().filter(QStringLiteral("Payment let go")).size(), take ? 1 : 0) << toasts().join(" | ").toStdString();
    }
}

// The cancel of a held EVM payment: the password (a wrong one stops it with nothing sent), then
// the most it costs, shown before it goes; "Back" sends nothing; "Confirm" sends it with that fee
// as the fee shown, and the user is told it went out.
TEST_F(SendRoadTest, TheCancelOfAHeldPaymentShowsItsFeeBeforeItGoes)
{
    using pelko::services::WayForward;
    const WayForward way = heldForCancel();
    // Keeps the calls in order with their phrase and fee, so that one list shows what was asked,
    // how often and with what.
    QStringList asked;
    SendServices::current().getCancelFee = [&asked](WayForward w, QString phrase) -> QCoro::Task<QString> {
        asked << QStringLiteral("fee ") + w.hash + QLatin1Char(' ') + phrase;
        co_return QStringLiteral("0.00042");
    };
    SendServices::current().cancelHeldPayment = [&asked](WayForward w, QString phrase,
                                                         QString fee) -> QCoro::Task<SendResultStruct> {
        // The fee is logged to show that it is the one from the dialog.
        asked << QStringLiteral("cancel ") + w.hash + QLatin1Char(' ') + phrase + QLatin1Char(' ') + fee;
        SendResultStruct r;
        // Pending, as a cancel just sent is not confirmed yet; the toast has to word it as sent
        // and not as done.
        r.setHash(QStringLiteral("0xcancel0000beef")).setPending(true);
        co_return r;
    };
    // The page is on Ethereum while the recipient is a Bitcoin address. That does not matter here:
    // the road stops at the hold before it uses the recipient, and the cancel goes from the
    // account to itself.
    auto *m = page(Chains::Ethereum, 0.1);
    // Starts an attempt and accepts the offer, which leaves the password dialog on its way. The
    // hold stays until a cancel confirms, so each attempt is offered the same again.
    const auto offered = [&] {
        startSend(m, kAliceBtc);
        EXPECT_TRUE(ui().settleFor(QStringLiteral("primaryButton")));
        EXPECT_EQ(ui().text(QStringLiteral("primaryButton")), QStringLiteral("Cancel it"));
        EXPECT_TRUE(ui().text(QStringLiteral("dialogMessage"))
                        .endsWith(QStringLiteral("You can cancel it: a payment of 0 from this account to itself takes its "
                                                 "place, for a network fee you see before it is sent, and if it has not "
                                                 "gone through, it never can.")));
        EXPECT_TRUE(ui().click(QStringLiteral("primaryButton")));
    };
    // A wrong password: said, and nothing asked of the network.
    offered();
    typePassword(QStringLiteral("wrong"));
    ASSERT_TRUE(ui().waitUntil([&] { return ui().find(QStringLiteral("okButton")) != nullptr; }));
    EXPECT_EQ(ui().text(QStringLiteral("dialogTitle")), QStringLiteral("Invalid Password"));
    ASSERT_TRUE(ui().pointAndClick(QStringLiteral("okButton")));
    ASSERT_TRUE(ui().settleUntil([&] { return !running; }));
    // Without the right password there is no phrase, and both the fee and the cancel need one.
    EXPECT_TRUE(asked.isEmpty());

    // The fee, then "Back": nothing sent.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "Confirm" : "Back");
        shownToasts.clear();
        offered();
        typePassword(kPassword);
        // Waits for the title and not for the button: the offer before it has a primaryButton as
        // well, so finding the button would not tell the two dialogs apart.
        ASSERT_TRUE(ui().waitUntil([&] { return ui().text(QStringLiteral("dialogTitle")) == QStringLiteral("Cancel the payment?"); }));
        settle();
        EXPECT_EQ(ui().text(QStringLiteral("dialogMessage")),
                  QStringLiteral("The cancel costs at most 0.00042 ETH. Once it is confirmed, 12 ETH to 0x12345...678 "
                                 "(0xab12\u2026cd34) can never arrive."));
        if (!confirm)
            ui().shots("PELKO_SEND_SHOTS", QStringLiteral("send-cancel-fee-phone"));
        ASSERT_TRUE(ui().click(confirm ? QStringLiteral("primaryButton") : QStringLiteral("secondaryButton")));
        ASSERT_TRUE(ui().settleUntil([&] { return !running; }));
        // "Back" leaves one entry, its fee. "Confirm" adds a second fee and the cancel, which
        // makes three.
        EXPECT_EQ(asked.size(), confirm ? 3 : 1) << asked.join(" | ").toStdString();
    }
    // The fee is asked anew on the second pass instead of being kept from the first, and the
    // cancel carries exactly the amount the dialog showed.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("fee 0xab120000cd34 ") + kPhrase, QStringLiteral("fee 0xab120000cd34 ") + kPhrase,
                                  QStringLiteral("cancel 0xab120000cd34 ") + kPhrase + QStringLiteral(" 0.00042")}));
    // The toast shows the cancel's own hash, 0xcancel0000beef shortened to 0xcanc…beef, beside
    // that of the payment it cancels.
    EXPECT_TRUE(toasts().contains(QStringLiteral("Cancel sent: The cancel of 12 ETH to 0x12345...678 (0xab12\u2026cd34) was "
                                                 "sent (0xcanc\u2026beef). Once it is confirmed, that payment can never "
                                                 "arrive.")))
        << toasts().join(" | ").toStdString();
    // The cancel has a service call of its own and never passes through the ordinary send.
    EXPECT_TRUE(sendCalls.isEmpty());
    EXPECT_TRUE(state->tempPassword().isEmpty());
}

// The held payment itself went through before its cancel: the user is told that nothing was
// cancelled, as a notice, never as a failure or a cancel sent.
TEST_F(SendRoadTest, ACancelTheHeldPaymentWentThroughBeforeIsToldAsNothingCancelled)
{
    using pelko::services::WayForward;
    const WayForward way = heldForCancel();
    SendServices::current().getCancelFee = [](WayForward, QString) -> QCoro::Task<QString> {
        co_return QStringLiteral("0.00042");
    };
    SendServices::current().cancelHeldPayment = [](WayForward w, QString, QString) -> QCoro::Task<SendResultStruct> {
        SendResultStruct r;
        // The outcome arrives as an error text, yet it is no failure. The road has to know it by
        // its wording and give it a title of its own.
        r.setError(pelko::services::wentThroughText(w.words));
        co_return r;
    };
    auto *m = page(Chains::Ethereum, 0.1);
    startSend(m, kAliceBtc);
    ASSERT_TRUE(ui().settleFor(QStringLiteral("primaryButton")));
    ASSERT_TRUE(ui().click(QStringLiteral("primaryButton")));
    typePassword(kPassword);
    ASSERT_TRUE(ui().waitUntil([&] { return ui().text(QStringLiteral("dialogTitle")) == QStringLiteral("Cancel the payment?"); }));
    settle();
    ASSERT_TRUE(ui().click(QStringLiteral("primaryButton")));
    ASSERT_TRUE(ui().settleUntil([&] { return !running; }));
    // Comparing the filtered list with a single entry checks both the whole text and that it was
    // said only once.
    EXPECT_EQ(toasts().filter(QStringLiteral("Nothing cancelled: ")),
              QStringList{QStringLiteral("Nothing cancelled: 12 ETH to 0x12345...678 (0xab12\u2026cd34) went through "
                                         "before the cancel; nothing was cancelled.")})
        << toasts().join(" | ").toStdString();
    EXPECT_TRUE(toasts().filter(QStringLiteral("Failure!")).isEmpty()) << toasts().join(" | ").toStdString();
    EXPECT_TRUE(toasts().filter(QStringLiteral("Cancel sent")).isEmpty());
    EXPECT_TRUE(sendCalls.isEmpty());
}

// At start, a stored record that does not read is told over the first page the start leads to, on
// either layout, with its way forward; letting it go frees the accounts it held.
TEST_F(SendRoadTest, AtStartAnUnreadableRecordIsOfferedItsWayForwardOnEitherLayout)
{
    // Gives the payment services the dialogs they need for an offer made outside any send.
    heldwayforward::install();
    // The pointer is global, so it is taken back when the test ends, even after a failed ASSERT.
    const auto uninstall = qScopeGuard([] { pelko::services::setWayForwardUi(nullptr); });
    for (const bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        // Valid JSON, but with nothing in it beyond an address, a chain and a network, so it
        // counts as unreadable. It is written anew on each pass because the pass before let it go.
        store.entries[PendingPayments::storeKey] = QStringLiteral(R"([{"address":"D1","chain":"Doge","network":"Doge"}])");
        // The state reads the store here, as at a start, so the record has to be in place before
        // this call.
        QCoro::waitFor(state->initializePersistedState(&store));
        ASSERT_TRUE(PendingPayments::of(*state).hasUnreadable());
        ASSERT_TRUE(ui().mountSized(QStringLiteral("Contacts"), desktop));
        std::optional<bool> listed;
        // Started in the background, since it returns only once the dialog is answered. Waiting
        // for it here would never reach the click below. `listed` is filled through a pointer and
        // so must live until the coroutine ends.
        [](CVAppState *s, std::optional<bool> *done) -> QCoro::Task<> {
            co_await pelko::services::listHeldPayments(s);
            *done = true;
        }(state, &listed);
        ASSERT_TRUE(ui().settleFor(QStringLiteral("primaryButton")));
        settle();
        EXPECT_EQ(ui().text(QStringLiteral("dialogTitle")), QStringLiteral("Unreadable record"));
        EXPECT_EQ(ui().text(QStringLiteral("dialogMessage")),
                  pelko::services::unreadableAtStartText() + QLatin1Char(' ')
                      + pelko::services::wayForwardText({pelko::services::WayForward::Kind::letGoUnreadable}));
        ui().shots("PELKO_SEND_SHOTS", desktop ? QStringLiteral("unreadable-desktop") : QStringLiteral("unreadable-phone"));
        ASSERT_TRUE(ui().click(QStringLiteral("primaryButton")));
        ASSERT_TRUE(ui().settleUntil([&] { return listed.has_value(); }));
        // Letting it go has to clear the record itself and not just close the dialog.
        EXPECT_FALSE(PendingPayments::of(*state).hasUnreadable());
        EXPECT_TRUE(toasts().contains(QStringLiteral("Payment let go: The unreadable record was let go.")))
            << toasts().join(" | ").toStdString();
        // Takes the mounted window down, so that the next pass starts with a new one in the other
        // layout.
        harness.reset();
    }
}

// Calls the result functions directly, without a road or a sheet.
TEST_F(SendRoadTest, SuccessTextRoundsTheAmountAndNoLinkWithoutAnExplorer)
{
    addWallet();
    TransactionStruct sent;
    sent.setAmount(0.1234567).setTo(QStringList{QStringLiteral("0x1234567890abcdef1234567890abcdef12345678")}).setChain(Chains::Ethereum);
    // Five decimals are kept and the rest is rounded: 0.1234567 becomes 0.12346, as the sixth
    // decimal is a 6.
    EXPECT_EQ(sendresults::successText(*state, sent), "Sent 0.12346 ETH to 0x12345...678");

    // With no prefix there is no address to build a link from. The id can still be copied, so only
    // the details button goes.
    chain(Chains::Ethereum)->setScannerPrefix(QString());
    sent.setId(QStringLiteral("0xabc"));
    sendresults::showSuccess(*state, sent);
    ASSERT_NE(lastToast(), nullptr);
    EXPECT_FALSE(lastToast()->showViewDetails);
    EXPECT_TRUE(lastToast()->showCopy);
}

TEST_F(SendRoadTest, ClosingThePasswordDialogDoesNothingAndLeavesNoPassword)
{
    addWallet();
    auto *m = page(Chains::Bitcoin, 0.1);
    startSend(m, kAliceBtc);
    ASSERT_TRUE(ui().settleFor(QStringLiteral("confirmPasswordFieldInput")));
    ui().type(QStringLiteral("confirmPasswordFieldInput"), QStringLiteral("half typed"));
    // Planted by hand, as the dialog is closed before anything is confirmed. Without it the check
    // below would pass even if closing cleared nothing.
    state->setTempPassword(QStringLiteral("stale"));
    ASSERT_TRUE(ui().click(QStringLiteral("topBarLeft")));
    ASSERT_TRUE(ui().settleUntil([&] { return !running; }));
    EXPECT_TRUE(state->tempPassword().isEmpty());
    // Closing must not try the half typed text as a password.
    EXPECT_TRUE(passwordsTried.isEmpty());
    EXPECT_EQ(ui().find(QStringLiteral("transactionInfo")), nullptr);
}

// A failed send closes the sheet and leaves the user on the page, with the recipient kept for
// another attempt.
TEST_F(SendRoadTest, AFailingSendKeepsThePage)
{
    addWallet();
    auto *m = page(Chains::Bitcoin, 0.1);
    sendError = QStringLiteral("insufficient funds");
    startSend(m, kAliceBtc);
    typePassword(kPassword);
    ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled("transactionConfirm"); }));
    ASSERT_TRUE(ui().click("transactionConfirm"));
    ASSERT_TRUE(ui().settleUntil([&] { return !running; }));
    EXPECT_TRUE(ui().settleGone(QStringLiteral("transactionInfo")));
    EXPECT_EQ(CVRouter::instance()->topRouteName(), "Contacts");
    const AlertToast *toast = lastToast();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->title, "Failure!");
    EXPECT_EQ(toast->description, QStringLiteral("insufficient funds"));
    EXPECT_FALSE(toast->showCopy);
    EXPECT_FALSE(toast->showViewDetails);
    // Here the recipient stays, while a success empties it.
    EXPECT_EQ(state->pendingRecipient(), kAliceBtc);
    EXPECT_FALSE(m->holdsPhrase()) << "the phrase goes with the sheet";
    // Nothing was sent, so there is no transaction to record and no balance to read again.
    EXPECT_TRUE(state->lastTransaction()->id().isEmpty());
    EXPECT_TRUE(refreshedAfterSend.isEmpty());

    // A new attempt asks for the password again; the sheet's back arrow also takes the phrase.
    startSend(m, kAliceBtc);
    typePassword(kPassword);
    ASSERT_TRUE(ui().waitFor(QStringLiteral("transactionConfirm")));
    // While the sheet is open the model has to hold the phrase, as both the fee and the send need
    // it.
    EXPECT_TRUE(m->holdsPhrase());
    ASSERT_TRUE(ui().click("topBarLeft"));
    ASSERT_TRUE(ui().settleUntil([&] { return !running; }));
    EXPECT_FALSE(m->holdsPhrase());
    // Still the one failed call from before: leaving by the back arrow sends nothing.
    EXPECT_EQ(sendCalls.size(), 1);
}

// Each test starts with a stored wallet that is locked, so the road goes through the unlock sheet.
// Unlocking also reads the balance again, which the password dialog's road is not seen to do here.
class LockedRoadTest : public SendRoadTest
{
protected:
    void SetUp() override
    {
        // The base comes first: storing the wallet needs the state it prepares.
        SendRoadTest::SetUp();
        addStoredWallet();
    }
};

// The account holds 0.5 BTC and the page asks for 0.6, so each of the three attempts falls short.
// All of them run on one model, and each has to start from a locked wallet.
TEST_F(LockedRoadTest, AShortBalanceAfterUnlockingOffersASwapWithItsThreeEndings)
{
    // Ending one: nothing to swap from, the real offer says so in its "Balance" dialog.
    auto *m = page(Chains::Bitcoin, 0.6);
    startSend(m, kAliceBtc);
    unlockThroughTheSheet();
    ASSERT_TRUE(ui().settleUntil([&] { return ui().find(QStringLiteral("okButton")) != nullptr; }));
    EXPECT_EQ(ui().text(QStringLiteral("dialogTitle")), "Balance");
    EXPECT_EQ(ui().text(QStringLiteral("dialogMessage")), "Not enough balance to make this transaction.");
    EXPECT_TRUE(state->isUnlocked());
    // The balance is read again once after the unlock, so the payment is measured against a fresh
    // figure.
    EXPECT_EQ(balanceRefreshes, 1);
    // The unlock has already given the phrase to the model, which keeps it until the offer is
    // answered.
    EXPECT_TRUE(m->holdsPhrase());
    ASSERT_TRUE(ui().pointAndClick(QStringLiteral("okButton")));
    ASSERT_TRUE(ui().settleUntil([&] { return !running; }));
    ASSERT_TRUE(ui().settleGone(QStringLiteral("okButton")));
    EXPECT_EQ(ui().find(QStringLiteral("transactionInfo")), nullptr);
    EXPECT_TRUE(feeCalls.isEmpty());
    EXPECT_FALSE(m->holdsPhrase()) << "no sheet follows: the phrase is of no use";

    // Endings two and three: a candidate offered through the application's dialogs.
    TrySwapResponseStruct candidate;
    candidate.setChain(Chains::Solana);
    candidate.setProvider(SwapProviders::Maya);
    candidate.setTokenAmount(QStringLiteral("12"));
    QList<std::tuple<QString, Chains, QString>> offers;
    // Takes the place of the real offer for the next two attempts. It works with references to the
    // candidate and the list, so both have to outlive the roads that call it.
    SendServices::current().trySwapToSend = [&](QString address, Chains wanted, QString amount) -> QCoro::Task<> {
        offers.append({address, wanted, amount});
        auto &ui = appSwapUi();
        const auto answer = co_await ui.showConfirmDialog(QStringLiteral("Swap to send"), QStringLiteral("You don't have enough BTC"),
                                                          QStringLiteral("Go to swap"), QStringLiteral("Cancel"));
        // The answer is optional: a dialog closed without a choice gives no value, and only a
        // clear yes leads to the swap.
        if (answer == std::optional<bool>(true)) {
            // The route depends on the window's width; at this phone width it is "Swap".
            auto [route, params] = pelko::services::swapRouteFor(ui.windowWidth(), candidate, wanted, address);
            ui.pushRoute(route, params);
        }
    };
    // The attempt before left the wallet unlocked. Without locking it again, the road would open
    // the password dialog and never reach the unlock sheet.
    state->update([&] { state->setIsUnlocked(false); });
    startSend(m, kAliceBtc);
    unlockThroughTheSheet();
    ASSERT_TRUE(ui().settleUntil([&] { return ui().find(QStringLiteral("secondaryButton")) != nullptr; }));
    EXPECT_EQ(ui().text(QStringLiteral("secondaryButton")), "Cancel");
    ASSERT_TRUE(ui().pointAndClick(QStringLiteral("secondaryButton")));
    ASSERT_TRUE(ui().settleUntil([&] { return !running; }));
    ASSERT_TRUE(ui().settleGone(QStringLiteral("secondaryButton")));
    EXPECT_EQ(CVRouter::instance()->topRouteName(), "Contacts");

    state->update([&] { state->setIsUnlocked(false); });
    startSend(m, kAliceBtc);
    unlockThroughTheSheet();
    ASSERT_TRUE(ui().settleUntil([&] { return ui().find(QStringLiteral("primaryButton")) != nullptr; }));
    ASSERT_TRUE(ui().pointAndClick(QStringLiteral("primaryButton")));
    ASSERT_TRUE(ui().settleUntil([&] { return !running; }));
    EXPECT_EQ(CVRouter::instance()->topRouteName(), "Swap") << CVRouter::instance()->currentAddress().toStdString()
                                                          << " offers " << offers.size() << " " << shownToasts.join("|").toStdString();
    // The swap page gets the payment's recipient as the address its output goes to, so the swap
    // itself can make the payment.
    EXPECT_TRUE(CVRouter::instance()->currentAddress().contains("initialOtherAddress=" + kAliceBtc));
    EXPECT_TRUE(CVRouter::instance()->currentAddress().contains("initialFromToken=Solana"));
    // Two and not three: the first attempt ran through the real offer, before it was replaced.
    ASSERT_EQ(offers.size(), 2);
    EXPECT_EQ(std::get<1>(offers[1]), Chains::Bitcoin);
    // The offer is given the whole payment, 0.6, and not just the 0.1 that is missing.
    EXPECT_EQ(std::get<2>(offers[1]), QStringLiteral("0.6"));
    EXPECT_TRUE(sendCalls.isEmpty());
}

// An amount equal to the balance counts as covered: 0.5 out of 0.5 brings no swap offer. The
// network fee plays no part in that comparison, as it is only asked for once the sheet is up.
TEST_F(LockedRoadTest, AFundedPaymentGoesStraightToTheSheetWithoutAPassword)
{
    auto *m = page(Chains::Bitcoin, 0.5); // the whole balance
    startSend(m, kAliceBtc);
    unlockThroughTheSheet();
    ASSERT_TRUE(ui().settleFor(QStringLiteral("transactionConfirm")));
    // The unlock password has already given the phrase, so the road does not ask for it a second
    // time.
    EXPECT_EQ(ui().find(QStringLiteral("confirmPasswordFieldInput")), nullptr);
    EXPECT_TRUE(passwordsTried.isEmpty());
    ASSERT_TRUE(ui().waitUntil([&] { return feeCalls.size() == 1; }));
    EXPECT_EQ(feeCalls[0].phrase, kPhrase);
}

TEST_F(LockedRoadTest, AFailedBalanceRefreshShowsAnErrorAndKeepsThePage)
{
    // The unlock itself succeeds; it is the balance reading after it that fails.
    failBalanceRefresh = true;
    auto *m = page(Chains::Bitcoin, 0.1);
    startSend(m, kAliceBtc);
    unlockThroughTheSheet();
    ASSERT_TRUE(ui().settleUntil([&] { return !running; }));
    const AlertToast *toast = lastToast();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->title, "Failure!");
    EXPECT_EQ(toast->description, QStringLiteral("Failed to load price data"));
    // The road stops although the last known 0.5 would cover the 0.1: without a fresh balance it
    // does not open the sheet.
    EXPECT_EQ(ui().find(QStringLiteral("transactionInfo")), nullptr);
    EXPECT_EQ(CVRouter::instance()->topRouteName(), "Contacts");
    // The last known balance stays.
    EXPECT_EQ(getAccountFromCurrentWallet(Chains::Bitcoin, state->currentWallet())->balance(), 0.5);
}

} // namespace

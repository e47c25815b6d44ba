// The desktop send dialog, its form and the scanner dialog through the real application, with a
// fixture wallet and fake address checks, keystore, unlock and balance refresh.

#include "amount_field_rule.h"
#include "contrast.h"
#include "screen_fixture.h"
#include "toast_lines.h"

#include "../../../custom_code/actions/scripted_chains.h"

#include "app_state.h"
#include "backend/schema/structs/contact_address_struct.h"
#include "backend/schema/structs/contact_struct.h"
#include "corvane/async/async_result.h"
#include "corvane/async/detached.h"
#include "corvane/shell/user_input.h"
#include "corvane/components/record_handles.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/timer/corvane_clock.h"
#include "corvane/toast/toast_overlay_model.h"
#include "corvane/util/corvane_util.h"
#include "custom_code/actions/send_transaction.h"
#include "custom_code/widgets/qr_code.h"
#include "custom_code/widgets/qr_frame_source.h"
#include "custom_code/widgets/qr_scanner_controller.h"
#include "custom_code/actions/chain_gateway.h"
#include "pages/home/home_services.h"
#include "pages/send/send_services.h"
#include "pages/send/entry/send_entry_services.h"
#include "pages/send/desktop/qr_scanner_dialog_model.h"
#include "pages/send/desktop/send_desktop_services.h"
#include "pages/send/desktop/send_dialog_model.h"
#include "pages/wallets/confirm_password_model.h"
#include "payments/held_words.h"
#include "platform/clipboard.h"
#include "platform/fakes/memory_secure_store.h"

#include <QCoro/QCoroTask>
#include <QPainter>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include <atomic>
#include <deque>
#include <stdexcept>

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to sit in the
// namespace QString belongs to. The macros open that namespace when Qt was built inside one and
// expand to nothing otherwise. With it a failed comparison prints the text in quotes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// The phrase that the keystore and unlock fakes give out. The makeTransaction fake compares what
// it receives with this value and records "phrase" on a match or "?" otherwise, so a test can see
// that the right phrase travelled the whole way to the send.
const QString kPhrase = QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
const QString kBobFirst = QStringLiteral("0xb0b0000000000000000000000000000000000001");
const QString kBobSecond = QStringLiteral("0xb0b0000000000000000000000000000000000002");
// The address addWallet gives the wallet's Ethereum account. Entering it as recipient has to raise
// the own-address warning, and the payment claims of that account are taken under it.
const QString kOwn = QStringLiteral("0x0000000000000000000000000000000000000e7e");

// Builds a contact whose addresses are all Ethereum ones, each paired with its deleted flag. A
// deleted address stays in the list and is merely marked, so that a test can see the picker leave
// it out.
ContactStructPtr contact(const QString &id, const QString &alias, QList<std::pair<QString, bool>> ethAddresses,
                         bool deleted = false)
{
    auto c = std::make_shared<ContactStruct>();
    c->setInternalId(id).setAlias(alias).setDeleted(deleted);
    QList<ContactAddressStructPtr> list;
    for (const auto &[address, gone] : ethAddresses) {
        auto a = std::make_shared<ContactAddressStruct>();
        a->setChain(Chains::Ethereum).setAddress(address).setDeleted(gone);
        list.append(a);
    }
    c->setAddresses(list);
    return c;
}

// Puts fakes in the process-wide service tables and records in its members what the dialog asks of
// them: checks, passwords, quotes, sends, refreshes. A test usually calls addWallet, then
// openDialog, drives the form by its item names and then compares those records, the model and the
// toasts. Members such as fee, sendError or heldPayment are read when a fake is called, so a test
// may change them halfway.
class SendDesktopTest : public ScreenFixture
{
protected:
    // The base fixture is set up first, because everything below changes the state and the assets
    // that come from it.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // The rate of 3000 is behind the fiat figures of these tests: 0.5 ETH reads $1,500 and the
        // wallet's 1 ETH reads $3,000. The prefix followed by a transaction hash is the link
        // opened by a toast's "View details".
        eth()->setFiatRate(3000).setShareUrlId(QStringLiteral("ethereum")).setScannerPrefix(QStringLiteral("https://etherscan.io/tx/"));
        state->setSupportedChains(coins);
        // The form offers no scan button with this flag off, which the first journey relies on.
        // The scanner tests turn it on themselves.
        state->setIsMac(false);
        state->setScannedQr(nullptr);
        // A test that waits for its own send's record must not find an earlier test's.
        state->setLastTransaction(nullptr);
        // Several tests assert that the temporary password is empty after a password check, so
        // none may be left from before.
        state->clearTempPassword();
        state->setPageTopMargin(4);
        // The toast overlay is one instance for the whole process. Tests read its last entry,
        // which must be one they caused themselves.
        ToastOverlayModel::instance()->clear();

        // The home under the dialog reaches no network.
        auto &home = HomeServices::current();
        // The table is shared by the whole process, so it is first put back to its defaults and
        // then given the fakes. An override from elsewhere does not survive this assignment.
        home = HomeServices{};
        home.updateAllBalances = []() -> QCoro::Task<> { co_return; };
        // The callback is awaited although no balance is read, so that a caller whose next step is
        // in the callback still gets there.
        home.updateBalance = [](pelko::services::AsyncCallback callback, ChainDataStruct) -> QCoro::Task<> {
            co_await callback();
        };
        // An empty chart is a valid answer here: the home page merely has to stand under the
        // dialog.
        home.getPriceChartData = [](ChainDataStruct, int) -> QCoro::Task<QList<PriceChartDataStructPtr>> {
            co_return QList<PriceChartDataStructPtr>{};
        };

        // The confirmation step quotes and sends through fakes.
        auto &send = SendServices::current();
        send = SendServices{};
        send.clipboard = &clipboard;
        // Answers a quote with the member fee. An empty fee plays the node that refuses to quote
        // and throws. The counter goes up before that, so refused quotes count too, and tests of
        // the count-down read it to see whether a new quote was asked for.
        send.getTransactionFee = [this](QString, QString, ChainDataStruct, QString, std::optional<QString>) -> QCoro::Task<QString> {
            ++quotes;
            QString answer = fee; // a copy: the member stays for the next quote
            if (answer.isEmpty())
                throw std::runtime_error("The network refused the transaction; nothing was sent.");
            co_return answer;
        };
        // Takes the place of the broadcast. The call is recorded before anything can suspend, so a
        // send that is still held already shows in sends. The outcome is then a queued answer if
        // there is one, else sendError, else the hash 0xfeed.
        send.makeTransaction = [this](QString amount, ChainDataStruct, QString recipient, QString phrase,
                                      std::optional<QString> memo, std::optional<QString>) -> QCoro::Task<SendResultStruct> {
            // One line per send, for example "0.5 0xb0b0...0002 rent phrase", lets a test compare
            // amount, recipient, memo and phrase at once. A send without a memo shows "-". The
            // four texts are filled in with a single arg call, so a percent sign in one of them is
            // not taken for a place marker.
            sends << QStringLiteral("%1 %2 %3 %4").arg(amount, recipient, memo.value_or(QStringLiteral("-")),
                                                       phrase == kPhrase ? QStringLiteral("phrase") : QStringLiteral("?"));
            // A queued answer keeps the send running until the test sets its value. It leaves the
            // queue before the wait starts, so a second send would take the next answer and not
            // share this one.
            if (!heldSends.empty()) {
                auto answer = heldSends.front();
                heldSends.pop_front();
                // The queued object is a copy that shares its state with the one the test kept,
                // which is why setValue over there resumes the coroutine here.
                SendResultStruct held = co_await answer;
                co_return held;
            }
            SendResultStruct result;
            // sendError is looked at when the send happens, so a test can set it as late as just
            // before it presses Confirm.
            if (sendError.isEmpty())
                result.setHash(QStringLiteral("0xfeed"));
            else
                result.setError(sendError);
            co_return result;
        };

        // Continue asks this before it leaves the form. With the defaults it lets the payment
        // pass. A refusal in heldPayment stops it, words in heldReplaced make it ask whether to
        // replace that payment, and heldWayForward next to a refusal adds an offer to resolve the
        // hold.
        send.pendingPaymentRefusal = [this](ChainDataStruct, QString, std::optional<pelko::services::PlannedPayment>)
            -> QCoro::Task<pelko::services::HeldPaymentsCheck> {
            ++heldChecks;
            co_return pelko::services::HeldPaymentsCheck{heldPayment, heldReplaced, heldWayForward};
        };
        // Notes the asset of each refresh that follows a send, so tests can tell that a sent
        // payment causes exactly one and a failed payment none.
        send.updateBalancesAfterSend = [this](ChainDataStruct c) -> QCoro::Task<> {
            refreshedAfterSend << *c.id();
            co_return;
        };

        auto &s = SendDesktopServices::current();
        // The form and its password step have a table of their own, apart from the one of the
        // confirmation step. It is reset in the same way before the fakes go in.
        s = SendDesktopServices{};
        s.clipboard = &clipboard;
        // Records the address and accepts what begins with 0x, whatever the asset, so Bob's
        // address also passes on a Cardano form. With holdChecks on, each check waits for an
        // answer of its own in pendingChecks, in the order asked, and a test can answer them in
        // another order.
        s.validateAddress = [this](QString address, ChainDataStructPtr) -> QCoro::Task<bool> {
            checked << address;
            if (holdChecks) {
                corvane::async::AsyncResult<bool> answer;
                pendingChecks.push_back(answer);
                const bool valid = co_await answer;
                co_return valid;
            }
            co_return address.startsWith(QStringLiteral("0x"));
        };
        // Accepts the one password "right" and yields no phrase for any other. The attempts are
        // recorded in order, so a test can also show that no password was asked for.
        s.getMnemonicFromKeystore = [this](QString password) -> QCoro::Task<std::optional<QString>> {
            passwordsTried << password;
            co_return password == QStringLiteral("right") ? std::optional<QString>(kPhrase) : std::nullopt;
        };
        // The refresh is counted before it may fail, so a failed one shows in the count as well.
        s.updateAllBalances = [this]() -> QCoro::Task<> {
            ++balanceRefreshes;
            if (failRefresh)
                throw std::runtime_error("market data unreachable");
            co_return;
        };
        // Plays the unlock sheet. A dismissed sheet returns false and leaves the state locked.
        // Otherwise the state is unlocked before onUnlocked receives the phrase, so the
        // continuation already sees an unlocked wallet, and true comes back only after that
        // continuation has ended.
        s.unlock = [this](std::function<QCoro::Task<>(QString)> onUnlocked) -> QCoro::Task<bool> {
            ++unlocks;
            if (!unlockSucceeds)
                co_return false;
            state->update([this] { state->setIsUnlocked(true); });
            if (afterUnlock)
                afterUnlock();
            co_await onUnlocked(kPhrase);
            co_return true;
        };
        // Records the offer as address, asset and amount, for example Bob's first address followed
        // by "Ethereum 2", and makes no swap.
        s.trySwapToSend = [this](QString address, Chains wanted, QString amount) -> QCoro::Task<> {
            swapOffers << QStringLiteral("%1 %2 %3").arg(address, enumName(wanted)).arg(amount);
            co_return;
        };
    }

    // Undoes what SetUp and the tests left in objects that outlive a test: service tables, chain
    // registry, state flags and clock.
    void TearDown() override
    {
        // The interface goes first, while the fakes it may still call are in place. The tables are
        // replaced afterwards because their lambdas point to this fixture, which is destroyed
        // after the test.
        harness.reset();
        // Takes away a chain registry that a test may have put in, such as the scripted one of the
        // pending send.
        pelko::services::ChainGateway::setRegistry(nullptr);
        SendDesktopServices::current() = SendDesktopServices{};
        SendServices::current() = SendServices{};
        HomeServices::current() = HomeServices{};
        state->setIsMac(false);
        state->clearTempPassword();
        // The clock setting is global. The next test must not start on a clock that moves only
        // when it is told to.
        CorvaneClock::useManualTime(false);
        ScreenFixture::TearDown();
    }

    // Ethereum is the first asset of the list. Tests set its rate, conversion or explorer prefix
    // through this shared pointer, normally before they open the dialog.
    ChainDataStructPtr eth() const { return coins[0]; }

    // A wallet with 1 ETH (own address kOwn), 0.5 BTC, none elsewhere, and the contacts Bob (two
    // Ethereum addresses) and Carol (whose only Ethereum address is deleted).
    WalletStructPtr addWallet(bool unlocked, bool withEthAccount = true)
    {
        // Balances are matched to the assets by position: index 0 is Ethereum and index 2 is
        // Bitcoin. The others stay at 0, so an unlocked asset list offers two assets.
        QList<std::optional<double>> balances(coins.size(), 0.0);
        balances[0] = 1.0;
        balances[2] = 0.5;
        auto wallet = walletFixture(coins, balances);
        // The accounts follow the order of the assets, so taking away the first one leaves a
        // wallet without Ethereum.
        if (!withEthAccount) {
            auto accounts = wallet->accounts();
            accounts.removeFirst();
            wallet->setAccounts(accounts);
        }
        // Ethereum gets the fixed own address and the others a distinct one made from their name,
        // such as "addr-" and the name of the asset, so kOwn belongs to one account alone.
        for (const auto &a : wallet->accounts())
            a->setAddress(a->chain() == Chains::Ethereum ? kOwn : QStringLiteral("addr-") + enumName(*a->chain()));
        wallet->setAlias(QStringLiteral("Main"));
        wallet->setSettings(std::make_shared<ConfigDataStruct>());
        wallet->setContacts(QList<ContactStructPtr>{
            contact(QStringLiteral("bob"), QStringLiteral("Bob"), {{kBobFirst, false}, {kBobSecond, false}}),
            contact(QStringLiteral("carol"), QStringLiteral("Carol"), {{QStringLiteral("0xca401"), true}})});
        // The same object is put in the list and made current, so a later change through the
        // returned pointer reaches the wallet the dialog works on.
        state->setWallets({wallet});
        state->setCurrentWallet(wallet);
        state->setHasSetupWallet(true);
        state->setIsUnlocked(unlocked);
        return wallet;
    }

    // The desktop home with the send dialog opened over it as the homes open it.
    void openDialog(ChainDataStructPtr chain, std::optional<double> amount = std::nullopt, QString address = {},
                    QString memo = {}, bool closeOnBack = false)
    {
        // A failed ASSERT in this helper returns from the helper alone and the test goes on. That
        // is why some tests check model() for null before they use it.
        ASSERT_TRUE(ui().mountRoute(QStringLiteral("HomeDesktop"), 1280, 800));
        ASSERT_TRUE(ui().waitFor(QStringLiteral("homeDesktopPage")));
        // Each opening gets a flag of its own. The coroutine below holds a copy of the shared
        // pointer, so a late end of an earlier dialog writes to the old flag and not to this one.
        dialogDone = std::make_shared<bool>(false);
        auto done = dialogDone;
        // The coroutine lambda takes its values as parameters and captures nothing. Parameters are
        // copied into the coroutine frame, whereas captures would live in the temporary lambda,
        // which is gone once this statement ends while the dialog is still open.
        corvane::async::runDetached(
            [](ChainDataStructPtr c, std::optional<double> a, QString ad, QString m, bool b,
               std::shared_ptr<bool> flag) -> QCoro::Task<> {
                // This await ends when the dialog has closed, so dialogDone means "closed" for
                // every test that reads it.
                co_await HomeServices::current().runOpenSendDialog(c, a, ad, m, b);
                *flag = true;
            }(chain, amount, address, memo, closeOnBack, done),
            corvane::async::logErrorSink(QStringLiteral("test: ")));
        ASSERT_TRUE(ui().waitFor(QStringLiteral("sendDialog")));
        // The view can be there before its model has finished setting up, so the wait covers both.
        ASSERT_TRUE(ui().waitUntil([this] { return model() && model()->isInitialized(); }));
        settle();
    }

    // Looks the model up through the view on each call and gives null when no dialog is shown. A
    // pointer kept from an earlier call must not be used once the dialog has closed.
    SendDialogModel *model()
    {
        QQuickItem *view = ui().find(QStringLiteral("sendDialog"));
        return view ? qobject_cast<SendDialogModel *>(view->property("model").value<QObject *>()) : nullptr;
    }

    void settle() { ui().rest(120); }
    bool shown(const QString &name) { return ui().find(name) != nullptr; }

    // Starts one of the dialog's actions as its view does and lets what needs no clock run.
    void run(QCoro::QmlTask task)
    {
        // The task is already running when it gets here, since QCoro coroutines start when they
        // are called, and dropping the handle does not stop it. Tests look at the model afterwards
        // and do not wait for a result.
        Q_UNUSED(task);
        settle();
    }

    // Types into a form field and lets its debounce and check run.
    void typeInto(const QString &field, const QString &text)
    {
        ASSERT_TRUE(ui().type(field, text));
        // 120 ms on the test clock is more than the address field waits before it starts a check.
        // It is also more than the 50 ms after which an emptied amount turns into "0", so tests of
        // these delays use type() and advance() directly.
        ui().advance(120);
        settle();
    }

    void shots(const QString &name) { ui().shots("PELKO_SEND_SHOTS", name); }

    // One clipboard serves both service tables, so what a test puts in it is what the form's paste
    // buttons read.
    pelko::platform::MemoryClipboard clipboard;
    // True once the opener's coroutine has returned, which means that the dialog is closed.
    // openDialog makes a new one each time.
    std::shared_ptr<bool> dialogDone;
    QStringList checked;
    bool holdChecks = false;
    // Unanswered address checks, oldest first. An answered one stays in place, so an index keeps
    // pointing to the same check for the whole test.
    std::deque<corvane::async::AsyncResult<bool>> pendingChecks;
    QStringList passwordsTried;
    int balanceRefreshes = 0;
    bool failRefresh = false;
    int unlocks = 0;
    bool unlockSucceeds = true;
    std::function<void()> afterUnlock;
    QStringList swapOffers;
    QStringList sends;
    QString sendError;
    QStringList opened;
    // Answers for coming sends, used from the front. While one of them has no value, its send is
    // in progress.
    std::deque<corvane::async::AsyncResult<SendResultStruct>> heldSends;
    QList<Chains> refreshedAfterSend;

    // From the form (a checked address and an amount) through the password to the confirmation.
    void toConfirmation()
    {
        // Needs an unlocked wallet and a form that will become valid, because a locked wallet goes
        // to the confirmation without a password step. It ends as soon as the step is shown, and
        // the first fee quote may still be on its way.
        SendDialogModel *m = model();
        ASSERT_TRUE(ui().waitUntil([m] { return m->continueEnabled(); }));
        ASSERT_TRUE(ui().click(QStringLiteral("sendContinue")));
        ASSERT_TRUE(ui().waitFor(QStringLiteral("confirmPasswordFieldInput")));
        ASSERT_TRUE(ui().type(QStringLiteral("confirmPasswordFieldInput"), QStringLiteral("right")));
        ui().advance(600);
        settle();
        ASSERT_TRUE(ui().click(QStringLiteral("confirmButton")));
        ASSERT_TRUE(ui().waitUntil([m] { return m->step() == SendDialogModel::Confirm; }));
    }
    // Quotes asked for so far, refused ones included. The first comes with the confirmation step
    // and later ones from its count-down.
    int quotes = 0;
    // What pendingPaymentRefusal answers: the refusal shown to the user, the payments this one
    // would replace, and the way to resolve a hold. They are read anew at each Continue.
    std::optional<QString> heldPayment;
    QStringList heldReplaced;
    std::optional<pelko::services::WayForward> heldWayForward;
    int heldChecks = 0;
    // The fee quoted next, as text in coins. An empty text makes the quote fail.
    QString fee = QStringLiteral("0.00042");

    // Confirms on the confirmation step once its first quote is in.
    void confirmSend()
    {
        // The button is enabled only when a fee is known, so the wait for it is also the wait for
        // the first quote. A test with an empty fee must not call this, as the button would stay
        // disabled.
        ASSERT_TRUE(ui().waitFor(QStringLiteral("transactionConfirm")));
        ASSERT_TRUE(ui().waitUntil([this] { return ui().actionEnabled(QStringLiteral("transactionConfirm")); }));
        settle();
        ASSERT_TRUE(ui().pointAndClick(QStringLiteral("transactionConfirm")));
    }
};

TEST_F(SendDesktopTest, UnlockedJourneyFromTheFormToTheToast)
{
    addWallet(true);
    // Opened with an asset the dialog starts at the form. Without one it starts at the asset list.
    openDialog(eth());
    SendDialogModel *m = model();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->step(), SendDialogModel::Form);
    EXPECT_EQ(ui().find(QStringLiteral("sendDialog"))->width(), 680);
    EXPECT_EQ(ui().text(QStringLiteral("sendAvailable")), QStringLiteral("1.0 ETH available"));
    EXPECT_EQ(ui().text(QStringLiteral("sendAssetLabel")), QStringLiteral("Ethereum (ETH)"));
    EXPECT_TRUE(shown(QStringLiteral("sendSelectContacts")));
    EXPECT_FALSE(shown(QStringLiteral("sendScan"))) << "no camera scanner on this platform";
    EXPECT_FALSE(ui().actionEnabled(QStringLiteral("sendContinue"))) << "no address checked yet";
    shots(QStringLiteral("send-form-empty"));

    // At the rate of 3000, 0.5 ETH is $1,500. The toggle rewrites the field to 1500.0 and moves
    // the coin amount to the line below, and the available balance of 1 ETH becomes $3,000. A
    // second toggle has to give 0.5 back, with nothing lost on the way.
    typeInto(QStringLiteral("sendAmountField"), QStringLiteral("0.5"));
    EXPECT_EQ(ui().text(QStringLiteral("sendConversion")), QStringLiteral("$1,500 USD"));
    ASSERT_TRUE(ui().click(QStringLiteral("sendUnitToggle")));
    settle();
    EXPECT_EQ(m->amountTFTextController()->text(), QStringLiteral("1500.0"));
    EXPECT_EQ(ui().text(QStringLiteral("sendAmountField")), QStringLiteral("1500.0"));
    EXPECT_EQ(ui().text(QStringLiteral("sendAmountUnit")), QStringLiteral("USD"));
    EXPECT_EQ(ui().text(QStringLiteral("sendConversion")), QStringLiteral("0.5 ETH"));
    EXPECT_EQ(ui().text(QStringLiteral("sendAvailable")), QStringLiteral("$3,000 USD available"));
    ASSERT_TRUE(ui().click(QStringLiteral("sendUnitToggle")));
    settle();
    EXPECT_EQ(ui().text(QStringLiteral("sendAmountField")), QStringLiteral("0.5"));
    EXPECT_EQ(ui().text(QStringLiteral("sendAmountUnit")), QStringLiteral("ETH"));

    // Bob's second address from the contacts: checked like a typed one.
    ASSERT_TRUE(ui().click(QStringLiteral("sendSelectContacts")));
    settle();
    EXPECT_EQ(m->step(), SendDialogModel::Contacts);
    const QList<ContactStructPtr> pickable = m->pickableContacts();
    ASSERT_EQ(pickable.size(), 1) << "Carol's only Ethereum address is deleted";
    EXPECT_EQ(pickable[0]->alias(), QStringLiteral("Bob"));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("sendContactPicker")));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("expandButton")));
    settle();
    shots(QStringLiteral("send-contacts"));
    ASSERT_TRUE(ui().click(QStringLiteral("expandButton")));
    // The addresses are numbered from 0, so contactAddress1 is Bob's second one.
    ASSERT_TRUE(ui().waitFor(QStringLiteral("contactAddress1")));
    settle();
    ASSERT_TRUE(ui().click(QStringLiteral("contactAddress1")));
    // The step and the verdict are awaited together: choosing an address returns to the form, and
    // the check of that address ends on its own afterwards.
    ASSERT_TRUE(ui().waitUntil([m] { return m->step() == SendDialogModel::Form && m->validAddress() == true; }));
    EXPECT_EQ(m->step(), SendDialogModel::Form);
    // The list is read with value(), which gives an empty text when no check was made, so the test
    // fails here and does not read outside the list.
    EXPECT_EQ(checked.value(checked.size() - 1), kBobSecond);
    EXPECT_EQ(ui().text(QStringLiteral("sendAddressField")), kBobSecond);
    EXPECT_EQ(ui().text(QStringLiteral("sendToAlias")), QStringLiteral("Bob"));
    typeInto(QStringLiteral("sendMemoField"), QStringLiteral("rent"));
    EXPECT_TRUE(ui().actionEnabled(QStringLiteral("sendContinue")));
    shots(QStringLiteral("send-form"));

    ASSERT_TRUE(ui().click(QStringLiteral("sendContinue")));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("confirmPasswordFieldInput")));
    EXPECT_EQ(m->step(), SendDialogModel::Password);
    ASSERT_TRUE(ui().type(QStringLiteral("confirmPasswordFieldInput"), QStringLiteral("right")));
    ui().advance(600);
    settle();
    shots(QStringLiteral("send-password"));
    ASSERT_TRUE(ui().click(QStringLiteral("confirmButton")));
    ASSERT_TRUE(ui().waitUntil([m] { return m->step() == SendDialogModel::Confirm; }));
    EXPECT_EQ(passwordsTried, QStringList{QStringLiteral("right")});
    // The password has to be gone from the application state as soon as it was checked. From here
    // on the dialog's model carries the phrase alone.
    EXPECT_TRUE(state->tempPassword().isEmpty()) << "cleared right after the check";
    EXPECT_EQ(m->mnemonic(), kPhrase);
    // An accepted password empties its field. A wrong one stays there for correction, as the test
    // of the wrong password shows.
    EXPECT_TRUE(m->confirmPasswordModel()->passwordTextController()->text().isEmpty());
    EXPECT_EQ(m->sendAmount(), QStringLiteral("0.5"));
    settle();
    shots(QStringLiteral("send-confirm"));

    // Just the digits are compared here, since the line pads the fee and adds the unit: 0.00042 is
    // drawn as "0.0004200000 ETH".
    EXPECT_EQ(ui().text(QStringLiteral("transactionFee")).left(7), QStringLiteral("0.00042"));
    confirmSend();
    ASSERT_TRUE(ui().waitUntil([this] { return *dialogDone; })) << "the dialog closes after the send ";
    const TransactionStructPtr sent = state->lastTransaction();
    EXPECT_EQ(sent->id(), QStringLiteral("0xfeed"));
    EXPECT_DOUBLE_EQ(sent->amount(), 0.5);
    EXPECT_EQ(sent->to(), QStringList{kBobSecond});
    EXPECT_EQ(sent->chain(), Chains::Ethereum);
    const ToastSeen toast = lastToast();
    EXPECT_EQ(toast.title, QStringLiteral("Transaction successful!"));
    // The toast keeps the first seven and the last three characters of the address.
    EXPECT_EQ(toast.description, QStringLiteral("Sent 0.5 ETH to 0xb0b00...002"));
    EXPECT_EQ(sends, QStringList{QStringLiteral("0.5 ") + kBobSecond + QStringLiteral(" rent phrase")});
}

TEST_F(SendDesktopTest, BackFromTheFormEmptiesAmountAndAddressAndKeepsMemoAndMode)
{
    addWallet(true);
    // No asset is given, so the dialog starts at the list. The memo has to wait until an asset is
    // chosen.
    openDialog(nullptr, std::nullopt, QString(), QStringLiteral("invoice 7"));
    SendDialogModel *m = model();
    EXPECT_EQ(m->step(), SendDialogModel::AssetList);
    EXPECT_EQ(ui().find(QStringLiteral("sendDialog"))->width(), 440);
    // Unlocked: only funded assets are offered.
    const auto offered = m->assetChoices().value<QList<ChainDataStructPtr>>();
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered[0]->id(), Chains::Ethereum);
    EXPECT_EQ(offered[1]->id(), Chains::Bitcoin);
    shots(QStringLiteral("send-asset-list"));

    // The asset is passed as the wrapped handle a view would pass, through the same entry point as
    // a press on a row.
    run(m->chooseAsset(cvhandle::wrap(eth())));
    EXPECT_EQ(m->step(), SendDialogModel::Form);
    EXPECT_TRUE(m->memoText().isEmpty()) << "the opener's memo comes 200 ms after the choice";
    ui().advance(200);
    ASSERT_TRUE(ui().waitUntil([m] { return m->memoText() == QStringLiteral("invoice 7"); }));
    settle();
    EXPECT_EQ(ui().find(QStringLiteral("sendDialog"))->width(), 680);

    typeInto(QStringLiteral("sendAmountField"), QStringLiteral("0.25"));
    typeInto(QStringLiteral("sendAddressField"), kBobFirst);
    EXPECT_EQ(ui().text(QStringLiteral("sendToAlias")), QStringLiteral("Bob"));
    // The unit is switched to fiat before going back, to show below that the mode survives while
    // the amount is emptied.
    ASSERT_TRUE(ui().click(QStringLiteral("sendUnitToggle")));
    settle();
    ASSERT_TRUE(ui().click(QStringLiteral("topBarLeft")));
    settle();
    // Going back separates what belongs to one payment from what belongs to the opening: amount,
    // address and matched contact are cleared, while the opener's memo and the chosen unit stay.
    EXPECT_EQ(m->step(), SendDialogModel::AssetList);
    EXPECT_TRUE(m->amountTFTextController()->text().isEmpty());
    EXPECT_TRUE(m->addressText().isEmpty());
    EXPECT_FALSE(m->hasContact());
    EXPECT_EQ(m->memoText(), QStringLiteral("invoice 7"));
    EXPECT_TRUE(m->isFiat());
    EXPECT_FALSE(*dialogDone);

    // An emptied amount shows "0" after 50 ms; one emptied by the dialog stays empty.
    run(m->chooseAsset(cvhandle::wrap(eth())));
    ui().advance(200);
    settle();
    EXPECT_TRUE(m->amountTFTextController()->text().isEmpty());
    typeInto(QStringLiteral("sendAmountField"), QStringLiteral("3"));
    // The field is emptied with type() and not with typeInto, whose 120 ms would already pass the
    // limit. At 49 ms the field must still be empty, and one more millisecond has to bring the
    // "0".
    ASSERT_TRUE(ui().type(QStringLiteral("sendAmountField"), QString()));
    ui().advance(49);
    EXPECT_TRUE(m->amountTFTextController()->text().isEmpty());
    ui().advance(1);
    EXPECT_EQ(m->amountTFTextController()->text(), QStringLiteral("0"));
}

TEST_F(SendDesktopTest, BackWithCloseOnBackClosesButTheChipStillReturnsToTheList)
{
    addWallet(true);
    // The last argument makes Back close the dialog, for an opener that has already chosen the
    // asset.
    openDialog(eth(), 0.1, kBobFirst, QString(), true);
    SendDialogModel *m = model();
    ASSERT_TRUE(ui().waitUntil([m] { return m->validAddress() == true; }));
    EXPECT_EQ(checked, QStringList{kBobFirst}) << "the opener's address is checked once";
    EXPECT_EQ(m->amountTFTextController()->text(), QStringLiteral("0.1"));
    EXPECT_TRUE(m->hasContact());
    // The arrow on the asset chip asks for another asset and goes to the list, whatever the opener
    // wished for Back.
    ASSERT_TRUE(ui().click(QStringLiteral("sendAssetChipArrow")));
    settle();
    EXPECT_EQ(m->step(), SendDialogModel::AssetList);
    EXPECT_FALSE(*dialogDone);
    run(m->chooseAsset(cvhandle::wrap(eth())));
    ui().advance(200);
    settle();
    // The wish still holds after the detour through the list: Back from the form closes the dialog
    // and does not return to the list.
    m->back();
    ASSERT_TRUE(ui().waitUntil([this] { return *dialogDone; }));
}

// Continue needs a checked address for the asset shown and an amount above 0 that parses; a fiat
// entry needs a rate. The warnings follow the form's precedence.
TEST_F(SendDesktopTest, ValidityTable)
{
    // One filled form and what it must show. An empty amount or address means that the field is
    // never touched, and an empty warning means that the warning item is not there at all.
    struct Row
    {
        const char *name;
        bool unlocked;
        double rate;
        bool fiat;
        QString amount;
        QString address;
        bool enabled;
        QString warning;
    };
    const QString invalid = QStringLiteral("The entered address isn't valid");
    const QString over = QStringLiteral("Amount is greater than balance");
    // When two things are wrong the balance speaks first: 2 of 1 ETH to "nope" warns about the
    // amount. A locked wallet shows no balance, so the same entry warns about the address and 5
    // ETH passes. In fiat, 3000.01 at 3000 is a little over 1 ETH and refused, and
    // 0.000000000000001 is about a third of a wei.
    const QList<Row> rows = {
        {"fresh form", true, 3000, false, {}, {}, false, {}},
        {"valid address, no amount", true, 3000, false, {}, kBobFirst, false, {}},
        {"amount 0", true, 3000, false, QStringLiteral("0"), kBobFirst, false, QStringLiteral("The amount must be greater than 0")},
        {"amount 0 locked", false, 3000, false, QStringLiteral("0.00"), kBobFirst, false, QStringLiteral("The amount must be greater than 0")},
        {"below one wei", true, 3000, false, QStringLiteral("0.0000000000000000009"), kBobFirst, false,
         QStringLiteral("The amount must be at least 0.000000000000000001 ETH")},
        {"one wei", true, 3000, false, QStringLiteral("0.000000000000000001"), kBobFirst, true, {}},
        {"fiat below one wei", true, 3000, true, QStringLiteral("0.000000000000001"), kBobFirst, false,
         QStringLiteral("The amount must be at least 0.000000000000000001 ETH")},
        {"a comma for the point", true, 3000, false, QStringLiteral("0,5"), kBobFirst, true, {}},
        {"lone point", true, 3000, false, QStringLiteral("."), kBobFirst, false, {}},
        {"equal to the balance", true, 3000, false, QStringLiteral("1"), kBobFirst, true, {}},
        {"above the balance", true, 3000, false, QStringLiteral("1.00001"), kBobFirst, false, over},
        {"locked above the balance", false, 3000, false, QStringLiteral("5"), kBobFirst, true, {}},
        {"own address", true, 3000, false, QStringLiteral("0.1"), kOwn, false, QStringLiteral("The entered address is your address")},
        {"own address locked", false, 3000, false, QStringLiteral("0.1"), kOwn, false, QStringLiteral("The entered address is your address")},
        {"invalid address, empty amount", true, 3000, false, {}, QStringLiteral("nope"), false, invalid},
        {"invalid address above the balance", true, 3000, false, QStringLiteral("2"), QStringLiteral("nope"), false, over},
        {"invalid address locked", false, 3000, false, QStringLiteral("2"), QStringLiteral("nope"), false, invalid},
        {"fiat within the balance", true, 3000, true, QStringLiteral("3000"), kBobFirst, true, {}},
        {"fiat above the balance", true, 3000, true, QStringLiteral("3000.01"), kBobFirst, false, over},
        {"fiat at rate 0", true, 0, true, QStringLiteral("10"), kBobFirst, false,
         QStringLiteral("No fiat price for ETH: enter the amount in ETH")},
        {"coin at rate 0", true, 0, false, QStringLiteral("0.5"), kBobFirst, true, {}},
    };
    // 1e18 base units to a coin make the smallest amount 0.000000000000000001 ETH. The rows about
    // one wei depend on it.
    eth()->setConversion(1e18);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The window of the row before goes first, so that the new rate and wallet are met by a
        // fresh dialog alone.
        harness.reset();
        eth()->setFiatRate(row.rate);
        addWallet(row.unlocked);
        openDialog(eth());
        SendDialogModel *m = model();
        ASSERT_NE(m, nullptr);
        // The unit is switched while the field is empty, so the text typed next counts as fiat.
        // Switching afterwards would convert it.
        if (row.fiat)
            m->toggleUnit();
        if (!row.amount.isEmpty())
            typeInto(QStringLiteral("sendAmountField"), row.amount);
        if (!row.address.isEmpty())
            typeInto(QStringLiteral("sendAddressField"), row.address);
        // The model and the button are both checked, because the button could be wired to
        // something other than the model's verdict.
        EXPECT_EQ(m->continueEnabled(), row.enabled);
        EXPECT_EQ(ui().actionEnabled(QStringLiteral("sendContinue")), row.enabled);
        EXPECT_EQ(m->warningText(), row.warning);
        EXPECT_EQ(shown(QStringLiteral("sendWarning")), !row.warning.isEmpty());
        EXPECT_EQ(m->continueCaption(), row.unlocked ? QStringLiteral("Continue") : QStringLiteral("Unlock and continue"));
        EXPECT_EQ(shown(QStringLiteral("sendAvailable")), row.unlocked);
    }
}

TEST_F(SendDesktopTest, ABalanceNoDoubleHoldsIsWeighedToTheWeiAndAnUnquotableFeeSaysWhy)
{
    auto wallet = addWallet(true);
    eth()->setConversion(1e18);
    // 0.099999999999999999 ETH, whose figure reads 0.1.
    getAccountFromCurrentWallet(Chains::Ethereum, wallet)->setExactBalance(QStringLiteral("99999999999999999"), 0.1);
    openDialog(eth(), std::nullopt, kBobFirst);
    SendDialogModel *m = model();
    typeInto(QStringLiteral("sendAmountField"), QStringLiteral("0.1"));
    EXPECT_EQ(ui().text(QStringLiteral("sendWarning")), QStringLiteral("Amount is greater than balance"));
    EXPECT_FALSE(m->continueEnabled()) << "1 wei above the balance";
    typeInto(QStringLiteral("sendAmountField"), QStringLiteral("0.099999999999999999"));
    EXPECT_FALSE(shown(QStringLiteral("sendWarning")));

    // The whole balance leaves nothing for the fee, which the node will not quote: the step says so.
    fee.clear();
    toConfirmation();
    // A single refused quote is enough for the message. It names the missing coin in place of the
    // text the fake threw, and Confirm stays disabled because there is no fee.
    ASSERT_TRUE(ui().waitUntil([this] { return quotes == 1 && shown(QStringLiteral("transactionFeeFailure")); }));
    EXPECT_EQ(ui().text(QStringLiteral("transactionFeeFailure")), QStringLiteral("Not enough ETH to pay the network fee"));
    EXPECT_FALSE(ui().actionEnabled(QStringLiteral("transactionConfirm")));
    EXPECT_FALSE(shown(QStringLiteral("transactionFee")));
    shots(QStringLiteral("send-confirm-no-fee"));
}

// The line that says what can be sent never says more: 1999.999999 ADA read "2000.0 ADA available"
// and 2000 was refused as more than the balance. Cut toward zero as the shortcuts write it, the
// figure shown is one the form takes, in coin and in fiat.
TEST_F(SendDesktopTest, TheAvailableLineNeverExceedsWhatCanBeSent)
{
    auto wallet = addWallet(true);
    const ChainDataStructPtr ada = getSupportedChainfromId(Chains::Cardano, coins);
    ada->setConversion(1e6).setFiatRate(0.45);
    // With 1e6 base units to a coin, 1999999999 of them are 1999.999999 ADA. Cut after five
    // decimals this reads 1999.99999, whereas rounding would give 2000.
    getAccountFromCurrentWallet(Chains::Cardano, wallet)->setExactBalance(QStringLiteral("1999999999"), 1999.999999);
    // Bob's Ethereum address serves here because the check fake looks only at the leading 0x.
    openDialog(ada, std::nullopt, kBobFirst);
    EXPECT_EQ(ui().text(QStringLiteral("sendAvailable")), QStringLiteral("1999.99999 ADA available"));
    typeInto(QStringLiteral("sendAmountField"), QStringLiteral("1999.99999"));
    EXPECT_FALSE(shown(QStringLiteral("sendWarning"))) << "the figure shown is refused";
    typeInto(QStringLiteral("sendAmountField"), QStringLiteral("2000"));
    EXPECT_EQ(ui().text(QStringLiteral("sendWarning")), QStringLiteral("Amount is greater than balance"));

    // In fiat: 899.99999955 is worth "$899.99", never "$900".
    ASSERT_TRUE(ui().click(QStringLiteral("sendUnitToggle")));
    settle();
    EXPECT_EQ(ui().text(QStringLiteral("sendAvailable")), QStringLiteral("$899.99 USD available"));
    typeInto(QStringLiteral("sendAmountField"), QStringLiteral("899.99"));
    EXPECT_FALSE(shown(QStringLiteral("sendWarning"))) << "the value shown is refused";
}

// An account stored before balances kept their base units: its figure (0.1) lies one wei above
// what it holds, so it is read again before the amount is weighed, on opening and before Continue.
TEST_F(SendDesktopTest, AnAccountWithoutBaseUnitsIsReadAgainBeforeTheAmountIsWeighed)
{
    auto wallet = addWallet(true);
    eth()->setConversion(1e18);
    const auto held = getAccountFromCurrentWallet(Chains::Ethereum, wallet);
    // Sets the figure alone and leaves the base units without a value, which is what marks the
    // account as one to be read again.
    held->setBalance(0.1);
    QList<Chains> reads;
    corvane::async::AsyncResult<bool> node;
    // Both reads of this test wait for the same answer, node, so one setValue releases them
    // together. The exact balance is set before the state announces a change, so that whoever
    // listens weighs the amount against the new value.
    SendDesktopServices::current().updateBalance = [this, &reads, held, node](ChainDataStruct chain) -> QCoro::Task<> {
        reads << *chain.id();
        co_await node;
        held->setExactBalance(QStringLiteral("99999999999999999"), 0.1);
        state->update();
    };
    openDialog(eth(), std::nullopt, kBobFirst);
    SendDialogModel *m = model();
    EXPECT_EQ(reads, QList<Chains>{Chains::Ethereum}) << "read again as the asset was chosen";
    typeInto(QStringLiteral("sendAmountField"), QStringLiteral("0.1"));
    // While the read is under way the figure 0.1 is all there is to compare with, and 0.1 is not
    // above it, so Continue is offered for now.
    ASSERT_TRUE(ui().waitUntil([m] { return m->continueEnabled(); })) << "the figure shown, until the read ends";

    // Continue waits for the read, then weighs the amount against what the chain holds.
    ASSERT_TRUE(ui().click(QStringLiteral("sendContinue")));
    settle();
    // The first read has not answered, and Continue starts another one and waits for it.
    EXPECT_EQ(reads.size(), 2);
    node.setValue(true);
    ASSERT_TRUE(ui().waitUntil([&] { return held->balanceBaseUnits().has_value(); }));
    settle();
    // After the answer the account holds 0.099999999999999999 ETH. The pending Continue must
    // therefore end at the form with the warning and not go on to the password.
    EXPECT_EQ(m->step(), SendDialogModel::Form) << "1 wei above the balance";
    EXPECT_EQ(ui().text(QStringLiteral("sendWarning")), QStringLiteral("Amount is greater than balance"));
    EXPECT_FALSE(m->continueEnabled());
    typeInto(QStringLiteral("sendAmountField"), QStringLiteral("0.099999999999999999"));
    ASSERT_TRUE(ui().click(QStringLiteral("sendContinue")));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("confirmPasswordFieldInput")));
    EXPECT_EQ(reads.size(), 2) << "no read once the base units are known";
}

// Why Confirm stays disabled reads at 4.5:1 on the drawn confirmation, in both themes (it was
// drawn in the plain error red: 3.8:1).
TEST_F(SendDesktopTest, TheFeeFailureReadsInBothThemes)
{
    addWallet(true);
    openDialog(eth(), std::nullopt, kBobFirst);
    // The whole balance of 1 ETH, with a quote that fails, brings up the message whose colours are
    // measured here.
    typeInto(QStringLiteral("sendAmountField"), QStringLiteral("1"));
    fee.clear();
    toConfirmation();
    ASSERT_TRUE(ui().waitUntil([this] { return shown(QStringLiteral("transactionFeeFailure")); }));
    for (const auto mode : {CorvaneTheme::Light, CorvaneTheme::Dark}) {
        SCOPED_TRACE(mode == CorvaneTheme::Dark ? "dark" : "light");
        CorvaneTheme::instance()->setThemeMode(mode);
        settle();
        // The contrast is measured on the pixels of the drawn window, so the background that
        // really lies behind the text counts too.
        contrast::expectReadable(ui().window()->grabWindow(), ui().find(QStringLiteral("transactionFeeFailure")));
    }
    // The theme is one instance for the whole process, so later tests would otherwise be drawn in
    // the dark theme.
    CorvaneTheme::instance()->setThemeMode(CorvaneTheme::Light);
}

// A warning that comes or goes while the user fills the form moves no field: a dialog that
// re-centred on its new height sent the next click onto the card's padding, and what was typed
// next into the field before.
TEST_F(SendDesktopTest, AWarningMovesNoFieldOfTheForm)
{
    addWallet(true);
    openDialog(eth());
    const QStringList fields{QStringLiteral("sendAmountField"), QStringLiteral("sendAddressField"), QStringLiteral("sendMemoField")};
    // Gives the place of each field in the window. A field that is not found gives an empty
    // rectangle, so its absence shows as a difference from the places noted before.
    const auto places = [&] {
        QList<QRectF> rects;
        for (const QString &name : fields) {
            QQuickItem *field = ui().find(name);
            rects << (field ? field->mapRectToScene(QRectF(0, 0, field->width(), field->height())) : QRectF());
        }
        return rects;
    };
    ASSERT_TRUE(ui().pointAndClick(QStringLiteral("sendAmountField")));
    // The places are taken with the first field in focus and no warning shown, and each later
    // state is compared with these.
    const QList<QRectF> before = places();
    const qreal dialogHeight = ui().find(QStringLiteral("sendDialog"))->height();

    struct Step
    {
        const char *field;
        const char *text;
        bool warns;
    };
    // Each warning is cleared before the next one is caused, so it has a single cause: 2 is above
    // the 1 ETH held, 0.5 is within it, "nope" is no address, and the last line is Bob's first
    // one.
    const Step steps[] = {
        {"sendAmountField", "2", true},             // above the balance
        {"sendAmountField", "0.5", false},          // within it
        {"sendAddressField", "nope", true},         // not an address
        {"sendAddressField", "0xb0b0000000000000000000000000000000000001", false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(std::string(step.field) + " " + step.text);
        typeInto(QString::fromLatin1(step.field), QString::fromLatin1(step.text));
        ASSERT_EQ(shown(QStringLiteral("sendWarning")), step.warns);
        // The dialog does grow when a warning appears. The check after this one shows that the
        // growth leaves the fields where they were.
        if (step.warns)
            EXPECT_GT(ui().find(QStringLiteral("sendDialog"))->height(), dialogHeight) << "the warning takes room";
        EXPECT_EQ(places(), before);
        // A press where the next field was drawn lands in it.
        const QRectF memo = before[2];
        // The press goes to the place noted before any warning. Had the form moved, it would land
        // on the padding or on another field, and the memo would not get the focus.
        QTest::mouseClick(ui().window(), Qt::LeftButton, Qt::NoModifier, memo.center().toPoint());
        ui().processEvents(20);
        EXPECT_TRUE(ui().find(QStringLiteral("sendMemoField"))->hasActiveFocus());
    }
    shots(QStringLiteral("send-form-settled"));
}

// 9999.693010356011720924 once showed as "99.693010356011720924", a number 100 times smaller.
TEST_F(SendDesktopTest, ALongAmountShowsItsBeginning)
{
    addWallet(true);
    openDialog(eth());
    expectLongAmountShowsItsBeginning(ui(), QStringLiteral("sendAmountField"));
}

TEST_F(SendDesktopTest, TheAmountFieldReadsACommaAsThePointAndRefusesAPasteWhole)
{
    addWallet(true);
    openDialog(eth());
    expectAmountFieldRule(ui(), QStringLiteral("sendAmountField"));
    // The shared rule check leaves 1.25 in the field. The model must give the same number that the
    // field shows.
    EXPECT_EQ(model()->sendAmount(), QStringLiteral("1.25"));
    // What the confirmation step is handed: the digits typed, not the nearest double.
    typeInto(QStringLiteral("sendAmountField"), QStringLiteral("0.123456789012345678"));
    EXPECT_EQ(model()->sendAmount(), QStringLiteral("0.123456789012345678"));
    // The smallest amount follows from the conversion, so it is set before an amount of 0.9 wei is
    // typed.
    eth()->setConversion(1e18);
    typeInto(QStringLiteral("sendAmountField"), QStringLiteral("0.0000000000000000009"));
    EXPECT_EQ(ui().text(QStringLiteral("sendWarning")), QStringLiteral("The amount must be at least 0.000000000000000001 ETH"));
    shots(QStringLiteral("send-form-minimum"));
}

TEST_F(SendDesktopTest, OnlyTheLatestAddressCheckForTheFieldAndAssetApplies)
{
    addWallet(true);
    openDialog(eth());
    SendDialogModel *m = model();
    // The amount is valid from the start, so that the address check alone decides whether Continue
    // is enabled.
    typeInto(QStringLiteral("sendAmountField"), QStringLiteral("0.1"));
    holdChecks = true;
    typeInto(QStringLiteral("sendAddressField"), QStringLiteral("0xold"));
    ASSERT_EQ(pendingChecks.size(), 1u);
    typeInto(QStringLiteral("sendAddressField"), kBobFirst);
    ASSERT_EQ(pendingChecks.size(), 2u);
    // The newer check, for Bob's address, is answered first and accepted. The older one, for
    // 0xold, answers false afterwards and must not overturn it.
    pendingChecks[1].setValue(true);
    ASSERT_TRUE(ui().waitUntil([m] { return m->validAddress() == true; }));
    // The older check answers last: it is dropped.
    pendingChecks[0].setValue(false);
    settle();
    EXPECT_EQ(m->validAddress(), true);
    EXPECT_TRUE(m->continueEnabled());
    EXPECT_EQ(ui().text(QStringLiteral("sendToAlias")), QStringLiteral("Bob"));

    // A verdict belongs to the text it checked: an edit makes it pending again.
    ASSERT_TRUE(ui().type(QStringLiteral("sendAddressField"), kBobSecond));
    EXPECT_FALSE(m->validAddress().has_value());
    EXPECT_FALSE(m->continueEnabled());

    // A check started for one asset that answers after a change of asset is dropped.
    ui().advance(120);
    ASSERT_EQ(pendingChecks.size(), 3u);
    // The third check was started for Ethereum. Going back empties the address and Bitcoin is
    // chosen, so the positive answer below fits neither the asset nor the text that the form now
    // has.
    m->backToList();
    run(m->chooseAsset(cvhandle::wrap(coins[2])));
    ui().advance(200);
    pendingChecks[2].setValue(true);
    settle();
    EXPECT_FALSE(m->validAddress().has_value());
    EXPECT_FALSE(m->continueEnabled());
}

TEST_F(SendDesktopTest, WrongPasswordKeepsTheStepAndLeavesNoTemporaryPassword)
{
    addWallet(true);
    openDialog(eth(), 0.2, kBobFirst);
    SendDialogModel *m = model();
    ASSERT_TRUE(ui().waitUntil([m] { return m->continueEnabled(); }));
    ASSERT_TRUE(ui().click(QStringLiteral("sendContinue")));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("confirmPasswordFieldInput")));
    ASSERT_TRUE(ui().type(QStringLiteral("confirmPasswordFieldInput"), QStringLiteral("wrong")));
    ui().advance(600);
    settle();
    ASSERT_TRUE(ui().click(QStringLiteral("confirmButton")));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("okButton")));
    EXPECT_EQ(passwordsTried, QStringList{QStringLiteral("wrong")});
    EXPECT_TRUE(state->tempPassword().isEmpty()) << "cleared right after the check, also when wrong";
    EXPECT_EQ(m->step(), SendDialogModel::Password);
    EXPECT_TRUE(m->mnemonic().isEmpty());
    // The wrong password stays in the field so that the user can correct it.
    EXPECT_EQ(m->confirmPasswordModel()->passwordTextController()->text(), QStringLiteral("wrong"));
    shots(QStringLiteral("send-password-invalid"));
    ASSERT_TRUE(ui().click(QStringLiteral("okButton")));
    settle();
    EXPECT_EQ(m->step(), SendDialogModel::Password);

    // Back to the form, then a failed send: the form again with every field kept.
    m->stepBackToForm();
    ASSERT_TRUE(ui().click(QStringLiteral("sendContinue")));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("confirmPasswordFieldInput")));
    ASSERT_TRUE(ui().type(QStringLiteral("confirmPasswordFieldInput"), QStringLiteral("right")));
    ui().advance(600);
    ASSERT_TRUE(ui().click(QStringLiteral("confirmButton")));
    ASSERT_TRUE(ui().waitUntil([m] { return m->step() == SendDialogModel::Confirm; }));
    // Set after the password step and before Confirm, so the send that follows is the one that
    // fails.
    sendError = QStringLiteral("insufficient funds for gas");
    confirmSend();
    ASSERT_TRUE(ui().waitUntil([m] { return m->step() == SendDialogModel::Form; }));
    EXPECT_EQ(m->step(), SendDialogModel::Form);
    EXPECT_EQ(lastToast().title, QStringLiteral("Failure!"));
    EXPECT_EQ(lastToast().description, QStringLiteral("insufficient funds for gas"));
    // A failed send costs the user nothing typed: amount, address and matched contact are as they
    // were, and Continue can be pressed again without an edit.
    EXPECT_EQ(m->amountTFTextController()->text(), QStringLiteral("0.2"));
    EXPECT_EQ(m->addressText(), kBobFirst);
    EXPECT_TRUE(m->hasContact());
    EXPECT_FALSE(*dialogDone);
    EXPECT_TRUE(m->mnemonic().isEmpty()) << "a failed send takes the phrase with it";
    // The refresh belongs to a payment that went out. A failed one must not cause it.
    EXPECT_TRUE(refreshedAfterSend.isEmpty());

    // The password step again: an empty field under a disabled button.
    ASSERT_TRUE(ui().click(QStringLiteral("sendContinue")));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("confirmPasswordFieldInput")));
    settle();
    EXPECT_EQ(ui().text(QStringLiteral("confirmPasswordFieldInput")), QString());
    EXPECT_FALSE(ui().actionEnabled(QStringLiteral("confirmButton")));
}

// While the send runs the dialog stays, whatever the user clicks or presses; its outcome is
// reported as Confirm sent it, also when the dialog is gone by the time the node answers.
TEST_F(SendDesktopTest, TheDialogStaysWhileItsSendRunsAndItsOutcomeOutlivesIt)
{
    addWallet(true);
    openDialog(eth(), 0.5, kBobFirst);
    SendDialogModel *m = model();
    toConfirmation();
    corvane::async::AsyncResult<SendResultStruct> held;
    // The queued answer has no value yet, so the send that Confirm starts stays under way until
    // setValue is called further down.
    heldSends.push_back(held);
    confirmSend();
    ASSERT_TRUE(ui().waitUntil([m] { return m->transactionInfoModel() && m->transactionInfoModel()->isSending(); }));
    shots(QStringLiteral("send-processing"));
    // A point near the corner of the window lies outside the dialog. A press there closes the
    // dialog at other times, as the test of the count-down shows, and while a payment is under way
    // neither it nor Escape may do so.
    QTest::mouseClick(ui().window(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::keyClick(ui().window(), Qt::Key_Escape);
    ui().advance(400);
    settle();
    EXPECT_TRUE(shown(QStringLiteral("sendDialog")));
    EXPECT_FALSE(*dialogDone);

    // Closed all the same (the application may end it): the answer is still reported.
    CVRouter::instance()->closeFor(ui().find(QStringLiteral("sendDialog")));
    ASSERT_TRUE(ui().waitUntil([this] { return *dialogDone; }));
    SendResultStruct result;
    result.setHash(QStringLiteral("0xfeed"));
    held.setValue(result);
    // lastTransaction was cleared in SetUp, so it is tested for null until the report arrives.
    ASSERT_TRUE(ui().waitUntil([this] { return state->lastTransaction() && state->lastTransaction()->id() == "0xfeed"; }));
    const TransactionStructPtr sent = state->lastTransaction();
    EXPECT_DOUBLE_EQ(sent->amount(), 0.5);
    EXPECT_EQ(sent->to(), QStringList{kBobFirst});
    EXPECT_EQ(sent->chain(), Chains::Ethereum);
    EXPECT_EQ(lastToast().title, QStringLiteral("Transaction successful!"));
    EXPECT_EQ(lastToast().description, QStringLiteral("Sent 0.5 ETH to 0xb0b00...001"));
    EXPECT_EQ(refreshedAfterSend, QList<Chains>{Chains::Ethereum});
    // Closing the dialog and answering late must not lead to a second send.
    EXPECT_EQ(sends.size(), 1);
}

// The count-down ends with the step: once the user went back or closed the dialog there is no
// re-quote with the phrase and no repeated warning; going back also takes the phrase.
TEST_F(SendDesktopTest, LeavingTheConfirmationEndsItsCountDownAndItsPhrase)
{
    QStringList warnings;
    // Collects the balance warnings as they appear, since a toast may be gone again by the time
    // the test looks. An id without a toast gives null and is passed over.
    const auto watch = QObject::connect(ToastOverlayModel::instance(), &ToastOverlayModel::shown, [&warnings](int id) {
        auto *overlay = ToastOverlayModel::instance();
        if (const AlertToast *t = overlay->alertAt(overlay->indexOf(id)); t && t->title == "Not enough balance")
            warnings << t->description.value_or(QString());
    });
    // The overlay outlives the test while the handler writes to a local list. The guard is
    // declared after the list and so runs before the list is destroyed, also when an ASSERT leaves
    // the test early.
    const auto unwatch = qScopeGuard([watch] { QObject::disconnect(watch); });
    addWallet(true);
    fee = QStringLiteral("0.6"); // 0.5 of 1 ETH plus this fee: short after every quote
    openDialog(eth(), 0.5, kBobFirst);
    SendDialogModel *m = model();
    toConfirmation();
    ASSERT_TRUE(ui().waitUntil([this] { return quotes == 1; }));
    // A quote is renewed once within these 26 seconds. This shows that the count-down runs at all,
    // without which the silence checked below would prove nothing.
    ui().advance(26000);
    ASSERT_TRUE(ui().waitUntil([this] { return quotes == 2; })) << "the count-down runs on the step";
    settle();
    ASSERT_FALSE(warnings.isEmpty());
    const qsizetype warned = warnings.size();

    ASSERT_TRUE(ui().click(QStringLiteral("topBarLeft")));
    ASSERT_TRUE(ui().waitUntil([m] { return m->step() == SendDialogModel::Form; }));
    EXPECT_TRUE(m->mnemonic().isEmpty());
    // A full minute is more than twice the span that brought a new quote before. Neither the
    // number of quotes nor that of warnings may change during it.
    ui().advance(60000);
    settle();
    EXPECT_EQ(quotes, 2);
    EXPECT_EQ(warnings.size(), warned);

    // Again, then the dialog closes from the confirmation.
    toConfirmation();
    ASSERT_TRUE(ui().waitUntil([this] { return quotes == 3; }));
    settle();
    const qsizetype warnedAgain = warnings.size();
    // Nothing is being sent here, so a press outside the dialog closes it, unlike during a send.
    QTest::mouseClick(ui().window(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    ASSERT_TRUE(ui().waitUntil([this] { return *dialogDone; }));
    ui().advance(60000);
    settle();
    // The third quote is the one of the second visit to the step. None may follow once the dialog
    // is closed.
    EXPECT_EQ(quotes, 3);
    EXPECT_EQ(warnings.size(), warnedAgain);
    EXPECT_TRUE(sends.isEmpty());
}

// Broadcast but not mined within the wait, through the real send service over a scripted chain:
// reported as sent and pending with its link, never "Failure!", and a second press sends nothing.
TEST_F(SendDesktopTest, APendingSendIsReportedAsSentAndPressingTwiceSendsOnce)
{
    // Puts in a chain with the name the asset gets below as its factory name. The two have to
    // agree for the send to reach the script.
    pelko::test::installScriptedChains({"ethereum"});
    // Atomic, so that the count is right whichever thread runs the script.
    std::atomic<int> broadcasts{0};
    pelko::test::setSendScript([&broadcasts](const std::string &, const std::string &, const std::string &) -> std::string {
        ++broadcasts;
        throw chainlib::NotYetConfirmed("0xbeef", "Transaction 0xbeef was sent but not mined within 1 second; it may still "
                                                  "be confirmed later.");
    });
    eth()->setFactoryName(QStringLiteral("ethereum")).setConversion(1e18);
    // The fake of SetUp is removed, and the service's own send runs down to the script. This
    // brings the handling of NotYetConfirmed into the test.
    SendServices::current().makeTransaction = nullptr;
    QStringList titles;
    // All titles are kept and not just the last, because a failure reported first and then
    // followed by the pending toast would be wrong too.
    const auto watch = QObject::connect(ToastOverlayModel::instance(), &ToastOverlayModel::shown, [&titles](int id) {
        auto *overlay = ToastOverlayModel::instance();
        if (const AlertToast *t = overlay->alertAt(overlay->indexOf(id)))
            titles << t->title;
    });
    const auto unwatch = qScopeGuard([watch] { QObject::disconnect(watch); });
    // Links are written down and no browser opens. The opener is global and refers to this
    // fixture, so the guard below takes it away at the end of the test.
    corvane::setUrlOpener([this](const QUrl &url) {
        opened << url.toString();
        return true;
    });
    const auto noOpener = qScopeGuard([] { corvane::setUrlOpener({}); });

    addWallet(true);
    openDialog(eth(), 0.5, kBobFirst);
    SendDialogModel *m = model();
    toConfirmation();
    confirmSend();
    TransactionInfoModel *info = m->transactionInfoModel();
    // The second press goes straight to the model, past any disabled button, so the model itself
    // has to refuse it. The pointer is tested because the step may be gone already.
    if (info)
        info->confirm();
    ASSERT_TRUE(ui().waitUntil([this] { return *dialogDone; })) << shownToasts().join(" | ").toStdString();
    EXPECT_EQ(broadcasts, 1);
    EXPECT_FALSE(titles.contains(QStringLiteral("Failure!"))) << titles.join(" | ").toStdString();
    EXPECT_EQ(state->lastTransaction()->id(), QStringLiteral("0xbeef"));
    const ToastSeen toast = lastToast();
    EXPECT_EQ(toast.title, QStringLiteral("Transaction pending"));
    EXPECT_EQ(toast.description, QStringLiteral("Sent 0.5 ETH to 0xb0b00...001. Not confirmed yet (0xbeef): don't send it again."));
    EXPECT_EQ(refreshedAfterSend, QList<Chains>{Chains::Ethereum});
    shots(QStringLiteral("send-pending-toast"));
    auto *overlay = ToastOverlayModel::instance();
    // The newest toast is the last row. It has to carry the link although the payment is not
    // confirmed, so that the user can follow it.
    const AlertToast *alert = overlay->alertAt(overlay->rowCount() - 1);
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(alert->showViewDetails);
    // Runs the event loop until the action has ended, so the opener has been called when the next
    // line looks at its record.
    QCoro::waitFor(alert->viewDetailsAction());
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://etherscan.io/tx/0xbeef")});
}

// A second press never undoes the first. A double press on Continue opens the password step once
// and keeps it, with the form behind it: the second press lands beside the smaller step.
TEST_F(SendDesktopTest, ADoublePressOnContinueKeepsThePasswordStepAndTheForm)
{
    addWallet(true);
    openDialog(eth(), 0.5, kBobFirst);
    SendDialogModel *m = model();
    ASSERT_TRUE(ui().waitUntil([m] { return m->continueEnabled(); }));
    ASSERT_TRUE(ui().doubleClick(QStringLiteral("sendContinue"), 80));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("confirmPasswordFieldInput")));
    // Leaves time for anything the second press may have set off, such as a closing dialog, to
    // show before the checks.
    ui().advance(400);
    settle();
    EXPECT_FALSE(*dialogDone);
    ASSERT_TRUE(shown(QStringLiteral("sendDialog")));
    // The model is looked up again here. If the second press had closed the dialog and another had
    // opened, the old pointer would not tell.
    EXPECT_EQ(model()->step(), SendDialogModel::Password);
    EXPECT_EQ(model()->sendAmount(), QStringLiteral("0.5"));
}

// The home's Send: the dialog its first press opens is still open after the second, at the step it
// opened on; the second press, landing on it, chose nothing in it.
TEST_F(SendDesktopTest, ADoublePressOnTheHomesSendKeepsTheDialogOpen)
{
    addWallet(true);
    ASSERT_TRUE(ui().mountRoute(QStringLiteral("HomeDesktop"), 1280, 800));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("homeDesktopPage")));
    settle();
    // A value that is no step, so the comparison at the end cannot pass by chance if the dialog
    // never appeared between the two presses.
    int openedAt = -1;
    // The condition notes the step as soon as the dialog and its model exist, which is the state
    // the second press meets.
    ASSERT_TRUE(ui().doubleClick(QStringLiteral("homeSend"), 100, [&] {
        if (!shown(QStringLiteral("sendDialog")) || !model())
            return false;
        openedAt = model()->step();
        return true;
    }));
    ui().advance(400);
    settle();
    EXPECT_TRUE(shown(QStringLiteral("sendDialog")));
    ASSERT_TRUE(model());
    EXPECT_EQ(model()->step(), openedAt);
}

// A double press on an asset of the dialog's list chooses it and opens the form, and the form's
// fields under the pointer take nothing from the second press.
TEST_F(SendDesktopTest, ADoublePressInTheAssetListOpensTheFormAndNothingInIt)
{
    addWallet(true);
    ASSERT_TRUE(ui().mountRoute(QStringLiteral("HomeDesktop"), 1280, 800));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("homeDesktopPage")));
    settle();
    ASSERT_TRUE(ui().click(QStringLiteral("homeSend")));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("sendDialog")));
    settle();
    ASSERT_TRUE(model());
    // This test needs the list. A wallet with a default asset opens the form directly, and then
    // there is nothing here to test.
    if (model()->step() != SendDialogModel::AssetList)
        GTEST_SKIP() << "the wallet's default opens the form";
    QQuickItem *list = ui().find(QStringLiteral("sendAssetList"));
    ASSERT_TRUE(list);
    // The list's rows are its view's delegates: items under it, not its QObject children.
    QQuickItem *firstRow = nullptr;
    // Searches the visual tree down from the list. The walk is held in a std::function because a
    // lambda cannot call itself by name.
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        for (QQuickItem *child : item->childItems()) {
            if (child->objectName().startsWith(QStringLiteral("Key8p3_0_of_")) && child->isVisible())
                firstRow = child;
            walk(child);
        }
    };
    walk(list);
    ASSERT_TRUE(firstRow);
    // The count of user input tells whether a press was taken by something. Two presses must raise
    // it by one: the first chooses the asset and the second is swallowed, even if it would have
    // left no other trace.
    const int user = CVUserInput::instance()->count();
    ASSERT_TRUE(ui().doubleClickItem(firstRow, 100, [&] { return model()->step() == SendDialogModel::Form; }));
    ui().advance(400);
    settle();
    EXPECT_EQ(model()->step(), SendDialogModel::Form);
    EXPECT_EQ(CVUserInput::instance()->count(), user + 1) << "the second press reached something";
}

// A double press on Confirm posts once, and its second press, landing while the dialog closes,
// reaches nothing beneath: no coin page opens under the pointer.
TEST_F(SendDesktopTest, ADoublePressOnConfirmSendsOnceAndReachesNothingBeneath)
{
    addWallet(true);
    openDialog(eth(), 0.5, kBobFirst);
    toConfirmation();
    // Confirm has to be enabled before the double press, otherwise both presses could fall on a
    // disabled button and the test would show nothing.
    ASSERT_TRUE(ui().waitUntil([this] { return ui().actionEnabled(QStringLiteral("transactionConfirm")); }));
    settle();
    ASSERT_TRUE(ui().doubleClick(QStringLiteral("transactionConfirm"), 90));
    ASSERT_TRUE(ui().waitUntil([this] { return *dialogDone; }));
    ui().advance(400);
    settle();
    EXPECT_EQ(sends.size(), 1);
    // The route on top is still the home, so the second press did not go through the closing
    // dialog to a coin in the list beneath.
    EXPECT_EQ(CVRouter::instance()->topRouteName(), QStringLiteral("HomeDesktop"));
    EXPECT_FALSE(shown(QStringLiteral("sendDialog")));
}

// "View details" only where the chain has an explorer to show the transaction.
// The account's earlier payment is still held by the network: Continue stops before the password.
TEST_F(SendDesktopTest, APaymentStillPendingStopsContinueBeforeThePassword)
{
    const QString refusal = QStringLiteral(
        "A payment from this account is still waiting to be confirmed (0xab12\u2026cd34). Send again once it is confirmed.");
    heldPayment = refusal;
    addWallet(true);
    openDialog(eth(), 0.5, kBobFirst);
    SendDialogModel *m = model();
    ASSERT_TRUE(ui().waitUntil([m] { return m->continueEnabled(); }));
    ASSERT_TRUE(ui().click(QStringLiteral("sendContinue")));
    // The toast is searched for among all those shown, written as title, colon and text, so
    // another toast next to it does no harm.
    ASSERT_TRUE(ui().waitUntil(
        [&] { return shownToasts(QStringLiteral(": ")).contains(QStringLiteral("Payment on hold: ") + refusal); }))
        << shownToasts().join(" | ").toStdString();
    auto *overlay = ToastOverlayModel::instance();
    const AlertToast *hold = overlay->alertAt(overlay->count() - 1);
    ASSERT_NE(hold, nullptr);
    // The hold is drawn in the warning colour, because nothing has failed and the payment can be
    // made later.
    EXPECT_EQ(hold->color, CorvaneTheme::instance()->warning());
    shots(QStringLiteral("send-hold-desktop"));
    EXPECT_EQ(heldChecks, 1);
    EXPECT_EQ(m->step(), SendDialogModel::Form);
    EXPECT_FALSE(shown(QStringLiteral("confirmPasswordFieldInput")));
    EXPECT_TRUE(sends.isEmpty());

    heldPayment.reset();
    toConfirmation();
    // The second Continue asks anew and finds the account free. A refusal is not remembered from
    // one press to the next.
    EXPECT_EQ(heldChecks, 2);
}

// The held payments' toasts ("Payment sent again", "Payment on hold") leave the button pressed next
// in sight at each step of the dialog: they stood over the form's Continue for seconds.
TEST_F(SendDesktopTest, ToastsLeaveEachStepsNextButtonInSight)
{
    addWallet(true);
    openDialog(eth(), 0.5, kBobFirst);
    SendDialogModel *m = model();
    ASSERT_TRUE(ui().waitUntil([m] { return m->continueEnabled(); }));
    expectHeldPaymentToastsClearOf(ui(), {QStringLiteral("sendContinue")});
    shots(QStringLiteral("send-form-held-toasts"));

    // The toasts of the step before are cleared, so that each step is judged with its own and the
    // button pressed next is not covered by old ones.
    ToastOverlayModel::instance()->clear();
    ASSERT_TRUE(ui().click(QStringLiteral("sendContinue")));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("confirmPasswordFieldInput")));
    ASSERT_TRUE(ui().type(QStringLiteral("confirmPasswordFieldInput"), QStringLiteral("right")));
    ui().advance(600);
    expectHeldPaymentToastsClearOf(ui(), {QStringLiteral("confirmButton"), QStringLiteral("confirmPasswordFieldInput")});
    shots(QStringLiteral("send-password-held-toasts"));

    ToastOverlayModel::instance()->clear();
    ASSERT_TRUE(ui().click(QStringLiteral("confirmButton")));
    ASSERT_TRUE(ui().waitUntil([m] { return m->step() == SendDialogModel::Confirm; }));
    ASSERT_TRUE(ui().waitUntil([this] { return ui().actionEnabled(QStringLiteral("transactionConfirm")); }));
    expectHeldPaymentToastsClearOf(ui(), {QStringLiteral("transactionConfirm")});
    shots(QStringLiteral("send-confirm-held-toasts"));
}

// Beside a held payment no node shows, Continue asks first, over the dialog, whether this payment
// takes its place; Cancel keeps the form and frees the account, Continue goes to the password.
TEST_F(SendDesktopTest, BesideAHeldPaymentNoNodeShowsContinueAsksBeforeThePassword)
{
    using pelko::services::PaymentClaims;
    using pelko::services::PaymentKind;
    const QString words = QStringLiteral("0.25 ETH to 0x12345...678 (0xab12\u2026cd34)");
    // With words here and no refusal in heldPayment, Continue asks a question where a refusal
    // would have stopped it.
    heldReplaced = {words};
    addWallet(true);
    openDialog(eth(), 0.5, kBobFirst);
    SendDialogModel *m = model();
    ASSERT_TRUE(ui().waitUntil([m] { return m->continueEnabled(); }));
    ASSERT_TRUE(ui().click(QStringLiteral("sendContinue")));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("secondaryButton")));
    settle();
    EXPECT_EQ(ui().text(QStringLiteral("dialogTitle")), QStringLiteral("Replace a payment?"));
    EXPECT_EQ(ui().text(QStringLiteral("dialogMessage")),
              QStringLiteral("No node shows ") + words
                  + QStringLiteral(" yet. This payment takes its place: if this one confirms, that one will not arrive."));
    EXPECT_FALSE(shown(QStringLiteral("confirmPasswordFieldInput")));
    shots(QStringLiteral("send-replace-desktop"));
    ASSERT_TRUE(ui().click(QStringLiteral("secondaryButton")));
    // The question has to be gone before the form is checked, since its buttons lie over the
    // dialog until then.
    ASSERT_TRUE(ui().settleGone(QStringLiteral("secondaryButton")));
    settle();
    EXPECT_EQ(m->step(), SendDialogModel::Form);
    EXPECT_FALSE(shown(QStringLiteral("confirmPasswordFieldInput")));
    EXPECT_TRUE(shown(QStringLiteral("sendDialog")));
    // Claims the account for a swap to show that the cancelled question has let it go. The claim
    // is a temporary and ends with this statement, so the next Continue finds the account free
    // again.
    EXPECT_TRUE(PaymentClaims::roads().claim(Chains::Ethereum, kOwn, PaymentKind::swap)) << "the account is free";

    ASSERT_TRUE(ui().click(QStringLiteral("sendContinue")));
    ASSERT_TRUE(ui().settleFor(QStringLiteral("primaryButton")));
    settle();
    ASSERT_TRUE(ui().click(QStringLiteral("primaryButton")));
    ASSERT_TRUE(ui().settleFor(QStringLiteral("confirmPasswordFieldInput")));
    EXPECT_EQ(m->step(), SendDialogModel::Password);
    // The question comes up on the second Continue as well, since the cancelled one settled
    // nothing.
    EXPECT_EQ(heldChecks, 2);
    EXPECT_TRUE(sends.isEmpty());
}

// A hold the application cannot settle: Continue offers its way forward over the dialog, in one
// question that says what it risks. Letting go is told; the cancel of an EVM payment asks for the
// password over the dialog and shows the most it costs before it goes.
TEST_F(SendDesktopTest, AHoldWithAWayForwardIsOfferedOverTheDialog)
{
    using pelko::services::WayForward;
    const QString refusal = pelko::services::stuckText(QStringLiteral("0xab120000cd34"));
    const QString words = QStringLiteral("0.25 ETH to 0x12345...678 (0xab12\u2026cd34)");
    heldPayment = refusal;
    // The refusal says why the payment cannot go out, and this adds what can be done about it.
    // Letting go means that the application stops holding the account for the old payment.
    heldWayForward = WayForward{WayForward::Kind::letGo, Chains::Ethereum, Chains::Ethereum, kOwn,
                                QStringLiteral("0xab120000cd34"), words};
    QList<WayForward> letGone;
    auto &send = SendServices::current();
    send.letGo = [&letGone](WayForward w) { letGone << w; };
    QStringList asked;
    // The cancel asks for its password through the table of the confirmation services. The form's
    // own keystore fake is not used for it.
    send.getMnemonicFromKeystore = [](QString password) -> QCoro::Task<std::optional<QString>> {
        co_return password == QStringLiteral("right") ? std::optional(kPhrase) : std::nullopt;
    };
    // Notes whether the phrase arrived with the request for the fee. Together with the entry of
    // the cancel this also records the order: first the fee, then the cancel.
    send.getCancelFee = [&asked](WayForward, QString phrase) -> QCoro::Task<QString> {
        asked << QStringLiteral("fee ") + (phrase == kPhrase ? QStringLiteral("phrase") : QStringLiteral("?"));
        co_return QStringLiteral("0.00042");
    };
    // Records the fee it is handed, to show that the cancel goes out with the amount the user was
    // shown and agreed to.
    send.cancelHeldPayment = [&asked](WayForward, QString, QString fee) -> QCoro::Task<SendResultStruct> {
        asked << QStringLiteral("cancel ") + fee;
        SendResultStruct r;
        r.setHash(QStringLiteral("0xcancel0000beef"));
        co_return r;
    };
    addWallet(true);
    openDialog(eth(), 0.5, kBobFirst);
    SendDialogModel *m = model();
    ASSERT_TRUE(ui().waitUntil([m] { return m->continueEnabled(); }));
    ASSERT_TRUE(ui().click(QStringLiteral("sendContinue")));
    ASSERT_TRUE(ui().settleFor(QStringLiteral("primaryButton")));
    settle();
    EXPECT_EQ(ui().text(QStringLiteral("dialogTitle")), QStringLiteral("Payment on hold"));
    EXPECT_EQ(ui().text(QStringLiteral("dialogMessage")),
              refusal + QStringLiteral(" The outcome of ") + words
                  + QStringLiteral(" could not be proven for a long while: it may already have been paid, or may still "
                                   "arrive. You can let it go: its account is then free for new payments."));
    shots(QStringLiteral("send-way-forward-desktop"));
    ASSERT_TRUE(ui().click(QStringLiteral("primaryButton")));
    ASSERT_TRUE(ui().waitUntil([&] { return !letGone.isEmpty(); }));
    EXPECT_EQ(letGone.first().hash, QStringLiteral("0xab120000cd34"));
    // The toast begins with the payment's words, their first letter raised. These begin with the
    // digit 0, so here the text stays as it is.
    EXPECT_TRUE(shownToasts(QStringLiteral(": ")).contains(QStringLiteral("Payment let go: ") + words.left(1).toUpper()
                                                           + words.mid(1) + QStringLiteral(" is no longer held.")))
        << shownToasts().join(" | ").toStdString();
    EXPECT_EQ(m->step(), SendDialogModel::Form);
    EXPECT_TRUE(sends.isEmpty());

    // The fake answers with a copy of this member at each Continue, so the change takes effect on
    // the next press, with the same refusal and words.
    heldWayForward->kind = WayForward::Kind::cancel;
    ASSERT_TRUE(ui().click(QStringLiteral("sendContinue")));
    ASSERT_TRUE(ui().settleFor(QStringLiteral("primaryButton")));
    settle();
    EXPECT_EQ(ui().text(QStringLiteral("primaryButton")), QStringLiteral("Cancel it"));
    ASSERT_TRUE(ui().click(QStringLiteral("primaryButton")));
    ASSERT_TRUE(ui().settleFor(QStringLiteral("confirmPasswordFieldInput")));
    ASSERT_TRUE(ui().type(QStringLiteral("confirmPasswordFieldInput"), QStringLiteral("right")));
    ui().advance(600);
    settle();
    ASSERT_TRUE(ui().click(QStringLiteral("confirmButton")));
    // The next question has the same buttons as the one before, so its title is awaited and not a
    // button.
    ASSERT_TRUE(ui().waitUntil([&] { return ui().text(QStringLiteral("dialogTitle")) == QStringLiteral("Cancel the payment?"); }));
    settle();
    EXPECT_EQ(ui().text(QStringLiteral("dialogMessage")),
              QStringLiteral("The cancel costs at most 0.00042 ETH. Once it is confirmed, ") + words
                  + QStringLiteral(" can never arrive."));
    shots(QStringLiteral("send-cancel-fee-desktop"));
    ASSERT_TRUE(ui().click(QStringLiteral("primaryButton")));
    ASSERT_TRUE(ui().waitUntil([&] { return asked.size() == 2; }));
    // The extra parentheses keep the commas of the braced list from splitting the arguments of the
    // macro.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("fee phrase"), QStringLiteral("cancel 0.00042")}));
    EXPECT_TRUE(sends.isEmpty());
    EXPECT_TRUE(state->tempPassword().isEmpty());
}

// One payment per account at a time, in the desktop dialog: a swap of the account being made stops
// Continue before the password (and before the network is asked); from Continue until the dialog
// lets its phrase go, the dialog holds the account and a swap started meanwhile is refused,
// naming the send.
TEST_F(SendDesktopTest, ASendAndASwapFromOneAccountNeverRunTogether)
{
    using pelko::services::PaymentClaims;
    using pelko::services::PaymentKind;
    addWallet(true);
    openDialog(eth(), 0.5, kBobFirst);
    SendDialogModel *m = model();
    ASSERT_TRUE(ui().waitUntil([m] { return m->continueEnabled(); }));
    {
        // The claim lasts as long as this object, so the account is taken up to the end of the
        // block and free for the rest of the test.
        const auto swap = PaymentClaims::roads().claim(Chains::Ethereum, kOwn, PaymentKind::swap);
        ASSERT_TRUE(ui().click(QStringLiteral("sendContinue")));
        const QString refusal =
            QStringLiteral("Payment on hold: A swap from this account is being made right now. Try again once it is done.");
        ASSERT_TRUE(ui().waitUntil([&] { return shownToasts(QStringLiteral(": ")).contains(refusal); }))
            << shownToasts().join(" | ").toStdString();
        EXPECT_EQ(m->step(), SendDialogModel::Form);
        EXPECT_FALSE(shown(QStringLiteral("confirmPasswordFieldInput")));
        // The claim is tried before the held payments are looked up, so a refusal costs no
        // question to the network.
        EXPECT_EQ(heldChecks, 0);
    }
    // Tries to take the account the way a swap does and waits for the answer. A claim that is
    // granted ends when its result is dropped.
    const auto swapTry = [&] {
        return QCoro::waitFor(SendServices::current().claimAccount(*eth(), kOwn, PaymentKind::swap));
    };
    toConfirmation();
    const SendServices::AccountClaim during = swapTry();
    // The dialog has held the account since Continue, although nothing has been sent yet. An empty
    // claim with a refusal is how the second payment learns of it.
    EXPECT_FALSE(during.claim);
    EXPECT_EQ(during.refusal,
              QStringLiteral("A payment from this account is being sent right now. Try again once it is done."));
    confirmSend();
    ASSERT_TRUE(ui().waitUntil([&] { return *dialogDone; }));
    EXPECT_EQ(sends.size(), 1);
    EXPECT_TRUE(swapTry().claim) << "the dialog has let the account go";
}

TEST_F(SendDesktopTest, ViewDetailsOnlyWhereTheChainHasAnExplorer)
{
    for (const QString &prefix : {QStringLiteral("https://etherscan.io/tx/"), QString()}) {
        SCOPED_TRACE(prefix.toStdString());
        // The prefix is set before the dialog opens. Without one there is no address to build a
        // link from.
        eth()->setScannerPrefix(prefix);
        addWallet(true);
        openDialog(eth(), 0.5, kBobFirst);
        toConfirmation();
        confirmSend();
        ASSERT_TRUE(ui().waitUntil([this] { return *dialogDone; })) << shownToasts().join(" | ").toStdString() << quotes;
        auto *overlay = ToastOverlayModel::instance();
        const AlertToast *alert = overlay->alertAt(overlay->rowCount() - 1);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title, QStringLiteral("Transaction successful!"));
        EXPECT_EQ(alert->showViewDetails, !prefix.isEmpty());
        // The hash can be copied in both cases, which leaves a way to look the payment up where no
        // explorer is known.
        EXPECT_TRUE(alert->showCopy);
        // The window of this round goes before the next wallet and dialog are made.
        harness.reset();
    }
}

TEST_F(SendDesktopTest, LockedRoadUnlocksRefreshesAndConfirmsWithoutPassword)
{
    addWallet(false);
    openDialog(eth(), 0.5, kBobFirst);
    SendDialogModel *m = model();
    ASSERT_TRUE(ui().waitUntil([m] { return m->continueEnabled(); }));
    EXPECT_EQ(ui().text(QStringLiteral("sendContinue")), QStringLiteral("Unlock and continue"));
    EXPECT_FALSE(shown(QStringLiteral("sendAvailable")));

    // Dismissed sheet: the form stays and nothing is refreshed.
    unlockSucceeds = false;
    // Calls the model's action directly, as the button does, and settles. The fake unlock sheet
    // then answers false.
    run(m->continueAction());
    EXPECT_EQ(unlocks, 1);
    EXPECT_EQ(balanceRefreshes, 0);
    EXPECT_EQ(m->step(), SendDialogModel::Form);

    // A failed refresh: an error, the form stays.
    unlockSucceeds = true;
    failRefresh = true;
    run(m->continueAction());
    // The unlock has worked this time and the refresh was tried, but balances that could not be
    // read must not lead to a payment.
    EXPECT_EQ(balanceRefreshes, 1);
    EXPECT_EQ(m->step(), SendDialogModel::Form);
    EXPECT_EQ(lastToast().title, QStringLiteral("Failure!"));

    // Enough after the refresh: straight to the confirmation, no password.
    state->setIsUnlocked(false);
    failRefresh = false;
    run(m->continueAction());
    EXPECT_EQ(m->step(), SendDialogModel::Confirm);
    // The phrase came from the unlock itself, which is why no password is asked for a second time.
    EXPECT_EQ(m->mnemonic(), kPhrase);
    EXPECT_TRUE(passwordsTried.isEmpty());
    EXPECT_TRUE(swapOffers.isEmpty());
}

TEST_F(SendDesktopTest, LockedRoadOffersASwapWhenShortAndStopsWithoutAnAccount)
{
    addWallet(false);
    openDialog(eth(), 2.0, kBobFirst);
    SendDialogModel *m = model();
    // Continue is enabled for 2 ETH although the wallet holds 1, because a locked wallet's balance
    // is not weighed before the unlock.
    ASSERT_TRUE(ui().waitUntil([m] { return m->continueEnabled(); }));
    run(m->continueAction());
    // After the unlock and the refresh 2 is more than 1, so a swap is offered with the address,
    // the asset and the amount of the form, and the form stays.
    EXPECT_EQ(swapOffers, QStringList{kBobFirst + QStringLiteral(" Ethereum 2")});
    EXPECT_EQ(m->step(), SendDialogModel::Form);
    harness.reset();

    // No Ethereum account: the unlock does not add one here, so the road stops with a message.
    swapOffers.clear();
    // The second argument leaves out the Ethereum account, which comes to light only once the
    // wallet is unlocked.
    addWallet(false, false);
    openDialog(eth(), 0.5, kBobFirst);
    m = model();
    ASSERT_TRUE(ui().waitUntil([m] { return m->continueEnabled(); }));
    run(m->continueAction());
    EXPECT_EQ(m->step(), SendDialogModel::Form);
    EXPECT_EQ(lastToast().description, QStringLiteral("This wallet has no account for ETH"));
    EXPECT_TRUE(swapOffers.isEmpty());
    settle();
    // Unlocked now, still without the account: Continue stays disabled with the reason.
    EXPECT_FALSE(m->continueEnabled());
    EXPECT_EQ(m->warningText(), QStringLiteral("This wallet has no account for ETH"));
}

// A fiat amount becomes coins in decimal arithmetic, down to the asset's wei; that amount is the
// one confirmed and sent, with the memo and the fee on the confirmation.
TEST_F(SendDesktopTest, AFiatAmountIsConvertedExactlyAndConfirmedAsSent)
{
    // The conversion decides how many decimals the coin amount keeps: 1e18 gives eighteen.
    eth()->setConversion(1e18);
    struct Case
    {
        const char *fiat;
        const char *coins;
    };
    // At 3000 to the coin, 100 is 0.0333... without end and is cut at the eighteenth decimal. 0.3
    // is exactly 0.0001, and 1999.99 is 0.66666333... cut the same way.
    const Case cases[] = {
        {"100", "0.033333333333333333"}, // a double stops at 0.03333333333333333
        {"0.3", "0.0001"},                 // a double: 0.00009999999999999999
        {"1999.99", "0.666663333333333333"}, // a double: 0.6666633333333334
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fiat);
        sends.clear();
        addWallet(true);
        openDialog(eth(), std::nullopt, kBobFirst, QStringLiteral("rent"));
        SendDialogModel *m = model();
        ASSERT_TRUE(ui().click(QStringLiteral("sendUnitToggle")));
        settle();
        ASSERT_TRUE(m->isFiat());
        typeInto(QStringLiteral("sendAmountField"), QString::fromLatin1(c.fiat));
        EXPECT_EQ(m->sendAmount(), QString::fromLatin1(c.coins));
        toConfirmation();
        settle();
        // The total is the amount that goes to the recipient. The fee stands on a line of its own
        // and is not added.
        EXPECT_EQ(ui().text(QStringLiteral("transactionTotal")), QString::fromLatin1(c.coins) + QStringLiteral(" ETH"));
        EXPECT_EQ(ui().text(QStringLiteral("transactionMemo")), QStringLiteral("rent"));
        EXPECT_EQ(ui().text(QStringLiteral("transactionFee")), QStringLiteral("0.0004200000 ETH"));
        if (QLatin1String(c.fiat) == QLatin1String("100"))
            shots(QStringLiteral("send-confirm-fiat"));
        confirmSend();
        ASSERT_TRUE(ui().waitUntil([this] { return *dialogDone; }));
        // The same digits are compared in the form, on the confirmation and here in the send, so a
        // conversion made again on the way would be noticed.
        EXPECT_EQ(sends, QStringList{QString::fromLatin1(c.coins) + QLatin1Char(' ') + kBobFirst + QStringLiteral(" rent phrase")});
        harness.reset();
    }
}

// A memo longer than the field allows is never cut (a cut exchange memo can lose the funds): it
// stays whole and the form refuses it until the user changes it.
TEST_F(SendDesktopTest, AMemoLongerThan64IsRefusedWholeWhereverItComesFrom)
{
    const QString tooLong = QStringLiteral("THOR:SWAP:ETH.ETH:0x90F79bf6EB2c4f870365E785982E1f101E93b906:1/3/0");
    // Guards the example itself: at 66 characters it is over the limit of 64, and its first 64
    // characters then test the limit exactly.
    ASSERT_EQ(tooLong.size(), 66);
    const QString refusal = QStringLiteral("The memo can't be longer than 64 characters");
    // The three ways a memo gets into the field. Each could cut the text in a place of its own, so
    // each is tried.
    enum class From { Typed, Pasted, Opener };
    for (const From from : {From::Typed, From::Pasted, From::Opener}) {
        SCOPED_TRACE(int(from));
        addWallet(true);
        openDialog(eth(), 0.2, kBobFirst, from == From::Opener ? tooLong : QString());
        SendDialogModel *m = model();
        if (from == From::Typed) {
            typeInto(QStringLiteral("sendMemoField"), tooLong);
        } else if (from == From::Pasted) {
            clipboard.content = tooLong;
            ASSERT_TRUE(ui().click(QStringLiteral("sendMemoPaste")));
            settle();
        }
        // The address has to be valid first, so that the memo is the one reason left for a warning
        // and a disabled Continue.
        ASSERT_TRUE(ui().waitUntil([m] { return m->validAddress() == true; }));
        EXPECT_EQ(m->memoText(), tooLong);
        EXPECT_EQ(ui().text(QStringLiteral("sendMemoField")), tooLong);
        EXPECT_EQ(m->warningText(), refusal);
        EXPECT_FALSE(ui().actionEnabled(QStringLiteral("sendContinue")));
        if (from == From::Typed)
            shots(QStringLiteral("send-memo-too-long"));

        // At 64 it goes.
        typeInto(QStringLiteral("sendMemoField"), tooLong.left(64));
        EXPECT_TRUE(m->warningText().isEmpty());
        EXPECT_TRUE(ui().actionEnabled(QStringLiteral("sendContinue")));
        harness.reset();
    }
}

TEST_F(SendDesktopTest, APasteWithoutTextChangesNothing)
{
    addWallet(true);
    openDialog(eth());
    SendDialogModel *m = model();
    // An empty optional is a clipboard that holds no text. The paste must then leave the field
    // alone and start no check.
    clipboard.content.reset();
    run(m->pasteAddress());
    EXPECT_TRUE(m->addressText().isEmpty());
    EXPECT_TRUE(checked.isEmpty());
    clipboard.content = kBobSecond;
    run(m->pasteAddress());
    EXPECT_EQ(m->addressText(), kBobSecond);
    // A pasted address is checked at once. The clock is not moved here, so the check does not wait
    // out the delay that typing has.
    EXPECT_EQ(m->validAddress(), true);
}

// The scanner dialog as the homes' scan action opens it, fed a picture of a payment code.
TEST_F(SendDesktopTest, ScannerDialogLeavesTheFirstCodeAndCloses)
{
    addWallet(true);
    // The camera scanner is offered on this platform only, and SetUp has turned it off.
    state->setIsMac(true);
    ASSERT_TRUE(ui().mountRoute(QStringLiteral("HomeDesktop"), 1280, 800));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("homeDesktopPage")));
    // The dialog is loaded by the name of its file, and an empty address would mean that nothing
    // is registered under it.
    ASSERT_FALSE(homeSlotUrl(QStringLiteral("QrScannerDialogWidget.qml")).isEmpty());
    auto done = std::make_shared<bool>(false);
    corvane::async::runDetached([](std::shared_ptr<bool> flag) -> QCoro::Task<> {
        co_await HomeServices::current().runScanQr();
        *flag = true;
    }(done), corvane::async::logErrorSink(QStringLiteral("test: ")));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("scannerCamera")));
    EXPECT_TRUE(state->scanInProgress());
    settle();
    QQuickItem *dialog = ui().find(QStringLiteral("qrScannerDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->width(), 720);
    EXPECT_EQ(dialog->height(), 640);
    shots(QStringLiteral("send-scanner"));

    QQuickItem *camera = ui().find(QStringLiteral("scannerCamera"));
    auto *controller = camera->property("controller").value<QrScannerController *>();
    ASSERT_NE(controller, nullptr);
    // Stands in for the camera: the test pushes pictures into it, and the controller decodes them
    // as it would decode frames.
    ImageFrameSource source;
    camera->setProperty("frameSource", QVariant::fromValue<QObject *>(&source));
    // Without a camera here the first source never ran; the picture source starts as the camera would.
    controller->start();
    ASSERT_TRUE(ui().waitUntil([&] { return source.isRunning(); }));
    const QString code = QStringLiteral("ethereum:") + kBobFirst + QStringLiteral("?amount=0.25&memo=lunch");
    // The picture has the size of the view, so a position in the scan window is the same position
    // in the picture.
    QImage frame(controller->viewSize().toSize(), QImage::Format_RGB32);
    frame.fill(QColor(90, 90, 90));
    {
        // The painter ends with its block, so the drawing is complete before the picture is
        // pushed.
        QPainter p(&frame);
        p.drawImage(controller->scanWindow().topLeft() + QPointF(10, 10), renderQrCard(QSizeF(180, 180), code));
    }
    ASSERT_TRUE(source.push(frame));
    // The scan ends by itself with the first code that is read, without a press by the user.
    ASSERT_TRUE(ui().waitUntil([&] { return *done; }));
    const QrStructPtr qr = state->scannedQr();
    // The payment link has been taken apart: the scheme gives the asset, the path the address, and
    // the query the amount and the memo.
    EXPECT_EQ(qr->address(), kBobFirst);
    EXPECT_EQ(qr->chain(), Chains::Ethereum);
    EXPECT_DOUBLE_EQ(qr->amount(), 0.25);
    EXPECT_EQ(qr->memo(), QStringLiteral("lunch"));
    EXPECT_FALSE(state->scanInProgress());
    EXPECT_FALSE(source.isRunning()) << "the camera stops with the first code";
    // The opener is answered before the dialog has left the screen, so the clock is moved past the
    // router's leaving time before the item is looked for.
    ui().advance(CVRouter::kLeaveMs + 50);
    EXPECT_TRUE(ui().waitUntil([this] { return ui().find(QStringLiteral("qrScannerDialog")) == nullptr; }));
}

TEST_F(SendDesktopTest, ScannerDialogClosedByItsIconLeavesNoCodeAndTakesOneReportOnly)
{
    state->setIsMac(true);
    ASSERT_TRUE(ui().mountRoute(QStringLiteral("HomeDesktop"), 1280, 800));
    auto done = std::make_shared<bool>(false);
    corvane::async::runDetached([](std::shared_ptr<bool> flag) -> QCoro::Task<> {
        co_await HomeServices::current().runScanQr();
        *flag = true;
    }(done), corvane::async::logErrorSink(QStringLiteral("test: ")));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("qrScannerDialog")));
    QQuickItem *dialog = ui().find(QStringLiteral("qrScannerDialog"));
    auto *m = qobject_cast<QrScannerDialogModel *>(dialog->property("model").value<QObject *>());
    ASSERT_NE(m, nullptr);
    // Reports a code through the dialog's own "scanned", the way the camera part does, so no
    // picture is needed.
    ASSERT_TRUE(QMetaObject::invokeMethod(dialog, "scanned", Q_ARG(QVariant, QStringLiteral("0xplainaddress"))));
    EXPECT_FALSE(m->takeCode(QStringLiteral("ethereum:0xsecond"))) << "a report while closing is ignored";
    ASSERT_TRUE(ui().waitUntil([&] { return *done; }));
    EXPECT_EQ(state->scannedQr()->address(), QStringLiteral("0xplainaddress"));
    // A bare address names no asset, so the asset is left without a value and is not guessed.
    EXPECT_FALSE(state->scannedQr()->chain().has_value());

    // The close icon: nothing decoded.
    *done = false;
    corvane::async::runDetached([](std::shared_ptr<bool> flag) -> QCoro::Task<> {
        co_await HomeServices::current().runScanQr();
        *flag = true;
    }(done), corvane::async::logErrorSink(QStringLiteral("test: ")));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("qrScannerDialog")));
    settle();
    ASSERT_TRUE(ui().click(QStringLiteral("topBarRight")));
    ASSERT_TRUE(ui().waitUntil([&] { return *done; }));
    // The code of the first run must be gone too, or its address would be taken for the result of
    // a scan that was cancelled.
    EXPECT_TRUE(state->scannedQr()->address().isEmpty());
}

} // namespace

namespace {

// The desktop swap's address dialog: the recipient entry without memo or balance test, handing
// back the address alone.
TEST_F(SendDesktopTest, AddressDialogHandsBackTheAddressAloneAndRefusesTheOwnOne)
{
    addWallet(true);
    // The address panel has a service table of its own, which neither SetUp nor TearDown touches.
    // The test fills it here and empties it at its end.
    auto &entry = SendEntryServices::current();
    entry = SendEntryServices{};
    entry.validateAddress = [](QString address, ChainDataStructPtr) -> QCoro::Task<bool> {
        co_return address.startsWith(QStringLiteral("0x"));
    };
    ASSERT_TRUE(ui().mountRoute(QStringLiteral("HomeDesktop"), 1280, 800));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("homeDesktopPage")));
    int closes = 0;
    QJSEngine *js = ui().engine();
    // The account of the first asset belongs to the Ethereum handle above it. Its address is what
    // the panel compares with the one entered.
    const QVariantMap properties{{QStringLiteral("chain"), cvhandle::wrap(eth())},
                                 {QStringLiteral("account"), cvhandle::wrap(state->currentWallet()->accounts().first())}};
    CVPending *dialog = CVRouter::instance()->showDialog(
        homeSlotUrl(QStringLiteral("EnterAddressDesktopWidget.qml")), properties);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(ui().waitFor(QStringLiteral("enterAddressDesktop")));
    QQuickItem *view = ui().find(QStringLiteral("enterAddressDesktop"));
    EXPECT_EQ(view->width(), 680);
    // The opener's continue callback writes what it is handed into a recorder.
    QObject recorder;
    // Counted while the test runs; the dialog goes in the tear-down, after `closes`.
    QObject::connect(view, &QObject::destroyed, &recorder, [&] { ++closes; });
    // The recorder lives on the stack. Without this the script engine may take it for its own and
    // delete it when it collects garbage.
    QJSEngine::setObjectOwnership(&recorder, QJSEngine::CppOwnership);
    // Calling the outer function binds the recorder, and the inner function that it returns is the
    // callback. It writes the address into objectName, where the C++ side can read it.
    const QJSValue onContinue = js->evaluate(QStringLiteral("(function (r) { return function (a) { r.objectName = a; }; })"))
                                    .call({js->newQObject(&recorder)});
    view->setProperty("continueAction", QVariant::fromValue(onContinue));
    settle();
    EXPECT_EQ(ui().find(QStringLiteral("memoField")), nullptr) << "no memo here";

    ASSERT_TRUE(ui().type(QStringLiteral("addressField"), kOwn));
    // The wait is longer than in the desktop form's tests, to let the panel's own delay pass
    // before its verdict is looked for.
    ui().advance(250);
    ASSERT_TRUE(ui().waitUntil([this] { return ui().text(QStringLiteral("recipientWarning")) == QStringLiteral("The entered address is your address"); }));
    EXPECT_FALSE(ui().actionEnabled(QStringLiteral("recipientContinue")));
    shots(QStringLiteral("send-address-dialog-own"));

    ASSERT_TRUE(ui().type(QStringLiteral("addressField"), kBobFirst));
    ui().advance(250);
    ASSERT_TRUE(ui().waitUntil([this] { return ui().actionEnabled(QStringLiteral("recipientContinue")); }));
    EXPECT_EQ(ui().text(QStringLiteral("sendToAlias")), QStringLiteral("Bob"));
    ASSERT_TRUE(ui().click(QStringLiteral("recipientContinue")));
    // The recorder's name is empty until the callback has run, so a name that is there means the
    // address was handed over.
    ASSERT_TRUE(ui().settleUntil([&] { return !recorder.objectName().isEmpty(); }));
    EXPECT_EQ(recorder.objectName(), kBobFirst);
    EXPECT_EQ(closes, 0) << "the panel never closes its dialog itself";
    // The fake is taken out again, so that later tests start with the table's defaults.
    SendEntryServices::current() = SendEntryServices{};
}

} // namespace

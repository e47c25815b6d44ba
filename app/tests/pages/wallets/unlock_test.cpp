// The unlock sheet after a restart, its errors and its sequence, and the idle lock.

#include "wallets_fixture.h"

#include "custom_code/actions/secret_text.h"
#include "pages/onboarding/derivate_model.h"
#include "pages/wallets/unlock_bottom_sheet_model.h"

namespace {

// Opens the unlock sheet from C++ as its openers do; counts onUnlocked and keeps its phrase.
struct UnlockRun
{
    // Set after open() returns with either result, so a test waits on this flag and only then
    // reads unlocked; a closed sheet ends the wait too.
    bool finished = false;
    bool unlocked = false;
    int callbacks = 0;
    QString phrase;
    // This and the next flag are sampled inside the callback, since a check made after the run
    // could not show what was already true when onUnlocked was called.
    bool unlockedWhenCalled = false;
    bool sheetGoneWhenCalled = false;
};

// Both the callback and the detached coroutine write through run, so it has to outlive the sheet;
// the tests keep it on the stack and wait for finished before it goes out of scope.
void openUnlock(CVAppState *state, UnlockRun *run, bool setTempMnemonic = false)
{
    UnlockRequest request;
    request.setTempMnemonic = setTempMnemonic;
    request.onUnlocked = [run, state](QString phrase) -> QCoro::Task<> {
        ++run->callbacks;
        run->phrase = phrase;
        run->unlockedWhenCalled = state->isUnlocked();
        run->sheetGoneWhenCalled = CVRouter::instance()->topKind() == CVRouter::Page;
        co_return;
    };
    // The lambda captures nothing and takes the request and run as parameters: parameters live in
    // the coroutine frame, while captures would die with the temporary lambda at the end of this
    // statement, before the sheet is answered.
    corvane::async::runDetached([](UnlockRequest r, UnlockRun *out) -> QCoro::Task<> {
        out->unlocked = co_await UnlockBottomSheetModel::open(std::move(r));
        out->finished = true;
    }(std::move(request), run), corvane::async::logErrorSink({}));
}

// An ASSERT that fails in one of these helpers returns from the helper alone; the test goes on
// with its next line and may report follow-up failures.
class UnlockTest : public WalletsTest
{
protected:
    // Opens the sheet and waits until `ready` is shown.
    void openSheet(UnlockRun &run, const QString &ready = QStringLiteral("unlockPasswordFieldInput"),
                   bool setTempMnemonic = false)
    {
        openUnlock(state.get(), &run, setTempMnemonic);
        ASSERT_TRUE(settleFor(ready));
    }
    // Types the password and presses the button once its check has run.
    void unlockWith(const QString &password)
    {
        retype(QStringLiteral("unlockPasswordFieldInput"), password);
        // 250 ms is longer than the 200 ms the sheet waits after the last keystroke, so the press
        // meets a settled field. Tests about an earlier press click by themselves instead.
        ui().advance(250);
        ASSERT_TRUE(ui().click(QStringLiteral("unlockButton")));
    }
    // A stored wallet "Main" (phrase A, password A) after a restart, on the phone layout.
    void restartedWithMain()
    {
        addWallet(QStringLiteral("Main"), kPasswordA, kPhraseA);
        restart();
        mount(390);
    }
};

} // namespace

TEST_F(UnlockTest, UnlockAfterRestartEmptyWrongRightAndAnUnreadableStore)
{
    restartedWithMain();
    // Without a locked start, the later checks that the state is unlocked would prove nothing.
    ASSERT_FALSE(state->isUnlocked());
    UnlockRun run;
    openSheet(run, QStringLiteral("unlockButton"));
    EXPECT_EQ(text(QStringLiteral("unlockButton")), QStringLiteral("Continue to Main"));
    EXPECT_EQ(text(QStringLiteral("unlockTitle")), QStringLiteral("Welcome back!"));
    shot(QStringLiteral("unlock"));

    struct Case { const char *name; QString typed; QString error; };
    const Case cases[] = {
        {"empty", QString(), UnlockBottomSheetModel::kEmptyPassword},
        {"wrong", QStringLiteral("Wrong1!x"), UnlockBottomSheetModel::kWrongPassword},
    };
    // Each round ends with the error gone and the field empty, so the next case starts as the
    // first did. The empty case relies on this, as it types nothing.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.typed.isEmpty())
            retype(QStringLiteral("unlockPasswordFieldInput"), c.typed);
        ui().advance(250);
        ASSERT_TRUE(ui().click(QStringLiteral("unlockButton")));
        ASSERT_TRUE(settleUntil([&] { return text(QStringLiteral("errorLineText")) == c.error; }));
        shot(QStringLiteral("unlock-error-%1").arg(QLatin1String(c.name)));
        // With an empty or wrong password the button stays off while the verdict shows; the
        // unreadable store further down leaves it on.
        EXPECT_FALSE(buttonEnabled(QStringLiteral("unlockButton")));
        EXPECT_EQ(text(QStringLiteral("unlockPasswordFieldInput")), QString()); // the field is emptied
        EXPECT_FALSE(state->isUnlocked());
        EXPECT_EQ(run.callbacks, 0);
        // Typing clears the error 200 ms after the last keystroke.
        retype(QStringLiteral("unlockPasswordFieldInput"), QStringLiteral("x"));
        // 150 ms is short of the 200 ms wait, so the error must still show; the next 100 ms bring
        // the total to 250 ms, and it must be gone.
        ui().advance(150);
        EXPECT_TRUE(ui().find(QStringLiteral("unlockError")));
        ui().advance(100);
        EXPECT_FALSE(ui().find(QStringLiteral("unlockError")));
        EXPECT_TRUE(buttonEnabled(QStringLiteral("unlockButton")));
        retype(QStringLiteral("unlockPasswordFieldInput"), QString());
    }
    // Failed attempts must not leave a biometric copy behind.
    EXPECT_TRUE(biometrics.entries.isEmpty());

    // A press right after the last keystroke (the text emptied): the verdict stays until the user
    // types again.
    {
        // This is the empty case, so c.typed is an empty string and the second retype removes the
        // x again.
        const Case &c = cases[0];
        retype(QStringLiteral("unlockPasswordFieldInput"), QStringLiteral("x"));
        retype(QStringLiteral("unlockPasswordFieldInput"), c.typed);
        // There is no advance before this press, so the wait started by the keystrokes is still
        // running when the verdict appears.
        ASSERT_TRUE(ui().click(QStringLiteral("unlockButton")));
        ASSERT_TRUE(settleUntil([&] { return text(QStringLiteral("errorLineText")) == c.error; }));
        // 400 ms is twice the wait, so a clearing left over from the keystrokes would have removed
        // the verdict by now.
        ui().advance(400);
        EXPECT_EQ(text(QStringLiteral("errorLineText")), c.error);
        EXPECT_TRUE(ui().find(QStringLiteral("unlockError")));
        retype(QStringLiteral("unlockPasswordFieldInput"), QString());
        ui().advance(250);
    }

    // A store that cannot be read: its own error, the button offers a retry, nothing unlocks.
    store.available = false;
    // The password is the right one, so the failure can come from the store alone.
    unlockWith(kPasswordA);
    ASSERT_TRUE(settleUntil([&] { return text(QStringLiteral("errorLineText")) == UnlockBottomSheetModel::kUnreadableStore; }));
    EXPECT_EQ(text(QStringLiteral("unlockButton")), QStringLiteral("Try again"));
    EXPECT_TRUE(buttonEnabled(QStringLiteral("unlockButton")));
    EXPECT_FALSE(ui().find(QStringLiteral("unlockBusy")));
    EXPECT_FALSE(state->isUnlocked());
    shot(QStringLiteral("unlock-error-store"));

    // The retry with the store back: unlocked, closed, then onUnlocked once with the phrase.
    store.available = true;
    // Nothing is typed again before the retry. The password must have survived the store error,
    // unlike after a wrong password, where the field is emptied.
    ASSERT_TRUE(ui().click(QStringLiteral("unlockButton")));
    ASSERT_TRUE(settleUntil([&] { return run.finished; }));
    EXPECT_TRUE(run.unlocked);
    EXPECT_TRUE(state->isUnlocked());
    // The count covers the whole run: four failed presses (empty, wrong, empty again, unreadable
    // store) and the one that unlocked.
    EXPECT_EQ(run.callbacks, 1);
    EXPECT_EQ(run.phrase, kPhraseA);
    EXPECT_TRUE(run.unlockedWhenCalled);
    EXPECT_TRUE(run.sheetGoneWhenCalled);
    EXPECT_EQ(balanceCalls, 1);
    EXPECT_EQ(syncCalls, 0); // cloud sync is off for this wallet
    EXPECT_EQ(priceCalls, 0);
    EXPECT_TRUE(state->tempMnemonic().isEmpty()); // setTempMnemonic false
    // The router had already dropped the sheet when the callback ran; its item gets another 400 ms
    // to leave the window.
    ui().advance(400);
    EXPECT_FALSE(ui().find(QStringLiteral("unlockSheet")));
}

// After a wrong password the field is emptied and the verdict shows; the next password, submitted
// by the send key or the button right after its last key, is the one tried.
TEST_F(UnlockTest, APasswordSubmittedRightAfterTypingIsTried)
{
    restartedWithMain();
    // Both rounds share one restart and one mounted window, so each must end locked and with its
    // sheet gone before the next opens.
    for (const bool byEnter : {true, false}) {
        SCOPED_TRACE(byEnter ? "Enter" : "button");
        UnlockRun run;
        openSheet(run);
        unlockWith(QStringLiteral("Wrong1!x"));
        ASSERT_TRUE(settleUntil([&] { return text(QStringLiteral("errorLineText")) == UnlockBottomSheetModel::kWrongPassword; }));
        EXPECT_FALSE(buttonEnabled(QStringLiteral("unlockButton")));
        retype(QStringLiteral("unlockPasswordFieldInput"), kPasswordA);
        ui().advance(50); // well within the 200 ms wait: the verdict still shows
        EXPECT_TRUE(ui().find(QStringLiteral("unlockError")));
        // The new text alone turns the button back on; it does not wait for the verdict to clear.
        EXPECT_TRUE(buttonEnabled(QStringLiteral("unlockButton")));
        if (byEnter)
            QTest::keyClick(ui().window(), Qt::Key_Return);
        else
            ASSERT_TRUE(ui().click(QStringLiteral("unlockButton")));
        ASSERT_TRUE(settleUntil([&] { return run.finished; }));
        EXPECT_TRUE(run.unlocked);
        EXPECT_EQ(run.phrase, kPhraseA);
        ui().advance(400);
        // Locks by hand in place of a restart, so that the second round has something to unlock.
        state->update([this] { state->setIsUnlocked(false); });
    }
}

TEST_F(UnlockTest, UnlockSyncsAndReloadsPricesOnlyWhenTheFiatChangedAndHandsThePhraseOver)
{
    addWallet(QStringLiteral("Main"), kPasswordA, kPhraseA);
    // An unset flag differs from false: the sync count of 1 below shows that it counts as on. It
    // is written to the store next, because the restart reads the list from there.
    state->updateCurrentWalletStruct([](WalletStruct &w) { w.setCloudSynchronized(std::nullopt); });
    runTask(pelko::services::setWallets(state.get(), state->wallets()));
    for (const bool changesFiat : {false, true}) {
        SCOPED_TRACE(changesFiat);
        restart();
        // Zeroed after the restart, so the counts below belong to this round's unlock.
        syncCalls = priceCalls = 0;
        syncChangesFiat = changesFiat;
        // A stale value makes the last check meaningful: finding phrase A there proves that this
        // unlock replaced it.
        state->setTempMnemonic(QStringLiteral("old"));
        harness.reset();
        mount(1280, 800);
        UnlockRun run;
        openSheet(run, QStringLiteral("unlockPasswordFieldInput"), true);
        retype(QStringLiteral("unlockPasswordFieldInput"), kPasswordA);
        QTest::keyClick(ui().window(), Qt::Key_Return); // the send key unlocks too
        ASSERT_TRUE(settleUntil([&] { return run.finished; }));
        EXPECT_TRUE(run.unlocked);
        EXPECT_EQ(syncCalls, 1); // never set counts as on
        EXPECT_EQ(priceCalls, changesFiat ? 1 : 0);
        EXPECT_EQ(state->tempMnemonic(), kPhraseA);
    }
}

TEST_F(UnlockTest, AChainAddedBeforeTheRestartIsAddedWhileUnlocking)
{
    addWallet(QStringLiteral("Main"), kPasswordA, kPhraseA);
    // The wallet was built before this chain joined the list, so its stored form has three
    // accounts and the unlock has to add the fourth.
    chains.append(fixtureChain("thor", Chains::Rune));
    restart();
    mount(390);
    UnlockRun run;
    openSheet(run);
    unlockWith(kPasswordA);
    ASSERT_TRUE(ui().waitFor(QStringLiteral("derivateTitle")));
    EXPECT_EQ(text(QStringLiteral("derivateTitle")), QStringLiteral("Updating your wallet"));
    ASSERT_TRUE(settleUntil([&] { return run.finished; }));
    EXPECT_TRUE(run.unlocked);
    EXPECT_EQ(state->currentWallet()->accounts().size(), 4);
    // Read back through the store as well, since an account added in memory alone would be lost at
    // the next restart.
    EXPECT_EQ(runTask(pelko::getWallets(state.get())).constFirst()->accounts().size(), 4);
}

TEST_F(UnlockTest, AFailingUpdateBuildStillUnlocksWithTheExistingAccounts)
{
    addWallet(QStringLiteral("Main"), kPasswordA, kPhraseA);
    // Kept for comparison at the end: a failed build must leave the stored list exactly as it was,
    // not partly updated.
    const QString storedBefore = store.entries.value(QStringLiteral("wallet"));
    // No account can be built for this chain id, which makes the update fail after the password
    // was accepted.
    chains.append(fixtureChain("no-such-chain", Chains::Kuji));
    restart();
    mount(390);
    UnlockRun run;
    openSheet(run);
    unlockWith(kPasswordA);
    EXPECT_EQ(takeInfoDialog(), DerivateModel::kUpdateFailed);
    ASSERT_TRUE(settleUntil([&] { return run.finished; }));
    EXPECT_TRUE(run.unlocked);
    EXPECT_TRUE(state->isUnlocked());
    // Three accounts, not four: the unlock goes on with those the wallet already had.
    EXPECT_EQ(state->currentWallet()->accounts().size(), 3);
    EXPECT_EQ(store.entries.value(QStringLiteral("wallet")), storedBefore);
}

TEST_F(UnlockTest, BiometricUnlockWritesTheMissingCopyAndReadsItNextTime)
{
    // Wallet 2 of three; biometrics on with flags [true] only.
    addWallet(QStringLiteral("One"), kPasswordA, kPhraseA);
    addWallet(QStringLiteral("Two"), kPasswordB, kPhraseB);
    addWallet(QStringLiteral("Three"), kPasswordC, kPhraseC);
    state->setIsBiometricEnabled(true);
    // One flag for three wallets. Unlocking the wallet at index 2 must fill the gap at index 1
    // with false, which gives true, false, true.
    state->setWalletsBiometricStatus({true});
    // Lets pending work finish before the restart, which brings back only what was stored.
    settle();
    restart();
    ASSERT_EQ(state->currentWalletIndex(), 2);
    mount(390);
    UnlockRun first;
    openSheet(first);
    unlockWith(kPasswordC);
    ASSERT_TRUE(settleUntil([&] { return first.finished; }));
    EXPECT_EQ(state->walletsBiometricStatus(), (QList<bool>{true, false, true}));

    // Next time the stored copy unlocks without typing.
    restart();
    EXPECT_EQ(state->walletsBiometricStatus(), (QList<bool>{true, false, true}));
    UnlockRun second;
    // Does not use openSheet, which would wait for the password field: this sheet may unlock and
    // close by itself before the field is seen.
    openUnlock(state.get(), &second);
    ASSERT_TRUE(settleUntil([&] { return second.finished; }));
    EXPECT_TRUE(second.unlocked);
    EXPECT_EQ(second.phrase, kPhraseC);
}

TEST_F(UnlockTest, ClosingTheSheetUnlocksNothingAndAnIdleDelayRelocks)
{
    restartedWithMain();
    UnlockRun run;
    openSheet(run, QStringLiteral("unlockClose"));
    // The right password is typed but not submitted, so an unlock here could only come from
    // closing the sheet.
    retype(QStringLiteral("unlockPasswordFieldInput"), kPasswordA);
    ui().click(QStringLiteral("unlockClose"));
    ASSERT_TRUE(settleUntil([&] { return run.finished; }));
    EXPECT_FALSE(run.unlocked);
    EXPECT_EQ(run.callbacks, 0);
    EXPECT_FALSE(state->isUnlocked());

    // Unlocked, then left alone for the idle time: locked again.
    UnlockRun again;
    openSheet(again);
    retype(QStringLiteral("unlockPasswordFieldInput"), kPasswordA);
    QTest::keyClick(ui().window(), Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return again.finished; }));
    ASSERT_TRUE(state->isUnlocked());
    state->setIdleSeconds(1);
    pelko::idleDetectorInit(state.get());
    EXPECT_TRUE(settleUntil([&] { return !state->isUnlocked(); }));
    pelko::idleDetectorUpdateDuration(0);
}

// Past the unlock's deadline its synchronisation and refresh go on in the background for the wallet
// unlocked alone: locked, switched away from or disconnected meanwhile, that wallet's step ends at
// once, and what its synchronisation answers late refreshes, reloads and tells nothing.
TEST_F(UnlockTest, TheBackgroundStepEndsWhenItsWalletIsLeft)
{
    enum class Leave { Lock, Switch, Disconnect };
    for (const Leave leave : {Leave::Lock, Leave::Switch, Leave::Disconnect}) {
        SCOPED_TRACE(int(leave));
        // Each round starts from an empty store and a new state; otherwise the wallets of the
        // round before would still be listed.
        store.entries.clear();
        newState();
        addWallet(QStringLiteral("Main"), kPasswordA, kPhraseA);
        addWallet(QStringLiteral("Other"), kPasswordB, kPhraseB);
        // Main synchronises; Other does not.
        state->wallets().first()->setCloudSynchronized(std::nullopt);
        runTask(pelko::services::setWallets(state.get(), state->wallets()));
        restart();
        // After the restart the wallet added last, Other, is current. Main has to be made current
        // by index and by pointer, as it is the one that synchronises.
        state->update([&] {
            state->setCurrentWalletIndex(0);
            state->setCurrentWallet(state->wallets().first());
        });
        // Both pointers are taken before the wallet is left, because disconnecting removes Main
        // from the list and shifts the index of Other.
        const WalletStructPtr main = state->currentWallet(), other = state->wallets().at(1);
        harness.reset();
        mount(390);
        // The synchronisation stays suspended until the test sets this value. The service below
        // refers to it and to fiatChangedLate by reference, so each round must let the service run
        // past its await before they go out of scope.
        corvane::async::AsyncResult<bool> answer;
        bool fiatChangedLate = false;
        OnboardingServices::current().syncWalletConfigs = [&](QString phrase) -> QCoro::Task<> {
            // Counted before the await, so the test can tell that the synchronisation has begun
            // while its answer is still held back.
            ++syncCalls;
            pelko::services::wipeText(phrase);
            co_await answer;
            // Set before the throw, as nothing after it would run; it tells the test that the late
            // answer has arrived.
            fiatChangedLate = true;
            throw std::runtime_error("backend unreachable");
        };
        syncCalls = balanceCalls = priceCalls = 0;
        UnlockRun run;
        openSheet(run);
        unlockWith(kPasswordA);
        ASSERT_TRUE(ui().waitUntil([&] { return syncCalls == 1; }));
        // The synchronisation is still unanswered, so the unlock can finish only by passing its
        // deadline.
        ui().advance(UnlockBottomSheetModel::kSettleDeadlineMs);
        ASSERT_TRUE(settleUntil([&] { return run.finished; }));
        ASSERT_TRUE(run.unlocked);
        // Removes what the unlock itself may have shown, so a toast found at the end comes from
        // the background step.
        ToastOverlayModel::instance()->clear();

        switch (leave) {
        case Leave::Lock:
            state->update([&] { state->setIsUnlocked(false); });
            break;
        case Leave::Switch:
            state->update([&] {
                state->setCurrentWalletIndex(1);
                state->setCurrentWallet(other);
                state->setIsUnlocked(false);
            });
            break;
        case Leave::Disconnect:
            state->update([&] {
                state->removeAtIndexFromWallets(0);
                // Removing Main moves Other from index 1 to 0, so the index here is 0, where
                // switching wallets sets 1.
                state->setCurrentWalletIndex(0);
                state->setCurrentWallet(other);
                state->setIsUnlocked(false);
            });
            break;
        }
        // Answered only after the wallet was left; an earlier answer would be a normal
        // synchronisation and could rightly refresh.
        answer.setValue(true);
        ASSERT_TRUE(ui().waitUntil([&] { return fiatChangedLate; }));
        // The flag is set just before the throw. The pause gives the code that handles the failure
        // time to run; without it the zero counts could be read too early.
        ui().rest(50);
        EXPECT_EQ(balanceCalls, 0) << "no refresh for the wallet left, nor for the one now current";
        EXPECT_EQ(priceCalls, 0);
        EXPECT_TRUE(toastTitles().isEmpty()) << toastTitles().join(u',').toStdString();
        EXPECT_EQ(state->currentWallet(), leave == Leave::Lock ? main : other);
    }
}

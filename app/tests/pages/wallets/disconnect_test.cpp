// Wallet actions: the disconnect confirmation and its all-or-nothing road.

#include "wallets_fixture.h"

#include "custom_code/actions/biometric_storage.h"
#include "custom_code/actions/password_records.h"
#include "pages/wallets/wallet_actions_model.h"

#include "corvane/async/async_result.h"

namespace {
// Compared as one whole string, slash included. Both the failed store write and the cancelled
// biometric read are expected to end in this same toast.
const QString kFailureToast = QStringLiteral("Something went wrong / Could not delete wallet info. Contact support.");
}

// The tests share one order of calls: wallets() seeds the state, mount() shows the page, and
// openConfirmation() leads to the disconnect button. Afterwards they compare the stored list, the
// state in memory and, through verifies(), the password record at each position, since a wallet
// and its password are matched by index.
class DisconnectTest : public WalletsTest
{
protected:
    // Three wallets A, B, C (or fewer), then `current` made current.
    void wallets(int count, int current)
    {
        // The three arrays run in parallel, so count may be at most 3, and current must be below
        // count because it indexes the list further down.
        const QString aliases[] = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        const QString passwords[] = {kPasswordA, kPasswordB, kPasswordC};
        const QString phrases[] = {kPhraseA, kPhraseB, kPhraseC};
        for (int i = 0; i < count; ++i)
            addWallet(aliases[i], passwords[i], phrases[i]);
        state->setCurrentWalletIndex(current);
        state->setCurrentWallet(state->wallets()[current]);
        // A total other than zero, so that a later check for 0 proves a reset and not just an
        // untouched default.
        state->setFiatTotal(12.5);
        settle();
    }
    // Opens the menu and its disconnect confirmation; counts afterDisconnect.
    QPointer<CVPending> openConfirmation()
    {
        WalletActionsRequest request;
        // The co_return makes this lambda a coroutine. It counts runs, which lets a test wait for
        // exactly one.
        request.afterDisconnect = [this]() -> QCoro::Task<> {
            ++afterDisconnect;
            co_return;
        };
        CVPending *menu = WalletActionsModel::show(std::move(request), QPointF(370, 100));
        // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and so
        // cannot be used in a function that returns one.
        EXPECT_TRUE(settleFor(QStringLiteral("disconnectOption")));
        ui().click(QStringLiteral("disconnectOption"));
        EXPECT_TRUE(settleFor(QStringLiteral("disconnectButton")));
        return menu;
    }
    bool verifies(const QString &password, int index)
    {
        // An exception counts as false too, so false means either a rejected password or a check
        // that could not be carried out.
        try {
            return runTask(pelko::services::verifyPassword(state.get(), password, index));
        } catch (const std::exception &) {
            return false;
        }
    }
    // Cancelling raises this as well as a completed disconnect, and openConfirmation() does not
    // reset it, so a test that opens the menu twice keeps the earlier count.
    int afterDisconnect = 0;
};

TEST_F(DisconnectTest, RemovesTheCurrentWalletAndKeepsTheOthersInPlace)
{
    struct Case { const char *name; int count; int current; QString password; QStringList left; };
    // The first case removes the end of the list, so nothing shifts. The second removes A at 0, so
    // B must move from 1 to 0 and C from 2 to 1, along with their passwords.
    const Case cases[] = {
        {"index 1 of 2", 2, 1, kPasswordB, {QStringLiteral("A")}},
        {"index 0 of 3", 3, 0, kPasswordA, {QStringLiteral("B"), QStringLiteral("C")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases run in one fixture. Without this reset the second would start with what the
        // first left behind, and with the counter already at 1.
        store.entries.clear();
        harness.reset();
        restart();
        afterDisconnect = 0;
        wallets(c.count, c.current);
        mount(390);
        QPointer<CVPending> menu = openConfirmation();
        ui().click(QStringLiteral("disconnectButton"));
        confirmWith(c.password);
        ASSERT_TRUE(settleUntil([&] { return finished(menu) && afterDisconnect == 1; }));
        EXPECT_EQ(storedAliases(), c.left);
        EXPECT_EQ(state->currentWallet()->alias(), c.left.constFirst());
        // Not only the alias must match: the current wallet has to be the very entry held in the
        // list.
        EXPECT_EQ(state->currentWallet(), state->wallets().constFirst());
        settle();
        EXPECT_EQ(store.entries.value(QStringLiteral("cv_currentWalletIndex")), QStringLiteral("0"));
        EXPECT_EQ(store.entries.value(QStringLiteral("cv_hasSetupWallet")), QStringLiteral("true"));
        EXPECT_FALSE(state->isUnlocked());
        EXPECT_EQ(state->fiatTotal(), 0);
        EXPECT_TRUE(state->tempMnemonic().isEmpty());
        // Every remaining wallet's password still belongs to its position.
        const QString remaining[] = {c.current == 0 ? kPasswordB : kPasswordA, kPasswordC};
        // With A left, only position 0 is checked and kPasswordC goes unused. With B and C left, B
        // is checked at 0 and C at 1.
        for (int i = 0; i < c.left.size(); ++i)
            EXPECT_TRUE(verifies(remaining[i], i)) << i;
        EXPECT_FALSE(verifies(c.password, 0));
        ui().advance(400);
        EXPECT_EQ(CVRouter::instance()->topKind(), CVRouter::Page);
    }
}

TEST_F(DisconnectTest, TheLastWalletResetsTheWalletSettings)
{
    wallets(1, 0);
    // Seeded so that the empty favorites expected below show a real clearing.
    state->addToFavoriteTokens(Chains::Bitcoin);
    mount(768, 800);
    QPointer<CVPending> menu = openConfirmation();
    ASSERT_TRUE(ui().find(QStringLiteral("disconnectDialog")));
    EXPECT_EQ(ui().find(QStringLiteral("disconnectDialog"))->width(), 432);
    shot(QStringLiteral("disconnect-dialog"));
    ui().click(QStringLiteral("disconnectButton"));
    confirmWith(kPasswordA);
    ASSERT_TRUE(settleUntil([&] { return finished(menu) && afterDisconnect == 1; }));
    settle();
    EXPECT_EQ(store.entries.value(QStringLiteral("wallet")), QStringLiteral("[]"));
    EXPECT_EQ(store.entries.value(QStringLiteral("cv_hasSetupWallet")), QStringLiteral("false"));
    EXPECT_EQ(store.entries.value(QStringLiteral("cv_currentWalletIndex")), QStringLiteral("0"));
    EXPECT_EQ(store.entries.value(QStringLiteral("cv_isBiometricEnabled")), QStringLiteral("false"));
    EXPECT_TRUE(state->favoriteTokens().isEmpty());
    EXPECT_TRUE(state->walletsBiometricStatus().isEmpty());
    EXPECT_FALSE(state->hasSetupWallet());
    // The current wallet is still dereferenced with an empty list, so it must be an object without
    // an alias and not null.
    EXPECT_FALSE(state->currentWallet()->hasAlias());
    EXPECT_TRUE(state->wallets().isEmpty());
}

TEST_F(DisconnectTest, CancelledWrongPasswordAndAStoreFailureRemoveNothing)
{
    wallets(2, 1);
    mount(390);
    // A copy of the whole store, so a change to any key, not just the wallet list, fails the
    // comparisons below.
    const auto before = store.entries;

    // Cancel: the confirmation and the menu close, afterDisconnect runs, nothing is removed.
    QPointer<CVPending> menu = openConfirmation();
    shot(QStringLiteral("disconnect-sheet"));
    ui().click(QStringLiteral("cancelDisconnect"));
    ASSERT_TRUE(settleUntil([&] { return finished(menu) && afterDisconnect == 1; }));
    EXPECT_EQ(store.entries, before);

    // A wrong password: its message, the confirmation stays open, nothing removed, no phrase left.
    menu = openConfirmation();
    // Planted so that the empty phrase expected after the wrong password proves it was wiped.
    state->setTempMnemonic(QStringLiteral("left by an earlier operation"));
    ui().click(QStringLiteral("disconnectButton"));
    confirmWith(QStringLiteral("Wrong1!x"));
    EXPECT_EQ(takeInfoDialog(), QStringLiteral("Incorrect Password."));
    ASSERT_TRUE(settleFor(QStringLiteral("disconnectButton")));
    EXPECT_TRUE(state->tempMnemonic().isEmpty());
    EXPECT_EQ(store.entries, before);
    // The next step relies on this: it clicks the same open confirmation again without calling
    // openConfirmation().
    EXPECT_FALSE(finished(menu));

    // The wallet list cannot be written after the password record went: every store is put back.
    store.failWrites[QStringLiteral("wallet")] = 1;
    // Cleared first, so the toast awaited below can only come from this attempt.
    ToastOverlayModel::instance()->clear();
    ui().click(QStringLiteral("disconnectButton"));
    confirmWith(kPasswordB);
    ASSERT_TRUE(settleUntil([&] { return toastTitles().contains(kFailureToast); }));
    ui().advance(100);
    settle();
    EXPECT_EQ(storedAliases(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_TRUE(verifies(kPasswordA, 0));
    EXPECT_TRUE(verifies(kPasswordB, 1));
    EXPECT_EQ(state->wallets().size(), 2);
    EXPECT_EQ(state->currentWalletIndex(), 1);
    EXPECT_EQ(state->currentWallet()->alias(), QStringLiteral("B"));
    EXPECT_EQ(state->currentWallet(), state->wallets()[1]);
    EXPECT_TRUE(ui().find(QStringLiteral("disconnectButton"))); // the confirmation stays open
    EXPECT_FALSE(finished(menu));
}

TEST_F(DisconnectTest, ADoubleTapStartsOneRoad)
{
    wallets(2, 0);
    mount(390);
    openConfirmation();
    QQuickItem *button = ui().find(QStringLiteral("disconnectButton"));
    ASSERT_NE(button, nullptr);
    const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    QTest::mouseClick(ui().window(), Qt::LeftButton, Qt::NoModifier, centre);
    // No settle() or advance() stands between the two clicks, and both use the point computed
    // beforehand.
    QTest::mouseClick(ui().window(), Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_TRUE(settleFor(QStringLiteral("confirmPasswordFieldInput")));
    ui().advance(400);
    int dialogs = 0;
    for (CVRouter::EntryKind kind : CVRouter::instance()->kinds())
        dialogs += kind == CVRouter::Dialog ? 1 : 0;
    EXPECT_EQ(dialogs, 2); // the menu and one confirmation
    // Leave the road: the dismissed confirmation ends it with its message.
    CVRouter::instance()->safePop();
    EXPECT_EQ(takeInfoDialog(), QStringLiteral("No password provided."));
    EXPECT_EQ(storedAliases(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(DisconnectTest, TheUnlockSheetStaysWhileItUnlocksAndOneThatGoesMidwayRemovesNothing)
{
    wallets(2, 1);
    // While locked, the disconnect button leads to the unlock sheet instead of the password
    // confirmation the other tests fill in.
    state->setIsUnlocked(false);
    mount(390);
    // The unlock is held at its balance refresh, after the phrase was read.
    corvane::async::AsyncResult<bool> gate;
    bool refreshing = false;
    WalletScreensServices::current().updateBalances = [&refreshing, gate](CVAppState *) -> QCoro::Task<> {
        refreshing = true;
        // A lambda's captures live in the closure, not in the coroutine frame; this local copy
        // keeps the awaited result in the frame while it is suspended.
        auto held = gate;
        co_await held;
    };
    QPointer<CVPending> menu = openConfirmation();
    ui().click(QStringLiteral("disconnectButton"));
    ASSERT_TRUE(settleFor(QStringLiteral("unlockPasswordFieldInput")));
    ui().advance(400);
    retype(QStringLiteral("unlockPasswordFieldInput"), kPasswordB);
    ui().advance(250);
    ASSERT_TRUE(ui().click(QStringLiteral("unlockButton")));
    ASSERT_TRUE(settleUntil([&] { return refreshing; }));

    // A drag that closes the sheet at other times leaves it in place.
    const double top = sheetTop(QStringLiteral("unlockSheet"));
    dragSheet(ui().find(QStringLiteral("unlockSheet")), 844 / 2, true);
    ASSERT_TRUE(ui().find(QStringLiteral("unlockSheet")));
    EXPECT_NEAR(sheetTop(QStringLiteral("unlockSheet")), top, 0.5);
    EXPECT_TRUE(state->tempMnemonic().isEmpty()) << "the phrase waits for the unlock to complete";

    // The sheet goes another way before the unlock completed: no unlock, nothing removed.
    CVRouter::instance()->closeFor(ui().find(QStringLiteral("unlockSheet")));
    ASSERT_TRUE(settleGone(QStringLiteral("unlockSheet")));
    // Released only once the sheet is gone. Released earlier, the unlock could complete and the
    // removal go ahead.
    gate.setValue(true);
    ui().advance(400);
    settle();
    EXPECT_EQ(storedAliases(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(state->wallets().size(), 2);
    EXPECT_EQ(state->currentWallet()->alias(), QStringLiteral("B"));
    EXPECT_TRUE(verifies(kPasswordB, 1));
    EXPECT_TRUE(state->tempMnemonic().isEmpty());
    EXPECT_FALSE(state->isUnlocked());
    EXPECT_EQ(afterDisconnect, 0);
}

TEST_F(DisconnectTest, ACancelledBiometricReadRemovesNothing)
{
    wallets(2, 1);
    state->setIsBiometricEnabled(true);
    const QString file = QString::fromLatin1(pelko::services::kBiometricFile);
    biometrics.entries[file] = QStringLiteral(R"(["a","b"])");
    mount(390);
    ToastOverlayModel::instance()->clear();
    // The prompt of the read that keeps the entries for a later failure is cancelled.
    biometrics.cancelReads = 1;
    QPointer<CVPending> menu = openConfirmation();
    // No password is entered in this test: the click alone leads to the cancelled read and the
    // failure toast.
    ui().click(QStringLiteral("disconnectButton"));
    ASSERT_TRUE(settleUntil([&] { return toastTitles().contains(kFailureToast); }));
    settle();
    EXPECT_EQ(storedAliases(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(biometrics.entries.value(file), QStringLiteral(R"(["a","b"])"));
    EXPECT_TRUE(verifies(kPasswordB, 1));
    EXPECT_FALSE(finished(menu));
}

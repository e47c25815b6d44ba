// The desktop frames around the confirmation and the disconnect confirmation, dragging sheets, and
// every wallet screen at a phone and a desktop size.

#include "wallets_fixture.h"

#include "pages/wallets/confirm_password_model.h"
#include "pages/wallets/mnemonic_bottom_sheet_model.h"
#include "pages/wallets/unlock_bottom_sheet_model.h"
#include "pages/wallets/wallet_actions_model.h"

namespace {
// Opens the wallet screens through their models' static show and open calls, drives the mounted
// views by object name, and checks what lies on screen and what remains once a screen has gone.
// The template helper ties the two sides together: it reads a view's "model" property, so a test
// can compare the object behind a view with the one its frame exposes. Tests store wallets and
// mount a window before they open anything, and they wait for an item to appear before they look
// it up. Fixed advances let transitions run before a position is measured, and a flag or a pending
// object then tells when the screen has ended.
template<class T>
T *modelOf(QQuickItem *view)
{
    // A missing view, a view without a "model" property and a model of another type all come out
    // as null, so callers assert on the result before they use it.
    return view ? qobject_cast<T *>(view->property("model").value<QObject *>()) : nullptr;
}
} // namespace

TEST_F(WalletsTest, DesktopFramesOwnTheirInnerModelsAcrossCloseAndReopen)
{
    addWallet(QStringLiteral("A"), kPasswordA, kPhraseA);
    addWallet(QStringLiteral("B"), kPasswordB, kPhraseB);
    mount(1280, 800);

    // The confirmation: the frame's model hands its own confirmation model to the inner view; the
    // inner model goes with the frame. Opened twice, left by back, then confirmed.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "backed out");
        // Counter and request are new in each round, so the expected count below is per round and
        // not a running total. The callback holds the counter by reference, which holds good
        // because the round waits for the pending object to finish before the counter goes out of
        // scope.
        int backs = 0;
        ConfirmPasswordRequest request;
        request.buttonText = QStringLiteral("Export Keystore");
        // With this off, the pop on success comes from the onConfirm callback below, just as
        // onBack does its own pop.
        request.popOnConfirm = false;
        request.onBack = [&backs]() -> QCoro::Task<> {
            ++backs;
            CVRouter::instance()->safePop();
            co_return;
        };
        request.onConfirm = []() -> QCoro::Task<> {
            CVRouter::instance()->safePop();
            co_return;
        };
        // Emptied before each round, so that the check at the end of the round sees only what this
        // round stored: nothing after back, the typed password after confirming.
        state->setTempPassword(QString());
        QPointer<CVPending> pending = ConfirmPasswordModel::show(std::move(request), true);
        ASSERT_TRUE(settleFor(QStringLiteral("confirmPasswordFieldInput")));
        auto *frame = modelOf<ConfirmPasswordDesktopModel>(ui().find(QStringLiteral("confirmPasswordDesktop")));
        ASSERT_NE(frame, nullptr);
        // Held in a QPointer because it turns null by itself when the model is destroyed, which is
        // what the wait at the end of the round looks for.
        QPointer<ConfirmPasswordModel> inner = modelOf<ConfirmPasswordModel>(ui().find(QStringLiteral("confirmPassword")));
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner.data(), frame->confirmPasswordModel());
        // A QObject deletes its children, so this parent link is what makes the inner model end
        // with the frame.
        EXPECT_EQ(inner->parent(), frame);
        EXPECT_TRUE(inner->hasHostCallbacks()); // the request reached the handed-down model
        EXPECT_EQ(text(QStringLiteral("confirmButton")), QStringLiteral("Export Keystore"));
        if (confirm) {
            confirmWith(kPasswordA);
        } else {
            // The search for the chevron starts from this bar, so an item of the same name in
            // another top bar cannot be hit by mistake.
            QQuickItem *bar = ui().find(QStringLiteral("confirmTopBar"));
            auto *chevron = bar ? bar->findChild<QQuickItem *>(QStringLiteral("topBarLeft")) : nullptr;
            ASSERT_NE(chevron, nullptr);
            // QTest takes window coordinates, so the chevron's centre is mapped from its own
            // coordinates into the scene first.
            QTest::mouseClick(ui().window(), Qt::LeftButton, Qt::NoModifier,
                              chevron->mapToScene(QPointF(chevron->width() / 2, chevron->height() / 2)).toPoint());
        }
        ASSERT_TRUE(settleUntil([&] { return finished(pending); }));
        // Waited for separately from the pending object, since the model's deletion need not have
        // happened yet when the pending object finishes.
        ASSERT_TRUE(settleUntil([&] { return inner.isNull(); })) << "the inner model ends with its frame";
        EXPECT_EQ(backs, confirm ? 0 : 1);
        EXPECT_EQ(state->tempPassword(), confirm ? kPasswordA : QString());
    }

    // The disconnect panel: opened, cancelled, opened again; the road then runs on the new model.
    int after = 0;
    for (const bool disconnect : {false, true}) {
        SCOPED_TRACE(disconnect ? "disconnected" : "cancelled");
        WalletActionsRequest request;
        // Counted across both rounds, since the counter lives outside the loop. The cancelled
        // round must bring it to 1 and the disconnected one to 2, so this callback is expected
        // after a cancel as well, whatever its name suggests.
        request.afterDisconnect = [&after]() -> QCoro::Task<> {
            ++after;
            co_return;
        };
        QPointer<CVPending> menu = WalletActionsModel::show(std::move(request), QPointF(1200, 100));
        ASSERT_TRUE(settleFor(QStringLiteral("disconnectOption")));
        ui().advance(300); // the menu's opening transition
        ASSERT_TRUE(pointAndClick(QStringLiteral("disconnectOption")));
        ASSERT_TRUE(settleFor(QStringLiteral("disconnectButton")));
        ui().advance(400);
        QQuickItem *dialog = ui().find(QStringLiteral("disconnectDialog"));
        auto *panel = modelOf<DisconnectWalletDialogModel>(dialog);
        ASSERT_NE(panel, nullptr);
        QPointer<DisconnectWalletAlertModel> alert = modelOf<DisconnectWalletAlertModel>(ui().find(QStringLiteral("disconnectAlert")));
        ASSERT_NE(alert, nullptr);
        // The view has to run on the very object the panel exposes; a second model of the same
        // type would pass the null check above but fail here.
        EXPECT_EQ(alert.data(), panel->disconnectWalletAlertModel());
        EXPECT_EQ(dialog->width(), 432);
        if (disconnect) {
            ui().click(QStringLiteral("disconnectButton"));
            confirmWith(kPasswordB);
        } else {
            ui().click(QStringLiteral("cancelDisconnect"));
        }
        ASSERT_TRUE(settleUntil([&] { return finished(menu) && after == (disconnect ? 2 : 1); }));
        ASSERT_TRUE(settleUntil([&] { return alert.isNull(); })) << "the confirmation's model ends with its panel";
    }
    settle();
    // One alias is left after both rounds: wallet B is gone and wallet A was not touched.
    EXPECT_EQ(storedAliases(), QStringList{QStringLiteral("A")});
}

TEST_F(WalletsTest, TheUnlockAndPhraseSheetsCloseWhenDraggedDownTheDisconnectSheetDoesNot)
{
    addWallet(QStringLiteral("Main"), kPasswordA, kPhraseA);
    state->setIsUnlocked(false);
    mount(390);
    // The unlock sheet: a short drag that rests springs back; a long one closes it unlocked nothing.
    bool unlockedCalled = false;
    bool answered = false;
    // Starts as true, the opposite of what is expected, so the later check passes only if the
    // sheet really answered false.
    bool unlocked = true;
    UnlockRequest request;
    request.onUnlocked = [&unlockedCalled](QString) -> QCoro::Task<> {
        unlockedCalled = true;
        co_return;
    };
    // The coroutine lambda captures nothing and takes everything as parameters. Parameters are
    // kept in the coroutine's frame, while captures would die with the temporary lambda at the
    // first suspension. The result is written before the done flag, so whoever sees the flag set
    // can read the result. Both pointers lead to locals of the test, which must outlive the sheet.
    corvane::async::runDetached([](UnlockRequest r, bool *done, bool *result) -> QCoro::Task<> {
        *result = co_await UnlockBottomSheetModel::open(std::move(r));
        *done = true;
    }(std::move(request), &answered, &unlocked), corvane::async::logErrorSink({}));
    ASSERT_TRUE(settleFor(QStringLiteral("unlockPasswordFieldInput")));
    ui().advance(400);
    // Taken only after the opening transition has had time to run; a value read midway would not
    // match the place the sheet springs back to.
    const double top = sheetTop(QStringLiteral("unlockSheet"));
    dragSheet(ui().find(QStringLiteral("unlockSheet")), 100, true);
    EXPECT_NEAR(sheetTop(QStringLiteral("unlockSheet")), top, 0.5);
    EXPECT_FALSE(answered);
    dragSheet(ui().find(QStringLiteral("unlockSheet")), 844 / 2, true);
    ASSERT_TRUE(settleUntil([&] { return answered; }));
    // Closing by drag has to show in three places: the awaited result is false, the callback has
    // not run and the wallet state is still locked.
    EXPECT_FALSE(unlocked);
    EXPECT_FALSE(unlockedCalled);
    EXPECT_FALSE(state->isUnlocked());
    EXPECT_TRUE(settleGone(QStringLiteral("unlockSheet")));

    // The phrase sheet drags closed as well.
    bool phraseClosed = false;
    openPhrase(kPhraseA.split(QLatin1Char(' ')), &phraseClosed);
    ASSERT_TRUE(settleFor(QStringLiteral("mnemonicWord12")));
    ui().advance(400);
    QQuickItem *phrase = ui().find(QStringLiteral("mnemonicSheet"));
    dragSheet(phrase, int(phrase->height() / 2), true);
    ASSERT_TRUE(settleUntil([&] { return phraseClosed; }));

    // The disconnect sheet may not be dragged away: it stays where it was.
    state->setIsUnlocked(true);
    QPointer<CVPending> menu = WalletActionsModel::show(WalletActionsRequest{}, QPointF(370, 100));
    ASSERT_TRUE(settleFor(QStringLiteral("disconnectOption")));
    ui().advance(300);
    ASSERT_TRUE(pointAndClick(QStringLiteral("disconnectOption")));
    ASSERT_TRUE(settleFor(QStringLiteral("disconnectButton")));
    ui().advance(400);
    const double alertTop = sheetTop(QStringLiteral("disconnectAlert"));
    QQuickItem *alert = ui().find(QStringLiteral("disconnectAlert"));
    // Pulled by four fifths of its own height, further than the half that was enough to close the
    // phrase sheet, so staying open is not a matter of too short a drag.
    dragSheet(alert, int(alert->height() * 0.8), false);
    EXPECT_TRUE(ui().find(QStringLiteral("disconnectAlert")));
    EXPECT_NEAR(sheetTop(QStringLiteral("disconnectAlert")), alertTop, 0.5);
    // The menu's pending object covers the disconnect confirmation opened from it, so it must
    // still be unfinished while that sheet is up.
    EXPECT_FALSE(finished(menu));
}

// Every wallet screen at a phone and a desktop size: its parts lie inside the window and inside
// the screen's own card (nothing cut off or spilling out). With PELKO_WALLETS_SHOTS set, each is
// also pictured in both themes.
TEST_F(WalletsTest, EveryScreenFitsItsWindowAtPhoneAndDesktopSizes)
{
    addWallet(QStringLiteral("Main"), kPasswordA, kPhraseA);
    // The assertions inside return from this lambda only: a missing card or part is recorded as a
    // failure and the remaining parts are skipped, but the test itself goes on.
    auto inside = [&](const QString &card, const QStringList &parts) {
        QQuickItem *c = ui().find(card);
        ASSERT_NE(c, nullptr) << card.toStdString();
        const QRectF window(QPointF(0, 0), ui().window()->size());
        // The half pixel absorbs fractional positions of the parts: one that begins 0.4 left of
        // its card passes, one at 0.6 fails. For the card itself both rectangles grow by the same
        // amount, so the slack cancels out and the card has to lie within the window's real edges.
        const QRectF cardRect = c->mapRectToScene(QRectF(QPointF(0, 0), c->size())).adjusted(-0.5, -0.5, 0.5, 0.5);
        EXPECT_TRUE(window.adjusted(-0.5, -0.5, 0.5, 0.5).contains(cardRect)) << card.toStdString();
        for (const QString &name : parts) {
            QQuickItem *part = ui().find(name);
            ASSERT_NE(part, nullptr) << name.toStdString();
            const QRectF r = part->mapRectToScene(QRectF(QPointF(0, 0), part->size()));
            // QRectF does not count a null rectangle as contained, so a part collapsed to zero
            // width and height fails here too.
            EXPECT_TRUE(cardRect.contains(r)) << name.toStdString() << " at " << r.x() << "," << r.y() << " "
                                              << r.width() << "x" << r.height() << " of " << card.toStdString();
        }
    };
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        // Of the two sizes, 390 gives the phone forms and 1280 the desktop ones; the flag then
        // chooses which card and which reveal control are looked up.
        const bool desktop = size.width() > 767;
        // The previous window is dropped before the next one is mounted, so lookups by name cannot
        // find items of the earlier size.
        harness.reset();
        mount(size.width(), size.height());

        // Unlock with its wrong-password error.
        state->setIsUnlocked(false);
        bool answered = false;
        corvane::async::runDetached([](bool *d) -> QCoro::Task<> {
            UnlockRequest request;
            co_await UnlockBottomSheetModel::open(std::move(request));
            *d = true;
        }(&answered), corvane::async::logErrorSink({}));
        ASSERT_TRUE(settleFor(QStringLiteral("unlockPasswordFieldInput")));
        retype(QStringLiteral("unlockPasswordFieldInput"), QStringLiteral("Wrong1!x"));
        ui().advance(250);
        ASSERT_TRUE(ui().click(QStringLiteral("unlockButton")));
        ASSERT_TRUE(settleFor(QStringLiteral("unlockError")));
        ui().advance(400);
        inside(QStringLiteral("unlockSheet"), {QStringLiteral("unlockClose"), QStringLiteral("unlockTitle"),
                                               QStringLiteral("unlockPasswordField"), QStringLiteral("unlockError"),
                                               QStringLiteral("unlockButton")});
        shot(QStringLiteral("unlock-wrong"));
        // The close button lies over the page's wallet button: only the sheet reacts.
        ui().click(QStringLiteral("unlockClose"));
        ASSERT_TRUE(settleUntil([&] { return answered; }));
        ui().advance(400);
        // Counts what is left on the router's stack once the sheet has gone; a click that also
        // reached the wallet button would have left a further entry.
        EXPECT_EQ(CVRouter::instance()->kinds().size(), 2) << "nothing opened beneath the sheet";
        // The sheet was closed without unlocking, so the state is set by hand for the screens that
        // follow.
        state->setIsUnlocked(true);

        // The confirmation: the phone card or the desktop frame.
        QPointer<CVPending> confirm = ConfirmPasswordModel::show(
            ConfirmPasswordRequest{QStringLiteral("Continue"), QStringLiteral("Confirm your password to view your mnemonic.")},
            desktop);
        ASSERT_TRUE(settleFor(QStringLiteral("confirmPasswordFieldInput")));
        retype(QStringLiteral("confirmPasswordFieldInput"), kPasswordA);
        ui().advance(600);
        inside(desktop ? QStringLiteral("confirmPasswordDesktop") : QStringLiteral("confirmPassword"),
               {QStringLiteral("confirmTopBar"), QStringLiteral("confirmDescription"),
                QStringLiteral("confirmPasswordField"), QStringLiteral("confirmButton")});
        shot(QStringLiteral("confirm"));
        // The password was typed only for the picture and the layout. The screen is left by a
        // direct pop, without confirming.
        CVRouter::instance()->safePop();
        ASSERT_TRUE(settleUntil([&] { return finished(confirm); }));
        ui().advance(400);

        // The phrase sheet (a dialog on desktop), masked and revealed.
        bool phraseClosed = false;
        openPhrase(kPhraseA.split(QLatin1Char(' ')), &phraseClosed);
        ASSERT_TRUE(settleFor(QStringLiteral("mnemonicWord12")));
        ui().advance(400);
        const QString reveal = desktop ? QStringLiteral("hoverReveal") : QStringLiteral("tapReveal");
        inside(QStringLiteral("mnemonicSheet"), {QStringLiteral("mnemonicClose"), reveal, QStringLiteral("mnemonicWord1"),
                                                 QStringLiteral("mnemonicWord12"), QStringLiteral("copyMnemonic")});
        shot(QStringLiteral("phrase-masked"));
        if (desktop) {
            // Hover delivery in the offscreen window is covered by the phrase sheet's own test.
            modelOf<MnemonicBottomSheetModel>(ui().find(QStringLiteral("mnemonicSheet")))->hoverReveal(true);
        } else {
            ui().click(reveal);
        }
        ui().advance(100);
        EXPECT_EQ(ui().find(QStringLiteral("mnemonicWord1"))->property("word").toString(), QStringLiteral("abandon"));
        // Measured a second time because the revealed words may take up different room than the
        // masked ones.
        inside(QStringLiteral("mnemonicSheet"), {QStringLiteral("mnemonicWord12")});
        shot(QStringLiteral("phrase-revealed"));
        ui().click(QStringLiteral("mnemonicClose"));
        ASSERT_TRUE(settleUntil([&] { return phraseClosed; }));
        ui().advance(400);

        // The disconnect confirmation: the sheet or the panel.
        QPointer<CVPending> menu = WalletActionsModel::show(WalletActionsRequest{}, QPointF(size.width() - 20, 100));
        ASSERT_TRUE(settleFor(QStringLiteral("walletActions")));
        ui().advance(300);
        inside(QStringLiteral("walletActions"), {QStringLiteral("downloadKeystoreOption"), QStringLiteral("disconnectOption")});
        ASSERT_TRUE(pointAndClick(QStringLiteral("disconnectOption")));
        ASSERT_TRUE(settleFor(QStringLiteral("disconnectButton")));
        ui().advance(400);
        inside(desktop ? QStringLiteral("disconnectDialog") : QStringLiteral("disconnectAlert"),
               {QStringLiteral("disconnectBack"), QStringLiteral("disconnectTitle"), QStringLiteral("saveKeystoreButton"),
                QStringLiteral("disconnectButton"), QStringLiteral("cancelDisconnect")});
        shot(QStringLiteral("disconnect"));
        ui().click(QStringLiteral("cancelDisconnect"));
        // Cancelling ends the menu's pending object as well, so nothing of this round is still
        // open when the next size is mounted.
        ASSERT_TRUE(settleUntil([&] { return finished(menu); }));
    }
}

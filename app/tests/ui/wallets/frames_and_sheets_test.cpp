// The desktop frames around the confirmation and the disconnect confirmation, and dragging sheets.

#include "wallets_fixture.h"

#include "pages/wallets/confirm_password_model.h"
#include "pages/wallets/mnemonic_bottom_sheet_model.h"
#include "pages/wallets/unlock_bottom_sheet_model.h"
#include "pages/wallets/wallet_actions_model.h"

namespace {
// Gives null when the view is missing, has no model property or holds a model of another type, so
// a null check in a test also checks the type.
template<class T>
T *modelOf(QQuickItem *view)
{
    return view ? qobject_cast<T *>(view->property("model").value<QObject *>()) : nullptr;
}
} // namespace

// Runs each dialog twice, since a model left over from the first opening would show up only in the
// second. The inner models are watched until they are destroyed.
TEST_F(WalletsTest, DesktopFramesOwnTheirInnerModelsAcrossCloseAndReopen)
{
    addWallet(QStringLiteral("A"), kPasswordA, kPhraseA);
    addWallet(QStringLiteral("B"), kPasswordB, kPhraseB);
    mount(1280, 800);

    // The confirmation: the frame's model hands its own confirmation model to the inner view; the
    // inner model goes with the frame. Opened twice, left by back, then confirmed.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "backed out");
        int backs = 0;
        ConfirmPasswordRequest request;
        request.buttonText = QStringLiteral("Export Keystore");
        // The request leaves closing to its callbacks, which is why both of them pop the route
        // themselves.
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
        // Cleared in each round, so the check at the end sees only what this round stored: nothing
        // after going back, the password after confirming.
        state->setTempPassword(QString());
        QPointer<CVPending> pending = ConfirmPasswordModel::show(std::move(request), true);
        ASSERT_TRUE(settleFor(QStringLiteral("confirmPasswordFieldInput")));
        auto *frame = modelOf<ConfirmPasswordDesktopModel>(ui().find(QStringLiteral("confirmPasswordDesktop")));
        ASSERT_NE(frame, nullptr);
        // A QPointer turns null when its object is destroyed, which is how the end of the inner
        // model is observed below. The frame is a plain pointer and may be used only while the
        // dialog is up.
        QPointer<ConfirmPasswordModel> inner = modelOf<ConfirmPasswordModel>(ui().find(QStringLiteral("confirmPassword")));
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner.data(), frame->confirmPasswordModel());
        // Qt deletes children with their parent, so this ties the inner model's life to the frame.
        EXPECT_EQ(inner->parent(), frame);
        EXPECT_TRUE(inner->hasHostCallbacks()); // the request reached the handed-down model
        EXPECT_EQ(text(QStringLiteral("confirmButton")), QStringLiteral("Export Keystore"));
        if (confirm) {
            confirmWith(kPasswordA);
        } else {
            // Looked up inside the confirmation's own bar, so that a left button of another bar
            // cannot be clicked by mistake.
            QQuickItem *bar = ui().find(QStringLiteral("confirmTopBar"));
            auto *chevron = bar ? bar->findChild<QQuickItem *>(QStringLiteral("topBarLeft")) : nullptr;
            ASSERT_NE(chevron, nullptr);
            QTest::mouseClick(ui().window(), Qt::LeftButton, Qt::NoModifier,
                              chevron->mapToScene(QPointF(chevron->width() / 2, chevron->height() / 2)).toPoint());
        }
        ASSERT_TRUE(settleUntil([&] { return finished(pending); }));
        // Waited for separately, as the models may be deleted some time after the request has
        // finished.
        ASSERT_TRUE(settleUntil([&] { return inner.isNull(); })) << "the inner model ends with its frame";
        EXPECT_EQ(backs, confirm ? 0 : 1);
        EXPECT_EQ(state->tempPassword(), confirm ? kPasswordA : QString());
    }

    // The disconnect panel: opened, cancelled, opened again; the road then runs on the new model.
    int after = 0;
    // The counter runs on across both rounds: 1 after cancelling, 2 after disconnecting. The
    // callback is therefore expected once per round, whichever way the user leaves.
    for (const bool disconnect : {false, true}) {
        SCOPED_TRACE(disconnect ? "disconnected" : "cancelled");
        WalletActionsRequest request;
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
        EXPECT_EQ(alert.data(), panel->disconnectWalletAlertModel());
        EXPECT_EQ(dialog->width(), 432);
        if (disconnect) {
            // Disconnecting leads on to a password confirmation. It is answered with the password
            // of B, and B is the wallet that must be gone at the end.
            ui().click(QStringLiteral("disconnectButton"));
            confirmWith(kPasswordB);
        } else {
            ui().click(QStringLiteral("cancelDisconnect"));
        }
        ASSERT_TRUE(settleUntil([&] { return finished(menu) && after == (disconnect ? 2 : 1); }));
        ASSERT_TRUE(settleUntil([&] { return alert.isNull(); })) << "the confirmation's model ends with its panel";
    }
    // Lets outstanding work run before the stored list is read.
    settle();
    EXPECT_EQ(storedAliases(), QStringList{QStringLiteral("A")});
}

// Pulls three sheets down with real mouse events. The first two must close and finish their
// callers' waits, while the third must return to its place with its menu request still open.
TEST_F(WalletsTest, TheUnlockAndPhraseSheetsCloseWhenDraggedDownTheDisconnectSheetDoesNot)
{
    addWallet(QStringLiteral("Main"), kPasswordA, kPhraseA);
    state->setIsUnlocked(false);
    mount(390);
    // Presses on the sheet's own surface (not a control), then drags down by `by` and lets go.
    auto drag = [&](QQuickItem *sheet, int by, bool rest) {
        // 8 pixels below the sheet's top edge, in the middle of its width.
        const QPoint from = sheet->mapToScene(QPointF(sheet->width() / 2, 8)).toPoint();
        QTest::mousePress(ui().window(), Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 10; ++step) {
            // Multiplying before dividing makes the tenth step land exactly on the full distance:
            // for 422 the steps are 42, 84 and so on up to 422.
            QTest::mouseMove(ui().window(), from + QPoint(0, by * step / 10));
            ui().processEvents(5);
        }
        // Holding still before the release takes the speed out of the gesture, so only the
        // distance counts. Without the rest it ends as a flick.
        if (rest)
            QTest::qWait(150);
        QTest::mouseRelease(ui().window(), Qt::LeftButton, Qt::NoModifier, from + QPoint(0, by));
        // Gives the spring back or the closing animation time to end before a caller measures the
        // position.
        ui().advance(400);
    };
    auto sheetTop = [&](const QString &name) {
        QQuickItem *item = ui().find(name);
        // A sheet that is gone gives -1, which does not pass for its earlier position.
        return item ? item->mapToScene(QPointF(0, 0)).y() : -1.0;
    };

    // The unlock sheet: a short drag that rests springs back; a long one closes it unlocked nothing.
    bool unlockedCalled = false;
    bool answered = false;
    // Starts as true so that the later check proves the sheet itself answered false.
    bool unlocked = true;
    UnlockRequest request;
    request.onUnlocked = [&unlockedCalled](QString) -> QCoro::Task<> {
        unlockedCalled = true;
        co_return;
    };
    // The lambda captures nothing and takes parameters, because these are kept in the coroutine's
    // frame while captures would die with the temporary lambda. The pointers lead to locals of the
    // test, which the coroutine writes when the sheet closes.
    corvane::async::runDetached([](UnlockRequest r, bool *done, bool *result) -> QCoro::Task<> {
        *result = co_await UnlockBottomSheetModel::open(std::move(r));
        *done = true;
    }(std::move(request), &answered, &unlocked), corvane::async::logErrorSink({}));
    ASSERT_TRUE(settleFor(QStringLiteral("unlockPasswordFieldInput")));
    // The resting position is measured only after the opening animation; earlier it would be a
    // point on the way.
    ui().advance(400);
    const double top = sheetTop(QStringLiteral("unlockSheet"));
    drag(ui().find(QStringLiteral("unlockSheet")), 100, true);
    EXPECT_NEAR(sheetTop(QStringLiteral("unlockSheet")), top, 0.5);
    EXPECT_FALSE(answered);
    // 422 pixels, against the 100 that sprang back.
    drag(ui().find(QStringLiteral("unlockSheet")), 844 / 2, true);
    ASSERT_TRUE(settleUntil([&] { return answered; }));
    EXPECT_FALSE(unlocked);
    EXPECT_FALSE(unlockedCalled);
    EXPECT_FALSE(state->isUnlocked());
    EXPECT_TRUE(settleGone(QStringLiteral("unlockSheet")));

    // The phrase sheet drags closed as well.
    bool phraseClosed = false;
    // Same pattern as above: the flag is set only once the sheet's own wait has ended.
    corvane::async::runDetached([](bool *d) -> QCoro::Task<> {
        co_await MnemonicBottomSheetModel::open(kPhraseA.split(QLatin1Char(' ')));
        *d = true;
    }(&phraseClosed), corvane::async::logErrorSink({}));
    ASSERT_TRUE(settleFor(QStringLiteral("mnemonicWord12")));
    ui().advance(400);
    QQuickItem *phrase = ui().find(QStringLiteral("mnemonicSheet"));
    // Half of the sheet's own height, read before the drag because the item may be destroyed by
    // it.
    drag(phrase, int(phrase->height() / 2), true);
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
    // Further than the half that closed the phrase sheet, and released without a rest, so neither
    // distance nor speed may close this one.
    drag(alert, int(alert->height() * 0.8), false);
    EXPECT_TRUE(ui().find(QStringLiteral("disconnectAlert")));
    EXPECT_NEAR(sheetTop(QStringLiteral("disconnectAlert")), alertTop, 0.5);
    // Still being visible is not enough: the request behind the sheet must not have been answered
    // either.
    EXPECT_FALSE(finished(menu));
}

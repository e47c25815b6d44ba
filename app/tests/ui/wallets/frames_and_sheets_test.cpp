// The desktop frames around the confirmation and the disconnect confirmation.

#include "wallets_fixture.h"

#include "pages/wallets/confirm_password_model.h"
#include "pages/wallets/wallet_actions_model.h"

namespace {
template<class T>
T *modelOf(QQuickItem *view)
{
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
        int backs = 0;
        ConfirmPasswordRequest request;
        request.buttonText = QStringLiteral("Export Keystore");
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
        state->setTempPassword(QString());
        QPointer<CVPending> pending = ConfirmPasswordModel::show(std::move(request), true);
        ASSERT_TRUE(settleFor(QStringLiteral("confirmPasswordFieldInput")));
        auto *frame = modelOf<ConfirmPasswordDesktopModel>(ui().find(QStringLiteral("confirmPasswordDesktop")));
        ASSERT_NE(frame, nullptr);
        QPointer<ConfirmPasswordModel> inner = modelOf<ConfirmPasswordModel>(ui().find(QStringLiteral("confirmPassword")));
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner.data(), frame->confirmPasswordModel());
        EXPECT_EQ(inner->parent(), frame);
        EXPECT_TRUE(inner->hasHostCallbacks()); // the request reached the handed-down model
        EXPECT_EQ(text(QStringLiteral("confirmButton")), QStringLiteral("Export Keystore"));
        if (confirm) {
            confirmWith(kPasswordA);
        } else {
            QQuickItem *bar = ui().find(QStringLiteral("confirmTopBar"));
            auto *chevron = bar ? bar->findChild<QQuickItem *>(QStringLiteral("topBarLeft")) : nullptr;
            ASSERT_NE(chevron, nullptr);
            QTest::mouseClick(ui().window(), Qt::LeftButton, Qt::NoModifier,
                              chevron->mapToScene(QPointF(chevron->width() / 2, chevron->height() / 2)).toPoint());
        }
        ASSERT_TRUE(settleUntil([&] { return finished(pending); }));
        ASSERT_TRUE(settleUntil([&] { return inner.isNull(); })) << "the inner model ends with its frame";
        EXPECT_EQ(backs, confirm ? 0 : 1);
        EXPECT_EQ(state->tempPassword(), confirm ? kPasswordA : QString());
    }

    // The disconnect panel: opened, cancelled, opened again; the road then runs on the new model.
    int after = 0;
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
            ui().click(QStringLiteral("disconnectButton"));
            confirmWith(kPasswordB);
        } else {
            ui().click(QStringLiteral("cancelDisconnect"));
        }
        ASSERT_TRUE(settleUntil([&] { return finished(menu) && after == (disconnect ? 2 : 1); }));
        ASSERT_TRUE(settleUntil([&] { return alert.isNull(); })) << "the confirmation's model ends with its panel";
    }
    settle();
    EXPECT_EQ(storedAliases(), QStringList{QStringLiteral("A")});
}

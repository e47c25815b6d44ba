// The password and phrase flows, the password confirmation and the recovery-phrase sheet.

#include "wallets_fixture.h"

#include "custom_code/actions/recovery_phrase.h"
#include "custom_code/actions/wallet_keystore.h"
#include "pages/wallets/confirm_password_model.h"
#include "pages/wallets/mnemonic_bottom_sheet_model.h"
#include "pages/wallets/wallet_actions_model.h"
#include "pages/wallets/wallet_flows.h"
#include "pages/sync/sync_flows.h"

namespace {
void startPhraseFlow(bool *done)
{
    corvane::async::runDetached([](bool *d) -> QCoro::Task<> {
        co_await flows::unlockOrConfAndSetTempMnemonic(QStringLiteral("Continue"),
                                                       QStringLiteral("Confirm your password to view your mnemonic."));
        *d = true;
    }(done), corvane::async::logErrorSink({}));
}
} // namespace

TEST_F(WalletsTest, PhraseFlowAnswersEachOutcomeAndNeverReusesAPassword)
{
    addWallet(QStringLiteral("Main"), kPasswordA, kPhraseA);
    mount(390);
    const QString couldNot = QStringLiteral("Error / Couldn't retrieve the info needed.");

    struct Case { const char *name; QString typed; QString dialog; QString phrase; };
    const Case cases[] = {
        {"right", kPasswordA, QString(), kPhraseA},
        {"dismissed after a right one", QString(), QStringLiteral("No password provided."), QString()},
        {"wrong", QStringLiteral("Wrong1!x"), QStringLiteral("Incorrect Password."), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        state->setTempMnemonic(QStringLiteral("left by an earlier operation"));
        ToastOverlayModel::instance()->clear();
        bool done = false;
        startPhraseFlow(&done);
        ASSERT_TRUE(settleFor(QStringLiteral("confirmPasswordFieldInput")));
        EXPECT_TRUE(state->tempMnemonic().isEmpty());
        EXPECT_EQ(text(QStringLiteral("confirmButton")), QStringLiteral("Continue"));
        EXPECT_EQ(text(QStringLiteral("confirmDescription")), QStringLiteral("Confirm your password to view your mnemonic."));
        if (c.typed.isEmpty()) {
            CVRouter::instance()->safePop(); // the dialog is left by a tap outside it
        } else {
            confirmWith(c.typed);
        }
        if (!c.dialog.isEmpty()) {
            EXPECT_EQ(takeInfoDialog(), c.dialog);
        }
        ASSERT_TRUE(settleUntil([&] { return done; }));
        EXPECT_EQ(state->tempMnemonic(), c.phrase);
        EXPECT_TRUE(state->tempPassword().isEmpty()); // used once and gone
        EXPECT_FALSE(toastTitles().contains(couldNot)); // the dialogs end the flow before the toast
    }

    // Locked: no confirmation, the full-height unlock sheet; closing it leaves no phrase.
    state->setIsUnlocked(false);
    state->setTempMnemonic(QStringLiteral("left by an earlier operation"));
    bool done = false;
    startPhraseFlow(&done);
    ASSERT_TRUE(settleFor(QStringLiteral("unlockSheet")));
    EXPECT_FALSE(ui().find(QStringLiteral("confirmPassword")));
    EXPECT_EQ(ui().find(QStringLiteral("unlockSheet"))->height(), 844);
    ui().click(QStringLiteral("unlockClose"));
    ASSERT_TRUE(settleUntil([&] { return done; }));
    EXPECT_TRUE(state->tempMnemonic().isEmpty());
    EXPECT_TRUE(toastTitles().contains(couldNot));

    // Locked and unlocked there: the sheet leaves the phrase for the flow.
    done = false;
    startPhraseFlow(&done);
    ASSERT_TRUE(settleFor(QStringLiteral("unlockPasswordFieldInput")));
    retype(QStringLiteral("unlockPasswordFieldInput"), kPasswordA);
    QTest::keyClick(ui().window(), Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return done; }));
    EXPECT_EQ(state->tempMnemonic(), kPhraseA);
}

// A synchronisation's password confirmation left without a password: one message, the
// synchronisation's own (a synchronisation asked for, or a change kept on the device for later);
// the phrase flow adds no dialog of its own, and nothing is synchronised.
TEST_F(WalletsTest, LeavingASynchronisationsConfirmationGivesOneMessage)
{
    addWallet(QStringLiteral("Main"), kPasswordA, kPhraseA);
    mount(390);
    auto &sync = SyncFlowServices::current();
    sync = SyncFlowServices{};
    sync.state = state.get();
    int synced = 0;
    sync.syncWalletConfigs = [&](QString, bool, bool) -> QCoro::Task<pelko::services::CloudSyncResult> {
        ++synced;
        co_return pelko::services::CloudSyncResult{};
    };
    struct Case
    {
        const char *name;
        flows::SyncFailureReport report;
        QString line;
    };
    const Case cases[] = {
        {"asked for", flows::SyncFailureReport::ErrorToast, QStringLiteral("Error / ") + flows::kSyncFailedText},
        {"kept for later", flows::SyncFailureReport::KeptForLater, flows::kSyncLaterText + QStringLiteral(" / ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        flows::endFailureEpisode();
        ToastOverlayModel::instance()->clear();
        bool done = false;
        corvane::async::runDetached([](bool *d, flows::SyncFailureReport report) -> QCoro::Task<> {
            co_await flows::syncWalletInfo(QStringLiteral("Confirm your password to synchronize your contacts."), false,
                                           false, report);
            *d = true;
        }(&done, c.report), corvane::async::logErrorSink({}));
        ASSERT_TRUE(settleFor(QStringLiteral("confirmPasswordFieldInput")));
        CVRouter::instance()->safePop(); // left by a tap outside it
        ui().advance(400);
        const bool dialog = ui().find(QStringLiteral("okButton")) != nullptr;
        EXPECT_FALSE(dialog) << "the phrase flow's own message";
        if (dialog)
            takeInfoDialog();
        ASSERT_TRUE(settleUntil([&] { return done; }));
        EXPECT_EQ(toastTitles(), QStringList{c.line});
        EXPECT_TRUE(state->tempMnemonic().isEmpty());
    }
    EXPECT_EQ(synced, 0);
    SyncFlowServices::current() = SyncFlowServices{};
    flows::endFailureEpisode();
}

TEST_F(WalletsTest, ConfirmationFormsFollowTheWidthAndTheButtonWaitsHalfASecond)
{
    addWallet(QStringLiteral("Main"), kPasswordA, kPhraseA);
    // 767: the phrase flow takes the desktop frame, the keystore export the phone card.
    mount(767, 800);
    bool done = false;
    startPhraseFlow(&done);
    ASSERT_TRUE(settleFor(QStringLiteral("confirmPasswordDesktop")));
    EXPECT_EQ(ui().find(QStringLiteral("confirmPasswordDesktop"))->width(), 680);
    CVRouter::instance()->safePop();
    takeInfoDialog();
    ASSERT_TRUE(settleUntil([&] { return done; }));

    bool exported = false;
    corvane::async::runDetached([](bool *d) -> QCoro::Task<> {
        co_await flows::downloadKeystore(nullptr);
        *d = true;
    }(&exported), corvane::async::logErrorSink({}));
    ASSERT_TRUE(settleFor(QStringLiteral("confirmPassword")));
    EXPECT_FALSE(ui().find(QStringLiteral("confirmPasswordDesktop")));
    EXPECT_NEAR(ui().find(QStringLiteral("confirmPassword"))->width(), 767 * 0.94, 0.5);
    EXPECT_EQ(text(QStringLiteral("confirmButton")), QStringLiteral("Export Keystore"));
    shot(QStringLiteral("confirm-phone"));

    // The button follows the field at once, also within the 500 ms wait after the last key: a
    // click then submits what is typed. An emptied field disables it at once.
    EXPECT_FALSE(buttonEnabled(QStringLiteral("confirmButton")));
    retype(QStringLiteral("confirmPasswordFieldInput"), QStringLiteral("x"));
    ui().advance(100);
    EXPECT_TRUE(buttonEnabled(QStringLiteral("confirmButton")));
    retype(QStringLiteral("confirmPasswordFieldInput"), QString());
    EXPECT_FALSE(buttonEnabled(QStringLiteral("confirmButton")));
    ui().advance(500);
    EXPECT_FALSE(buttonEnabled(QStringLiteral("confirmButton")));
    // Its back arrow (popOnConfirm false) closes the dialog: nothing is saved.
    QQuickItem *bar = ui().find(QStringLiteral("confirmTopBar"));
    ASSERT_NE(bar, nullptr);
    QTest::mouseClick(ui().window(), Qt::LeftButton, Qt::NoModifier,
                      bar->mapToScene(QPointF(20, 20)).toPoint());
    ASSERT_TRUE(settleUntil([&] { return exported; }));
    EXPECT_TRUE(saver.saved.isEmpty());

    // Defaults of a host that passes no texts.
    harness.reset();
    mount(1280, 800);
    QPointer<CVPending> pending = ConfirmPasswordModel::show(ConfirmPasswordRequest{}, true);
    ASSERT_TRUE(settleFor(QStringLiteral("confirmPasswordDesktop")));
    EXPECT_EQ(text(QStringLiteral("confirmButton")), QStringLiteral("Send"));
    EXPECT_EQ(text(QStringLiteral("confirmDescription")), ConfirmPasswordModel::kDefaultDescription);
    retype(QStringLiteral("confirmPasswordFieldInput"), kPasswordA);
    ui().advance(500);
    shot(QStringLiteral("confirm-desktop"));
    state->setTempPassword(QString());
    ui().click(QStringLiteral("confirmButton"));
    ASSERT_TRUE(settleUntil([&] { return finished(pending); }));
    EXPECT_EQ(state->tempPassword(), kPasswordA);
}

TEST_F(WalletsTest, ExportWithAWrongThenTheRightPasswordSavesTheStoredKeystore)
{
    addWallet(QStringLiteral("Main"), kPasswordA, kPhraseA);
    mount(390);
    for (const QString &password : {QStringLiteral("Wrong1!x"), kPasswordA}) {
        SCOPED_TRACE(password.toStdString());
        ToastOverlayModel::instance()->clear();
        QPointer<CVPending> menu = WalletActionsModel::show(WalletActionsRequest{}, QPointF(370, 100));
        ASSERT_TRUE(settleFor(QStringLiteral("downloadKeystoreOption")));
        ASSERT_TRUE(pointAndClick(QStringLiteral("downloadKeystoreOption")));
        confirmWith(password);
        if (password != kPasswordA) {
            // Said as what it is: nothing about the file.
            EXPECT_EQ(takeInfoDialog(), QStringLiteral("The entered password is incorrect. Nothing was saved."));
        }
        ASSERT_TRUE(settleUntil([&] { return finished(menu); }));
        ui().advance(400);
        EXPECT_EQ(CVRouter::instance()->topKind(), CVRouter::Page); // exactly the menu closed
        if (password == kPasswordA) {
            EXPECT_EQ(toastTitles(), QStringList{QStringLiteral("Keystore saved / Saved as /home/user/Documents/keystore.json")})
                << "where the file went";
        } else {
            EXPECT_TRUE(toastTitles().isEmpty());
        }
    }
    ASSERT_EQ(saver.saved.size(), 1);
    EXPECT_EQ(saver.saved[0].name, QStringLiteral("keystore"));
    EXPECT_EQ(QString::fromLatin1(saver.saved[0].bytes), state->currentWallet()->keystore());
    // Importing the file gives the same phrase, so the same addresses.
    const CVUploadedFile file(QStringLiteral("keystore.json"), saver.saved[0].bytes);
    const auto phrase = runTask(pelko::services::decodeKeystore(kPasswordA, file));
    ASSERT_TRUE(phrase.has_value());
    const auto accounts = runTask(pelko::services::importWalletFromMnemonic(state.get(), *phrase));
    ASSERT_EQ(accounts.size(), state->currentWallet()->accounts().size());
    for (int i = 0; i < accounts.size(); ++i) {
        EXPECT_EQ(accounts[i]->address(), state->currentWallet()->accounts()[i]->address());
    }

    // A file that cannot be written names its folder, and says nothing of the password.
    saver.fail = true;
    saver.folder = QStringLiteral("/media/card");
    QPointer<CVPending> menu = WalletActionsModel::show(WalletActionsRequest{}, QPointF(370, 100));
    ASSERT_TRUE(settleFor(QStringLiteral("downloadKeystoreOption")));
    ASSERT_TRUE(pointAndClick(QStringLiteral("downloadKeystoreOption")));
    confirmWith(kPasswordA);
    EXPECT_EQ(takeInfoDialog(), QStringLiteral("The file cannot be saved to the folder /media/card."));
    ASSERT_TRUE(settleUntil([&] { return finished(menu); }));
}

TEST_F(WalletsTest, ADismissedSaveDialogWritesNothingAndReportsNothing)
{
    addWallet(QStringLiteral("Main"), kPasswordA, kPhraseA);
    saver.cancel = true;
    // From the menu (phone and desktop confirmation) and from the disconnect confirmation.
    struct Case { const char *name; int width; bool fromDisconnect; };
    const Case cases[] = {{"menu, phone", 390, false}, {"menu, desktop", 1280, false}, {"disconnect sheet", 390, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        harness.reset();
        mount(c.width, 800);
        ToastOverlayModel::instance()->clear();
        QPointer<CVPending> menu = WalletActionsModel::show(WalletActionsRequest{}, QPointF(c.width - 20, 100));
        ASSERT_TRUE(settleFor(QStringLiteral("walletActions")));
        ui().advance(300); // the menu's opening transition
        if (c.fromDisconnect) {
            ASSERT_TRUE(settleFor(QStringLiteral("disconnectOption")));
            ASSERT_TRUE(pointAndClick(QStringLiteral("disconnectOption")));
            ASSERT_TRUE(settleFor(QStringLiteral("saveKeystoreButton")));
            ui().advance(400);
            ASSERT_TRUE(ui().click(QStringLiteral("saveKeystoreButton")));
        } else {
            ASSERT_TRUE(settleFor(QStringLiteral("downloadKeystoreOption")));
            ASSERT_TRUE(pointAndClick(QStringLiteral("downloadKeystoreOption")));
        }
        confirmWith(kPasswordA);
        ASSERT_TRUE(settleUntil([&] { return finished(menu); }));
        ui().advance(400);
        EXPECT_FALSE(ui().find(QStringLiteral("okButton"))) << "no message for a dismissed dialog";
        EXPECT_TRUE(toastTitles().isEmpty()) << toastTitles().join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(saver.saved.isEmpty());
        EXPECT_TRUE(state->tempPassword().isEmpty()); // read once and wiped
        EXPECT_EQ(state->wallets().size(), 1);       // the wallet stays
    }
}

TEST_F(WalletsTest, PhraseSheetMaskedRevealedForThreeSecondsAndCopied)
{
    const QStringList words = runTask(pelko::services::createMnemonic());
    ASSERT_EQ(words.size(), 24);
    mount(390);
    bool closed = false;
    openPhrase(words, &closed);
    ASSERT_TRUE(settleFor(QStringLiteral("mnemonicWord24")));
    EXPECT_FALSE(ui().find(QStringLiteral("mnemonicWord25")));
    EXPECT_EQ(text(QStringLiteral("revealText")), QStringLiteral("Tap to show 3s"));
    auto shown = [&](int i) {
        QQuickItem *pill = ui().find(QStringLiteral("mnemonicWord%1").arg(i));
        return pill ? pill->property("word").toString() : QString();
    };
    for (int i = 1; i <= 24; ++i) {
        EXPECT_EQ(shown(i), QStringLiteral("*****"));
    }
    shot(QStringLiteral("phrase-masked"));

    // A tap reveals for 3 s; a second tap within them starts its own wait, the first to end masks.
    ui().click(QStringLiteral("tapReveal"));
    EXPECT_EQ(shown(1), words[0]);
    EXPECT_EQ(shown(24), words[23]);
    shot(QStringLiteral("phrase-revealed"));
    ui().advance(1000);
    ui().click(QStringLiteral("tapReveal"));
    ui().advance(1990);
    EXPECT_EQ(shown(5), words[4]);
    ui().advance(20);
    EXPECT_EQ(shown(5), QStringLiteral("*****"));

    // Copy works while masked: the words with single blanks, and the toast.
    ui().click(QStringLiteral("copyMnemonic"));
    ASSERT_TRUE(clipboard.content.has_value());
    EXPECT_EQ(*clipboard.content, words.join(QLatin1Char(' ')));
    EXPECT_TRUE(toastTitles().contains(QStringLiteral("Copied to clipboard / ")));
    ui().click(QStringLiteral("mnemonicClose"));
    ASSERT_TRUE(settleUntil([&] { return closed; }));

    // On the desktop: hover to view.
    harness.reset();
    mount(768, 800);
    closed = false;
    openPhrase(words, &closed);
    ASSERT_TRUE(settleFor(QStringLiteral("hoverReveal")));
    EXPECT_EQ(text(QStringLiteral("revealText")), QStringLiteral("Hover to view"));
    EXPECT_NEAR(ui().find(QStringLiteral("mnemonicSheet"))->width(), 768 * 0.45, 0.5);
    QQuickItem *hover = ui().find(QStringLiteral("hoverReveal"));
    // The dialog may still be sliding in: aim at where it comes to rest.
    ASSERT_TRUE(ui().waitStill(hover));
    const QRectF masked = hover->mapRectToScene(QRectF(0, 0, hover->width(), hover->height()));
    QTest::mouseMove(ui().window(), QPoint(5, 5));
    ui().processEvents(50);
    // Hover delivery follows the frames of the offscreen window: keep the pointer moving inside
    // until the words show.
    int step = 0;
    EXPECT_TRUE(ui().waitUntil([&] {
        const QPointF centre(hover->width() / 2 + (step++ % 2), hover->height() / 2);
        QTest::mouseMove(ui().window(), hover->mapToScene(centre).toPoint());
        ui().processEvents(50);
        return shown(3) == words[2];
    }, 3000));
    // The revealed words wrap onto more lines than the masks; the sheet keeps its size, so the
    // control stays under the pointer instead of masking the words again.
    EXPECT_EQ(hover->mapRectToScene(QRectF(0, 0, hover->width(), hover->height())), masked);
    ui().processEvents(100);
    EXPECT_EQ(shown(3), words[2]);
    QTest::mouseMove(ui().window(), QPoint(5, 5));
    ui().processEvents(50);
    EXPECT_EQ(shown(3), QStringLiteral("*****"));
    ui().click(QStringLiteral("mnemonicClose"));
    ASSERT_TRUE(settleUntil([&] { return closed; }));
}

// The desktop set-up wizard through the real application at 1280x800, with a fresh memory secure
// store, a memory clipboard and four fixture chains.

#include "onboarding_support.h"

#include "app_state.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/toast_overlay_model.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/recovery_phrase.h"
#include "custom_code/actions/wallet_list.h"
#include "custom_code/actions/wallet_keystore.h"
#include "managers/app_helpers.h"
#include "pages/onboarding/derivate_model.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/onboarding/setup_dialog_desktop_model.h"
#include "platform/biometric_store.h"
#include "platform/clipboard.h"
#include "platform/deployment.h"
#include "platform/fakes/memory_secure_store.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Exactly eight characters, with an uppercase letter, a digit and a listed symbol, so it meets the
// password rule at its shortest length. Wallets built in these tests are stored under it.
const QString kPassword = QStringLiteral("Abcdef1!");
// A well-known BIP-39 test phrase of twelve words. The last word carries the checksum, so
// replacing "about" with another "abandon" leaves only listed words but an invalid phrase; the
// resubmission test depends on that.
const QString kVector = QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");

// Drives the wizard through the window by object name and reads results from two sides: the
// wizard's model, found through its view, and the application state. Helpers that use ASSERT_
// return void, because those macros leave with a bare return. A failed ASSERT_ in a helper ends
// the helper and not the test.
class WizardTest : public OnboardingFixture
{
protected:
    void SetUp() override
    {
        OnboardingFixture::SetUp();
        // Replaces the real balance refresh with a counter that finishes at once. It also records
        // whether the wallet was already unlocked when the refresh ran, which cannot be told from
        // the state afterwards. It goes in after the base SetUp and before any page is mounted.
        OnboardingServices::current().updateAllBalances = [this]() -> QCoro::Task<> {
            ++balanceRefreshes;
            unlockedDuringRefresh = state.isUnlocked();
            co_return;
        };
        ASSERT_TRUE(ui().mountRoute(QStringLiteral("HomeDesktop"), 1280, 800));
    }

    // Looks the model up afresh on each call, through the "wiz" property of the dialog's view, and
    // gives null when no wizard is on screen. Tests open and close several wizards, so a pointer
    // kept from an earlier one must not be reused.
    SetupDialogDesktopModel *wizard()
    {
        QQuickItem *view = ui().find(QStringLiteral("setupDialogDesktop"));
        return view ? view->property("wiz").value<SetupDialogDesktopModel *>() : nullptr;
    }

    // Returns once the new dialog's model can be reached. An earlier wizard must be completely
    // gone by then, or its view would satisfy the wait at once.
    void open(bool isImport, bool afterTransactions = false, bool afterSwap = false)
    {
        SetupDialogDesktopModel::open(isImport, afterTransactions, afterSwap);
        ASSERT_TRUE(ui().waitUntil([&] { return wizard() != nullptr; }));
        ui().processEvents(50);
    }

    // Replaces the field's text by typing, as a user would, then lets the debounce run.
    void retype(const QString &objectName, const QString &value)
    {
        ASSERT_TRUE(ui().type(objectName, value)) << objectName.toStdString();
        ui().advance(200);
        ui().processEvents(10);
    }

    void typePasswords(const QString &password, const QString &confirm)
    {
        retype(QStringLiteral("wizardPasswordFieldInput"), password);
        retype(QStringLiteral("wizardConfirmFieldInput"), confirm);
    }

    void clickAndSettle(const QString &objectName)
    {
        ASSERT_TRUE(ui().click(objectName)) << objectName.toStdString();
        ui().processEvents(50);
    }

    // The pages of the stack, bottom first.
    QStringList pages()
    {
        CVRouter *router = CVRouter::instance();
        QStringList out;
        for (int row = 0; row < router->rowCount(); ++row) {
            const QModelIndex i = router->index(row);
            if (router->data(i, CVRouter::KindRole).toInt() == CVRouter::Page
                && !router->data(i, CVRouter::LeavingRole).toBool())
                out << router->data(i, CVRouter::RouteNameRole).toString();
        }
        return out;
    }

    // Sets the phrase in one go through the text property instead of typing it, then lets the
    // debounce pass and waits for a check result before the alias goes in. Continue on the import
    // step depends on both values.
    void typePhraseAndAlias(const QString &phrase, const QString &alias)
    {
        QQuickItem *area = ui().find(QStringLiteral("wizardPhraseInput"));
        ASSERT_NE(area, nullptr);
        area->setProperty("text", phrase);
        ui().advance(200);
        ASSERT_TRUE(ui().waitUntil([&] { return wizard()->hasMnemonicCheckResult(); }));
        retype(QStringLiteral("wizardImportAliasFieldInput"), alias);
    }

    // An existing wallet, locked, as after a restart.
    void existingLockedWallet()
    {
        // The wallet is stored under kPassword, the same password the tests type into the wizard
        // later. waitFor runs an event loop until each coroutine ends, so the steps finish in
        // order.
        auto wallet = std::make_shared<WalletStruct>();
        wallet->setAlias(QStringLiteral("First"));
        const QString phrase = QCoro::waitFor(pelko::services::createMnemonic()).join(QLatin1Char(' '));
        QCoro::waitFor(pelko::services::addWallet(&state, wallet, kPassword, phrase));
        // This flag is what makes a later creation skip the notice step. The lock is set last, so
        // the test starts locked whatever the steps above did.
        state.setHasSetupWallet(true);
        state.setIsUnlocked(false);
    }

    // With PELKO_ONBOARDING_SHOTS set to a folder, the window at 1280x800 in both themes.
    void shot(const QString &name) { ui().shots("PELKO_ONBOARDING_SHOTS", QStringLiteral("wizard-") + name); }

    // Counts calls of the replaced refresh. Tests that loop over several imports set it back to
    // zero for each one.
    int balanceRefreshes = 0;
    // The lock state seen by the latest refresh, not the state at the end of the test.
    bool unlockedDuringRefresh = false;
};

TEST_F(WizardTest, PasswordStepChecksAndTexts)
{
    // One row is one attempt in a newly opened wizard. A row either passes, shows a mismatch line,
    // or fails the rule. The marks are compared only where ruleFailed is set, so the empty braces
    // in the other rows assert nothing.
    struct Case {
        const char *password;
        const char *confirm;
        bool passes;
        const char *mismatchLine; // null: no error line
        bool ruleFailed;
        bool marks[3]; // uppercase, listed symbol, length
    };
    // The rule and the marks do not cover the same ground. "Abcdefg1%" passes though its symbol is
    // not a listed one, while "Abcdefgh!" meets all three marks and still fails for want of a
    // digit. "Abcde1!" has seven characters, one too few.
    const Case cases[] = {
        {"Abcdef1!", "Abcdef1!", true, nullptr, false, {}},  // exactly 8
        {"Abcdefg1%", "Abcdefg1%", true, nullptr, false, {}}, // an unlisted symbol passes the rule
        {"Abcde1!", "Abcde1!", false, nullptr, true, {true, true, false}},
        {"Abcdefgh!", "Abcdefgh!", false, nullptr, true, {true, true, true}}, // no digit: all marks met
        {"abcdefg1", "abcdefg1", false, nullptr, true, {false, false, true}},
        {"", "", false, nullptr, true, {false, false, false}}, // equal empty texts fail the rule
        {"Abcdef1!", "", false, "Confirm your password.", false, {}},
        {"Abcdef1!", "Abcdef1?", false, "Passwords do not match. Please try again.", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.password) + " / " + c.confirm);
        open(false);
        EXPECT_EQ(ui().text(QStringLiteral("topBarTitle")), QStringLiteral("Create password"));
        EXPECT_TRUE(ui().find(QStringLiteral("wizardPasswordRules")));
        typePasswords(QString::fromUtf8(c.password), QString::fromUtf8(c.confirm));
        clickAndSettle(QStringLiteral("wizardPasswordContinue"));
        SetupDialogDesktopModel *w = wizard();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->step(), c.passes ? QStringLiteral("SecretPhrase") : QStringLiteral("CreatePassword"));
        // The password reaches the state only when the step is passed; a refused attempt must
        // leave it empty.
        EXPECT_EQ(state.tempPassword(), c.passes ? QString::fromUtf8(c.password) : QString());
        EXPECT_EQ(ui().find(QStringLiteral("wizardPasswordError")) != nullptr, c.mismatchLine != nullptr);
        if (c.mismatchLine) {
            EXPECT_EQ(ui().text(QStringLiteral("errorLineText")), QString::fromUtf8(c.mismatchLine));
        }
        EXPECT_EQ(w->passwordRuleFailed(), c.ruleFailed);
        if (!c.passes) {
            // A refused attempt disables Continue until a field is edited. The plain rules text
            // stays for a mismatch, and the three marks take its place when the rule fails.
            EXPECT_FALSE(ui().actionEnabled(QStringLiteral("wizardPasswordContinue")));
            EXPECT_EQ(ui().find(QStringLiteral("wizardPasswordRules")) != nullptr, !c.ruleFailed);
            EXPECT_EQ(ui().find(QStringLiteral("wizardPasswordMarks")) != nullptr, c.ruleFailed);
        }
        if (c.ruleFailed) {
            EXPECT_EQ(w->hasUppercase(), c.marks[0]);
            EXPECT_EQ(w->hasListedSymbol(), c.marks[1]);
            EXPECT_EQ(w->isLongEnough(), c.marks[2]);
            // Only a change of the password field re-enables Continue.
            retype(QStringLiteral("wizardConfirmFieldInput"), QStringLiteral("x"));
            EXPECT_FALSE(ui().actionEnabled(QStringLiteral("wizardPasswordContinue")));
            // A lone "x" still breaks the rule, so this shows that the edit itself re-enables
            // Continue, not a better password. The check runs again on the next click.
            retype(QStringLiteral("wizardPasswordFieldInput"), QStringLiteral("x"));
            EXPECT_TRUE(ui().actionEnabled(QStringLiteral("wizardPasswordContinue")));
        } else if (c.mismatchLine) {
            // For a mismatch, unlike a failed rule, editing the confirmation is enough to
            // re-enable Continue.
            retype(QStringLiteral("wizardConfirmFieldInput"), QString::fromUtf8(c.password));
            EXPECT_TRUE(ui().actionEnabled(QStringLiteral("wizardPasswordContinue")));
        }
        if (c.passes) {
            // The std::string makes this compare characters; two const char pointers would compare
            // addresses. Of the rows with this password only one passes, so the picture is taken
            // once.
            if (c.password == std::string("Abcdef1!"))
                shot(QStringLiteral("notice"));
        } else if (c.mismatchLine && c.confirm[0] == '\0') {
            // The block above filled in the confirmation, so it is cleared and submitted again to
            // bring the error line back for the picture.
            retype(QStringLiteral("wizardConfirmFieldInput"), QString());
            clickAndSettle(QStringLiteral("wizardPasswordContinue"));
            shot(QStringLiteral("password-confirm"));
        } else if (c.ruleFailed && c.password == std::string("Abcde1!")) {
            // Both fields hold "x" by now. Typing the seven-character password again restores the
            // marks this row is meant to show.
            typePasswords(QString::fromUtf8(c.password), QString::fromUtf8(c.password));
            clickAndSettle(QStringLiteral("wizardPasswordContinue"));
            shot(QStringLiteral("password-rule"));
        }
        // Closing the wizard leaves no temporary password behind.
        CVRouter::instance()->safePop();
        // Lets the closing finish before the next row. If the old dialog were still there, open()
        // would find its model and the row would run against the wrong wizard.
        ui().advance(400);
        ASSERT_EQ(ui().find(QStringLiteral("setupDialogDesktop")), nullptr);
        EXPECT_TRUE(state.tempPassword().isEmpty());
    }
}

TEST_F(WizardTest, BiometricWriteAtThePasswordStep)
{
    pelko::platform::MemoryBiometricStore biometrics;
    // Put in place before the wizard opens, so that the password step writes to this memory store.
    OnboardingServices::current().biometricStore = &biometrics;
    state.setIsBiometricEnabled(true);
    open(true);
    // The refusal must come first: it leaves the wizard on the password step, where the second
    // pass tries again in the same dialog. A successful write moves on to the phrase step and
    // would leave no password fields to type into.
    for (const bool accepts : {false, true}) {
        SCOPED_TRACE(accepts ? "written" : "refused");
        biometrics.userAccepts = accepts;
        typePasswords(kPassword, kPassword);
        clickAndSettle(QStringLiteral("wizardPasswordContinue"));
        if (!accepts) {
            ASSERT_TRUE(ui().waitFor(QStringLiteral("dialogMessage")));
            EXPECT_EQ(ui().text(QStringLiteral("dialogTitle")), QStringLiteral("Error"));
            EXPECT_EQ(ui().text(QStringLiteral("dialogMessage")), QStringLiteral("BiometricStorage failed."));
            clickAndSettle(QStringLiteral("okButton"));
            ui().advance(400);
            EXPECT_EQ(wizard()->step(), QStringLiteral("CreatePassword"));
            // A refused write must not count as a half-accepted password: nothing is kept in the
            // state, and no biometric status is added.
            EXPECT_TRUE(state.tempPassword().isEmpty());
            EXPECT_TRUE(state.walletsBiometricStatus().isEmpty());
            EXPECT_TRUE(ui().actionEnabled(QStringLiteral("wizardPasswordContinue"))) << "Continue repeats the whole check";
        } else {
            ASSERT_TRUE(ui().waitUntil([&] { return wizard()->step() == QStringLiteral("EnterSecretPhrase"); }));
            ASSERT_EQ(biometrics.entries.size(), 1);
            // The write happens already at this step, before a phrase is entered or a wallet
            // exists. One entry and one status are expected, so the refused attempt before it must
            // have left none.
            EXPECT_TRUE(biometrics.entries.first().contains(kPassword));
            EXPECT_EQ(state.walletsBiometricStatus(), QList<bool>{true});
        }
    }
}

TEST_F(WizardTest, StepTable)
{
    // The rows are not independent. Each one runs in the wizard as the row before left it, so
    // adding, removing or reordering a row changes what the later ones start from.
    struct Step {
        const char *event;
        std::function<void()> run;
        const char *step;
        const char *title; // null: no header
    };
    // The words shown the first time the pills appear. Later rows and the check after the loop
    // compare against them, so going back and forth must not generate a new phrase.
    QStringList firstWords;
    auto passwords = [&] {
        typePasswords(kPassword, kPassword);
        clickAndSettle(QStringLiteral("wizardPasswordContinue"));
    };
    auto back = [&] { clickAndSettle(QStringLiteral("topBarLeft")); };
    auto noticeContinue = [&] {
        // Ten seconds is the full wait on the notice; until then its button is disabled and the
        // click would do nothing.
        ui().advance(10000);
        ui().processEvents(50);
        clickAndSettle(QStringLiteral("mnemonicInfoContinue"));
        ASSERT_TRUE(ui().waitUntil([&] { return wizard()->mnemonicWords().size() == 24; }));
        firstWords = wizard()->mnemonicWords();
    };
    const Step create[] = {
        {"opened", [&] {
             EXPECT_TRUE(wizard()->passwordFocusNode()->hasFocus()) << "the password field has the focus";
             // Each eye shows its own field in clear and hides it again.
             for (const char *field : {"wizardPasswordField", "wizardConfirmField"}) {
                 const QString name = QString::fromLatin1(field);
                 // Finds the input again on every call, so each reading is of the field currently
                 // on screen.
                 auto echo = [&] { return ui().find(name + QStringLiteral("Input"))->property("echoMode").toInt(); };
                 EXPECT_EQ(echo(), 2) << field; // TextInput.Password
                 clickAndSettle(name + QStringLiteral("Eye"));
                 EXPECT_EQ(echo(), 0) << field; // TextInput.Normal
                 clickAndSettle(name + QStringLiteral("Eye"));
                 EXPECT_EQ(echo(), 2) << field;
             }
         }, "CreatePassword", "Create password"},
        {"passwords differ", [&] {
             typePasswords(kPassword, QStringLiteral("Abcdef1?"));
             clickAndSettle(QStringLiteral("wizardPasswordContinue"));
         }, "CreatePassword", "Create password"},
        {"password accepted, first wallet", passwords, "SecretPhrase", nullptr},
        {"notice passed", noticeContinue, "SecretPhrasePills", "Secret Phrase"},
        {"back from pills", back, "CreatePassword", "Create password"},
        {"password again: the same words, no notice", [&] {
             // Nothing is typed here: the click passes only because both fields kept their text
             // when Back was used.
             clickAndSettle(QStringLiteral("wizardPasswordContinue"));
             EXPECT_EQ(wizard()->mnemonicWords(), firstWords);
         }, "SecretPhrasePills", "Secret Phrase"},
        {"empty alias", [&] { clickAndSettle(QStringLiteral("wizardPillsContinue")); }, "SecretPhrasePills", "Secret Phrase"},
        {"alias of one blank", [&] {
             // These first lines check what the previous row, the empty alias, left on screen: an
             // error line and a disabled Continue.
             EXPECT_TRUE(ui().find(QStringLiteral("wizardAliasError")));
             EXPECT_FALSE(ui().actionEnabled(QStringLiteral("wizardPillsContinue")));
             // A single blank counts as an alias in a creation. It clears the error and leads on
             // to the tips, where an empty text did not.
             retype(QStringLiteral("wizardNewAliasFieldInput"), QStringLiteral(" "));
             EXPECT_FALSE(ui().find(QStringLiteral("wizardAliasError")));
             clickAndSettle(QStringLiteral("wizardPillsContinue"));
         }, "SecretPhraseTips", "Secret Phrase"},
        {"back from tips", back, "SecretPhrasePills", "Secret Phrase"},
        {"alias submitted", [&] {
             // Return in the alias field must lead to the same step as the Continue button. The
             // key goes to the focused item, hence the focus first. The alias is still the blank
             // from the earlier row.
             ui().find(QStringLiteral("wizardNewAliasFieldInput"))->forceActiveFocus();
             QTest::keyClick(ui().window(), Qt::Key_Return);
             ui().processEvents(50);
         }, "SecretPhraseTips", "Secret Phrase"},
    };
    open(false);
    for (const Step &s : create) {
        SCOPED_TRACE(s.event);
        s.run();
        ASSERT_NE(wizard(), nullptr);
        EXPECT_EQ(wizard()->step(), QString::fromLatin1(s.step));
        // The notice is the one step in the table with no title, and there the whole top bar must
        // be missing, not just its text.
        EXPECT_EQ(ui().find(QStringLiteral("wizardTopBar")) != nullptr, s.title != nullptr);
        if (s.title) {
            EXPECT_EQ(ui().text(QStringLiteral("topBarTitle")), QString::fromLatin1(s.title));
        }
        EXPECT_TRUE(ui().find(QStringLiteral("step") + QString::fromLatin1(s.step)));
    }
    EXPECT_EQ(wizard()->mnemonicWords(), firstWords) << "Back keeps the words";

    // An import goes from the password straight to the phrase entry, with no notice. The titles
    // here are all set, so the loop below reads them without the null check.
    const Step import[] = {
        {"password accepted", passwords, "EnterSecretPhrase", "Secret Phrase"},
        {"back", back, "CreatePassword", "Create password"},
        {"password again", [&] { clickAndSettle(QStringLiteral("wizardPasswordContinue")); }, "EnterSecretPhrase", "Secret Phrase"},
    };
    // The creation's wizard has to be gone before the import's is opened; otherwise open() would
    // return with the old model.
    CVRouter::instance()->safePop();
    ui().advance(400);
    open(true);
    for (const Step &s : import) {
        SCOPED_TRACE(s.event);
        s.run();
        ASSERT_NE(wizard(), nullptr);
        EXPECT_EQ(wizard()->step(), QString::fromLatin1(s.step));
        EXPECT_EQ(ui().text(QStringLiteral("topBarTitle")), QString::fromLatin1(s.title));
    }
    // The first Back goes from the phrase entry to the password step, the second leaves the
    // wizard.
    back();
    back();
    ui().advance(400);
    EXPECT_EQ(ui().find(QStringLiteral("setupDialogDesktop")), nullptr) << "Back on the password step closes";
}

TEST_F(WizardTest, CreateJourneyToAnUnlockedWalletThenASecondWalletSkipsTheNotice)
{
    open(false);
    shot(QStringLiteral("password"));
    typePasswords(kPassword, kPassword);
    clickAndSettle(QStringLiteral("wizardPasswordContinue"));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("mnemonicInfoContinue")));
    EXPECT_EQ(ui().text(QStringLiteral("mnemonicInfoContinue")), QStringLiteral("Wait 10s to continue"));
    EXPECT_FALSE(ui().actionEnabled(QStringLiteral("mnemonicInfoContinue")));
    ui().advance(10000);
    ui().processEvents(50);
    EXPECT_EQ(ui().text(QStringLiteral("mnemonicInfoContinue")), QStringLiteral("Continue"));
    clickAndSettle(QStringLiteral("mnemonicInfoContinue"));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("pill_24")));
    EXPECT_EQ(ui().find(QStringLiteral("pill_25")), nullptr);
    shot(QStringLiteral("pills"));

    // Copy: the words with single blanks, and the 5-second toast.
    clickAndSettle(QStringLiteral("wizardCopyButton"));
    ASSERT_TRUE(clipboard.content.has_value());
    const QString phrase = *clipboard.content;
    // The clipboard text is kept in phrase because it is compared again later, with the phrase
    // read back from the keystore.
    EXPECT_EQ(phrase, wizard()->mnemonicWords().join(QLatin1Char(' ')));
    auto *toasts = ToastOverlayModel::instance();
    ASSERT_EQ(toasts->count(), 1);
    EXPECT_EQ(toasts->alertAt(0)->title, QStringLiteral("Copied to clipboard"));
    EXPECT_TRUE(toasts->alertAt(0)->showSuccessIcon);
    shot(QStringLiteral("pills-copied"));
    // Brackets the five seconds: the toast is still there after 4.8 and gone after 5.3, which
    // leaves room for the time the steps in between take.
    ui().advance(4800);
    EXPECT_EQ(toasts->count(), 1);
    ui().advance(500);
    EXPECT_EQ(toasts->count(), 0);

    clickAndSettle(QStringLiteral("wizardPillsContinue"));
    EXPECT_EQ(ui().text(QStringLiteral("errorLineText")), QStringLiteral("Give your wallet an alias."));
    shot(QStringLiteral("pills-alias-missing"));
    retype(QStringLiteral("wizardNewAliasFieldInput"), QStringLiteral("Main"));
    clickAndSettle(QStringLiteral("wizardPillsContinue"));
    ASSERT_TRUE(ui().find(QStringLiteral("stepSecretPhraseTips")));
    {
        // The Continue button shows whole inside the dialog's scrolling area, its rounded edge
        // clear of the clip even when the dialog sits at a fraction of a pixel.
        QQuickItem *button = ui().find(QStringLiteral("wizardTipsContinue"));
        QQuickItem *scroll = ui().find(QStringLiteral("wizardScroll"));
        ASSERT_NE(button, nullptr);
        ASSERT_NE(scroll, nullptr);
        const qreal buttonBottom = button->mapToScene({0, button->height()}).y();
        const qreal scrollBottom = scroll->mapToScene({0, scroll->height()}).y();
        // Both edges are compared in scene coordinates, since button and scrolling area have
        // different parents. The bottom needs at least one pixel to spare; the top may touch the
        // edge.
        EXPECT_LE(buttonBottom, scrollBottom - 1);
        EXPECT_GE(button->mapToScene({0, 0}).y(), scroll->mapToScene({0, 0}).y());
    }
    shot(QStringLiteral("tips"));
    clickAndSettle(QStringLiteral("wizardTipsContinue"));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("derivateDialog")));
    // Gives the wizard time to finish closing while the building dialog is already open. The next
    // check depends on this order: the creation closes its wizard first, then builds.
    ui().advance(400);
    EXPECT_EQ(ui().find(QStringLiteral("setupDialogDesktop")), nullptr) << "closed before the building";
    shot(QStringLiteral("building"));
    ASSERT_TRUE(ui().settleGone(QStringLiteral("derivateDialog")));

    auto wallets = QCoro::waitFor(pelko::getWallets(&state));
    ASSERT_EQ(wallets.size(), 1);
    EXPECT_EQ(wallets[0]->alias(), QStringLiteral("Main"));
    // The stored phrase must open with the typed password and equal what the user copied. This
    // ties together the words shown, the clipboard and the keystore.
    EXPECT_EQ(*QCoro::waitFor(pelko::services::getMnemonicFromKeystore(&state, kPassword)), phrase);
    EXPECT_TRUE(state.isUnlocked());
    EXPECT_TRUE(state.tempPassword().isEmpty());
    EXPECT_EQ(pages(), QStringList{QStringLiteral("HomeDesktop")});
    EXPECT_EQ(balanceRefreshes, 0) << "a creation starts no refresh";

    // A second wallet: straight to the pills; the import flags play no part in a creation.
    state.setIsUnlocked(false);
    open(false, true, true);
    typePasswords(kPassword, kPassword);
    clickAndSettle(QStringLiteral("wizardPasswordContinue"));
    ASSERT_TRUE(ui().waitUntil([&] { return wizard()->step() == QStringLiteral("SecretPhrasePills"); }));
    EXPECT_EQ(wizard()->mnemonicWords().size(), 24);
    EXPECT_NE(wizard()->mnemonicWords().join(QLatin1Char(' ')), phrase);
    retype(QStringLiteral("wizardNewAliasFieldInput"), QStringLiteral("Second"));
    clickAndSettle(QStringLiteral("wizardPillsContinue"));
    clickAndSettle(QStringLiteral("wizardTipsContinue"));
    // Waits for both conditions, because the list having two wallets does not by itself mean that
    // the building dialog has gone.
    ASSERT_TRUE(ui().settleUntil([&] { return state.wallets().size() == 2 && !ui().find(QStringLiteral("derivateDialog")); }));
    EXPECT_TRUE(state.isUnlocked());
    // The new wallet, second in the list, becomes the current one.
    EXPECT_EQ(state.currentWalletIndex(), 1);
    // Both flags were passed as true, yet no transactions or swap page was pushed.
    EXPECT_EQ(pages(), QStringList{QStringLiteral("HomeDesktop")});
    EXPECT_EQ(balanceRefreshes, 0);
}

TEST_F(WizardTest, ImportJourneyAndItsAfterFlags)
{
    // The pages expected above HomeDesktop for each pair of flags, bottom first. With both set,
    // the transactions page is pushed before the swap page, which ends on top.
    const struct {
        bool afterTransactions;
        bool afterSwap;
        QStringList pushed;
    } cases[] = {
        {false, false, {}},
        {true, false, {QStringLiteral("TransactionsDesktop")}},
        {false, true, {QStringLiteral("SwapDesktop")}},
        {true, true, {QStringLiteral("TransactionsDesktop"), QStringLiteral("SwapDesktop")}},
    };
    // Wallets are kept from case to case, so case n expects n of them. Every case imports the same
    // phrase under the same alias, so a repeated import must add a wallet and not be refused or
    // merged.
    int built = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.afterTransactions) + "/" + std::to_string(c.afterSwap));
        // The case before may have left pages above HomeDesktop and an unlocked wallet. Stack,
        // lock and counter are all reset so that each case proves its own result.
        CVRouter::instance()->goNamed(QStringLiteral("HomeDesktop"));
        ui().advance(400);
        state.setIsUnlocked(false);
        balanceRefreshes = 0;
        open(true, c.afterTransactions, c.afterSwap);
        typePasswords(kPassword, kPassword);
        clickAndSettle(QStringLiteral("wizardPasswordContinue"));
        ASSERT_EQ(wizard()->step(), QStringLiteral("EnterSecretPhrase"));
        EXPECT_FALSE(ui().find(QStringLiteral("wizardPhraseCheckLine"))) << "no line before a check";

        // The alias is long enough here, so the phrase alone keeps Continue disabled. The next
        // attempt turns this round: a valid phrase with an alias one character short.
        typePhraseAndAlias(QStringLiteral("abandon abandon abandon"), QStringLiteral("abc"));
        EXPECT_EQ(ui().text(QStringLiteral("wizardPhraseCheckText")), QStringLiteral("Invalid Secret Phrase"));
        EXPECT_FALSE(ui().actionEnabled(QStringLiteral("wizardImportContinue")));
        if (built == 0)
            shot(QStringLiteral("import-invalid"));
        // Blanks around the phrase must not make it invalid.
        typePhraseAndAlias(QStringLiteral(" ") + kVector + QStringLiteral(" "), QStringLiteral("ab"));
        EXPECT_EQ(ui().text(QStringLiteral("wizardPhraseCheckText")), QStringLiteral("Valid Secret Phrase"));
        EXPECT_FALSE(ui().actionEnabled(QStringLiteral("wizardImportContinue"))) << "an alias of 2 characters";
        retype(QStringLiteral("wizardImportAliasFieldInput"), QStringLiteral("Imp"));
        ASSERT_TRUE(ui().actionEnabled(QStringLiteral("wizardImportContinue")));
        if (built == 0)
            shot(QStringLiteral("import-valid"));

        clickAndSettle(QStringLiteral("wizardImportContinue"));
        // The import keeps its wizard open while it builds, unlike the creation, so the wizard's
        // disappearance marks the end of the import.
        ASSERT_TRUE(ui().settleGone(QStringLiteral("setupDialogDesktop")));
        ++built;
        EXPECT_EQ(state.wallets().size(), built);
        EXPECT_EQ(state.currentWallet()->alias(), QStringLiteral("Imp"));
        EXPECT_TRUE(state.isUnlocked());
        // The order matters: the refresh has to start after the unlock, not merely end up with an
        // unlocked wallet.
        EXPECT_TRUE(unlockedDuringRefresh);
        EXPECT_TRUE(state.tempPassword().isEmpty());
        EXPECT_EQ(balanceRefreshes, 1);
        EXPECT_EQ(pages(), QStringList{QStringLiteral("HomeDesktop")} + c.pushed);
    }
}

TEST_F(WizardTest, TheImportedPhraseIsCheckedAgainAtSubmit)
{
    open(true);
    typePasswords(kPassword, kPassword);
    clickAndSettle(QStringLiteral("wizardPasswordContinue"));
    typePhraseAndAlias(kVector, QStringLiteral("abc"));
    ASSERT_TRUE(ui().actionEnabled(QStringLiteral("wizardImportContinue")));
    // One word changed, submitted before the debounced check runs.
    QString changed = kVector;
    // Every word is still in the word list, so only the checksum can give the phrase away.
    changed.replace(QStringLiteral("about"), QStringLiteral("abandon"));
    // No time is advanced after this, so Continue still rests on the result for the old phrase.
    // Return in the alias field then submits the new text.
    ui().find(QStringLiteral("wizardPhraseInput"))->setProperty("text", changed);
    ui().find(QStringLiteral("wizardImportAliasFieldInput"))->forceActiveFocus();
    QTest::keyClick(ui().window(), Qt::Key_Return);
    // The submission must bring a fresh verdict on the changed text and stop there, with no
    // building dialog and no wallet.
    ASSERT_TRUE(ui().waitUntil([&] { return !wizard()->isValidMnemonic(); }));
    EXPECT_EQ(ui().find(QStringLiteral("derivateDialog")), nullptr);
    EXPECT_TRUE(state.wallets().isEmpty());
    EXPECT_EQ(ui().text(QStringLiteral("wizardPhraseCheckText")), QStringLiteral("Invalid Secret Phrase"));
}

TEST_F(WizardTest, AFailedBuildLeavesALockedWalletLockedOnEachRoad)
{
    // Runs before the write failure is set, so this wallet is stored normally and both roads below
    // have something to leave intact.
    existingLockedWallet();
    for (const bool isImport : {true, false}) {
        SCOPED_TRACE(isImport ? "import" : "create");
        // Set again for each road, so both meet a refused write of the wallet entry.
        store.failWrites[QStringLiteral("wallet")] = 1;
        open(isImport, true, true);
        typePasswords(kPassword, kPassword);
        clickAndSettle(QStringLiteral("wizardPasswordContinue"));
        if (isImport) {
            typePhraseAndAlias(kVector, QStringLiteral("Again"));
            clickAndSettle(QStringLiteral("wizardImportContinue"));
        } else {
            ASSERT_EQ(wizard()->step(), QStringLiteral("SecretPhrasePills")) << "a wallet exists: no notice";
            retype(QStringLiteral("wizardNewAliasFieldInput"), QStringLiteral("New"));
            clickAndSettle(QStringLiteral("wizardPillsContinue"));
            clickAndSettle(QStringLiteral("wizardTipsContinue"));
        }
        ASSERT_TRUE(ui().settleFor(QStringLiteral("dialogMessage")));
        EXPECT_EQ(ui().text(QStringLiteral("dialogMessage")), DerivateModel::kStoreFailed);
        if (isImport)
            shot(QStringLiteral("import-build-failed"));
        clickAndSettle(QStringLiteral("okButton"));
        ui().advance(400);
        // Typing the right password in the wizard must not unlock the existing wallet when the
        // build fails. The failed wallet must not stay in the list or become the current one
        // either.
        EXPECT_FALSE(state.isUnlocked());
        EXPECT_EQ(state.wallets().size(), 1);
        EXPECT_EQ(state.currentWallet()->alias(), QStringLiteral("First"));
        EXPECT_EQ(balanceRefreshes, 0);
        // Both flags were passed, but a failed import pushes no page.
        EXPECT_EQ(pages(), QStringList{QStringLiteral("HomeDesktop")});
        EXPECT_TRUE(state.tempPassword().isEmpty());
        // The import stays open for another try; the creation had closed before the building.
        EXPECT_EQ(ui().find(QStringLiteral("setupDialogDesktop")) != nullptr, isImport);
        if (isImport) {
            // Closes the import's wizard so that the creation starts with a new one.
            CVRouter::instance()->safePop();
            ui().advance(400);
        }
    }
    EXPECT_EQ(QCoro::waitFor(pelko::getWallets(&state)).size(), 1);
}

TEST_F(WizardTest, ClosingWithoutBuildingWipesThePasswordAndTheWords)
{
    // Set without any wallet, just to skip the notice. The words then exist right after the
    // password step, without the ten-second wait.
    state.setHasSetupWallet(true);
    open(false);
    typePasswords(kPassword, kPassword);
    clickAndSettle(QStringLiteral("wizardPasswordContinue"));
    ASSERT_TRUE(ui().waitUntil([&] { return wizard()->mnemonicWords().size() == 24; }));
    ASSERT_EQ(state.tempPassword(), kPassword);
    // Starts with non-empty texts on purpose: if the signal never came, the checks for emptiness
    // below would fail instead of passing by default.
    QStringList wordsAtDispose{QStringLiteral("not disposed")};
    QString passwordAtDispose = QStringLiteral("not disposed");
    SetupDialogDesktopModel *w = wizard();
    // The model's contents are read while it is being disposed, since it may not be usable once
    // the dialog has gone. This shows that the wiping has happened by the time the signal is sent.
    QObject::connect(w, &CorvaneModel::disposed, [&, w] {
        wordsAtDispose = w->mnemonicWords();
        passwordAtDispose = w->passwordInputTextController()->text();
    });
    // A click outside the dialog.
    QTest::mouseClick(ui().window(), Qt::LeftButton, {}, QPoint(20, 20));
    ui().advance(400);
    EXPECT_EQ(ui().find(QStringLiteral("setupDialogDesktop")), nullptr);
    EXPECT_TRUE(wordsAtDispose.isEmpty());
    EXPECT_TRUE(passwordAtDispose.isEmpty());
    EXPECT_TRUE(state.tempPassword().isEmpty());
    EXPECT_TRUE(state.wallets().isEmpty());
}

} // namespace

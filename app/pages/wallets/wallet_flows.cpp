/*
 * Runs the two flows that need the wallet password: leaving the recovery phrase in the app state,
 * and exporting the keystore file. Dialogs and flows share the state's temporary fields: a dialog
 * fills one, and the flow reads it once the dialog's pending completes. Each field is therefore
 * emptied before the dialog opens, so that an empty value afterwards means nothing was given.
 * Copies of the password held here are wiped before a flow ends. What goes wrong on the way is
 * mostly told here, and the caller gets only a yes or no.
 */
#include "pages/wallets/wallet_flows.h"

#include "app_state.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/toast_overlay_model.h"
#include "custom_code/actions/password_records.h"
#include "custom_code/actions/secret_text.h"
#include "custom_code/actions/wallet_keystore.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/wallets/confirm_password_model.h"
#include "pages/wallets/unlock_bottom_sheet_model.h"
#include "pages/wallets/wallet_screens_services.h"

#include <QDebug>
#include <QPointer>
#include <QQuickItem>

namespace flows {

namespace {
QCoro::Task<> infoDialog(const QString &title, const QString &text)
{
    co_await CVPending::wait(showInfoDialog(title, text));
}

// The confirmed password, moved out of the state's temporary password only when the caller
// consumes it; the state keeps it until the next confirmation empties it.
void clearTempPassword(CVAppState *state)
{
    // The state lets go of the text before it is wiped. QString buffers are shared, and a write to
    // a buffer somebody else still holds lands in a detached copy.
    QString pw = state->tempPassword();
    state->setTempPassword(QString());
    pelko::services::wipeText(pw);
}
} // namespace

QCoro::Task<bool> unlockOrConfAndSetTempMnemonic(QString buttonText, QString description, bool forSync)
{
    CVAppState *state = OnboardingServices::current().appState();
    QString previous = state->tempMnemonic();
    // Emptied before either route starts, because the check at the end reads only this field: a
    // phrase left from an earlier operation would pass for a fresh one.
    state->setTempMnemonic(QString());
    pelko::services::wipeText(previous);

    if (state->isUnlocked()) {
        // Drops any earlier password, so that a dialog closed without confirming reads as empty
        // below.
        clearTempPassword(state);
        ConfirmPasswordRequest request;
        request.buttonText = buttonText;
        request.description = description;
        request.popOnConfirm = true;
        const bool desktop = WalletScreensServices::current().currentWindowWidth() >= 767;
        co_await CVPending::wait(ConfirmPasswordModel::show(std::move(request), desktop));
        QString password = state->tempPassword();
        // Used once, here: the temporary password goes as soon as it has been read.
        clearTempPassword(state);
        // Wipes the local password on whichever way the coroutine ends: the early returns below,
        // an exception, or success.
        struct Wiper { QString &p; ~Wiper() { pelko::services::wipeText(p); } } wiper{password};
        if (password.isEmpty()) {
            // Left without a password: a synchronisation tells it in its own words, once.
            if (!forSync)
                co_await infoDialog(QStringLiteral("Error"), QStringLiteral("No password provided."));
            co_return false;
        }
        bool verified = false;
        // The message is carried out of the handler because C++ allows no co_await inside a catch
        // block; the dialog waits until after it. A check that throws is thus told apart from one
        // that answers false, which means a wrong password.
        QString recordError;
        try {
            verified = co_await pelko::services::verifyPassword(state, password, state->currentWalletIndex());
        } catch (const std::exception &e) {
            qWarning().noquote() << "Password check failed:" << e.what();
            recordError = QString::fromUtf8(e.what());
        }
        if (!recordError.isEmpty()) {
            co_await infoDialog(QStringLiteral("Error"), recordError);
            co_return false;
        }
        if (!verified) {
            co_await infoDialog(QStringLiteral("Error"), QStringLiteral("Incorrect Password."));
            co_return false;
        }
        std::optional<QString> phrase = co_await pelko::services::getMnemonicFromKeystore(state, password);
        // Caught here so that the user is told even when forSync is set, which would silence the
        // general message at the end.
        if (!phrase || phrase->isEmpty()) {
            co_await infoDialog(QStringLiteral("Error"), QStringLiteral("Error while getting your mnemonic."));
            co_return false;
        }
        state->setTempMnemonic(*phrase);
        pelko::services::wipeText(*phrase);
    } else {
        // The sheet does its own asking and, through setTempMnemonic, is asked to leave the phrase
        // in the state; nothing is read from the keystore here.
        UnlockRequest request;
        request.setTempMnemonic = true;
        request.synchronise = !forSync;
        const bool unlocked = co_await UnlockBottomSheetModel::open(std::move(request));
        // A sheet that went without unlocking gave no phrase, whatever the state holds.
        if (!unlocked)
            state->clearTempMnemonic();
    }

    // Both routes meet here, and the state's field decides the answer. After the password route it
    // is already filled, so this mostly catches a sheet that was left or gave no phrase.
    if (state->tempMnemonic().isEmpty()) {
        if (!forSync)
            showErrorToast(QStringLiteral("Couldn't retrieve the info needed."));
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> downloadKeystore(QQuickItem *from)
{
    // The view can be destroyed while the dialogs are open; the guarded pointer then turns null
    // and the closing at the end is skipped.
    QPointer<QQuickItem> origin(from);
    CVAppState *state = OnboardingServices::current().appState();
    clearTempPassword(state);
    ConfirmPasswordRequest request;
    request.buttonText = QStringLiteral("Export Keystore");
    request.description = QStringLiteral("Enter your password to export keystore");
    // With this off, closing is left to the two callbacks below, which share one lambda.
    request.popOnConfirm = false;
    // Back and confirm both close the confirmation, the top dialog while it is answered.
    const auto closeConfirmation = []() -> QCoro::Task<> {
        CVRouter::instance()->safePop();
        co_return;
    };
    request.onBack = closeConfirmation;
    request.onConfirm = closeConfirmation;
    const bool desktop = WalletScreensServices::current().currentWindowWidth() > 767;
    CVPending *pending = ConfirmPasswordModel::show(std::move(request), desktop);
    co_await CVPending::wait(pending);

    QString password = state->tempPassword();
    clearTempPassword(state);
    // No password means the confirmation was left: nothing is exported and the view it was started
    // from stays open.
    if (password.isEmpty())
        co_return false;
    using Outcome = pelko::services::KeystoreExport::Outcome;
    // Keeps its default value when no saver is set or the export throws, so both cases go through
    // the switch below like any other ending.
    pelko::services::KeystoreExport outcome;
    try {
        if (auto *saver = WalletScreensServices::current().fileSaver)
            outcome = co_await pelko::services::downloadKeystore(state, saver, password);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Keystore export failed:" << e.what();
    }
    // Reached after a failed export too, since the handler above only logs.
    pelko::services::wipeText(password);
    // Each ending says what happened; a dismissed save dialog wrote nothing and is no fault.
    QString problem;
    switch (outcome.outcome) {
    case Outcome::Saved: {
        AlertToast toast;
        toast.title = QStringLiteral("Keystore saved");
        toast.description = QStringLiteral("Saved as %1").arg(outcome.path);
        toast.color = CorvaneTheme::instance()->success();
        toast.showSuccessIcon = true;
        ToastOverlayModel::instance()->showCustomToast(std::move(toast), 8);
        break;
    }
    case Outcome::WrongPassword:
        problem = QStringLiteral("The entered password is incorrect. Nothing was saved.");
        break;
    case Outcome::NotSaved:
        // Here the path names the folder that refused the file, while for a saved one it is shown
        // as the place of the file. An empty path gives the shorter sentence.
        problem = outcome.path.isEmpty() ? QStringLiteral("The file cannot be saved.")
                                         : QStringLiteral("The file cannot be saved to the folder %1.").arg(outcome.path);
        break;
    case Outcome::Cancelled:
        break;
    }
    if (!problem.isEmpty())
        co_await infoDialog(QStringLiteral("Something went wrong"), problem);
    // Done after every ending, a wrong password or a cancelled save included, and only once the
    // message above has been answered.
    if (origin)
        CVRouter::instance()->closeFor(origin);
    co_return true;
}

} // namespace flows

/*
 * Turns the steps and outcomes of a send into what the user sees. Before a send, claimForSend asks
 * SendServices for the account's claim and shows the refusal if there is none, and
 * phraseByPassword runs the password dialog and trades the typed password for the wallet's phrase.
 * Afterwards reportSent shows the success toast and starts the balance refresh, while showFailure
 * sorts holds from real errors. The typed password travels through the application state's
 * temporary password, so it is cleared around each use.
 */
#include "pages/send/send_results.h"

#include "app_state.h"
#include "corvane/async/detached.h"
#include "corvane/custom_functions/amounts.h"
#include "corvane/custom_functions/links.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/custom_functions/payment_codes.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/toast_overlay_model.h"
#include "corvane/util/corvane_util.h"
#include "corvane/values/number_text.h"
#include "custom_code/actions/secret_text.h"
#include "custom_code/actions/send_transaction.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/send/app_swap_ui.h"
#include "pages/send/held_way_forward.h"
#include "pages/send/send_services.h"
#include "pages/wallets/confirm_password_model.h"
#include "payments/held_words.h"
#include "platform/clipboard.h"

#include <QDebug>

namespace sendresults {

// Missing data shortens the text instead of failing: a chain that is not among the supported ones
// gives an empty abbreviation, a transaction without recipients an empty address, and an amount
// that cannot be rounded reads as 0.
QString successText(const CVAppState &state, const TransactionStruct &sent)
{
    const auto record = sent.chain() ? getSupportedChainfromId(*sent.chain(), state.supportedChains()) : nullptr;
    const QString abbreviation = record ? record->abbreviation() : QString();
    const QString to = sent.to().isEmpty() ? QString() : sent.to().first();
    return QStringLiteral("Sent ") + cv::standardNumberText(roundToDecimal(sent.amount(), 5).value_or(0))
           + QLatin1Char(' ') + abbreviation + QStringLiteral(" to ") + shortFormatAddress(to);
}

void showSuccess(CVAppState &state, const TransactionStruct &sent, bool pending)
{
    const auto record = sent.chain() ? getSupportedChainfromId(*sent.chain(), state.supportedChains()) : nullptr;
    const QString hash = sent.id();
    // An unknown chain passes an empty prefix, the same case as a chain without an explorer.
    const QString link = explorerUrl(record ? record->scannerPrefix() : QString(), hash);
    AlertToast toast;
    if (pending) {
        // Said plainly: paying again now would pay twice.
        toast.title = QStringLiteral("Transaction pending");
        toast.description = successText(state, sent) + QStringLiteral(". Not confirmed yet (")
                            + pelko::services::shortHash(hash) + QStringLiteral("): don't send it again.");
        toast.color = CorvaneTheme::instance()->warning();
    } else {
        toast.title = QStringLiteral("Transaction successful!");
        toast.description = successText(state, sent);
        toast.color = CorvaneTheme::instance()->success();
        toast.showSuccessIcon = true;
    }
    // No link where the chain has no explorer address.
    toast.offerTransaction(hash, link,
                           [](const QString &text) { SendServices::current().clipboardOrSystem()->setText(text); });
    ToastOverlayModel::instance()->showCustomToast(std::move(toast), 12);
}

void reportSent(CVAppState &state, const TransactionStruct &sent, bool pending)
{
    showSuccess(state, sent, pending);
    const auto record = sent.chain() ? getSupportedChainfromId(*sent.chain(), state.supportedChains()) : nullptr;
    // The toast above is shown even for an unknown chain; only the refresh needs the record.
    if (!record)
        return;
    // Nobody waits for this refresh: an error in it ends in the log and does not disturb the
    // success already shown.
    corvane::async::runDetached(SendServices::current().runUpdateBalancesAfterSend(*record),
                                corvane::async::logErrorSink(QStringLiteral("Balances after a send: ")));
}

void showFailure(const QString &error)
{
    // Callers may pass any error text here, so a hold that arrives as a plain error still gets the
    // warning toast.
    if (pelko::services::isHoldText(error)) {
        showHold(error);
        return;
    }
    showErrorToast(QStringLiteral("Failure!"), error);
}

void showHold(const QString &text)
{
    AlertToast toast;
    toast.title = kHoldTitle;
    toast.description = text;
    toast.color = CorvaneTheme::instance()->warning();
    ToastOverlayModel::instance()->showCustomToast(std::move(toast), 8);
}

QCoro::Task<std::shared_ptr<pelko::services::PaymentClaim>>
claimForSend(ChainDataStruct chain, QString address, QObject *owner, std::optional<pelko::services::PlannedPayment> planned)
{
    auto check = SendServices::current().claimAccount(std::move(chain), std::move(address),
                                                      pelko::services::PaymentKind::send, owner, std::move(planned));
    SendServices::AccountClaim claim = co_await std::move(check);
    // A stopped claim means the user said no, so nothing is shown. The way forward is tested
    // before the hold because claimAccount sets both together; the other order would hide the
    // offer behind a plain toast. "Unknown chain" comes without a hold and reads as a failure.
    if (!claim.claim && !claim.stopped) {
        if (claim.wayForward)
            co_await heldwayforward::offer(kHoldTitle, claim.refusal, *claim.wayForward);
        else if (claim.hold)
            showHold(claim.refusal);
        else
            showFailure(claim.refusal);
    }
    co_return std::move(claim.claim);
}

QCoro::Task<std::optional<QString>> phraseByPassword(QString description)
{
    CVAppState *state = SendServices::current().appState();
    // Only what is typed now counts.
    state->clearTempPassword();
    // The request does not pop by itself; the two callbacks close the dialog and decide the
    // answer: true for Continue, nothing for back.
    ConfirmPasswordRequest request;
    request.buttonText = QStringLiteral("Continue");
    request.description = description;
    request.popOnConfirm = false;
    request.onBack = []() -> QCoro::Task<> {
        CVRouter::instance()->popWith(std::nullopt);
        co_return;
    };
    request.onConfirm = []() -> QCoro::Task<> {
        CVRouter::instance()->popWith(QVariant(true));
        co_return;
    };
    // The boundary lies between 767 and 768: a window 768 wide gets the dialog, one 767 wide the
    // page.
    CVPending *dialog = ConfirmPasswordModel::show(std::move(request), appSwapUi().windowWidth() > 767, 0.94);
    const std::optional<QVariant> answer = co_await CVPending::wait(dialog);
    QString password = state->tempPassword();
    // Read once: the temporary password goes whether the dialog was confirmed or not.
    state->clearTempPassword();
    // A confirmed dialog with an empty password counts as closed: no decryption is tried and no
    // alert appears.
    if (!answer || !answer->toBool() || password.isEmpty()) {
        pelko::services::wipeText(password);
        co_return std::nullopt;
    }
    std::optional<QString> phrase = co_await SendServices::current().runGetMnemonicFromKeystore(password);
    pelko::services::wipeText(password);
    state->clearTempPassword();
    // An empty phrase is treated like a wrong password, so a caller that receives a value can rely
    // on it having text.
    if (phrase && phrase->isEmpty())
        phrase.reset();
    if (!phrase) {
        CVPending *alert = showInfoDialog(QStringLiteral("Invalid Password"), QStringLiteral("Check the entered password"));
        co_await CVPending::wait(alert);
    }
    co_return phrase;
}

} // namespace sendresults

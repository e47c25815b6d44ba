/*
 * Gives the send screens one place to reach the fee quote, the send, the keystore, the balances
 * and the questions about held payments. Each run method hands its arguments to the matching hook
 * if one is set and otherwise to the application's service, using the state from appState.
 * claimAccount is the one with logic of its own: it claims the account first, then checks swap
 * runs and earlier payments, and gives the claim up again on any refusal. Its result tells the
 * caller whether to go on, show a hold, show a failure or stay silent.
 */
#include "pages/send/send_services.h"

#include "app_state.h"
#include "corvane/nav/router.h"
#include "custom_code/actions/send_transaction.h"
#include "custom_code/actions/swap_to_send.h"
#include "custom_code/actions/update_balances.h"
#include "custom_code/actions/wallet_keystore.h"
#include "pages/send/app_swap_ui.h"
#include "pages/swap/swap_runs.h"
#include "payments/held_checks.h"
#include "platform/clipboard.h"

// One instance for the whole process, handed out by mutable reference: a hook set on it applies to
// later calls from every screen until it is changed back.
SendServices &SendServices::current()
{
    static SendServices services;
    return services;
}

CVAppState *SendServices::appState() const
{
    return state ? state : CVAppState::instance();
}

pelko::platform::Clipboard *SendServices::clipboardOrSystem() const
{
    // Built on first use and kept for the process, so the returned pointer stays valid after the
    // call.
    static pelko::platform::SystemClipboard system;
    return clipboard ? clipboard : &system;
}

QCoro::Task<QString> SendServices::runGetTransactionFee(QString recipient, QString amount, ChainDataStruct chain,
                                                        QString phrase, std::optional<QString> memo) const
{
    // The hook branch returns, so the arguments moved into it are not used again below. The other
    // run methods follow the same pattern.
    if (getTransactionFee)
        return getTransactionFee(std::move(recipient), std::move(amount), std::move(chain), std::move(phrase),
                                 std::move(memo));
    return pelko::services::getTransactionFee(appState(), std::move(recipient), std::move(amount), std::move(chain),
                                              std::move(phrase), std::move(memo));
}

QCoro::Task<SendResultStruct> SendServices::runMakeTransaction(QString amount, ChainDataStruct chain, QString recipient,
                                                               QString phrase, std::optional<QString> memo,
                                                               std::optional<QString> shownFee) const
{
    // The shown fee is passed through unchanged on both branches; it is the limit the user agreed
    // to, so it must not be rounded or dropped here.
    if (makeTransaction)
        return makeTransaction(std::move(amount), std::move(chain), std::move(recipient), std::move(phrase),
                               std::move(memo), std::move(shownFee));
    return pelko::services::makeTransaction(appState(), std::move(amount), std::move(chain), std::move(recipient),
                                            std::move(phrase), std::move(memo), std::move(shownFee));
}

QCoro::Task<std::optional<QString>> SendServices::runGetMnemonicFromKeystore(QString password) const
{
    if (getMnemonicFromKeystore)
        return getMnemonicFromKeystore(std::move(password));
    return pelko::services::getMnemonicFromKeystore(appState(), std::move(password));
}

QCoro::Task<> SendServices::runUpdateAllBalances() const
{
    if (updateAllBalances)
        return updateAllBalances();
    return pelko::services::updateAllBalances(appState());
}

QCoro::Task<> SendServices::runUpdateBalancesAfterSend(ChainDataStruct chain) const
{
    if (updateBalancesAfterSend)
        return updateBalancesAfterSend(std::move(chain));
    return pelko::services::updateBalancesAfterSend(appState(), std::move(chain));
}

QCoro::Task<pelko::services::HeldPaymentsCheck>
SendServices::runPendingPaymentRefusal(ChainDataStruct chain, QString address,
                                       std::optional<pelko::services::PlannedPayment> planned) const
{
    if (pendingPaymentRefusal)
        return pendingPaymentRefusal(std::move(chain), std::move(address), std::move(planned));
    return pelko::services::pendingPaymentRefusal(appState(), std::move(chain), std::move(address), std::move(planned));
}

QCoro::Task<bool> SendServices::runConfirmHeld(QString title, QString text, QString confirm, QString cancel) const
{
    if (confirmHeld)
        return confirmHeld(std::move(title), std::move(text), std::move(confirm), std::move(cancel));
    // The lambda captures nothing and takes the texts as parameters, because parameters are copied
    // into the coroutine's frame. Captures would live in the temporary lambda, which is gone once
    // this statement ends while the dialog is still waiting.
    return [](QString title, QString text, QString confirm, QString cancel) -> QCoro::Task<bool> {
        const QVariantMap properties{{QStringLiteral("title"), title},
                                     {QStringLiteral("message"), text},
                                     {QStringLiteral("primaryButtonText"), confirm},
                                     {QStringLiteral("secondaryButtonText"), cancel}};
        // Answered only by its buttons: the second tap of a double press that opened it lands on
        // the barrier, and must not take the question away unanswered.
        CVPending *dialog = CVRouter::instance()->showDialog(cvQmlUrl(QStringLiteral("pages/send/HeldPaymentDialog.qml")),
                                                             properties, false);
        const std::optional<QVariant> answer = co_await CVPending::wait(dialog);
        // Only an explicit true counts as consent: a dialog that ends without an answer, or with
        // an invalid one, is a no.
        co_return answer && answer->isValid() && answer->toBool();
    }(std::move(title), std::move(text), std::move(confirm), std::move(cancel));
}

QCoro::Task<bool> SendServices::runConfirmReplacement(QString title, QString text) const
{
    if (confirmReplacement)
        return confirmReplacement(std::move(title), std::move(text));
    // Falls back to runConfirmHeld rather than to the dialog itself, so a confirmHeld hook also
    // answers replacement questions when confirmReplacement is unset.
    return runConfirmHeld(std::move(title), std::move(text), QStringLiteral("Continue"), QStringLiteral("Cancel"));
}

void SendServices::runLetGo(pelko::services::WayForward way) const
{
    if (letGo)
        return letGo(std::move(way));
    pelko::services::letGo(appState(), way);
}

QCoro::Task<QString> SendServices::runGetCancelFee(pelko::services::WayForward way, QString phrase) const
{
    if (getCancelFee)
        return getCancelFee(std::move(way), std::move(phrase));
    return pelko::services::getCancelFee(appState(), std::move(way), std::move(phrase));
}

QCoro::Task<SendResultStruct> SendServices::runCancelHeldPayment(pelko::services::WayForward way, QString phrase,
                                                                 QString shownFee) const
{
    if (cancelHeldPayment)
        return cancelHeldPayment(std::move(way), std::move(phrase), std::move(shownFee));
    return pelko::services::cancelHeldPayment(appState(), std::move(way), std::move(phrase), std::move(shownFee));
}

QCoro::Task<SendServices::AccountClaim>
SendServices::claimAccount(ChainDataStruct chain, QString address, pelko::services::PaymentKind kind, QObject *owner,
                           std::optional<pelko::services::PlannedPayment> planned) const
{
    using pelko::services::PaymentClaims;
    AccountClaim out;
    // Both the network and the chain id are needed below, and both are dereferenced without
    // another check. This refusal leaves hold false, so it is shown as a failure.
    const auto network = pelko::services::paymentNetwork(chain);
    if (!network || !chain.id()) {
        out.refusal = QStringLiteral("Unknown chain");
        co_return out;
    }
    // Decided before anything is awaited, so that of two roads started together one goes on.
    auto &roads = PaymentClaims::roads();
    // A broadcast under way blocks the account before a new claim is tried. If two sends start
    // together, the first takes the claim and the second finds it taken, so it returns with the
    // text about the first.
    const auto busy = PaymentClaims::broadcasts().holder(*network, address);
    out.claim = busy ? nullptr : roads.claim(*network, address, kind, owner);
    // Set early because each refusal from here on is a hold; it is cleared only at the end.
    out.hold = true;
    if (!out.claim) {
        out.refusal = pelko::services::paymentInProgressText(busy ? *busy : *roads.holder(*network, address));
        co_return out;
    }
    // An empty reason means no swap run is in the way. This check has to stay above the next call,
    // which moves the chain and the address away.
    if (const QString held = SwapRuns::instance()->heldReason(*chain.id(), address); !held.isEmpty()) {
        out.claim.reset();
        out.refusal = held;
        co_return out;
    }
    // From here the method may be suspended, and it uses this object again afterwards, so the
    // SendServices it runs on must outlive the wait. The instance from current() does.
    auto check = runPendingPaymentRefusal(std::move(chain), std::move(address), std::move(planned));
    const pelko::services::HeldPaymentsCheck held = co_await std::move(check);
    if (held.refusal) {
        out.claim.reset();
        out.refusal = *held.refusal;
        out.wayForward = held.wayForward;
        co_return out;
    }
    // Beside a held payment no node shows, this one spends one of its outputs: the user decides,
    // knowing that only one of the two can ever arrive. The claim holds the account meanwhile.
    if (!held.replaced.isEmpty()) {
        auto ask = runConfirmReplacement(pelko::services::kReplaceTitle,
                                         pelko::services::replacementText(held.replaced, kind));
        const bool goOn = co_await std::move(ask);
        if (!goOn) {
            // A no gives the claim up and leaves the refusal empty; stopped is what tells the
            // caller that this was a choice and not an error.
            out.claim.reset();
            out.stopped = true;
        }
    }
    out.hold = false;
    co_return out;
}

// Whatever the offer leads to is not reported back: the task carries no value, so the caller has
// to look at the state afterwards.
QCoro::Task<> SendServices::runTrySwapToSend(QString address, Chains wanted, QString amount) const
{
    if (trySwapToSend)
        return trySwapToSend(std::move(address), wanted, amount);
    return pelko::services::trySwapToSend(appState(), &appSwapUi(), std::move(address), wanted, amount);
}

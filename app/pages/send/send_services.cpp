#include "pages/send/send_services.h"

#include "app_state.h"
#include "custom_code/actions/pending_payments.h"
#include "custom_code/actions/send_transaction.h"
#include "custom_code/actions/swap_to_send.h"
#include "custom_code/actions/update_balances.h"
#include "custom_code/actions/wallet_keystore.h"
#include "pages/send/app_swap_ui.h"
#include "pages/swap/swap_runs.h"
#include "platform/clipboard.h"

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
    static pelko::platform::SystemClipboard system;
    return clipboard ? clipboard : &system;
}

QCoro::Task<QString> SendServices::runGetTransactionFee(QString recipient, QString amount, ChainDataStruct chain,
                                                        QString phrase, std::optional<QString> memo) const
{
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

QCoro::Task<std::optional<QString>> SendServices::runPendingPaymentRefusal(ChainDataStruct chain,
                                                                         QString address) const
{
    if (pendingPaymentRefusal)
        return pendingPaymentRefusal(std::move(chain), std::move(address));
    return pelko::services::pendingPaymentRefusal(appState(), std::move(chain), std::move(address));
}

QCoro::Task<SendServices::AccountClaim> SendServices::claimAccount(ChainDataStruct chain, QString address,
                                                                  pelko::services::PaymentKind kind,
                                                                  QObject *owner) const
{
    using pelko::services::PaymentClaims;
    AccountClaim out;
    const auto network = pelko::services::paymentNetwork(chain);
    if (!network || !chain.id()) {
        out.refusal = QStringLiteral("Unknown chain");
        co_return out;
    }
    // Decided before anything is awaited, so that of two roads started together one goes on.
    auto &roads = PaymentClaims::roads();
    const auto busy = PaymentClaims::broadcasts().holder(*network, address);
    out.claim = busy ? nullptr : roads.claim(*network, address, kind, owner);
    if (!out.claim) {
        out.refusal = pelko::services::paymentInProgressText(busy ? *busy : *roads.holder(*network, address));
        co_return out;
    }
    if (const QString held = SwapRuns::instance()->heldReason(*chain.id(), address); !held.isEmpty()) {
        out.claim.reset();
        out.refusal = held;
        co_return out;
    }
    auto check = runPendingPaymentRefusal(std::move(chain), std::move(address));
    const std::optional<QString> pending = co_await std::move(check);
    if (pending) {
        out.claim.reset();
        out.refusal = *pending;
    }
    co_return out;
}

QCoro::Task<> SendServices::runTrySwapToSend(QString address, Chains wanted, QString amount) const
{
    if (trySwapToSend)
        return trySwapToSend(std::move(address), wanted, amount);
    return pelko::services::trySwapToSend(appState(), &appSwapUi(), std::move(address), wanted, amount);
}

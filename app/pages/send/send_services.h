#pragma once
// What the send screens use beyond the application state: the fee quote and the send, the
// keystore decryption, the balance refreshes and the swap-to-send offer. Each is a hook so that
// tests run the screens with fakes; unset hooks reach the application's own services.

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/send_result_struct.h"
#include "payments/claims.h"
#include "payments/held_checks.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CVAppState;
namespace pelko::platform {
class Clipboard;
}

struct SendServices
{
    // The state the screens work on; CVAppState::instance() when unset.
    CVAppState *state = nullptr;
    // The system clipboard when unset.
    pelko::platform::Clipboard *clipboard = nullptr;

    std::function<QCoro::Task<QString>(QString recipient, QString amount, ChainDataStruct chain, QString phrase,
                                       std::optional<QString> memo)>
        getTransactionFee;
    std::function<QCoro::Task<SendResultStruct>(QString amount, ChainDataStruct chain, QString recipient, QString phrase,
                                                std::optional<QString> memo, std::optional<QString> shownFee)>
        makeTransaction;
    // The current wallet's phrase for the password, none when it does not open the keystore.
    std::function<QCoro::Task<std::optional<QString>>(QString password)> getMnemonicFromKeystore;
    // Prices, and while unlocked every balance. May throw.
    std::function<QCoro::Task<>()> updateAllBalances;
    // After a send went out: the balances of the sending account and of its fee token.
    std::function<QCoro::Task<>(ChainDataStruct chain)> updateBalancesAfterSend;
    // Before the password of a send or swap: the refusal text when the account (its address on the
    // chain) has a payment the network holds unconfirmed, and the held payments no node shows that
    // the new one (the payment planned, where known) takes the place of.
    std::function<QCoro::Task<pelko::services::HeldPaymentsCheck>(ChainDataStruct chain, QString address,
                                                                  std::optional<pelko::services::PlannedPayment> planned)>
        pendingPaymentRefusal;
    // Asks whether the payment may take the place of held ones (kReplaceTitle, the text): true to
    // go on. The confirmation dialog when unset.
    std::function<QCoro::Task<bool>(QString title, QString text)> confirmReplacement;
    // A question about held payments (the replacement, the way forward, the cancel's fee): true for
    // `confirm`, false for `cancel`. The held-payment dialog when unset, which only its buttons close.
    std::function<QCoro::Task<bool>(QString title, QString text, QString confirm, QString cancel)> confirmHeld;
    // The way forward from a held payment (held_way_forward.h): let go, the cancel's fee (token units
    // of the account's network asset) and the cancel itself.
    std::function<void(pelko::services::WayForward way)> letGo;
    std::function<QCoro::Task<QString>(pelko::services::WayForward way, QString phrase)> getCancelFee;
    std::function<QCoro::Task<SendResultStruct>(pelko::services::WayForward way, QString phrase, QString shownFee)>
        cancelHeldPayment;
    // The swap offer for a payment the wallet cannot fund.
    std::function<QCoro::Task<>(QString address, Chains wanted, QString amount)> trySwapToSend;

    static SendServices &current();
    CVAppState *appState() const;
    pelko::platform::Clipboard *clipboardOrSystem() const;

    QCoro::Task<QString> runGetTransactionFee(QString recipient, QString amount, ChainDataStruct chain, QString phrase,
                                              std::optional<QString> memo) const;
    QCoro::Task<SendResultStruct> runMakeTransaction(QString amount, ChainDataStruct chain, QString recipient,
                                                     QString phrase, std::optional<QString> memo,
                                                     std::optional<QString> shownFee) const;
    QCoro::Task<std::optional<QString>> runGetMnemonicFromKeystore(QString password) const;
    QCoro::Task<> runUpdateAllBalances() const;
    QCoro::Task<> runUpdateBalancesAfterSend(ChainDataStruct chain) const;
    QCoro::Task<pelko::services::HeldPaymentsCheck>
    runPendingPaymentRefusal(ChainDataStruct chain, QString address,
                             std::optional<pelko::services::PlannedPayment> planned = std::nullopt) const;
    QCoro::Task<bool> runConfirmReplacement(QString title, QString text) const;
    QCoro::Task<bool> runConfirmHeld(QString title, QString text, QString confirm, QString cancel) const;
    void runLetGo(pelko::services::WayForward way) const;
    QCoro::Task<QString> runGetCancelFee(pelko::services::WayForward way, QString phrase) const;
    QCoro::Task<SendResultStruct> runCancelHeldPayment(pelko::services::WayForward way, QString phrase,
                                                       QString shownFee) const;

    // Before the password of a send or swap from `address` on `chain`: the claim that makes it the
    // account's one payment being built (held until the road ends), or the refusal to show when
    // another send or swap of the account is being built, a swap run still holds the asset's funds,
    // or the network has not settled an earlier payment of the account. Beside held payments no
    // node shows, the user is asked first whether this one takes their place; a "no" stops it.
    struct AccountClaim
    {
        std::shared_ptr<pelko::services::PaymentClaim> claim;
        QString refusal;
        // The refusal is a hold (an earlier payment keeps this one waiting), not a failure.
        bool hold = false;
        // The user chose not to let this payment take a held one's place: nothing to show.
        bool stopped = false;
        // With a hold: the way forward from the payment that keeps this one waiting.
        std::optional<pelko::services::WayForward> wayForward;
    };
    // `owner` is the screen's model: the claim ends with it at the latest. `planned` is the payment
    // the user is making, where it is known.
    QCoro::Task<AccountClaim> claimAccount(ChainDataStruct chain, QString address, pelko::services::PaymentKind kind,
                                           QObject *owner = nullptr,
                                           std::optional<pelko::services::PlannedPayment> planned = std::nullopt) const;
    QCoro::Task<> runTrySwapToSend(QString address, Chains wanted, QString amount) const;
};

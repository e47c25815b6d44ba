#pragma once
// How a send ends for the user: the toasts of a success and of a failure.

#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/transaction_struct.h"
#include "payments/claims.h"
#include "payments/held_checks.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class CVAppState;

namespace sendresults {
// "Sent 0.12346 ETH to 0x12345...abc".
QString successText(const CVAppState &state, const TransactionStruct &sent);
// "Transaction successful!" with the copy button (the hash) and, where the chain has an explorer,
// "View details"; 12 seconds. A transaction broadcast but not confirmed yet reads "Transaction
// pending" instead, in the warning colour, naming its short hash ("0xab12…cd34"), with the same
// actions.
void showSuccess(CVAppState &state, const TransactionStruct &sent, bool pending = false);
// The end of a send that went out (the state's last transaction): its toast, then the balances
// of the sending account and its fee token are refreshed in the background.
void reportSent(CVAppState &state, const TransactionStruct &sent, bool pending);
// "Failure!" with the error text; 5 seconds. A hold (isHoldText) reads as one: showHold.
void showFailure(const QString &error);
// "Payment on hold" with the text, in the warning colour: an earlier payment of the account keeps
// this one waiting, nothing failed; 8 seconds.
void showHold(const QString &text);
inline const QString kHoldTitle = QStringLiteral("Payment on hold");
// Before the password of a send from `address` (of `planned`, where known): the account's claim
// for the send, held until the road ends (or `owner` goes); none when the send must stop, its
// refusal shown (with the way forward from the payment that holds it, where there is one), or when
// the user chose not to let it take a held payment's place (SendServices::claimAccount).
QCoro::Task<std::shared_ptr<pelko::services::PaymentClaim>>
claimForSend(ChainDataStruct chain, QString address, QObject *owner = nullptr,
             std::optional<pelko::services::PlannedPayment> planned = std::nullopt);
// The current wallet's phrase through the password dialog (`description` under its field; a
// dialog on the desktop layout, a page on the phone's): none when it is closed, or when the
// password does not open the keystore ("Invalid Password" is shown). No password is left behind.
QCoro::Task<std::optional<QString>> phraseByPassword(QString description);
} // namespace sendresults

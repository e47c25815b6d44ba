#pragma once
// How a send ends for the user: the toasts of a success and of a failure.

#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/transaction_struct.h"

#include <QString>

#include <QCoro/QCoroTask>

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
// "Failure!" with the error text; 5 seconds.
void showFailure(const QString &error);
// Whether an earlier payment from `address` is still held by the network: then its refusal is
// shown and the send must stop before the password.
QCoro::Task<bool> refusedForPendingPayment(ChainDataStruct chain, QString address);
} // namespace sendresults

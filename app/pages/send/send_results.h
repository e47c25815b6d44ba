#pragma once
// How a send ends for the user: the toasts of a success and of a failure.

#include "backend/schema/structs/transaction_struct.h"

#include <QString>

class CVAppState;

namespace sendresults {
// "Sent 0.12346 ETH to 0x12345...abc".
QString successText(const CVAppState &state, const TransactionStruct &sent);
// "Transaction successful!" with the copy button (the hash) and, where the chain has an explorer,
// "View details"; 12 seconds.
void showSuccess(CVAppState &state, const TransactionStruct &sent);
// "Failure!" with the error text; 5 seconds.
void showFailure(const QString &error);
} // namespace sendresults

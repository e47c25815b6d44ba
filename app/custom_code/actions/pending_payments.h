#pragma once
// Payments handed to the network, on the services' side. What each send or swap hands over is
// remembered in the application state (its hash and what it spends) until the network says it was
// mined or is gone; while an account has one, no new payment from it is signed.

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "custom_code/actions/payment_claims.h"

#include <chainlib/chain.h>

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class CVAppState;

namespace pelko::services {

// The refusal text when an earlier payment from `address` on `chain`'s network is not settled:
// one the app remembers that the network does not yet report mined or gone (a failed look-up keeps
// it), else one the network itself holds unconfirmed (a failed query there answers none). Names the
// payment by its hash (pendingPaymentText). Settled payments are forgotten on the way.
QCoro::Task<std::optional<QString>> pendingPaymentRefusal(CVAppState *state, ChainDataStruct chain, QString address);

// --- for the send and swap services ---

// The remembered payments of an account, as the chain library takes them.
std::vector<chainlib::PaymentRecord> heldRecords(CVAppState &state, Chains network, const QString &address);

// What the network says of an account's remembered payments.
struct PaymentCheck
{
    QStringList settled;                     // mined or gone: forgotten
    std::optional<std::string> pendingHash;  // the latest one still pending
    std::vector<chainlib::OutPoint> avoid;   // what the pending and the mined ones spent
};
// Asks the chain about each payment (blocking: on a worker, with a chain object of the account's
// network). A look-up that fails leaves the payment pending.
PaymentCheck checkPayments(chainlib::Chain &chain, const std::vector<chainlib::PaymentRecord> &held);
// Forgets what the check found settled (UI thread).
void applyCheck(CVAppState *state, Chains network, const QString &address, const PaymentCheck &check);

// Remembers a payment handed to the network from `address` with `chain` (UI thread): the record
// makeTransation or the swap filled, or only the hash when it filled none.
void rememberPayment(CVAppState *state, const ChainDataStruct &chain, const QString &address,
                     chainlib::PaymentRecord record, const std::string &hash);

} // namespace pelko::services

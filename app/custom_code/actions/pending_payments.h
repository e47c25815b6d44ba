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

// A remembered payment as the chain library takes it.
struct HeldPayment
{
    chainlib::PaymentRecord record;
    // Handed over longer ago than any node or indexer takes to show a payment it was given
    // (kUnseenGrace), or at an unknown time.
    bool overdue = false;
};
// How long a payment the network shows nothing of is still waited for. Past it, no node was
// given the payment (its answer was lost on the way), and the account is free again: whatever it
// signs later takes the same outputs, nonce or sequence, so the two can never both be paid.
inline constexpr qint64 kUnseenGraceMs = 30 * 60 * 1000;

// The remembered payments of an account, as the chain library takes them.
std::vector<HeldPayment> heldRecords(CVAppState &state, Chains network, const QString &address);

// What the network says of an account's remembered payments.
struct PaymentCheck
{
    QStringList settled;                     // mined, gone, or unseen and overdue: forgotten
    std::optional<std::string> pendingHash;  // the latest one still pending
    std::vector<chainlib::OutPoint> avoid;   // what the pending and the mined ones spent
};
// Asks the chain about each payment (blocking: on a worker, with a chain object of the account's
// network). A look-up that fails leaves the payment pending, as does an unseen one not overdue.
PaymentCheck checkPayments(chainlib::Chain &chain, const std::vector<HeldPayment> &held);
// Forgets what the check found settled (UI thread).
void applyCheck(CVAppState *state, Chains network, const QString &address, const PaymentCheck &check);

// Remembers a payment handed to the network from `address` with `chain` (UI thread): the record
// makeTransation or the swap filled, or only the hash when it filled none.
void rememberPayment(CVAppState *state, const ChainDataStruct &chain, const QString &address,
                     chainlib::PaymentRecord record, const std::string &hash);

} // namespace pelko::services

#pragma once
// Payments handed to the network, on the services' side. What each send or swap signs is stored in
// the application state (its hash, what it spends and its signed bytes) before a byte of it is
// posted, and held until the network shows it mined or proves it gone. While an account has one
// that a node shows, no new payment from it is signed; one that no node shows is posted again with
// its own bytes whenever its account is used.

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "custom_code/actions/payment_claims.h"

#include <chainlib/chain.h>
#include <chainlib/errors.h>

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class CVAppState;
class PendingPayments;

namespace pelko::services {

// The refusal text when an earlier payment from `address` on `chain`'s network keeps a new one
// from being signed: one the app holds that the network does not report mined or gone (a failed
// look-up keeps it), else one the network itself holds unconfirmed (a failed query there answers
// none). A held payment no node shows is posted again first; one of a UTXO chain refuses nothing
// here, as the new payment may spend one of its outputs (checked once it is signed). Names the
// payment by its hash (pendingPaymentText). Settled payments are forgotten on the way.
QCoro::Task<std::optional<QString>> pendingPaymentRefusal(CVAppState *state, ChainDataStruct chain, QString address);

// --- for the send and swap services ---

// The held payments of an account, as the chain library takes them.
std::vector<chainlib::PaymentRecord> heldRecords(CVAppState &state, Chains network, const QString &address);

// What the network says of an account's held payments.
struct PaymentCheck
{
    QStringList settled;                     // mined or gone: forgotten
    std::optional<std::string> pendingHash;  // the latest one that keeps a new payment from being signed
    std::vector<chainlib::OutPoint> avoid;   // what the pending and the mined ones spent
    // The outputs of each held UTXO payment that no node shows, even after its bytes were posted
    // again: a new payment spends one output of every list, so that at most one of the two can be
    // mined. Their hashes, in the same order, name them in a refusal.
    std::vector<std::vector<chainlib::OutPoint>> spendOneOf;
    std::vector<std::string> spendOneOfHashes;
};
// Asks the chain about each payment (blocking: on a worker, with a chain object of the account's
// network) and posts the bytes of each one it finds nothing of again. Only mined and gone settle
// a payment; a failed look-up or re-post leaves it held.
PaymentCheck checkPayments(chainlib::Chain &chain, const std::vector<chainlib::PaymentRecord> &held);
// Forgets what the check found settled (UI thread).
void applyCheck(CVAppState *state, Chains network, const QString &address, const PaymentCheck &check);

// A signed payment that must not be posted; its text is what the user reads.
class PaymentNotPosted : public chainlib::ChainError
{
public:
    using ChainError::ChainError;
};

// The records one send or swap from an account stores before posting. Made on the UI thread;
// onSigned runs on the chain worker.
class SigningRecords
{
public:
    SigningRecords(CVAppState *state, const ChainDataStruct &chain, const QString &address);

    // The library's onSigned for a payment signed after `check`: the record must spend one output of
    // each of the check's spendOneOf lists, and is stored through the UI thread before it returns.
    // Otherwise it throws PaymentNotPosted and the library posts nothing.
    std::function<void(const chainlib::PaymentRecord &)> onSigned(const PaymentCheck &check) const;
    // The hashes stored so far, in signing order.
    QStringList stored() const;

private:
    struct Shared
    {
        std::mutex mutex;
        QStringList stored;
    };
    PendingPayments *m_payments = nullptr;
    std::optional<Chains> m_chain, m_network;
    QString m_address;
    std::shared_ptr<Shared> m_shared;
};

// Remembers a payment handed to the network from `address` with `chain` (UI thread): the record
// makeTransation or the swap filled, or only the hash when it filled none. One stored before it
// was posted is kept as it is.
void rememberPayment(CVAppState *state, const ChainDataStruct &chain, const QString &address,
                     chainlib::PaymentRecord record, const std::string &hash);

} // namespace pelko::services

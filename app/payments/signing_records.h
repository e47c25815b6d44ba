#pragma once
// The records a send or swap stores before it posts: what it signed (its hash, what it spends,
// its signed bytes and what the user was shown), held from before a byte of it leaves this device
// until the network settles it.

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "payments/held_checks.h"
#include "payments/held_store.h"
#include "payments/held_words.h"

#include <chainlib/chain.h>
#include <chainlib/errors.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class CVAppState;
class PendingPayments;

namespace pelko::services {

// A signed payment that must not be posted; its text is what the user reads.
class PaymentNotPosted : public chainlib::ChainError
{
public:
    using ChainError::ChainError;
};

// What the user confirmed of a payment: the amount in token units and who it pays.
struct PaymentWords
{
    QString amount;
    QString recipient;
    std::optional<QString> cancels; // a cancel: the hash of the held payment it takes the place of
    std::optional<HeldSwap> swap;   // a swap's sale: what it pays and buys
    QString fee;                    // the network fee shown, in units of the network's asset
};

// The records one send or swap from an account stores before posting. Made on the UI thread;
// onSigned runs on the chain worker.
class SigningRecords
{
public:
    SigningRecords(CVAppState *state, const ChainDataStruct &chain, const QString &address, PaymentWords words);

    // The library's onSigned for a payment signed after `check`: the record must spend one output of
    // each of the check's spendOneOf lists, and is stored through the UI thread before it returns.
    // Otherwise it throws PaymentNotPosted and the library posts nothing.
    std::function<void(const chainlib::PaymentRecord &)> onSigned(const PaymentCheck &check) const;
    // The hashes stored so far, in signing order.
    QStringList stored() const;
    // The refusal of a payment that spends no output of the check's held payment `index`
    // (cannotReplaceText), in the words of the account's held payments when this was made.
    QString cannotReplace(const PaymentCheck &check, std::optional<std::size_t> index) const;

private:
    struct Shared
    {
        std::mutex mutex;
        QStringList stored;
    };
    PendingPayments *m_payments = nullptr;
    std::optional<Chains> m_chain, m_network;
    QString m_address;
    PaymentWords m_words;
    HeldWords m_held;
    std::shared_ptr<Shared> m_shared;
};

// Remembers a payment handed to the network from `address` with `chain` (UI thread): the record
// makeTransation or the swap filled, or only the hash when it filled none. One stored before it
// was posted is kept as it is.
void rememberPayment(CVAppState *state, const ChainDataStruct &chain, const QString &address,
                     chainlib::PaymentRecord record, const std::string &hash, PaymentWords words);

} // namespace pelko::services

#pragma once
// Payments handed to the network and not yet settled, as the application state remembers them:
// what each one spends, by sending account, so that nothing signed later conflicts with it. They
// are stored with the wallet's data and survive a restart.

#include "backend/schema/enums/enums.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class CVAppState;

// One output of an earlier transaction that a pending payment spends (Bitcoin family, Cardano).
struct PendingOutput
{
    QString txid;
    quint32 index = 0;
    bool operator==(const PendingOutput &) const = default;
};

struct PendingPayment
{
    Chains chain = Chains::Ethereum;   // the asset that was sent or sold
    Chains network = Chains::Ethereum; // the asset its fee is paid in: one account, one nonce or sequence
    QString address;                   // the sending address
    QString hash;                      // the chain's own hash of the signed bytes
    QList<PendingOutput> outputs;      // UTXO chains: the outputs it spends
    std::optional<QString> nonce;      // EVM: the nonce it takes
    std::optional<QString> sequence;   // Cosmos: the account sequence it takes
    std::optional<QString> blockhash;  // Solana: the recent blockhash it was signed with
    qint64 since = 0;                  // when it was handed over, ms since the epoch (0: unknown)

    bool operator==(const PendingPayment &) const = default;
    // Whether it was sent from `address` on `network`.
    bool isFrom(Chains network, const QString &address) const;
};

// Whether two spellings name one sending address: EVM hex addresses without regard to case (the
// checksum only changes letters' case), every other address exactly.
bool sameSendingAddress(const QString &a, const QString &b);

// The stored text: a JSON list of the payments.
QString encodePendingPayments(const QList<PendingPayment> &payments);
// The payments of a stored text; none when the text is no such list. An entry that does not
// decode, or names an unknown chain, is left out and counted in `dropped`. Sizes are bounded, so
// a damaged entry cannot make the load walk without end.
std::optional<QList<PendingPayment>> decodePendingPayments(const QString &text, int *dropped = nullptr);

// The pending payments of one application state, held in memory and stored with the wallet's data
// (the secure-store entry "pendingPayments"). Each change is written at once, queued behind earlier
// writes like the state's own fields; a failed write is logged and the payment is still held.
// UI thread only.
class PendingPayments : public QObject
{
    Q_OBJECT

public:
    static inline const QString storeKey = QStringLiteral("pendingPayments");

    // The state's own, made with it on first use.
    static PendingPayments &of(CVAppState &state);

    const QList<PendingPayment> &list() const { return m_list; }
    // Keeps the payment, in place of one of its account with the same hash.
    void remember(PendingPayment payment);
    // Drops the account's payments with these hashes.
    void forget(Chains network, const QString &address, const QStringList &hashes);
    // Takes what the state's store holds in place of what is held (none when the entry is absent).
    // An entry that does not decode is reported with the state's decode line and left out; a store
    // that cannot be read throws SecureStoreError.
    QCoro::Task<> load();

private:
    explicit PendingPayments(CVAppState *state);
    void persist();

    CVAppState *m_state;
    QList<PendingPayment> m_list;
};

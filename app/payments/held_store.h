#pragma once
// Payments handed to the network and not yet settled, as the application state remembers them:
// what each one spends and its signed bytes, by sending account, so that nothing signed later
// conflicts with it and a payment no node shows can be posted again. They are stored with the
// wallet's data, before their bytes are posted, and survive a restart.

#include "backend/schema/enums/enums.h"
#include "corvane/async/async_result.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class CVAppState;

// One output of an earlier transaction that a pending payment spends (Bitcoin family, Cardano).
struct PendingOutput
{
    QString txid;
    quint32 index = 0;
    bool operator==(const PendingOutput &) const = default;
};

// A swap's sale, as its held payment keeps it: who takes it, which vault it pays and until when, so
// that it is posted again only while the network would still credit it, and what the user swapped,
// to name it as they saw it.
struct HeldSwap
{
    SwapProviders provider = SwapProviders::Thor;
    // The vault (inbound address) it pays; empty for a sale that pays none (a native deposit, a
    // pool swap).
    QString vault;
    // Ms since the epoch: its quote's expiry (a router deposit's own when that is earlier). None
    // when the quote named none.
    std::optional<qint64> expiresAt;
    std::optional<Chains> buys; // the asset bought
    bool operator==(const HeldSwap &) const = default;
};

// Why a held swap sale is never posted again, once found before a post.
enum class NotResent { none, vaultChanged, halted, expired };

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
    std::optional<QString> lastValidBlockHeight; // Solana: the last block height that blockhash is valid at
    // The chain's height when it was signed (decimal, the family's unit): the depth of a payment no
    // node shows is counted from it. An entry stored before it was kept is given the first head
    // height read after it is loaded.
    std::optional<QString> signedAtHeight;
    // The signed bytes exactly as posted, lowercase hex: posted again while no node shows the
    // payment. Empty for a payment stored before they were kept (held until the network settles it).
    QString signedBytes;
    // What the user was shown, to name the payment in their words: the amount in token units of
    // `chain` (decimal text) and who it pays. Empty for a payment stored before they were kept.
    QString amount;
    QString recipient;
    // When it was handed over, in ms since the epoch; none for an entry stored without it.
    std::optional<qint64> since;
    // How far the family's proof of it has read (opaque, the chain library's): handed back at each
    // check, so that a check goes on from there. None for an entry stored before it was kept.
    std::optional<QString> proofProgress;
    // A cancel: the hash of the held payment it takes the place of (at the same nonce). Its own
    // outcome is never told as a payment's: the held payment's is.
    std::optional<QString> cancels;
    // A swap's sale: what it pays and buys. None for a plain send, an approval, or an entry stored
    // before it was kept (those are posted again as sends are).
    std::optional<HeldSwap> swap;
    // Found, before a post, that the network would no longer credit it: never posted again.
    NotResent notResent = NotResent::none;
    // The network fee the user was shown for it, in units of the network's asset (decimal text);
    // empty where none was shown or for an entry stored before it was kept.
    QString fee;
    // In the not-sent list: its counter was used and no answer proved by which payment, so it may
    // have gone through (listed as an outcome unknown); otherwise it was proven gone.
    bool unproven = false;
    // In the not-sent list: the network took it but it failed; its fee was paid.
    bool failed = false;
    // The entry exactly as it was stored, when a field of it did not read (bytes, words, time): it
    // is written back as it was, so that nothing of it is lost (a height learnt since is added).
    QString storedText;

    bool operator==(const PendingPayment &) const = default;
    // Whether it was sent from `address` on `network`.
    bool isFrom(Chains network, const QString &address) const;
};

// Whether two spellings name one sending address: EVM hex addresses without regard to case (the
// checksum only changes letters' case), every other address exactly.
bool sameSendingAddress(const QString &a, const QString &b);

// Whether `hash` has the form of its network's own transaction hashes: Bitcoin family and Cardano
// 64 hex digits, EVM "0x" and 64 hex digits, Cosmos 64 upper-case hex digits, Solana a Base58
// signature of 64 bytes.
bool isFamilyHash(Chains network, const QString &hash);

// A stored entry that does not decode (an unknown chain, a bad output or counter, a hash not of its
// family's form, a field of the wrong kind): kept as its stored text, written back unchanged, and holding its account, or every
// account when its network and address do not read.
struct UnreadablePayment
{
    QString storedText;
    std::optional<Chains> network;
    QString address;
    bool operator==(const UnreadablePayment &) const = default;
    bool holds(Chains network, const QString &address) const;
};

// The stored text: a JSON list of the payments, then the unreadable entries as they were stored.
QString encodePendingPayments(const QList<PendingPayment> &payments, const QList<UnreadablePayment> &unreadable = {});
// What a stored text holds: the payments, and the entries that do not decode.
struct StoredPayments
{
    QList<PendingPayment> payments;
    QList<UnreadablePayment> unreadable;
    // Entries that decoded with a field left off (signed bytes that are not bounded lowercase hex,
    // an amount, recipient or time of the wrong form): still held, kept as stored.
    int damaged = 0;
};
// None when the text is no such list (cut short, more than the bound of entries, not JSON, too
// deep or too large). Sizes are bounded, so a damaged entry cannot make the load walk without end.
std::optional<StoredPayments> decodeStoredPayments(const QString &text);
// Why a payment's signed bytes cannot be stored beside `held` and `unreadable` (missing, not
// lowercase hex, above the bound of the largest standard transaction, or a stored list that would
// pass its own bound); empty when they can.
QString unstorableReason(const PendingPayment &payment, const QList<PendingPayment> &held,
                         const QList<UnreadablePayment> &unreadable = {});

// The pending payments of one application state, held in memory and stored with the wallet's data
// (the secure-store entry "pendingPayments"). Each change is written at once, queued behind earlier
// writes like the state's own fields; a failed write is logged and the payment is still held.
// UI thread only, but for holdFromWorker.
class PendingPayments : public QObject
{
    Q_OBJECT

public:
    static inline const QString storeKey = QStringLiteral("pendingPayments");
    // The payments the network proved gone, newest last, for the history ("Not sent").
    static inline const QString notSentKey = QStringLiteral("notSentPayments");
    static constexpr qsizetype kMaxNotSent = 50;
    // Why a signed payment was not posted.
    static inline const QString notStoredText =
        QStringLiteral("The payment could not be saved on this device, so it was not sent. Try again.");
    static inline const QString closingText = QStringLiteral("The application is closing; the payment was not sent.");

    // The state's own, made with it on first use.
    static PendingPayments &of(CVAppState &state);
    ~PendingPayments() override;

    const QList<PendingPayment> &list() const { return m_list; }
    // The payments proven gone that are kept for the history, at most kMaxNotSent, newest last.
    const QList<PendingPayment> &notSent() const { return m_notSent; }
    // Whether load() has run to its end.
    bool isLoaded() const { return m_loaded; }
    bool holds(Chains network, const QString &address, const QString &hash) const;
    // The account's held payment with this hash, if any; valid until the list next changes.
    const PendingPayment *find(Chains network, const QString &address, const QString &hash) const;
    // Keeps the payment, in place of one of its account with the same hash.
    void remember(PendingPayment payment);
    // For a chain worker about to post a payment's bytes: has the UI thread keep the payment and
    // blocks until its write is done. Empty once the store holds it; otherwise the text to show,
    // and the bytes must not be posted: they cannot be stored (unstorableReason, logged), the
    // write failed, or the application closes first.
    QString holdFromWorker(PendingPayment payment);
    // The application is closing: the workers waiting in holdFromWorker, and any later one, are
    // told not to post. Called when the application is about to quit.
    void shutDown();
    // Drops the account's payments with these hashes.
    void forget(Chains network, const QString &address, const QStringList &hashes);
    // The account's payments with these hashes were proven gone: they leave the held list for the
    // not-sent one (the oldest dropped beyond its bound). Answers those moved.
    // `unproven`: their counters were used and no answer proved which payment took them; they are
    // kept marked so.
    // `failed`: the network took them and they failed; kept marked so.
    QList<PendingPayment> moveToNotSent(Chains network, const QString &address, const QStringList &hashes,
                                        bool unproven = false, bool failed = false);
    // The account's held swap sales with these hashes are never posted again, for the reason given.
    // Answers those newly marked.
    QList<PendingPayment> markNotResent(Chains network, const QString &address, const QHash<QString, NotResent> &why);
    // The account's payment with this hash names no amount or recipient any more (an approval made
    // for a swap pays neither).
    void dropWords(Chains network, const QString &address, const QString &hash);
    // Gives the account's payments with these hashes the height their depth is counted from, where
    // they have none (entries stored before it was kept).
    void setSignedAtHeights(Chains network, const QString &address, const QHash<QString, QString> &heights);
    // Keeps, with the account's held payments of these hashes, how far their proof has read.
    void setProofProgress(Chains network, const QString &address, const QHash<QString, QString> &progress);
    // The account's held payment that its last check found past its depth with its outcome not
    // proven, holding the account by itself (none: empty), and whether the family can cancel it.
    // In memory only: each check sets it anew.
    void setStuck(Chains network, const QString &address, const QString &hash, bool canCancel);
    struct Stuck
    {
        QString hash;
        bool canCancel = false;
    };
    std::optional<Stuck> stuck(Chains network, const QString &address) const;
    // The user lets the account's held payment go (it may already have been paid, or may still
    // arrive): it is dropped and the log says so. False when it is not held.
    bool letGo(Chains network, const QString &address, const QString &hash);

    // What of the stored list did not read: entries kept as stored, and the whole text when the list
    // itself did not (then nothing is written over it, and every account is held).
    const QList<UnreadablePayment> &unreadable() const { return m_unreadable; }
    bool listUnreadable() const { return m_unreadableList.has_value(); }
    bool hasUnreadable() const { return listUnreadable() || !m_unreadable.isEmpty(); }
    // Whether something that did not read may be a payment of the account.
    bool unreadableHolds(Chains network, const QString &address) const;
    // The user lets what did not read go: it is dropped from the store (logged), and the accounts
    // it held are free.
    void letGoUnreadable();
    // True the first time this run that a payment's bytes posted again are told.
    bool firstRepostOf(const QString &hash);

    // While the start's look-up of the held payments runs, nothing posts them again: the posting
    // services await startListingDone(), which completes at once when no look-up runs.
    void beginStartListing();
    void endStartListing();
    QCoro::Task<> startListingDone() const;
    // Takes what the state's store holds in place of what is held (none when the entry is absent),
    // and the not-sent list. What does not decode is kept as it was stored (unreadable(), the
    // state's decode line in the log); a store that cannot be read throws SecureStoreError.
    QCoro::Task<> load();

signals:
    // load() has run to its end.
    void loaded();

private:
    struct Handoff;
    explicit PendingPayments(CVAppState *state);
    void put(PendingPayment payment);
    void persist();
    void persistNotSent();
    // Keeps the payment and completes once the store holds it. Bytes that cannot be stored throw
    // before anything is kept; when the write fails, the payment is taken out again and the
    // write's error is thrown.
    QCoro::Task<> hold(PendingPayment payment);
    static QCoro::Task<> holdFor(QPointer<PendingPayments> self, std::shared_ptr<Handoff> handoff,
                                 PendingPayment payment);

    CVAppState *m_state;
    QList<PendingPayment> m_list;
    QList<UnreadablePayment> m_unreadable;
    std::optional<QString> m_unreadableList;
    QList<PendingPayment> m_notSent;
    QSet<QString> m_repostsTold;
    QHash<QString, Stuck> m_stuck; // by network and address
    bool m_loaded = false;
    std::optional<corvane::async::AsyncResult<bool>> m_startListing;
    // Workers waiting in holdFromWorker, and whether the application is closing.
    QList<std::shared_ptr<Handoff>> m_waiting;
    bool m_shutDown = false;
};

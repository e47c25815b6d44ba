#pragma once
// Payments handed to the network, on the services' side. What each send or swap signs is stored in
// the application state (its hash, what it spends, its signed bytes and what the user was shown)
// before a byte of it is posted, and held until the network shows it mined or proves it gone.
// While an account has one that a node shows, no new payment from it is signed; one that no node
// shows is posted again with its own bytes whenever its account is used, and the user is told:
// when it is posted again, when a new payment takes its place, when it is proven gone, and at
// start, before anything posts it again.

#include "app_state_payments.h"
#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "custom_code/actions/payment_claims.h"

#include <chainlib/chain.h>
#include <chainlib/errors.h>

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CVAppState;

namespace pelko::services {

// The way forward from a hold the app cannot settle, offered to the user where they meet it: a
// held payment no node shows (even after its re-post) once its family's depth has passed since it
// was signed, let go or, where the family offers it (EVM), cancelled at its nonce; or the stored
// records that do not read, let go.
struct WayForward
{
    enum class Kind { letGo, cancel, letGoUnreadable };
    Kind kind = Kind::letGo;
    Chains chain = Chains::Ethereum;   // the held payment's asset
    Chains network = Chains::Ethereum; // its account's network
    QString address;
    QString hash;
    QString words;                     // the held payment in the user's words (heldPaymentWords)
    bool operator==(const WayForward &) const = default;
};

// What the check before the password found of an account's earlier payments.
struct HeldPaymentsCheck
{
    // The new payment must not be signed: an earlier one keeps it waiting (pendingPaymentText,
    // cannotReplaceText, unreadableHoldText).
    std::optional<QString> refusal;
    // The held UTXO payments no node shows that the new one takes the place of, in the user's
    // words (heldPaymentWords): the user is asked before the password.
    QStringList replaced;
    // With a refusal: what the user may do about the payment that keeps this one waiting.
    std::optional<WayForward> wayForward;
};

// The payment a check before the password is for, where it is known: a UTXO family is asked
// whether it could be built to take a held payment's place before the user is.
struct PlannedPayment
{
    QString recipient;
    QString amount; // token units of the chain
    QString memo;
};

// The check before the password of a send or swap from `address` on `chain`'s network. A refusal
// when an earlier payment keeps the new one from being signed: one the app holds that the network
// does not report mined or gone (a failed look-up keeps it), a stored record that does not read
// and may be the account's, else one the network itself holds unconfirmed (a failed query there
// answers none). A held payment no node shows is posted again first (said once when a node shows it
// since, postedAgainText); one of a UTXO chain refuses nothing if the new payment can spend one of
// its outputs (asked of the family for `planned`): it is listed in `replaced`; otherwise it is
// refused, named. Settled payments are forgotten on the way, and one proven gone is told. Waits for
// the start's look-up, so that nothing is posted again before the user has seen it listed.
QCoro::Task<HeldPaymentsCheck> pendingPaymentRefusal(CVAppState *state, ChainDataStruct chain, QString address,
                                                     std::optional<PlannedPayment> planned = std::nullopt);

// How a UTXO family tells, before the key, which held payment (an index of `spendOneOf`) a payment
// from `from` (`planned`, its amount in base units, where known) could not name an output of: none
// when it can name one of each, or cannot tell. Tests replace it; an empty one restores the
// families' own.
using HeldOutputNamer = std::function<std::optional<std::size_t>(
    chainlib::Chain &chain, const std::string &from, const std::optional<PlannedPayment> &planned,
    const std::vector<std::vector<chainlib::OutPoint>> &spendOneOf)>;
void setHeldOutputNamer(HeldOutputNamer namer);
// The families' own: Cardano names an output its indexer lists among the account's unspent ones;
// the Bitcoin family one its indexer shows unspent and the account's, asked for the very payment
// planned (nothing signed; without one it cannot tell). Any other chain cannot tell.
std::optional<std::size_t> familiesHeldOutputNamer(chainlib::Chain &chain, const std::string &from,
                                                   const std::optional<PlannedPayment> &planned,
                                                   const std::vector<std::vector<chainlib::OutPoint>> &spendOneOf);

// --- the user's words for held payments ---

// "0.1 BTC to bc1qxy...0wlh (0xab12…cd34)": the amount, asset and recipient the user confirmed and
// the short hash; "a payment (0xab12…cd34)" when the record names no amount or recipient.
QString heldPaymentWords(const CVAppState &state, const PendingPayment &payment);
// The words of each held payment of an account by hash (for texts made on a chain worker).
using HeldWords = std::map<std::string, QString>;
HeldWords heldWordsOf(CVAppState &state, Chains network, const QString &address = {});

inline const QString kReplaceTitle = QStringLiteral("Replace a payment?");
// Before the password: "No node shows <words> yet. This payment takes its place: if this one
// confirms, that one will not arrive." (This swap, for a swap.)
QString replacementText(const QStringList &words, PaymentKind kind);
// A payment that could not be built to spend an output of the held one: refused, nothing signed.
// `wayForward`: the way forward follows, so the text asks for no later try.
QString cannotReplaceText(const QStringList &words, bool wayForward = false);
// The refusal of a payment from an account that a stored record that does not read may hold.
QString unreadableHoldText();
inline const QString kNotSentTitle = QStringLiteral("Payment not sent");
// "<words> never arrived: the network will not take it, and nothing of it was paid. Send it again
// if it is still due."
QString notSentText(const QString &words);
inline const QString kUnprovenTitle = QStringLiteral("Check this payment");
// "<words> is no longer held: another payment from this account took its place, or this one went
// through: check before sending it again."
QString unprovenText(const QString &words);
// A cancel found the held payment itself mined: "<words> went through before the cancel; nothing
// was cancelled."
inline const QString kNothingCancelledTitle = QStringLiteral("Nothing cancelled");
QString wentThroughText(const QString &words);
bool isWentThroughText(const QString &text);
// The refusal of a new payment beside a held one whose outcome cannot be proven any more (the way
// forward follows it): "A payment from this account (0xab12…cd34) is still held, so nothing new
// was signed."
QString stuckText(const QString &hash);
inline const QString kHeldAtStartTitle = QStringLiteral("Payments waiting");
// At start: the held payments no node shows, that each of `resent` is sent again at its account's
// next use, and that none of `cannotResend` (their signed bytes missing or damaged) can be.
QString heldAtStartText(const QStringList &resent, const QStringList &cannotResend = {});
inline const QString kUnreadableTitle = QStringLiteral("Unreadable record");
// At start: a stored record that does not read, and what it holds.
QString unreadableAtStartText();
inline const QString kPostedAgainTitle = QStringLiteral("Payment sent again");
QString postedAgainText(const QString &words);
// Shows one of these notices as a toast of the application (and logs it); `failed` marks it as
// something that did not happen (the error colour and icon). Nothing without a toast service.
void showPaymentNotice(const QString &title, const QString &text, bool failed = false);

// What the user reads of a way forward (what it risks), and the caption of its one action.
QString wayForwardText(const WayForward &way);
QString wayForwardAction(const WayForward &way);
// The user lets go what the way forward names: the held payment, or the records that did not
// read (logged; nothing is posted or signed).
void letGo(CVAppState *state, const WayForward &way);
// The screens' side of a way forward: offers it under `title` with `text` (what keeps the user
// waiting, then wayForwardText) and runs it when the user takes it. The shell sets it.
using WayForwardUi = std::function<QCoro::Task<>(QString title, QString text, WayForward way)>;
void setWayForwardUi(WayForwardUi ui);
// The start's offers go through it, one after the other; without one they are only logged.
QCoro::Task<> offerWayForward(QString title, QString text, WayForward way);

// At start: once the held payments are loaded and the offered chains known, asks the network about
// each one (a look-up only, nothing posted) and lists those no node shows; the posting services
// wait until it is done. Call once, before the state is loaded.
void watchHeldPaymentsAtStart(CVAppState *state);
// The look-up itself: mined ones are forgotten, gone ones told, unseen ones listed; a record that
// does not read, and a held payment the app cannot settle, are offered their way forward.
QCoro::Task<> listHeldPayments(CVAppState *state);

// --- for the send and swap services ---

// The held payments of an account, as the chain library takes them.
std::vector<chainlib::PaymentRecord> heldRecords(CVAppState &state, Chains network, const QString &address);

// What the network says of an account's held payments.
struct PaymentCheck
{
    // Mined, gone or unproven, or at the nonce of one found mined (a cancel that can never be
    // mined): forgotten.
    QStringList settled;
    QStringList mined;                       // of those, the ones the network shows mined
    QStringList gone;                        // the ones the network proved gone
    // The ones whose counter is used with no answer proving which payment took it: the account is
    // free, and the user is told to check before paying again.
    QStringList unproven;
    QStringList reposted;                    // posted again, and shown by a node since
    QStringList unseen;                      // no node shows them, even after a re-post
    QStringList cannotRepost;                // of those, the ones whose bytes cannot be posted
    // Unseen, or their look-up failed, and the family's depth has passed since they were signed:
    // their outcome cannot be proven, and the user may take the way forward (canCancel: the
    // family's cancel).
    QStringList stuck;
    bool canCancel = false;
    // The heights given to payments stored without one: the head read now.
    QHash<QString, QString> firstHeights;
    // How far the family's proof has read, for the payments whose cursor it moved.
    QHash<QString, QString> progress;
    std::optional<std::string> pendingHash;  // the latest one that keeps a new payment from being signed
    bool shownPending = false;               // a node shows one of those (it is not only unseen)
    std::vector<chainlib::OutPoint> avoid;   // what the pending and the mined ones spent
    // The outputs of each held UTXO payment that no node shows, even after its bytes were posted
    // again: a new payment spends one output of every list, so that at most one of the two can be
    // mined. Their hashes, in the same order, name them in a refusal.
    std::vector<std::vector<chainlib::OutPoint>> spendOneOf;
    std::vector<std::string> spendOneOfHashes;
};
// The refusal of a payment that spends no output of the check's held payment `index` in its
// spendOneOf lists (every one of them for an index out of range), named in `words`.
QString cannotReplaceText(const PaymentCheck &check, const HeldWords &words, std::optional<std::size_t> index,
                          bool wayForward = false);
// The held payment past its depth whose outcome the check could not prove and that holds the
// account by itself, when nothing a node shows keeps the account waiting besides: the way forward
// is offered from it.
std::optional<std::string> stuckHolding(const PaymentCheck &check);
// The refusal of a check that found a payment keeping the account waiting: stuckText for one the
// way forward is offered from (stuckHolding), else pendingPaymentText.
QString heldRefusalText(const PaymentCheck &check);
// The way forward from the account's held payment that its last check found stuck (held no more,
// or none: nothing).
std::optional<WayForward> heldWayForward(CVAppState &state, Chains network, const QString &address);

// Asks the chain about each payment (blocking: on a worker, with a chain object of the account's
// network) and, unless `repost` is false, posts the bytes of each one it finds nothing of again,
// then asks once more whether a node shows it now. Only mined and gone settle a payment; a failed
// look-up or re-post leaves it held. The head height is read where a held one has no height yet or
// no node shows it (for its depth).
PaymentCheck checkPayments(chainlib::Chain &chain, const std::vector<chainlib::PaymentRecord> &held, bool repost = true);
// Applies what the check found (UI thread): mined ones are forgotten; gone ones, and unproven ones,
// leave for the not-sent list and are told, once; a cancel is never told as a payment of its own,
// but as "went through before the cancel" once the payment it cancels is mined; a payment posted
// again that a node shows since is told the first time this run; heights read for payments stored
// without one, and how far each proof has read, are kept; the stuck payment is noted for the
// screens (heldWayForward).
void applyCheck(CVAppState *state, Chains network, const QString &address, const PaymentCheck &check);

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

#pragma once
// The checks of a held payment: what the network says of an account's held payments, and what that
// means for a new one. What each send or swap signs is stored (payments/held_store.h) before a byte
// of it is posted, and held until the network shows it mined or proves it gone. While an account
// has one that a node shows, no new payment from it is signed; one that no node shows is posted
// again with its own bytes whenever its account is used (a swap's sale to a vault only while the
// network would still credit it), and the user is told (payments/held_words.h): when it is posted
// again, when a swap's sale will not be, when a new payment takes its place, when it is proven
// gone or failed on the network, and at start, before anything posts it again.

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "payments/held_store.h"
#include "payments/held_words.h"
#include "payments/way_forward.h"

#include <chainlib/chain.h>

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class CVAppState;

namespace pelko::services {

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

// The held payments of an account, as the chain library takes them.
std::vector<chainlib::PaymentRecord> heldRecords(CVAppState &state, Chains network, const QString &address);

// What is checked before a held swap sale is posted again: the network that takes it, the asset
// sold (whose chain's vault it pays), that vault, and when its quote expires.
struct RepostTerms
{
    SwapProviders provider = SwapProviders::Thor;
    Chains sold = Chains::Bitcoin;
    std::string vault;
    std::optional<qint64> expiresAt; // ms since the epoch
    // Found before: never posted again.
    NotResent already = NotResent::none;
};
// By hash.
using HeldSwapTerms = std::map<std::string, RepostTerms>;
// The terms of an account's held swap sales through a liquidity network (a pool swap, a plain
// send and an approval have none: they are posted again as they are).
HeldSwapTerms heldSwapTerms(CVAppState &state, Chains network, const QString &address);
// Whether the network would still credit a held swap sale now (`nowMs`), read from its own
// inbound-address list (blocking: on a worker): none when it would, or when the list could not
// be read (nothing is posted then either, and nothing is decided); otherwise why it never will.
// `readFailed` is set when the list could not be read.
std::optional<NotResent> judgeRepost(const RepostTerms &terms, qint64 nowMs, bool *readFailed);

// What the network says of an account's held payments.
struct PaymentCheck
{
    // Mined, gone or unproven, or at the nonce of one found mined (a cancel that can never be
    // mined): forgotten.
    QStringList settled;
    QStringList mined;                       // of those, the ones the network shows mined
    // The ones the network took but that failed: their fee was paid, nothing else moved, and their
    // counter or outputs are used as a mined one's.
    QStringList failed;
    QStringList gone;                        // the ones the network proved gone
    // The ones whose counter is used with no answer proving which payment took it: the account is
    // free, and the user is told to check before paying again.
    QStringList unproven;
    QStringList reposted;                    // posted again, and shown by a node since
    QStringList unseen;                      // no node shows them, even after a re-post
    QStringList cannotRepost;                // of those, the ones whose bytes cannot be posted
    // Swap sales found now, before a post, that the network would no longer credit: never posted
    // again, and told once.
    QHash<QString, NotResent> notResent;
    // Of the unseen ones, swap sales not posted again because of an earlier finding.
    QStringList refusedBefore;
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

// Asks the chain about each payment (blocking: on a worker, with a chain object of the account's
// network) and, unless `repost` is false, posts the bytes of each one it finds nothing of again,
// then asks once more whether a node shows it now. A swap sale of `swaps` no node shows is judged
// first (judgeRepost), even when nothing is posted: it goes out again only while the network would
// credit it. Only mined, gone, failed and unproven settle a payment; a failed look-up or re-post
// leaves it held. The head height is read where a held one has no height yet or no node shows it
// (for its depth).
PaymentCheck checkPayments(chainlib::Chain &chain, const std::vector<chainlib::PaymentRecord> &held, bool repost = true,
                           const HeldSwapTerms &swaps = {});
// Applies what the check found (UI thread): mined ones are forgotten; gone ones, and unproven ones,
// leave for the not-sent list and are told, once; a cancel is never told as a payment of its own,
// but as "went through before the cancel" once the payment it cancels is mined; a payment posted
// again that a node shows since is told the first time this run; heights read for payments stored
// without one, and how far each proof has read, are kept; the stuck payment is noted for the
// screens (heldWayForward).
void applyCheck(CVAppState *state, Chains network, const QString &address, const PaymentCheck &check);

} // namespace pelko::services

#pragma once
// A held payment in the user's words: its name (the amount, asset and recipient they confirmed, and
// its short hash), the refusals of a new payment beside it, and the notices that tell what became
// of it. A held payment is told, never dropped in silence.

#include "backend/schema/enums/enums.h"
#include "payments/claims.h"
#include "payments/held_store.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <map>
#include <string>

class CVAppState;
struct PendingPayment;

namespace pelko::services {

// "0xab12…cd34": the first six characters of a hash or signature, "…", its last four.
QString shortHash(const QString &hash);

// The refusal of a new send or swap while the account's earlier payment waits for confirmation,
// naming it by its short hash (a text without it when the hash is empty). The network's check is
// pendingPaymentRefusal (payments/held_checks.h).
QString pendingPaymentText(const QString &hash);
// Whether a refusal is a hold, not a failure: an earlier payment of the account keeps this one
// waiting (pendingPaymentText, stuckText, cannotReplaceText, unreadableHoldText,
// paymentInProgressText).
bool isHoldText(const QString &text);

// "0.1 BTC to bc1qxy...0wlh (0xab12…cd34)": the amount, asset and recipient the user confirmed and
// the short hash; a swap's sale as the user saw it, "the swap of 1 ETH for BTC (0xab12…cd34)",
// never by the vault it pays; "a payment (0xab12…cd34)" when the record names no amount or
// recipient.
QString heldPaymentWords(const CVAppState &state, const PendingPayment &payment);
// The words of each held payment of an account by hash (for texts made on a chain worker).
using HeldWords = std::map<std::string, QString>;
HeldWords heldWordsOf(CVAppState &state, Chains network, const QString &address = {});
// The words of the payment `hash` in `words`; "a payment (0xab12…cd34)" when they do not name it.
QString wordsOf(const HeldWords &words, const std::string &hash);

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
inline const QString kFailedTitle = QStringLiteral("Payment failed");
// "<words> failed on the network: its fee was paid and nothing else moved."
QString failedText(const QString &words);
inline const QString kNotResentTitle = QStringLiteral("Swap not sent again");
// Why a held swap sale is not posted again, in plain words ("its quote has expired").
QString notResentReason(NotResent why);
// "<words> was not sent again: <reason>. ..." for a held swap sale the network would no longer credit.
QString notResentText(const QString &words, NotResent why);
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
// next use, each of `resentSwaps` (swap sales) too but only while the network would credit it,
// that none of `cannotResend` (their signed bytes missing or damaged) can be, and that none of
// `notResent` (swap sales, each with why) will be.
QString heldAtStartText(const QStringList &resent, const QStringList &cannotResend = {},
                        const QStringList &resentSwaps = {}, const QList<QPair<QString, NotResent>> &notResent = {});
inline const QString kUnreadableTitle = QStringLiteral("Unreadable record");
// At start: a stored record that does not read, and what it holds.
QString unreadableAtStartText();
inline const QString kPostedAgainTitle = QStringLiteral("Payment sent again");
QString postedAgainText(const QString &words);
// Shows one of these notices as a toast of the application (and logs it); `failed` marks it as
// something that did not happen (the error colour and icon). Nothing without a toast service.
void showPaymentNotice(const QString &title, const QString &text, bool failed = false);

} // namespace pelko::services

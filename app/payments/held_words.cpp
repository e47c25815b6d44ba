/*
 * Turns held payments into the sentences a user reads: a name for each payment, the refusals of a
 * new payment beside it, and the notices of what became of it. heldPaymentWords makes the name
 * from a stored payment, and heldWordsOf gathers the names of an account or a whole network by
 * hash, so that wordsOf can look one up later without the store. The text builders place such
 * names into fixed wording and keep no state. isHoldText and isWentThroughText recognise a
 * finished text by that same wording, so builders and tests must stay in step. showPaymentNotice
 * logs a notice and shows it as a toast.
 */
#include "payments/held_words.h"

#include "app_state.h"
#include "corvane/async/detached.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/custom_functions/payment_codes.h"
#include "managers/toast_service.h"
#include "payments/held_store.h"

#include <QDebug>

namespace pelko::services {

namespace {

// Held payments listed in one notice; the rest are counted.
constexpr int kListedAtStart = 3;
constexpr int kNoticeSeconds = 12;

// Raises only the first character, so "a payment (…)" can open a sentence while "0.1 BTC to …"
// stays as it is. The empty check matters: the tests below build their patterns from empty words,
// and text[0] needs a character.
QString capitalized(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// "a", "a or b", "a, b or c".
QString alternatives(const QStringList &words)
{
    // value(0) gives an empty string for an empty list, where first() would be out of range;
    // isHoldText relies on this through cannotReplaceText({}, true).
    if (words.size() < 2)
        return words.value(0);
    return words.mid(0, words.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + words.last();
}

} // namespace

QString wordsOf(const HeldWords &words, const std::string &hash)
{
    // A hash missing from the map still gets a name, in the same form heldPaymentWords uses for a
    // payment without amount or recipient.
    const auto it = words.find(hash);
    return it != words.end() ? it->second
                             : QStringLiteral("a payment (") + shortHash(QString::fromStdString(hash)) + QLatin1Char(')');
}

QString shortHash(const QString &hash)
{
    // Six leading and four trailing characters make ten, so a text of up to ten is shown whole; a
    // 66-character hash becomes 11 characters.
    if (hash.size() <= 10)
        return hash;
    return hash.left(6) + QChar(0x2026) + hash.right(4);
}

QString pendingPaymentText(const QString &hash)
{
    // Both variants must open with the same words up to "confirmed": isHoldText takes the
    // empty-hash text up to its first full stop as the prefix for both.
    if (hash.isEmpty())
        return QStringLiteral("A payment from this account is still waiting to be confirmed. Send again once it is "
                              "confirmed.");
    return QStringLiteral("A payment from this account is still waiting to be confirmed (") + shortHash(hash)
           + QStringLiteral("). Send again once it is confirmed.");
}

// The patterns come from calling the builders with empty words. stuckText gives what follows its
// ")", and cannotReplaceText what follows its ";", matched anywhere because " Try again later."
// may come after it. The last three texts have no variable part and are compared whole.
bool isHoldText(const QString &text)
{
    // Told by the fixed parts of the texts themselves (the one before the hash, the one after the
    // held payment's words), so that new words for them keep this true.
    return text.startsWith(pendingPaymentText(QString()).section(QLatin1Char('.'), 0, 0))
           || text.endsWith(stuckText(QString()).section(QLatin1Char(')'), 1))
           || text.contains(cannotReplaceText({}, true).section(QLatin1Char(';'), 1, 1)) || text == unreadableHoldText()
           || text == paymentInProgressText(PaymentKind::send) || text == paymentInProgressText(PaymentKind::swap);
}

void showPaymentNotice(const QString &title, const QString &text, bool failed)
{
    // Logged before the service is looked up, so the notice reaches the log even when no toast can
    // be shown.
    qInfo().noquote() << title + QStringLiteral(": ") + text;
    auto *service = pelko::ToastService::current();
    if (!service)
        return;
    pelko::CustomToast toast;
    toast.title = title;
    toast.description = text;
    toast.showErrorIcon = failed;
    toast.durationSeconds = kNoticeSeconds;
    // Nobody awaits the toast, so an error in showing it goes to the log under this prefix.
    corvane::async::runDetached(service->showCustomToast(std::move(toast)),
                                corvane::async::logErrorSink(QStringLiteral("Payment notice: ")));
}

QString heldPaymentWords(const CVAppState &state, const PendingPayment &payment)
{
    const QString hash = QStringLiteral(" (") + shortHash(payment.hash) + QLatin1Char(')');
    // The lookup may find no record; the abbreviation then stays empty and the wording falls back
    // to "a swap" or "a payment".
    const auto record = getSupportedChainfromId(payment.chain, state.supportedChains());
    const QString abbreviation = record ? record->abbreviation() : QString();
    if (payment.swap && !payment.amount.isEmpty() && !abbreviation.isEmpty()) {
        // Named as the user saw it: what was sold, for what; the vault is no address of theirs.
        const auto bought =
            payment.swap->buys ? getSupportedChainfromId(*payment.swap->buys, state.supportedChains()) : nullptr;
        QString words = QStringLiteral("the swap of ") + payment.amount + QLatin1Char(' ') + abbreviation;
        if (bought && !bought->abbreviation().isEmpty())
            words += QStringLiteral(" for ") + bought->abbreviation();
        return words + hash;
    }
    // A swap lacking its amount or asset stops here, so it never reaches the wording below that
    // names a recipient.
    if (payment.swap)
        return QStringLiteral("a swap") + hash;
    if (payment.amount.isEmpty() || payment.recipient.isEmpty() || abbreviation.isEmpty())
        return QStringLiteral("a payment") + hash;
    return payment.amount + QLatin1Char(' ') + abbreviation + QStringLiteral(" to ") + shortFormatAddress(payment.recipient)
           + hash;
}

HeldWords heldWordsOf(CVAppState &state, Chains network, const QString &address)
{
    HeldWords words;
    // Matched on the network that pays the fee, not on the asset sent, so a token payment is found
    // under its network. An empty address takes every account of that network. The result is a
    // copy that later changes to the list do not touch.
    for (const auto &p : PendingPayments::of(state).list())
        if (p.network == network && (address.isEmpty() || p.isFrom(network, address)))
            words[p.hash.toStdString()] = heldPaymentWords(state, p);
    return words;
}

QString replacementText(const QStringList &words, PaymentKind kind)
{
    const QString self = kind == PaymentKind::swap ? QStringLiteral("This swap") : QStringLiteral("This payment");
    if (words.size() > 1)
        return QStringLiteral("No node shows ") + alternatives(words) + QStringLiteral(" yet. ") + self
               + QStringLiteral(" takes their place: if this one confirms, those will not arrive.");
    return QStringLiteral("No node shows ") + words.value(0) + QStringLiteral(" yet. ") + self
           + QStringLiteral(" takes its place: if this one confirms, that one will not arrive.");
}

QString cannotReplaceText(const QStringList &words, bool wayForward)
{
    // Keep a single ";" in the fixed wording: isHoldText cuts at it.
    return capitalized(alternatives(words))
           + QStringLiteral(" is still waiting and no node shows it; this one could not be built to take its place, so "
                            "nothing was signed.")
           + (wayForward ? QString() : QStringLiteral(" Try again later."));
}

QString unprovenText(const QString &words)
{
    // Claims neither outcome, unlike notSentText, which says nothing was paid and so fits only a
    // payment proven gone.
    return capitalized(words)
           + QStringLiteral(" is no longer held: another payment from this account took its place, or this one went "
                            "through: check before sending it again.");
}

QString wentThroughText(const QString &words)
{
    return capitalized(words) + QStringLiteral(" went through before the cancel; nothing was cancelled.");
}

bool isWentThroughText(const QString &text)
{
    return text.endsWith(wentThroughText(QString()));
}

QString stuckText(const QString &hash)
{
    return QStringLiteral("A payment from this account (") + shortHash(hash)
           + QStringLiteral(") is still held, so nothing new was signed.");
}

QString notSentText(const QString &words)
{
    return capitalized(words)
           + QStringLiteral(" never arrived: the network will not take it, and nothing of it was paid. Send it again if "
                            "it is still due.");
}

QString unreadableHoldText()
{
    return QStringLiteral("A payment record stored on this device could not be read, and it may be one of this "
                          "account's, so nothing new is signed from it.");
}

QString failedText(const QString &words)
{
    return capitalized(words) + QStringLiteral(" failed on the network: its fee was paid and nothing else moved.");
}

QString notResentReason(NotResent why)
{
    switch (why) {
    case NotResent::halted:
        return QStringLiteral("trading on the swap network is halted");
    case NotResent::expired:
        return QStringLiteral("its quote has expired");
    case NotResent::vaultChanged:
    case NotResent::none:
        // none shares the vault wording, so a caller should pass a real reason. Without a default
        // label, compilers that check enum switches can point out a new value left unhandled.
        break;
    }
    return QStringLiteral("the swap network no longer lists the vault it pays");
}

QString notResentText(const QString &words, NotResent why)
{
    return capitalized(words) + QStringLiteral(" was not sent again: ") + notResentReason(why)
           + QStringLiteral(". No node shows it; it stays on hold until it can no longer arrive, and then you can let "
                            "it go.");
}

QString heldAtStartText(const QStringList &resent, const QStringList &cannotResend, const QStringList &resentSwaps,
                        const QList<QPair<QString, NotResent>> &notResent)
{
    // Five names give the first three joined by "; " and then " and 2 more".
    const auto listed = [](const QStringList &words) {
        QString text = words.mid(0, kListedAtStart).join(QStringLiteral("; "));
        if (words.size() > kListedAtStart)
            text += QStringLiteral(" and %1 more").arg(words.size() - kListedAtStart);
        return text;
    };
    // Each group adds its sentences only when it has entries, so four empty lists give an empty
    // text.
    QStringList sentences;
    if (resent.size() == 1)
        sentences << QStringLiteral("No node shows ") + resent.first()
                         + QStringLiteral(" yet. It will be sent again the next time you use its account.");
    else if (resent.size() > 1)
        sentences << QStringLiteral("No node shows these payments yet: ") + listed(resent)
                         + QStringLiteral(". Each will be sent again the next time you use its account.");
    if (resentSwaps.size() == 1)
        sentences << QStringLiteral("No node shows ") + resentSwaps.first()
                         + QStringLiteral(" yet. It will be sent again the next time you use its account, but only "
                                          "while its quote is valid and the swap network still lists its vault.");
    else if (resentSwaps.size() > 1)
        sentences << QStringLiteral("No node shows these swaps yet: ") + listed(resentSwaps)
                         + QStringLiteral(". Each will be sent again the next time you use its account, but only "
                                          "while its quote is valid and the swap network still lists its vault.");
    // One sentence per swap, without the limit of three, because each carries its own reason.
    for (const auto &[words, why] : notResent)
        sentences << QStringLiteral("No node shows ") + words + QStringLiteral(" yet, and it will not be sent again: ")
                         + notResentReason(why) + QLatin1Char('.');
    if (cannotResend.size() == 1)
        sentences << QStringLiteral("No node shows ") + cannotResend.first()
                         + QStringLiteral(" yet, and it cannot be sent again: its signed transaction is not kept in a "
                                          "form that can be posted.");
    else if (cannotResend.size() > 1)
        sentences << QStringLiteral("No node shows these payments yet, and they cannot be sent again (their signed "
                                    "transactions are not kept in a form that can be posted): ")
                         + listed(cannotResend) + QLatin1Char('.');
    return sentences.join(QLatin1Char(' '));
}

QString unreadableAtStartText()
{
    return QStringLiteral("A payment record stored on this device could not be read. Until it is let go, no new "
                          "payment is signed from the accounts it may belong to (every account, when it does not "
                          "say which).");
}

QString postedAgainText(const QString &words)
{
    return QStringLiteral("No node showed ") + words
           + QStringLiteral(", so it was sent again unchanged. It can still be paid only once.");
}

} // namespace pelko::services

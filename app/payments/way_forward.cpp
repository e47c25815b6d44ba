/*
 * Decides whether a held payment with an unproven outcome can be cancelled or only let go, words
 * that choice for the user and carries out the letting go. heldWayForward starts from what the
 * store has marked as stuck, wayForwardFrom from a check just made, and both end in wayForwardOf.
 * The resulting WayForward is a plain value that carries its own words, so the texts need no
 * second look at the store. Offers reach the screens through one process-wide hook guarded by a
 * mutex.
 */
#include "payments/way_forward.h"

#include "payments/held_checks.h"
#include "payments/held_store.h"
#include "payments/held_words.h"

#include <QDebug>

#include <mutex>

namespace pelko::services {

namespace {

// The way forward from the account's held payment `hash`.
std::optional<WayForward> wayForwardOf(CVAppState &state, Chains network, const QString &address, const QString &hash,
                                       bool canCancel)
{
    // The payment may have left the store since it was found stuck; then there is nothing to
    // offer.
    const PendingPayment *held = PendingPayments::of(state).find(network, address, hash);
    if (!held)
        return std::nullopt;
    WayForward way;
    // A cancel takes the payment's place at its nonce, so without a stored nonce letting go is all
    // that remains, even if canCancel is true.
    way.kind = canCancel && held->nonce ? WayForward::Kind::cancel : WayForward::Kind::letGo;
    way.chain = held->chain;
    way.network = network;
    way.address = held->address;
    way.hash = held->hash;
    // Worded now, because letGoneText still needs the words once the payment is no longer in the
    // store.
    way.words = heldPaymentWords(state, *held);
    return way;
}

std::mutex g_wayForwardUiMutex;
WayForwardUi g_wayForwardUi;

} // namespace

std::optional<WayForward> heldWayForward(CVAppState &state, Chains network, const QString &address)
{
    const auto stuck = PendingPayments::of(state).stuck(network, address);
    return stuck ? wayForwardOf(state, network, address, stuck->hash, stuck->canCancel) : std::nullopt;
}

std::optional<WayForward> wayForwardFrom(CVAppState &state, Chains network, const QString &address,
                                         const PaymentCheck &check, const std::string &hash)
{
    const QString named = QString::fromStdString(hash);
    // While a node shows a pending payment, giving up the stuck one would not free the account.
    if (check.shownPending || !check.stuck.contains(named))
        return std::nullopt;
    return wayForwardOf(state, network, address, named, check.canCancel);
}

// Only `kind` has meaning here: chain and network keep their defaults, and address and hash stay
// empty, so none of them may be used to find a payment.
WayForward unreadableWay()
{
    WayForward way;
    way.kind = WayForward::Kind::letGoUnreadable;
    return way;
}

QString wayForwardText(const WayForward &way)
{
    switch (way.kind) {
    case WayForward::Kind::letGoUnreadable:
        return QStringLiteral("You can let the unreadable record go: the accounts it held are then free. Whatever "
                              "payment it was may already have been paid, or may still arrive.");
    case WayForward::Kind::cancel:
        return QStringLiteral("The outcome of ") + way.words
               + QStringLiteral(" could not be proven for a long while: it may already have been paid. You can cancel "
                                "it: a payment of 0 from this account to itself takes its place, for a network fee you "
                                "see before it is sent, and if it has not gone through, it never can.");
    // Leaves the switch for the text below, so the function returns on every path without a
    // default case.
    case WayForward::Kind::letGo:
        break;
    }
    return QStringLiteral("The outcome of ") + way.words
           + QStringLiteral(" could not be proven for a long while: it may already have been paid, or may still "
                            "arrive. You can let it go: its account is then free for new payments.");
}

QString wayForwardAction(const WayForward &way)
{
    return way.kind == WayForward::Kind::cancel ? QStringLiteral("Cancel it") : QStringLiteral("Let it go");
}

// Anything but the unreadable kind is let go by account and hash. That includes Kind::cancel: this
// call sends no cancel, it only stops holding the payment.
void letGo(CVAppState *state, const WayForward &way)
{
    auto &payments = PendingPayments::of(*state);
    if (way.kind == WayForward::Kind::letGoUnreadable)
        payments.letGoUnreadable();
    else
        payments.letGo(way.network, way.address, way.hash);
}

void setWayForwardUi(WayForwardUi ui)
{
    std::lock_guard lock(g_wayForwardUiMutex);
    g_wayForwardUi = std::move(ui);
}

QCoro::Task<> offerWayForward(QString title, QString text, WayForward way)
{
    WayForwardUi ui;
    {
        // The hook is copied and the lock released before the await; held across it, the mutex
        // would stay locked until the offer finished and block setWayForwardUi.
        std::lock_guard lock(g_wayForwardUiMutex);
        ui = g_wayForwardUi;
    }
    if (!ui) {
        qInfo().noquote() << title + QStringLiteral(": ") + text;
        co_return;
    }
    co_await ui(std::move(title), std::move(text), std::move(way));
}

QString letGoneText(const WayForward &way)
{
    if (way.kind == WayForward::Kind::letGoUnreadable)
        return QStringLiteral("The unreadable record was let go.");
    // The words are made for the middle of a sentence: "the payment of 1 ETH" becomes "The payment
    // of 1 ETH is no longer held." Indexing the first letter needs a text that is not empty.
    QString words = way.words;
    if (!words.isEmpty())
        words[0] = words[0].toUpper();
    return words + QStringLiteral(" is no longer held.");
}

// `fee` goes in as it stands, so the caller passes the amount together with its unit.
QString cancelFeeText(const QString &words, const QString &fee)
{
    return QStringLiteral("The cancel costs at most ") + fee + QStringLiteral(". Once it is confirmed, ") + words
           + QStringLiteral(" can never arrive.");
}

QString cancelSentText(const QString &words, const QString &hash)
{
    return QStringLiteral("The cancel of ") + words + QStringLiteral(" was sent (") + shortHash(hash)
           + QStringLiteral("). Once it is confirmed, that payment can never arrive.");
}

} // namespace pelko::services

/*
 * Looks up the held payments once they are loaded and tells the user about those still open,
 * before anything is posted again. The watcher closes the listing and starts the look-up when the
 * supported chains are known. The look-up takes one account at a time, sorts its unseen payments
 * into groups for a single notice, and has applyCheck store what was learnt. Then it reopens
 * posting and makes its offers one after another. State and payments may go during any await, so
 * both are held by guarded pointers and tested again afterwards.
 */
#include "payments/held_at_start.h"

#include "app_state.h"
#include "corvane/async/detached.h"
#include "corvane/custom_functions/lookups.h"
#include "custom_code/actions/chain_gateway.h"
#include "payments/held_checks.h"
#include "payments/held_store.h"
#include "payments/held_words.h"
#include "payments/way_forward.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <memory>

namespace pelko::services {

QCoro::Task<> listHeldPayments(CVAppState *state)
{
    QPointer<CVAppState> guard(state);
    QPointer<PendingPayments> payments(&PendingPayments::of(*state));
    payments->beginStartListing();
    // Ends the listing on early returns and exceptions too, or posting would wait on. The normal
    // way ends it earlier as well, so endStartListing must bear a second call.
    struct Done
    {
        QPointer<PendingPayments> payments;
        ~Done()
        {
            if (payments)
                payments->endStartListing();
        }
    } done{payments};

    // One look-up per account, with a chain object of the asset that made its payments.
    struct Account
    {
        Chains network;
        QString address;
        Chains asset;
    };
    // Gathered before the first await, as the held list can change while this is suspended. Three
    // payments, two of them from one address on the same network, give two accounts; the first
    // payment met supplies the asset.
    QList<Account> accounts;
    for (const auto &p : payments->list()) {
        const bool known = std::any_of(accounts.begin(), accounts.end(),
                                       [&](const Account &a) { return p.isFrom(a.network, a.address); });
        if (!known)
            accounts.append({p.network, p.address, p.chain});
    }
    QStringList resent, cannotResend, resentSwaps;
    QList<QPair<QString, NotResent>> notResent;
    QList<WayForward> ways;
    for (const Account &account : accounts) {
        if (!guard || !payments)
            co_return;
        const std::vector<chainlib::PaymentRecord> held = heldRecords(*guard, account.network, account.address);
        auto record = getSupportedChainfromId(account.asset, guard->supportedChains());
        // An asset no longer among the supported ones is replaced by the network's own, which
        // reaches the same account.
        if (!record)
            record = getSupportedChainfromId(account.network, guard->supportedChains());
        // The records can be empty by now, since earlier accounts were awaited in between.
        if (!record || held.empty())
            continue;
        // Swap sales are judged now too (nothing is posted), so that the notice says what will happen.
        const HeldSwapTerms swaps = heldSwapTerms(*guard, account.network, account.address);
        PaymentCheck check;
        try {
            auto task = ChainGateway::withChain(ChainGateway::prepare(*guard, *record), [held, swaps](chainlib::Chain &c) {
                return checkPayments(c, held, false, swaps);
            });
            check = co_await std::move(task);
        } catch (const std::exception &e) {
            qWarning().noquote() << "Could not ask the network about held payments at start:" << e.what();
            // One account's failure does not stop the others; its payments stay held, as
            // applyCheck is not reached.
            continue;
        }
        if (!guard || !payments)
            co_return;
        // Words and ways forward are taken while the payments are still in the list; applyCheck
        // below may remove them.
        const HeldWords words = heldWordsOf(*guard, account.network, account.address);
        // Past its depth, whatever cannot be proven is offered its way forward; what no node shows
        // before then is listed.
        for (const QString &hash : check.stuck)
            if (const auto way = wayForwardFrom(*guard, account.network, account.address, check, hash.toStdString()))
                ways << *way;
        for (const QString &hash : check.unseen) {
            const bool offered = std::any_of(ways.begin(), ways.end(), [&](const WayForward &w) {
                return w.hash == hash && w.network == account.network;
            });
            if (offered || check.notResent.contains(hash))
                continue; // told by its own notice
            const std::string h = hash.toStdString();
            const PendingPayment *p = payments->find(account.network, account.address, hash);
            // The order matters. A swap without its signed bytes belongs here and not among the
            // swaps to be posted again, and one refused on an earlier check keeps its stored
            // reason. A swap whose vaults could not be read now falls through to the resent swaps.
            if (check.cannotRepost.contains(hash))
                cannotResend << wordsOf(words, h);
            else if (check.refusedBefore.contains(hash) && p)
                notResent.append({wordsOf(words, h), p->notResent});
            else if (swaps.count(h))
                resentSwaps << wordsOf(words, h);
            else
                resent << wordsOf(words, h);
        }
        // Last for the account, because it forgets what settled, and the sorting above still looks
        // payments up.
        applyCheck(guard, account.network, account.address, check);
    }
    if (!resent.isEmpty() || !cannotResend.isEmpty() || !resentSwaps.isEmpty() || !notResent.isEmpty())
        showPaymentNotice(kHeldAtStartTitle, heldAtStartText(resent, cannotResend, resentSwaps, notResent));
    // The offers wait for the user: the posting services do not.
    if (payments)
        payments->endStartListing();
    // Each offer is awaited, so the next one appears only after this is answered.
    if (payments && payments->hasUnreadable())
        co_await offerWayForward(kUnreadableTitle, unreadableAtStartText(), unreadableWay());
    for (const WayForward &way : std::as_const(ways)) {
        // Taken meanwhile (a send's check, the user's own choice) or settled: nothing to offer.
        if (!guard || !payments || !payments->holds(way.network, way.address, way.hash))
            continue;
        co_await offerWayForward(kHeldAtStartTitle, QString(), way);
    }
}

void watchHeldPaymentsAtStart(CVAppState *state)
{
    auto &payments = PendingPayments::of(*state);
    // The state is the connection's context, so the lambda cannot run after the state is gone.
    QObject::connect(&payments, &PendingPayments::loaded, state, [state] {
        auto &held = PendingPayments::of(*state);
        // Nothing held and nothing unreadable: the listing is never closed and the network is not
        // asked.
        if (held.list().isEmpty() && !held.hasUnreadable())
            return;
        // Closed at once: a post that comes before the offered chains are known waits for the list.
        held.beginStartListing();
        auto start = [state] {
            corvane::async::runDetached(listHeldPayments(state),
                                        corvane::async::logErrorSink(QStringLiteral("Held payments at start: ")));
        };
        if (!state->supportedChains().isEmpty()) {
            start();
            return;
        }
        // The handler has to disconnect itself, but its handle exists only once connect has
        // returned; the shared pointer lets the lambda read it later.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(state, &CVAppState::changed, state, [state, start, connection] {
            if (state->supportedChains().isEmpty())
                return;
            // Cut before starting, so that later changes of the state do not begin a second
            // listing.
            QObject::disconnect(*connection);
            start();
        });
    });
}

} // namespace pelko::services

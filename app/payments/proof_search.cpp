/*
 * Repeats the check of an account's held payments in the background, one delayed step at a time.
 * continueFor marks the account as scheduled and hands step to a timer or an installed scheduler.
 * step gives up early when the wallet has changed or nothing is held, waits another round while a
 * send or swap holds the account, and otherwise awaits a check and passes it to applyCheck. Both
 * maps use accountKey: one keeps two steps from overlapping, the other counts towards kMaxSteps.
 */
#include "payments/proof_search.h"

#include "app_state.h"
#include "corvane/async/detached.h"
#include "corvane/custom_functions/lookups.h"
#include "custom_code/actions/chain_gateway.h"
#include "payments/claims.h"
#include "payments/held_checks.h"
#include "payments/held_store.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <mutex>

namespace pelko::services {

namespace {

std::mutex g_schedulerMutex;
ProofSearch::Scheduler g_scheduler;

// The scheduler is copied under the lock and called after its release, so one that runs the step
// at once can come back here without a deadlock. An installed scheduler does not get the context;
// the timer does, and drops the call if that object is gone.
void schedule(std::chrono::milliseconds after, QObject *context, std::function<void()> run)
{
    ProofSearch::Scheduler scheduler;
    {
        std::lock_guard lock(g_schedulerMutex);
        scheduler = g_scheduler;
    }
    if (scheduler) {
        scheduler(after, std::move(run));
        return;
    }
    QTimer::singleShot(after, context, std::move(run));
}

QString accountKey(Chains network, const QString &address)
{
    // The held list's own spelling of the address decides (EVM without regard to case).
    const QString a = address.trimmed();
    // " 0xAbC1 " and "0XABC1" both end in "/0xabc1"; an address without the prefix keeps its case,
    // as two that differ only there may be different accounts.
    return enumName(network) + QLatin1Char('/') + (a.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? a.toLower() : a);
}

} // namespace

const QString kObjectName = QStringLiteral("pelkoProofSearch");

ProofSearch::ProofSearch(CVAppState *state) : QObject(state), m_state(state) { setObjectName(kObjectName); }

ProofSearch &ProofSearch::of(CVAppState &state)
{
    // The name is the sole ground for the cast, so no other direct child of the state may carry
    // it.
    if (auto *own = state.findChild<QObject *>(kObjectName, Qt::FindDirectChildrenOnly))
        return *static_cast<ProofSearch *>(own);
    return *new ProofSearch(&state);
}

void ProofSearch::setScheduler(Scheduler scheduler)
{
    std::lock_guard lock(g_schedulerMutex);
    g_scheduler = std::move(scheduler);
}

bool ProofSearch::isSearching(Chains network, const QString &address) const
{
    return m_scheduled.value(accountKey(network, address));
}

void ProofSearch::continueFor(Chains network, const QString &address)
{
    const QString key = accountKey(network, address);
    // An account not seen before reads as false and 0. With the timer, 240 steps 15 s apart come
    // to about an hour, after which this returns at once.
    if (m_scheduled.value(key) || m_steps.value(key) >= kMaxSteps)
        return;
    // Marked before scheduling: a scheduler that runs the step at once would otherwise have its
    // mark set again after step had cleared it.
    m_scheduled[key] = true;
    ++m_steps[key];
    QPointer<ProofSearch> self(this);
    ForWallet forWallet{m_state->currentWallet(), m_state->currentWallet() != nullptr};
    schedule(kInterval, this, [self, network, address, forWallet] {
        if (self)
            corvane::async::runDetached(step(self, network, address, forWallet),
                                        corvane::async::logErrorSink(QStringLiteral("Background proof search: ")));
    });
}

bool ProofSearch::ForWallet::stillCurrent(const CVAppState &state) const
{
    const auto current = state.currentWallet();
    // An expired wallet and one that never was both lock to null, so `any` tells them apart: asked
    // for with no wallet, the step stays valid only while there is still none.
    return any ? current && current == wallet.lock() : !current;
}

// Static and with parameters by value, since the coroutine can outlive both the caller's variables
// and the object.
QCoro::Task<> ProofSearch::step(QPointer<ProofSearch> self, Chains network, QString address, ForWallet forWallet)
{
    const QString key = accountKey(network, address);
    CVAppState *state = self->m_state;
    QPointer<CVAppState> guard(state);
    const auto end = [&] {
        if (self)
            self->m_scheduled.remove(key);
    };
    // Asked for another wallet than the current one: nothing is written for it.
    if (!forWallet.stillCurrent(*state)) {
        end();
        co_return;
    }
    // A send or swap from the account checks its held payments itself: this look-up waits.
    if (PaymentClaims::broadcasts().holder(network, address)) {
        // Cleared first, or continueFor would see the mark and schedule nothing. The wait uses up
        // one of the account's steps too.
        end();
        self->continueFor(network, address);
        co_return;
    }
    const std::vector<chainlib::PaymentRecord> held = heldRecords(*state, network, address);
    const PendingPayment *first = nullptr;
    for (const auto &p : PendingPayments::of(*state).list())
        if (p.isFrom(network, address)) {
            first = &p;
            break;
        }
    auto record = first ? getSupportedChainfromId(first->chain, state->supportedChains()) : nullptr;
    if (!record && first)
        record = getSupportedChainfromId(network, state->supportedChains());
    if (held.empty() || !record) {
        end();
        co_return;
    }
    PaymentCheck check;
    try {
        auto task = ChainGateway::withChain(ChainGateway::prepare(*state, *record),
                                            [held](chainlib::Chain &c) { return checkPayments(c, held, false); });
        check = co_await std::move(task);
    } catch (const std::exception &e) {
        // The next send or swap asks again.
        qWarning().noquote() << "Could not go on with a held payment's proof:" << e.what();
        end();
        co_return;
    }
    // Either object may have been destroyed during the await, so both are tested before anything
    // is touched.
    if (!self || !guard)
        co_return;
    // Cleared before applyCheck, so that a further continueFor for this account is not turned
    // away. The wallet is compared again because the user may have switched during the await.
    end();
    if (!forWallet.stillCurrent(*guard))
        co_return;
    // Applied as any check's: what settled is told, and a search still moving goes on.
    applyCheck(guard, network, address, check);
}

} // namespace pelko::services

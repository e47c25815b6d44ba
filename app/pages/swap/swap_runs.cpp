#include "pages/swap/swap_runs.h"

#include "corvane/async/detached.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/toast_overlay_model.h"
#include "corvane/util/corvane_util.h"
#include "custom_code/actions/secret_text.h"
#include "custom_code/actions/send_transaction.h"
#include "pages/send/held_way_forward.h"
#include "pages/swap/swap_services.h"
#include "payments/claims.h"
#include "payments/held_words.h"
#include "payments/in_flight.h"
#include "payments/way_forward.h"
#include "platform/clipboard.h"

#include <QDebug>

#include <algorithm>

SwapRuns *SwapRuns::instance()
{
    static SwapRuns runs;
    return &runs;
}

const QString &SwapRuns::runningText()
{
    static const QString text = QStringLiteral("A swap from this account is still running");
    return text;
}

const QString &SwapRuns::refreshingText()
{
    static const QString text = QStringLiteral("Waiting for the balances after the last swap");
    return text;
}

corvane::async::AsyncResult<SwapResultStruct> SwapRuns::start(Order order)
{
    const quint64 id = ++m_next;
    const Chains chain = order.input.id().value_or(order.source.chain().value_or(Chains::Rune));
    m_held.append({id, chain, order.source.address(), false});
    emit changed();
    corvane::async::AsyncResult<SwapResultStruct> result;
    corvane::async::runDetached(drive(QPointer<SwapRuns>(this), id, std::move(order), result),
                                corvane::async::logErrorSink(QStringLiteral("Swap run: ")));
    return result;
}

QString SwapRuns::heldReason(Chains chain, const QString &address) const
{
    for (const auto &held : m_held)
        if (held.chain == chain && held.address == address)
            return held.outcomeKnown ? refreshingText() : runningText();
    return {};
}

void SwapRuns::markOutcomeKnown(quint64 id)
{
    for (auto &held : m_held)
        if (held.id == id)
            held.outcomeKnown = true;
    emit changed();
}

void SwapRuns::release(quint64 id)
{
    m_held.erase(std::remove_if(m_held.begin(), m_held.end(), [id](const Held &h) { return h.id == id; }),
                 m_held.end());
    emit changed();
}

QCoro::Task<> SwapRuns::drive(QPointer<SwapRuns> self, quint64 id, Order order,
                              corvane::async::AsyncResult<SwapResultStruct> result)
{
    SwapResultStruct outcome;
    {
        // Closing the window while the swap signs and broadcasts asks first.
        const pelko::PaymentInFlight inFlight;
        try {
            outcome = co_await SwapServices::current().runMakeSwap(order.source, order.target, order.quote,
                                                                   order.amount, order.phrase, order.provider,
                                                                   order.destination, order.affiliate);
        } catch (const std::exception &e) {
            outcome.setError(QString::fromUtf8(e.what()));
        }
    }
    pelko::services::wipeText(order.phrase);
    // Refused after the password by a held payment whose outcome cannot be proven any more: its
    // way forward is offered, as it is before the password.
    std::optional<pelko::services::WayForward> way;
    CVAppState *state = SwapServices::current().appState();
    const auto network = pelko::services::paymentNetwork(order.input);
    if (state && network && outcome.hasError() && pelko::services::isHoldText(outcome.error()))
        way = pelko::services::heldWayForward(*state, *network, order.source.address());
    if (way)
        corvane::async::runDetached(heldwayforward::offer(kSwapHoldTitle, swapWorded(outcome.error()), *way),
                                    corvane::async::logErrorSink(QStringLiteral("Way forward after a swap: ")));
    else
        report(order, outcome);
    if (self)
        self->markOutcomeKnown(id);
    result.setValue(outcome);
    // Whatever the outcome, funds may have moved (an approval, a deposit that may still confirm):
    // the funds are offered again only once both balances were read. A failed read keeps the last.
    const ChainDataStruct *const chains[] = {&order.input, &order.output};
    for (const ChainDataStruct *chain : chains) {
        try {
            co_await SwapServices::current().runUpdateBalance(*chain);
        } catch (const std::exception &e) {
            qWarning().noquote() << "Balance refresh after a swap failed:" << e.what();
        }
    }
    if (self)
        self->release(id);
}

QString swapWorded(QString refusal)
{
    return refusal.replace(QStringLiteral("Send again once it is confirmed."),
                           QStringLiteral("Swap again once it is confirmed."));
}

void SwapRuns::report(const Order &order, const SwapResultStruct &result)
{
    const QString fromName = order.input.abbreviation();
    const QString toName = order.output.abbreviation();
    AlertToast toast;
    if (result.hasError() && pelko::services::isHoldText(result.error())) {
        // An earlier payment of the account keeps this one waiting: nothing failed.
        toast.title = kSwapHoldTitle;
        toast.description = swapWorded(result.error());
        toast.color = CorvaneTheme::instance()->warning();
        ToastOverlayModel::instance()->showCustomToast(std::move(toast), 8);
        return;
    }
    if (result.hasError()) {
        showErrorToast(QStringLiteral("Failure!"), result.error(), 5);
        return;
    }
    if (result.pending()) {
        // Sent, and it may still confirm: never a failure.
        toast.title = QStringLiteral("Swap sent");
        toast.description = QStringLiteral("The swap of ") + fromName + QStringLiteral(" to ") + toName
            + QStringLiteral(" was sent and is not confirmed yet (") + pelko::services::shortHash(result.txHash())
            + QStringLiteral("): it may still confirm. Don't swap these funds again.");
        toast.color = CorvaneTheme::instance()->warning();
    } else {
        toast.title = QStringLiteral("Swap successful!");
        toast.description = QStringLiteral("Swapped ") + fromName + QStringLiteral(" to ") + toName;
        toast.color = CorvaneTheme::instance()->success();
        toast.showSuccessIcon = true;
    }
    const QString hash = result.txHash();
    const QString link = result.trackerUrl();
    toast.offerTransaction(hash, link,
                           [](const QString &text) { SwapServices::current().clipboardOrSystem()->setText(text); });
    ToastOverlayModel::instance()->showCustomToast(std::move(toast), 12);
}

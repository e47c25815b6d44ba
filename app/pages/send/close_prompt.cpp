#include "pages/send/close_prompt.h"

#include "corvane/async/detached.h"
#include "managers/payment_in_flight.h"
#include "pages/send/app_swap_ui.h"

#include <QCloseEvent>
#include <QWindow>

ClosePrompt::ClosePrompt(QWindow *window, std::function<bool()> busy, std::function<QCoro::Task<bool>()> ask,
                         QObject *parent)
    : QObject(parent), m_window(window), m_busy(std::move(busy)), m_ask(std::move(ask))
{
    if (window)
        window->installEventFilter(this);
}

ClosePrompt *ClosePrompt::install(QWindow *window)
{
    auto busy = [] { return pelko::PaymentsInFlight::instance()->active(); };
    auto ask = []() -> QCoro::Task<bool> {
        const std::optional<bool> answer = co_await appSwapUi().showConfirmDialog(kTitle, kMessage, kClose, kCancel);
        co_return answer.value_or(false);
    };
    return new ClosePrompt(window, std::move(busy), std::move(ask), window);
}

bool ClosePrompt::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::Close || m_closing || !m_busy || !m_busy())
        return QObject::eventFilter(watched, event);
    event->ignore();
    // One question at a time: further requests while it is open change nothing.
    if (!m_asking)
        corvane::async::runDetached(runAsk(QPointer<ClosePrompt>(this)),
                                    corvane::async::logErrorSink(QStringLiteral("Close prompt: ")));
    return true;
}

QCoro::Task<> ClosePrompt::runAsk(QPointer<ClosePrompt> self)
{
    self->m_asking = true;
    bool close = false;
    try {
        const bool answer = co_await self->m_ask();
        close = answer;
    } catch (const std::exception &) {
        close = false;
    }
    if (!self)
        co_return;
    self->m_asking = false;
    if (!close || !self->m_window)
        co_return;
    self->m_closing = true;
    self->m_window->close();
    if (self)
        self->m_closing = false;
}

/*
 * Holds back a window's close event while a payment is in flight and asks the user first. The
 * event filter swallows the close and starts a detached coroutine, which shows a QML pop-up, waits
 * for its answer and, on a yes, closes the window itself. Two flags carry the state between these
 * steps: one keeps a second question from opening, the other lets the prompt's own close through.
 */
#include "pages/send/close_prompt.h"

#include "corvane/async/async_result.h"
#include "corvane/async/detached.h"
#include "corvane/nav/router.h"
#include "payments/in_flight.h"

#include <QCloseEvent>
#include <QDebug>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace {

// The window that shows the question for `window`: itself when it draws QML, else the first
// application window that does.
QQuickWindow *hostFor(QWindow *window)
{
    // The type alone is not enough: a QQuickWindow that was not created from QML has no engine,
    // and askIn needs one to build the panel.
    if (auto *quick = qobject_cast<QQuickWindow *>(window); quick && qmlEngine(quick))
        return quick;
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (auto *quick = qobject_cast<QQuickWindow *>(w); quick && quick->isVisible() && qmlEngine(quick))
            return quick;
    return nullptr;
}

// What the pop-up calls with its answer.
class PromptHost : public QObject
{
    Q_OBJECT
public:
    corvane::async::AsyncResult<bool> answer;
    Q_INVOKABLE void answered(bool close) { answer.setValue(close); }
};

} // namespace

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
    // The host window is looked up when the question is asked, not at install, and the QPointer
    // reads null if the window has gone by then.
    auto ask = [window = QPointer<QWindow>(window)]() { return askIn(hostFor(window)); };
    return new ClosePrompt(window, std::move(busy), std::move(ask), window);
}

QCoro::Task<bool> ClosePrompt::askIn(QPointer<QQuickWindow> window)
{
    QQmlEngine *engine = window ? qmlEngine(window) : nullptr;
    if (!engine)
        throw std::runtime_error("no application window to ask in");
    // Lives in the coroutine frame, so it stays valid for the panel across the wait below. Being
    // declared before the panel, it is also destroyed after the panel's deleter has run.
    PromptHost host;
    QQmlComponent component(engine, cvQmlUrl(QStringLiteral("pages/send/ClosePromptPanel.qml")));
    std::unique_ptr<QObject, void (*)(QObject *)> panel(
        component.createWithInitialProperties({{QStringLiteral("host"), QVariant::fromValue<QObject *>(&host)},
                                               {QStringLiteral("windowContent"), QVariant::fromValue<QObject *>(window->contentItem())},
                                               {QStringLiteral("title"), kTitle},
                                               {QStringLiteral("message"), kMessage},
                                               {QStringLiteral("closeText"), kClose},
                                               {QStringLiteral("cancelText"), kCancel}}),
        [](QObject *o) {
            // The delayed delete lets a QML handler of the panel that is still on the call stack
            // return first.
            if (o)
                o->deleteLater();
        });
    if (!panel)
        throw std::runtime_error("the question cannot be created: " + component.errorString().trimmed().toStdString());
    // The unique_ptr owns the panel, so the QML engine's garbage collector must not delete it as
    // well.
    QQmlEngine::setObjectOwnership(panel.get(), QQmlEngine::CppOwnership);
    // A window that goes away takes the question with it: the window stays as it is.
    QObject::connect(panel.get(), &QObject::destroyed, &host, [answer = host.answer]() mutable { answer.setValue(false); });
    QMetaObject::invokeMethod(panel.get(), "open");
    const bool close = co_await host.answer;
    co_return close;
}

bool ClosePrompt::eventFilter(QObject *watched, QEvent *event)
{
    // The busy check runs last, so only for a close of this window. With m_closing set, the close
    // made by runAsk passes even while the payment is still running.
    if (watched != m_window || event->type() != QEvent::Close || m_closing || !m_busy || !m_busy())
        return QObject::eventFilter(watched, event);
    // Ignoring the event refuses the close, and returning true keeps it from the window. This also
    // holds for a repeated close while the question is open.
    event->ignore();
    // One question at a time: it stands over everything the window shows until it is answered.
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
    } catch (const std::exception &e) {
        qWarning().noquote() << "Close prompt: the question cannot be asked:" << e.what();
        close = false;
    }
    // The prompt may have been destroyed during the wait, for example along with the window that
    // is its parent in install(), so no member may be touched before this check.
    if (!self)
        co_return;
    self->m_asking = false;
    if (!close || !self->m_window)
        co_return;
    // close() sends a close event back through eventFilter, which would ask again without this
    // flag.
    self->m_closing = true;
    self->m_window->close();
    // Closing can delete the prompt too, hence the second check. If the window refuses to close,
    // the reset makes a later close ask again.
    if (self)
        self->m_closing = false;
}

#include "close_prompt.moc"

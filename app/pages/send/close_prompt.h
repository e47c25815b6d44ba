#pragma once
// Asks before the window closes while a payment is being sent: a close then would end the
// application between signing and knowing the outcome. "Close" closes, anything else keeps the
// window.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>

class QQuickWindow;
class QWindow;

class ClosePrompt : public QObject
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Payment in progress");
    static inline const QString kMessage = QStringLiteral("A payment is being sent. Close anyway?");
    static inline const QString kClose = QStringLiteral("Close");
    static inline const QString kCancel = QStringLiteral("Cancel");

    // `busy` tells whether to ask; `ask` answers true to close.
    ClosePrompt(QWindow *window, std::function<bool()> busy, std::function<QCoro::Task<bool>()> ask,
                QObject *parent = nullptr);

    // The application's prompt: asks while a payment is in flight, in a pop-up over whatever the
    // window shows (ClosePromptPanel.qml): in the window itself, or in the application's window
    // where that one draws no QML.
    static ClosePrompt *install(QWindow *window);
    // Shows the question in `window` and waits for its answer; throws when it cannot be shown.
    static QCoro::Task<bool> askIn(QPointer<QQuickWindow> window);

    bool isAsking() const { return m_asking; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QCoro::Task<> runAsk(QPointer<ClosePrompt> self);

    QPointer<QWindow> m_window;
    std::function<bool()> m_busy;
    std::function<QCoro::Task<bool>()> m_ask;
    bool m_asking = false;
    bool m_closing = false;
};

#include "corvane/shell/user_input.h"

#include "corvane/timer/corvane_clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputEvent>
#include <QJSEngine>
#include <QMouseEvent>
#include <QStyleHints>

CVUserInput *CVUserInput::instance()
{
    static CVUserInput *input = [] {
        auto *o = new CVUserInput;
        QJSEngine::setObjectOwnership(o, QJSEngine::CppOwnership);
        if (QCoreApplication *app = QCoreApplication::instance())
            app->installEventFilter(o);
        return o;
    }();
    return input;
}

int CVUserInput::doubleClickInterval()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        ? QGuiApplication::styleHints()->mouseDoubleClickInterval()
        : 400;
}

bool CVUserInput::eventFilter(QObject *watched, QEvent *event)
{
    // Presses and keys reach a window first, then its items: they count at the window. An input
    // method's text goes straight to the focused item.
    const QEvent::Type type = event->type();
    if (watched->isWindowType()) {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
            if (withinOpeningPress(static_cast<QInputEvent *>(event)->timestamp())) {
                (type == QEvent::TouchBegin ? m_swallowingTouch : m_swallowingMouse) = true;
                event->accept();
                return true;
            }
            (type == QEvent::TouchBegin ? m_swallowingTouch : m_swallowingMouse) = false;
            break;
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            if (m_swallowingMouse) {
                event->accept();
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (m_swallowingMouse) {
                m_swallowingMouse = static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton;
                event->accept();
                return true;
            }
            break;
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            if (m_swallowingTouch) {
                m_swallowingTouch = type == QEvent::TouchUpdate;
                event->accept();
                return true;
            }
            break;
        default:
            break;
        }
    }
    const bool input = watched->isWindowType()
        ? type == QEvent::MouseButtonPress || type == QEvent::TouchBegin || type == QEvent::KeyPress
        : type == QEvent::InputMethod;
    if (input) {
        m_lastInputWasPress = type != QEvent::KeyPress && type != QEvent::InputMethod;
        if (m_lastInputWasPress) {
            m_pressBefore = m_lastPress;
            m_lastPress = static_cast<QInputEvent *>(event)->timestamp();
            m_lastPressClock = CorvaneClock::instance()->nowMs();
        }
        ++m_count;
        emit countChanged();
    }
    return QObject::eventFilter(watched, event);
}

bool CVUserInput::secondOfDoublePress() const
{
    if (!m_lastPress || !m_pressBefore || *m_lastPress < *m_pressBefore)
        return false;
    return *m_lastPress - *m_pressBefore < quint64(doubleClickInterval());
}

void CVUserInput::noteOpened()
{
    // Opened by a key, or long after the latest press (a timer, an answer): no press is in the way.
    if (m_lastInputWasPress && m_lastPress)
        m_openingPress = OpeningPress{*m_lastPress, m_lastPressClock};
}

bool CVUserInput::withinOpeningPress(quint64 timestamp) const
{
    if (!m_openingPress || timestamp < m_openingPress->timestamp)
        return false;
    const qint64 interval = doubleClickInterval();
    const qint64 sinceOnClock = CorvaneClock::instance()->nowMs() - m_openingPress->clock;
    return qint64(timestamp - m_openingPress->timestamp) < interval && sinceOnClock >= 0 && sinceOnClock < interval;
}

#include "corvane/shell/user_input.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputEvent>
#include <QJSEngine>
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

bool CVUserInput::eventFilter(QObject *watched, QEvent *event)
{
    // Presses and keys reach a window first, then its items: they count at the window. An input
    // method's text goes straight to the focused item.
    const QEvent::Type type = event->type();
    const bool input = watched->isWindowType()
        ? type == QEvent::MouseButtonPress || type == QEvent::TouchBegin || type == QEvent::KeyPress
        : type == QEvent::InputMethod;
    if (input) {
        if (type != QEvent::KeyPress && type != QEvent::InputMethod) {
            m_pressBefore = m_lastPress;
            m_lastPress = static_cast<QInputEvent *>(event)->timestamp();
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
    const int interval = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        ? QGuiApplication::styleHints()->mouseDoubleClickInterval()
        : 400;
    return *m_lastPress - *m_pressBefore < quint64(interval);
}

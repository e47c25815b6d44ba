#include "corvane/shell/user_input.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJSEngine>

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
        ++m_count;
        emit countChanged();
    }
    return QObject::eventFilter(watched, event);
}

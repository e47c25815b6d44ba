#include "corvane/shell/pointer_activity.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QWindow>

PointerActivityFilter::PointerActivityFilter(std::function<void()> onActivity, QObject *parent)
    : QObject(parent), m_onActivity(std::move(onActivity))
{
}

void PointerActivityFilter::attach(QWindow *window)
{
    m_window = window;
    if (!m_installed && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        m_installed = true;
    }
}

bool PointerActivityFilter::eventFilter(QObject *watched, QEvent *event)
{
    // Pointer and key events reach the window first and are then handed on to its items: they
    // count once, at the window.
    const bool atWindow = m_window && watched == m_window;
    bool active = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::KeyPress:
        active = atWindow;
        break;
    case QEvent::MouseMove:
        active = atWindow && static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton;
        break;
    case QEvent::InputMethod:
        // Sent straight to the focused item of this window.
        active = m_window && (watched == m_window || watched == m_window->focusObject());
        break;
    default:
        break;
    }
    if (active) {
        ++m_count;
        if (m_onActivity)
            m_onActivity();
        emit activity();
    }
    return QObject::eventFilter(watched, event);
}

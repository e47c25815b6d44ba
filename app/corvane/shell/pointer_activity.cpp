#include "corvane/shell/pointer_activity.h"

#include <QMouseEvent>
#include <QTouchEvent>
#include <QWindow>

PointerActivityFilter::PointerActivityFilter(std::function<void()> onActivity, QObject *parent)
    : QObject(parent), m_onActivity(std::move(onActivity))
{
}

void PointerActivityFilter::attach(QWindow *window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window)
        window->installEventFilter(this);
}

bool PointerActivityFilter::eventFilter(QObject *watched, QEvent *event)
{
    bool active = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        active = true;
        break;
    case QEvent::MouseMove:
        active = static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton;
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

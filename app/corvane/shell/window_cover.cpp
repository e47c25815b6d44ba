#include "corvane/shell/window_cover.h"

#include <QGuiApplication>
#include <QPlatformSurfaceEvent>

#include <xcb/xcb.h>

#include <cstdlib>

CVWindowCover::CVWindowCover(QObject *parent) : QObject(parent) {}

CVWindowCover *CVWindowCover::instance()
{
    static auto *cover = new CVWindowCover(qGuiApp);
    return cover;
}

void CVWindowCover::watch(QWindow *window)
{
    if (!window || m_windows.contains(window))
        return;
    m_windows.insert(window);
    // Its native window may come later (with the first show) and may be made again.
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, [this, window] {
        m_windows.remove(window);
        m_covered.remove(window);
        m_watched.removeIf([window](const auto &entry) { return !entry.value() || entry.value() == window; });
    });
    if (!m_filtering) {
        m_filtering = true;
        qGuiApp->installNativeEventFilter(this);
    }
    if (window->handle())
        select(window);
}

bool CVWindowCover::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::PlatformSurface) {
        auto *window = qobject_cast<QWindow *>(watched);
        const auto type = static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType();
        if (window && type == QPlatformSurfaceEvent::SurfaceCreated)
            select(window);
        else if (window && type == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
            m_watched.remove(window->winId());
            setCovered(window, false); // the next native window reports its own
        }
    }
    return false;
}

void CVWindowCover::select(QWindow *window)
{
    m_watched.insert(window->winId(), window);
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    // Added to the events the platform already asks for.
    const auto xid = xcb_window_t(window->winId());
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xid), nullptr);
    if (!attributes)
        return;
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    std::free(attributes);
    xcb_change_window_attributes(c, xid, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
}

bool CVWindowCover::isCovered(const QWindow *window) const
{
    return window && m_covered.contains(window);
}

bool CVWindowCover::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY)
        return false;
    const auto *visibility = static_cast<const xcb_visibility_notify_event_t *>(message);
    if (QWindow *window = m_watched.value(WId(visibility->window)))
        setCovered(window, visibility->state == XCB_VISIBILITY_FULLY_OBSCURED);
    return false; // the platform may read it too
}

void CVWindowCover::setCovered(QWindow *window, bool covered)
{
    if (covered == m_covered.contains(window))
        return;
    if (covered)
        m_covered.insert(window);
    else
        m_covered.remove(window);
    emit coverChanged(window);
}

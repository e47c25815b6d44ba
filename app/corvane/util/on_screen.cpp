#include "corvane/util/on_screen.h"

#include "corvane/shell/window_cover.h"

#include <QQuickWindow>

namespace {
bool isOnScreen(const QQuickItem *item)
{
    // A minimised window shows nothing, nor one that others cover entirely.
    if (!item || !item->isVisible() || !item->window() || item->window()->visibility() == QWindow::Minimized
        || CVWindowCover::instance()->isCovered(item->window()))
        return false;
    QRectF shown = item->mapRectToScene(item->boundingRect()) & QRectF(QPointF(0, 0), item->window()->size());
    for (const QQuickItem *i = item; i && !shown.isEmpty(); i = i->parentItem()) {
        if (i->opacity() <= 0)
            return false;
        if (i != item && i->clip())
            shown &= i->mapRectToScene(i->boundingRect());
    }
    return !shown.isEmpty();
}
} // namespace

void CVOnScreen::setItem(QQuickItem *item)
{
    if (m_item == item)
        return;
    for (const auto &c : std::as_const(m_itemWatch))
        disconnect(c);
    m_itemWatch.clear();
    m_item = item;
    if (item) {
        m_itemWatch << connect(item, &QQuickItem::visibleChanged, this, &CVOnScreen::update)
                    << connect(item, &QQuickItem::windowChanged, this, &CVOnScreen::watchWindow);
    }
    watchWindow(item ? item->window() : nullptr);
    emit itemChanged();
}

void CVOnScreen::watchWindow(QQuickWindow *window)
{
    for (const auto &c : std::as_const(m_windowWatch))
        disconnect(c);
    m_windowWatch.clear();
    // Emitted on the render thread; read on this one once the frame is out.
    if (window) {
        CVWindowCover *cover = CVWindowCover::instance();
        cover->watch(window);
        m_windowWatch << connect(window, &QQuickWindow::frameSwapped, this, &CVOnScreen::update, Qt::QueuedConnection)
                      << connect(window, &QWindow::visibilityChanged, this, &CVOnScreen::update)
                      << connect(cover, &CVWindowCover::coverChanged, this, [this, window](QWindow *changed) {
                             if (changed == window)
                                 update();
                         });
    }
    update();
}

void CVOnScreen::update()
{
    const bool value = isOnScreen(m_item);
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged();
}


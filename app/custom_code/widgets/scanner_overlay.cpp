/*
 * Paints a dimmed layer with a clear, outlined window, and wraps it in a Qt Quick item that
 * requests a repaint when its size, window or colour changes.
 */
#include "scanner_overlay.h"

#include <QPainter>
#include <QPainterPath>

void ScannerOverlay::paint(QPainter &painter, const QSizeF &size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(QRectF(QPointF(0, 0), size), QColor(0, 0, 0, 153));

    QPainterPath window;
    window.addRoundedRect(scanWindow, borderRadius, borderRadius);
    // Clear erases the dimming to full transparency, so whatever lies beneath the item shows
    // through.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillPath(window, Qt::transparent);

    // Normal blending must return before the outline, or the stroke would erase too. The pen is
    // centred on the path, so 2 of its 4 units fall inside the window.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(QPen(borderColor, 4));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(window);
    painter.restore();
}

ScannerOverlayItem::ScannerOverlayItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void ScannerOverlayItem::setScanWindow(const QRectF &window)
{
    ScannerOverlay next = m_overlay;
    next.scanWindow = window;
    // Compared before the stored overlay is replaced, as afterwards both would be equal.
    const bool repaint = next.shouldRepaint(m_overlay);
    m_overlay = next;
    if (repaint) {
        emit scanWindowChanged();
        update();
    }
}

void ScannerOverlayItem::setBorderColor(const QColor &color)
{
    if (color == m_overlay.borderColor)
        return;
    m_overlay.borderColor = color;
    emit borderColorChanged();
    update();
}

void ScannerOverlayItem::paint(QPainter *painter)
{
    m_overlay.paint(*painter, size());
}

#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

class QPainter;

// The scanner's overlay: the whole area dimmed, the scan window cut out with rounded corners and
// outlined in the border colour.
struct ScannerOverlay
{
    QRectF scanWindow;
    qreal borderRadius = 12;
    QColor borderColor = QColor::fromRgba(0xFFF02A5F);

    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const ScannerOverlay &previous) const { return scanWindow != previous.scanWindow; }
};

// The overlay as an item; repaints only when the scan window moves.
class ScannerOverlayItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QRectF scanWindow READ scanWindow WRITE setScanWindow NOTIFY scanWindowChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY borderColorChanged)

public:
    explicit ScannerOverlayItem(QQuickItem *parent = nullptr);

    QRectF scanWindow() const { return m_overlay.scanWindow; }
    void setScanWindow(const QRectF &window);
    QColor borderColor() const { return m_overlay.borderColor; }
    void setBorderColor(const QColor &color);
    const ScannerOverlay &overlay() const { return m_overlay; }

    void paint(QPainter *painter) override;

signals:
    void scanWindowChanged();
    void borderColorChanged();

private:
    ScannerOverlay m_overlay;
};

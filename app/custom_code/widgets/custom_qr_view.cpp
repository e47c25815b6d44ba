/*
 * Encodes the text into a QR matrix whenever it changes and keeps it, so a repaint after a resize
 * draws the stored matrix without encoding again.
 */
#include "custom_qr_view.h"

#include "qr_code.h"

#include <QDebug>
#include <QPainter>

CustomQrView::CustomQrView(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setText(QString());
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void CustomQrView::setText(const QString &text)
{
    // Equal text is not enough to skip: the constructor's empty text already equals m_text, yet
    // must be encoded to give the first matrix.
    if (m_matrix && text == m_text)
        return;
    m_text = text;
    auto matrix = encodeQr(text.toUtf8());
    if (!matrix)
        qWarning().noquote() << "QR view: the text is too long for a QR code (" << text.toUtf8().size() << "bytes)";
    m_matrix = matrix ? std::make_shared<const QrMatrix>(std::move(*matrix)) : nullptr;
    emit textChanged();
    update();
}

int CustomQrView::version() const
{
    return m_matrix ? m_matrix->version : 0;
}

void CustomQrView::paint(QPainter *painter)
{
    paintQrCard(*painter, size(), m_matrix.get(), qrCentreLogo());
}

#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

struct QrMatrix;

// A text drawn as a QR code on a white card with the logo in its centre. Its size is the card's
// (width, height); `data` is the text. Nothing is kept between paints: the code is encoded from
// `data` whenever it changes.
class CustomQrView : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // Replaces the item's child list under the same name: the view takes no children.
    Q_PROPERTY(QString data READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int version READ version NOTIFY textChanged)

public:
    explicit CustomQrView(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // The QR version drawn; 0 when the text does not fit a QR code.
    int version() const;

    void paint(QPainter *painter) override;

signals:
    void textChanged();

private:
    QString m_text;
    std::shared_ptr<const QrMatrix> m_matrix;
};

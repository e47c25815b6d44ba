#pragma once
// The logo of a coin or token, with its host chain's network logo as a small badge in the
// bottom-end corner. Logos come only from the application's own images, named by a bare file name;
// SVG logos are drawn as vectors, so they stay sharp at every size.

#include "backend/schema/structs/chain_data_struct.h"

#include <QImage>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QSizeF>
#include <QVariant>
#include <memory>
#include <QtQml/qqmlregistration.h>

class QSvgRenderer;

namespace assetimg {
enum class BoxFit { cover, contain, fill, fitHeight, fitWidth, scaleDown };
// Fit names compared without regard to case; anything else is cover.
BoxFit boxFitFromName(const QString &name);
// Where an image of `image` size is drawn for `box`, centred; the caller clips to the box.
QRectF fitRect(const QSizeF &image, const QRectF &box, BoxFit fit);
// True for a plain file name: no directory parts, no scheme, no "..", not empty.
bool isBareFileName(const QString &name);
// The resource path of a logo, or "" when the name is refused.
QString logoResourcePath(const QString &logo);
// A loaded logo: an SVG document or a raster image.
class Logo
{
public:
    Logo() = default;
    explicit Logo(QImage image) : m_image(std::move(image)) {}
    explicit Logo(std::shared_ptr<QSvgRenderer> svg) : m_svg(std::move(svg)) {}
    bool isNull() const { return !m_svg && m_image.isNull(); }
    bool isVector() const { return m_svg != nullptr; }
    // The natural size, which the fit works from.
    QSizeF size() const;
    void draw(QPainter *painter, const QRectF &target) const;

private:
    QImage m_image;
    std::shared_ptr<QSvgRenderer> m_svg;
};
// The logo (cached); a null logo when the name is refused or names no image.
Logo loadLogo(const QString &logo);
// The name of a chain logo's network picture: "ethereum.svg" gives "ethereum-network.svg".
QString networkLogoName(const QString &logo);
// The badge's box inside the full box: 0.4 of each side at the bottom-end corner.
QRectF badgeRect(const QRectF &box, bool rightToLeft);
} // namespace assetimg

class AssetImg : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant chain READ chain WRITE setChain NOTIFY chainChanged)
    Q_PROPERTY(QString fit READ fit WRITE setFit NOTIFY fitChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft WRITE setRightToLeft NOTIFY rightToLeftChanged)
    // What is shown, for tests and the views: the logo and badge file names that were found.
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY shownChanged)
    Q_PROPERTY(bool hasBadge READ hasBadge NOTIFY shownChanged)

public:
    explicit AssetImg(QQuickItem *parent = nullptr);

    QVariant chain() const { return m_chain; }
    void setChain(const QVariant &chain);
    QString fit() const { return m_fit; }
    void setFit(const QString &fit);
    bool rightToLeft() const { return m_rightToLeft; }
    void setRightToLeft(bool v);
    bool hasImage() const { return !m_image.isNull(); }
    bool hasBadge() const { return m_hasHost; }

    void paint(QPainter *painter) override;

signals:
    void chainChanged();
    void fitChanged();
    void rightToLeftChanged();
    void shownChanged();

private:
    // Reads the chain and, for a token, its host chain from the supported chains once per chain
    // set; the picture does not follow later changes of the application state.
    void resolve();
    QVariant m_chain;
    QString m_fit = QStringLiteral("cover");
    bool m_rightToLeft = false;
    assetimg::Logo m_image;
    assetimg::Logo m_badge;
    bool m_hasHost = false;
};

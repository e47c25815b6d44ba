#include "asset_img.h"

#include "app_state.h"
#include "corvane/components/record_handles.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/theme/corvane_theme.h"

#include <QCache>
#include <QPainter>

namespace assetimg {

BoxFit boxFitFromName(const QString &name)
{
    static const QList<std::pair<QString, BoxFit>> names = {
        {QStringLiteral("cover"), BoxFit::cover},         {QStringLiteral("contain"), BoxFit::contain},
        {QStringLiteral("fill"), BoxFit::fill},           {QStringLiteral("fitheight"), BoxFit::fitHeight},
        {QStringLiteral("fitwidth"), BoxFit::fitWidth},   {QStringLiteral("scaledown"), BoxFit::scaleDown},
    };
    const QString lower = name.toLower();
    for (const auto &[n, f] : names)
        if (n == lower)
            return f;
    return BoxFit::cover;
}

QRectF fitRect(const QSizeF &image, const QRectF &box, BoxFit fit)
{
    if (image.width() <= 0 || image.height() <= 0 || box.isEmpty())
        return QRectF();
    const qreal sx = box.width() / image.width();
    const qreal sy = box.height() / image.height();
    QSizeF size;
    switch (fit) {
    case BoxFit::fill: size = box.size(); break;
    case BoxFit::contain: size = image * qMin(sx, sy); break;
    case BoxFit::cover: size = image * qMax(sx, sy); break;
    case BoxFit::fitWidth: size = image * sx; break;
    case BoxFit::fitHeight: size = image * sy; break;
    case BoxFit::scaleDown: size = image * qMin<qreal>(1.0, qMin(sx, sy)); break;
    }
    return QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                  size.width(), size.height());
}

bool isBareFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    return true;
}

QString logoResourcePath(const QString &logo)
{
    return isBareFileName(logo) ? QStringLiteral(":/Pelko/assets/images/") + logo : QString();
}

QImage loadLogo(const QString &logo)
{
    static QCache<QString, QImage> cache(64);
    const QString path = logoResourcePath(logo);
    if (path.isEmpty())
        return QImage();
    if (QImage *hit = cache.object(path))
        return *hit;
    QImage image(path);
    if (!image.isNull())
        cache.insert(path, new QImage(image));
    return image;
}

QRectF badgeRect(const QRectF &box, bool rightToLeft)
{
    const QSizeF size(box.width() * 0.4, box.height() * 0.4);
    const qreal x = rightToLeft ? box.left() : box.right() - size.width();
    return QRectF(QPointF(x, box.bottom() - size.height()), size);
}

} // namespace assetimg

AssetImg::AssetImg(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void AssetImg::setChain(const QVariant &chain)
{
    m_chain = chain;
    resolve();
    emit chainChanged();
}

void AssetImg::setFit(const QString &fit)
{
    if (fit == m_fit)
        return;
    m_fit = fit;
    update();
    emit fitChanged();
}

void AssetImg::setRightToLeft(bool v)
{
    if (v == m_rightToLeft)
        return;
    m_rightToLeft = v;
    update();
    emit rightToLeftChanged();
}

void AssetImg::resolve()
{
    const ChainDataStructPtr chain = cvhandle::chain(m_chain);
    m_image = chain ? assetimg::loadLogo(chain->logo()) : QImage();
    m_badge = QImage();
    m_hasHost = false;
    if (chain && chain->parent()) {
        // A host chain the list does not hold leaves the token's own logo without a badge.
        if (const auto host = getSupportedChainfromId(*chain->parent(), CVAppState::instance()->supportedChains())) {
            m_hasHost = true;
            m_badge = assetimg::loadLogo(host->logo());
        }
    }
    update();
    emit shownChanged();
}

void AssetImg::paint(QPainter *painter)
{
    const QRectF box(0, 0, width(), height());
    if (box.isEmpty())
        return;
    painter->setClipRect(box);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::Antialiasing);
    const auto fit = assetimg::boxFitFromName(m_fit);
    auto draw = [&](const QImage &image, const QRectF &target) {
        if (image.isNull()) {
            // Placeholder: a plain disc in the theme's line colour.
            painter->setPen(Qt::NoPen);
            painter->setBrush(CorvaneTheme::instance()->lineColor());
            const qreal d = qMin(target.width(), target.height());
            painter->drawEllipse(QRectF(target.center().x() - d / 2, target.center().y() - d / 2, d, d));
            return;
        }
        painter->save();
        painter->setClipRect(target, Qt::IntersectClip);
        painter->drawImage(assetimg::fitRect(image.size(), target, fit), image);
        painter->restore();
    };
    draw(m_image, box);
    if (m_hasHost)
        draw(m_badge, assetimg::badgeRect(box, m_rightToLeft));
}

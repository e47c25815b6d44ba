/*
 * Turns a chain record into a logo and an optional network badge, and paints them. Setting the
 * chain runs resolve(), which finds the host chain and loads both pictures through a shared cache;
 * paint() then works from the pictures kept in the item, without lookups or file access. A new fit
 * or direction only repaints, since both are applied at paint time.
 */
#include "asset_img.h"

#include "app_state.h"
#include "corvane/components/record_handles.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/theme/corvane_theme.h"

#include <QCache>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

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
    // Also keeps the divisions below from a zero divisor.
    if (image.width() <= 0 || image.height() <= 0 || box.isEmpty())
        return QRectF();
    // A 100 by 50 image in a 40 by 40 box has sx 0.4 and sy 0.8: contain gives 40 by 20, cover
    // gives 80 by 40 and overhangs the box by 20 on the left and right.
    const qreal sx = box.width() / image.width();
    const qreal sy = box.height() / image.height();
    QSizeF size;
    switch (fit) {
    case BoxFit::fill: size = box.size(); break;
    case BoxFit::contain: size = image * qMin(sx, sy); break;
    case BoxFit::cover: size = image * qMax(sx, sy); break;
    case BoxFit::fitWidth: size = image * sx; break;
    case BoxFit::fitHeight: size = image * sy; break;
    // The 1.0 stops enlargement: an image smaller than the box keeps its natural size.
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

QSizeF Logo::size() const
{
    return m_svg ? QSizeF(m_svg->defaultSize()) : QSizeF(m_image.size());
}

void Logo::draw(QPainter *painter, const QRectF &target) const
{
    if (m_svg)
        m_svg->render(painter, target);
    else if (!m_image.isNull())
        painter->drawImage(target, m_image);
}

Logo loadLogo(const QString &logo)
{
    // Up to 64 logos at the default cost of 1. Callers get copies sharing the renderer or pixels,
    // so an eviction does not take a picture from an item that shows it.
    static QCache<QString, Logo> cache(64);
    const QString path = logoResourcePath(logo);
    if (path.isEmpty())
        return Logo();
    if (Logo *hit = cache.object(path))
        return *hit;
    Logo loaded;
    if (!QFile::exists(path))
        return loaded;
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        auto svg = std::make_shared<QSvgRenderer>(path);
        // Without a default size fitRect would have nothing to scale.
        if (svg->isValid() && !svg->defaultSize().isEmpty())
            loaded = Logo(std::move(svg));
    } else {
        loaded = Logo(QImage(path));
    }
    // The cache owns the heap copy. Null results are not stored, so a missing picture is looked
    // for again at the next call.
    if (!loaded.isNull())
        cache.insert(path, new Logo(loaded));
    return loaded;
}

QString networkLogoName(const QString &logo)
{
    // The suffix goes before the last dot: "a.b.svg" gives "a.b-network.svg". With no dot, or only
    // a leading one, it goes at the end.
    const qsizetype dot = logo.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? logo + QLatin1String("-network")
                    : logo.left(dot) + QLatin1String("-network") + logo.mid(dot);
}

QRectF badgeRect(const QRectF &box, bool rightToLeft)
{
    // In a 50 by 50 box the badge is 20 by 20 at (30, 30), or at (0, 30) for right to left.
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
    // No equality test, unlike the other setters: setting the same chain again repeats the lookup
    // in the supported chains.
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
    m_image = chain ? assetimg::loadLogo(chain->logo()) : assetimg::Logo();
    // Cleared first, so a chain without a host does not keep the previous chain's badge.
    m_badge = assetimg::Logo();
    m_hasHost = false;
    if (chain && chain->parent()) {
        // A host chain the list does not hold leaves the token's own logo without a badge.
        if (const auto host = getSupportedChainfromId(*chain->parent(), CVAppState::instance()->supportedChains())) {
            // Set before loading: a host whose pictures are both missing still gets a badge, drawn
            // as the placeholder disc.
            m_hasHost = true;
            const QString hostLogo = host->logo();
            m_badge = assetimg::loadLogo(assetimg::networkLogoName(hostLogo));
            if (m_badge.isNull())
                m_badge = assetimg::loadLogo(hostLogo);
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
    auto draw = [&](const assetimg::Logo &image, const QRectF &target) {
        if (image.isNull()) {
            // Placeholder: a plain disc in the theme's line colour.
            painter->setPen(Qt::NoPen);
            painter->setBrush(CorvaneTheme::instance()->lineColor());
            const qreal d = qMin(target.width(), target.height());
            painter->drawEllipse(QRectF(target.center().x() - d / 2, target.center().y() - d / 2, d, d));
            return;
        }
        painter->save();
        // Cover and the one-sided fits can reach outside the target. Intersecting keeps the outer
        // clip, and restore() lifts this one before the badge is drawn.
        painter->setClipRect(target, Qt::IntersectClip);
        image.draw(painter, assetimg::fitRect(image.size(), target, fit));
        painter->restore();
    };
    draw(m_image, box);
    if (m_hasHost)
        draw(m_badge, assetimg::badgeRect(box, m_rightToLeft));
}

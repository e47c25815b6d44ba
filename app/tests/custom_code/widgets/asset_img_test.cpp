#include "app_state.h"
#include "coin_fixtures.h"
#include "corvane/components/record_handles.h"
#include "corvane/theme/corvane_theme.h"
#include "custom_code/widgets/asset_img.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <gtest/gtest.h>

using assetimg::BoxFit;

TEST(AssetImgFit, NamesIgnoreCaseAndUnknownIsCover)
{
    EXPECT_EQ(assetimg::boxFitFromName(QStringLiteral("fitWidth")), BoxFit::fitWidth);
    EXPECT_EQ(assetimg::boxFitFromName(QStringLiteral("FITWIDTH")), BoxFit::fitWidth);
    EXPECT_EQ(assetimg::boxFitFromName(QStringLiteral("fItHeIgHt")), BoxFit::fitHeight);
    EXPECT_EQ(assetimg::boxFitFromName(QStringLiteral("scaledown")), BoxFit::scaleDown);
    EXPECT_EQ(assetimg::boxFitFromName(QStringLiteral("contain")), BoxFit::contain);
    EXPECT_EQ(assetimg::boxFitFromName(QStringLiteral("fill")), BoxFit::fill);
    EXPECT_EQ(assetimg::boxFitFromName(QStringLiteral("none")), BoxFit::cover);
    EXPECT_EQ(assetimg::boxFitFromName(QString()), BoxFit::cover);
}

TEST(AssetImgFit, RectanglesForAWideImageInASquareBox)
{
    // A 200 x 100 image in a 40 x 40 box, centred; the caller clips to the box.
    const QRectF box(0, 0, 40, 40);
    const QSizeF image(200, 100);
    const struct { BoxFit fit; QRectF rect; } cases[] = {
        {BoxFit::cover, QRectF(-20, 0, 80, 40)},     {BoxFit::contain, QRectF(0, 10, 40, 20)},
        {BoxFit::fill, QRectF(0, 0, 40, 40)},        {BoxFit::fitWidth, QRectF(0, 10, 40, 20)},
        {BoxFit::fitHeight, QRectF(-20, 0, 80, 40)}, {BoxFit::scaleDown, QRectF(0, 10, 40, 20)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(assetimg::fitRect(image, box, c.fit), c.rect) << int(c.fit);
    // scaleDown never enlarges: a 10 x 10 image stays 10 x 10 in the middle.
    EXPECT_EQ(assetimg::fitRect(QSizeF(10, 10), box, BoxFit::scaleDown), QRectF(15, 15, 10, 10));
    EXPECT_EQ(assetimg::fitRect(QSizeF(10, 10), box, BoxFit::contain), QRectF(0, 0, 40, 40));
    EXPECT_TRUE(assetimg::fitRect(QSizeF(0, 10), box, BoxFit::cover).isNull());
}

TEST(AssetImgFit, BadgeIsFortyPercentAtTheBottomEnd)
{
    EXPECT_EQ(assetimg::badgeRect(QRectF(0, 0, 28, 28), false).size(), QSizeF(11.2, 11.2));
    EXPECT_EQ(assetimg::badgeRect(QRectF(0, 0, 40, 40), false), QRectF(24, 24, 16, 16));
    EXPECT_EQ(assetimg::badgeRect(QRectF(0, 0, 40, 40), true), QRectF(0, 24, 16, 16));
}

TEST(AssetImgLogo, OnlyBareFileNamesAreLoaded)
{
    for (const char *bad : {"", ".", "..", "../logo.svg", "images/bitcoin.png", "/etc/passwd", "..\\x.png",
                            "qrc:/Pelko/assets/images/logo.svg", "file:bitcoin.png", "http://x/y.png", "a\nb.png"})
        EXPECT_TRUE(assetimg::logoResourcePath(QString::fromLatin1(bad)).isEmpty()) << bad;
    EXPECT_EQ(assetimg::logoResourcePath(QStringLiteral("bitcoin.svg")), QStringLiteral(":/Pelko/assets/images/bitcoin.svg"));
    EXPECT_FALSE(assetimg::loadLogo(QStringLiteral("bitcoin.svg")).isNull());
    EXPECT_TRUE(assetimg::loadLogo(QStringLiteral("no-such-logo.png")).isNull());
    EXPECT_TRUE(assetimg::loadLogo(QStringLiteral("no-such-logo.svg")).isNull());
    EXPECT_TRUE(assetimg::loadLogo(QStringLiteral("../images/bitcoin.svg")).isNull());
}

// The logo file names of the offered assets, as the backend's seed gives them.
static QStringList seededLogos()
{
    QFile seed(QStringLiteral(PELKO_SEED_SQL));
    if (!seed.open(QIODevice::ReadOnly))
        return {};
    const QString sql = QString::fromUtf8(seed.readAll());
    const qsizetype from = sql.indexOf(QLatin1String("insert into public.app_token"));
    const qsizetype to = sql.indexOf(QLatin1Char(';'), from);
    // Each row: (id, 'internal id', token id, 'name', 'logo', ...
    static const QRegularExpression row(QStringLiteral(R"(\(\d+, '[^']*', \d+, '[^']*', '([^']*)')"));
    QStringList logos;
    for (auto it = row.globalMatch(sql.mid(from, to - from)); it.hasNext();)
        logos.append(it.next().captured(1));
    return logos;
}

TEST(AssetImgLogo, EveryOfferedAssetAndConnectListWalletHasItsLogo)
{
    const QStringList seeded = seededLogos();
    ASSERT_EQ(seeded.size(), 16) << "the seed's app_token rows were not read";
    struct Row { QString what; QString file; };
    QList<Row> rows;
    for (const QString &logo : seeded)
        rows.append({QStringLiteral("seeded asset"), logo});
    // The other wallets of the connect list (desktop dialog and phone page).
    for (const char *wallet : {"metamask.svg", "coinbase.svg", "trust.svg"})
        rows.append({QStringLiteral("connect-list wallet"), QString::fromLatin1(wallet)});
    for (const Row &r : rows) {
        EXPECT_TRUE(assetimg::isBareFileName(r.file)) << r.what.toStdString() << " " << r.file.toStdString();
        EXPECT_TRUE(QFile::exists(assetimg::logoResourcePath(r.file))) << r.what.toStdString() << " " << r.file.toStdString();
        const auto logo = assetimg::loadLogo(r.file);
        EXPECT_FALSE(logo.isNull()) << r.what.toStdString() << " " << r.file.toStdString();
        // Vector logos are drawn at the size shown; a raster one must hold enough pixels for 2x of
        // the largest drawn size (36).
        EXPECT_TRUE(logo.isVector() || logo.size().width() >= 72) << r.file.toStdString();
    }
}

TEST(AssetImgLogo, HostBadgeNamesItsNetworkPicture)
{
    EXPECT_EQ(assetimg::networkLogoName(QStringLiteral("ethereum.svg")), QStringLiteral("ethereum-network.svg"));
    EXPECT_EQ(assetimg::networkLogoName(QStringLiteral("a.b.png")), QStringLiteral("a.b-network.png"));
    EXPECT_EQ(assetimg::networkLogoName(QStringLiteral("plain")), QStringLiteral("plain-network"));
    // The hosts of the offered tokens: Ethereum, Arbitrum and Kujira have their network's logo;
    // Maya's host Cacao has none in the set and shows its own.
    for (const char *host : {"ethereum.svg", "arbitrum.svg", "kujira.svg"})
        EXPECT_FALSE(assetimg::loadLogo(assetimg::networkLogoName(QString::fromLatin1(host))).isNull()) << host;
    EXPECT_TRUE(assetimg::loadLogo(assetimg::networkLogoName(QStringLiteral("cacao.svg"))).isNull());
}

static QImage drawn(AssetImg &img, int size)
{
    img.setSize(QSizeF(size, size));
    QImage canvas(size, size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    img.paint(&p);
    p.end();
    return canvas;
}

// Of the pixels a picture covers, the share that are only partly covered: its soft edge.
static double softEdgeShare(const QImage &image)
{
    int covered = 0, partial = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(image.pixel(x, y));
            covered += a > 0;
            partial += a > 0 && a < 255;
        }
    return covered ? double(partial) / covered : 1.0;
}

TEST(AssetImgItem, DrawsSvgAsVectorsPngAsImageAndAMissingLogoAsADisc)
{
    auto *state = CVAppState::instance();
    const auto saved = state->supportedChains();
    const auto coins = offeredCoins();
    state->setSupportedChains(coins);
    auto withLogo = [&](const QString &logo) {
        auto c = std::make_shared<ChainDataStruct>(*coins[2]);
        c->setLogo(logo);
        return c;
    };

    // A real SVG logo: Bitcoin's orange mark, drawn at the size shown.
    AssetImg svg;
    svg.setChain(cvhandle::wrap(coins[2]));
    ASSERT_TRUE(svg.hasImage());
    for (int size : {28, 96}) {
        const QImage big = drawn(svg, size);
        int orange = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                orange += qAlpha(big.pixel(x, y)) == 255 && QColor(big.pixel(x, y)).hue() > 20 && QColor(big.pixel(x, y)).hue() < 40;
        EXPECT_GT(orange, size * size / 10) << size;
    }
    const double vectorEdge = softEdgeShare(drawn(svg, 96));
    // Drawn as vectors, its rim at 96 px stays thin; the same file as a 24-pixel image stretched
    // to 96 (what a raster logo would give) has a rim more than twice as soft.
    QImage small(24, 24, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::transparent);
    {
        QPainter p(&small);
        QSvgRenderer(assetimg::logoResourcePath(QStringLiteral("bitcoin.svg"))).render(&p);
    }
    const double stretchedEdge = softEdgeShare(small.scaled(96, 96, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    EXPECT_GT(stretchedEdge, 2 * vectorEdge) << vectorEdge << " " << stretchedEdge;

    // A real PNG logo: our own, black on transparent, drawn as the image.
    AssetImg png;
    png.setChain(cvhandle::wrap(withLogo(QStringLiteral("pelko_black.png"))));
    ASSERT_TRUE(png.hasImage());
    const QImage source = QImage(assetimg::logoResourcePath(QStringLiteral("pelko_black.png")))
                              .scaled(36, 36, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage shown = drawn(png, 36);
    int differing = 0;
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 36; ++x)
            differing += qAbs(qAlpha(shown.pixel(x, y)) - qAlpha(source.pixel(x, y))) > 64;
    EXPECT_LT(differing, 36 * 36 / 20);

    // A missing logo: the placeholder disc in the theme's line colour.
    AssetImg missing;
    missing.setChain(cvhandle::wrap(withLogo(QStringLiteral("no-such-coin.svg"))));
    EXPECT_FALSE(missing.hasImage());
    const QImage disc = drawn(missing, 28);
    EXPECT_EQ(QColor(disc.pixel(14, 14)).rgb(), CorvaneTheme::instance()->lineColor().rgb());
    EXPECT_EQ(qAlpha(disc.pixel(0, 0)), 0) << "a disc, not a square";
    state->setSupportedChains(saved);
}

TEST(AssetImgItem, BadgeOnlyForAHostTheSupportedChainsHold)
{
    auto *state = CVAppState::instance();
    const auto saved = state->supportedChains();
    const auto coins = offeredCoins();
    state->setSupportedChains(coins);

    AssetImg plain;
    plain.setChain(cvhandle::wrap(coins[2])); // Bitcoin, no host
    EXPECT_TRUE(plain.hasImage());
    EXPECT_FALSE(plain.hasBadge());

    AssetImg token;
    token.setChain(cvhandle::wrap(coins[12])); // USDT on Ethereum
    EXPECT_TRUE(token.hasImage());
    EXPECT_TRUE(token.hasBadge());

    // Host not in the list: the token's own logo without a badge.
    state->setSupportedChains({coins[12]});
    AssetImg orphan;
    orphan.setChain(cvhandle::wrap(coins[12]));
    EXPECT_TRUE(orphan.hasImage());
    EXPECT_FALSE(orphan.hasBadge());

    // No logo, or a logo that is not a bare name: the placeholder, drawn without failing.
    auto noLogo = std::make_shared<ChainDataStruct>(*coins[2]);
    noLogo->setLogo(std::nullopt);
    auto pathLogo = std::make_shared<ChainDataStruct>(*coins[2]);
    pathLogo->setLogo(QStringLiteral("../../secret.png"));
    for (const auto &c : {noLogo, pathLogo}) {
        AssetImg img;
        img.setChain(cvhandle::wrap(c));
        img.setSize(QSizeF(28, 28));
        EXPECT_FALSE(img.hasImage());
        QImage canvas(28, 28, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        img.paint(&p);
        p.end();
        EXPECT_NE(canvas.pixelColor(14, 14).alpha(), 0);
    }
    state->setSupportedChains(saved);
}

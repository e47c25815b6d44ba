/*
 * Checks how asset logos are fitted into a box, badged and loaded. The geometry and the file name
 * rules are tested as plain functions on numbers and strings, and the AssetImg item is then tested
 * with coins from the fixtures. The item test changes the supported chains in the shared
 * application state and puts them back at its end.
 */
#include "app_state.h"
#include "coin_fixtures.h"
#include "corvane/components/record_handles.h"
#include "custom_code/widgets/asset_img.h"

#include <QImage>
#include <QPainter>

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
    // "none" has no mode of its own here and gives cover like an unknown name, as does a null
    // string.
    EXPECT_EQ(assetimg::boxFitFromName(QStringLiteral("none")), BoxFit::cover);
    EXPECT_EQ(assetimg::boxFitFromName(QString()), BoxFit::cover);
}

TEST(AssetImgFit, RectanglesForAWideImageInASquareBox)
{
    // A 200 x 100 image in a 40 x 40 box, centred; the caller clips to the box.
    const QRectF box(0, 0, 40, 40);
    const QSizeF image(200, 100);
    // Cover scales by the larger ratio, 40 / 100 = 0.4, which gives 80 x 40 and x = (40 - 80) / 2
    // = -20. Contain takes the smaller, 40 / 200 = 0.2, which gives 40 x 20 and y = 10. As the
    // image is wider than the box, fitWidth agrees with contain and fitHeight with cover.
    const struct { BoxFit fit; QRectF rect; } cases[] = {
        {BoxFit::cover, QRectF(-20, 0, 80, 40)},     {BoxFit::contain, QRectF(0, 10, 40, 20)},
        {BoxFit::fill, QRectF(0, 0, 40, 40)},        {BoxFit::fitWidth, QRectF(0, 10, 40, 20)},
        {BoxFit::fitHeight, QRectF(-20, 0, 80, 40)}, {BoxFit::scaleDown, QRectF(0, 10, 40, 20)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(assetimg::fitRect(image, box, c.fit), c.rect) << int(c.fit);
    // scaleDown never enlarges: a 10 x 10 image stays 10 x 10 in the middle.
    EXPECT_EQ(assetimg::fitRect(QSizeF(10, 10), box, BoxFit::scaleDown), QRectF(15, 15, 10, 10));
    // Contain does enlarge, which is what sets it apart from scaleDown for a small image.
    EXPECT_EQ(assetimg::fitRect(QSizeF(10, 10), box, BoxFit::contain), QRectF(0, 0, 40, 40));
    // An image without width has no usable scale, so the answer is a null rectangle.
    EXPECT_TRUE(assetimg::fitRect(QSizeF(0, 10), box, BoxFit::cover).isNull());
}

TEST(AssetImgFit, BadgeIsFortyPercentAtTheBottomEnd)
{
    // 28 x 0.4 = 11.2: the size keeps its fraction and is not rounded to whole pixels.
    EXPECT_EQ(assetimg::badgeRect(QRectF(0, 0, 28, 28), false).size(), QSizeF(11.2, 11.2));
    EXPECT_EQ(assetimg::badgeRect(QRectF(0, 0, 40, 40), false), QRectF(24, 24, 16, 16));
    // With the flag set the badge moves to the left edge, x = 0 instead of 40 - 16 = 24, and its
    // height in the box stays the same.
    EXPECT_EQ(assetimg::badgeRect(QRectF(0, 0, 40, 40), true), QRectF(0, 24, 16, 16));
}

TEST(AssetImgLogo, OnlyBareFileNamesAreLoaded)
{
    for (const char *bad : {"", ".", "..", "../logo.svg", "images/bitcoin.png", "/etc/passwd", "..\\x.png",
                            "qrc:/Pelko/assets/images/logo.svg", "file:bitcoin.png", "http://x/y.png", "a\nb.png"})
        EXPECT_TRUE(assetimg::logoResourcePath(QString::fromLatin1(bad)).isEmpty()) << bad;
    EXPECT_EQ(assetimg::logoResourcePath(QStringLiteral("bitcoin.png")), QStringLiteral(":/Pelko/assets/images/bitcoin.png"));
    EXPECT_FALSE(assetimg::loadLogo(QStringLiteral("bitcoin.png")).isNull());
    EXPECT_TRUE(assetimg::loadLogo(QStringLiteral("no-such-logo.png")).isNull());
    // This name would lead back to the file that loads above, so a null image shows that the name
    // is refused, not that the file is missing.
    EXPECT_TRUE(assetimg::loadLogo(QStringLiteral("../images/bitcoin.png")).isNull());
}

TEST(AssetImgItem, BadgeOnlyForAHostTheSupportedChainsHold)
{
    auto *state = CVAppState::instance();
    // The list belongs to the whole process. The checks below are all EXPECTs, which do not end
    // the test, so a failed one still reaches the line that restores it.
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
    // The change is made on a copy, so the Bitcoin entry in `coins` keeps its logo.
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
        // The canvas starts transparent, so a centre pixel with any alpha proves that something
        // was painted.
        EXPECT_NE(canvas.pixelColor(14, 14).alpha(), 0);
    }
    state->setSupportedChains(saved);
}

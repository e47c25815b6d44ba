#include "custom_code/widgets/qr_code.h"
#include "custom_code/widgets/qr_decoder.h"
#include "custom_code/widgets/scanner_overlay.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

const QString kAddress = QStringLiteral("bc1qxy2kgdygjrsqtzq2n0yrf2493p83kkfjhx0wlh");
const QString kPaymentCode = QStringLiteral(
    "ethereum:0x52908400098527886E0F7030069857D2E4169EE7@1?value=2.014e18&memo=Invoice%20"
    "2026-118%20for%20hosting%20and%20support%2C%20December&token=USDC&label=Pelko%20Shop%20Berlin");

struct RoundTrip
{
    const char *name;
    QString data;
    qreal side;
};

class QrRoundTrip : public ::testing::TestWithParam<RoundTrip>
{
};

// The card as drawn (with the logo over the centre) reads back to the same text.
TEST_P(QrRoundTrip, RenderedCardDecodesToItsText)
{
    const RoundTrip &c = GetParam();
    ASSERT_FALSE(qrCentreLogo().isNull()) << "the centre logo is missing from the resources";
    const QImage card = renderQrCard(QSizeF(c.side, c.side), c.data, 2);
    const auto codes = decodeQrCodes(card);
    ASSERT_EQ(codes.size(), 1u) << c.name;
    EXPECT_EQ(codes.front().text, c.data) << c.name;
    EXPECT_EQ(codes.front().hasText, !c.data.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cards, QrRoundTrip,
                         ::testing::Values(RoundTrip{"address220", kAddress, 220},
                                           RoundTrip{"address190", kAddress, 190},
                                           RoundTrip{"paymentCode220", kPaymentCode, 220},
                                           RoundTrip{"paymentCode190", kPaymentCode, 190},
                                           RoundTrip{"empty220", QString(), 220}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(QrEncoding, VersionGrowsWithTheTextAndEmptyIsVersionOne)
{
    const auto empty = encodeQr({});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->version, 1);
    EXPECT_EQ(empty->size, 21);
    const auto address = encodeQr(kAddress.toUtf8());
    const auto payment = encodeQr(kPaymentCode.toUtf8());
    ASSERT_TRUE(address && payment);
    EXPECT_GT(payment->version, address->version);
    EXPECT_EQ(payment->size, 17 + 4 * payment->version);
    // Beyond version 40 in byte mode at level M: no code, and the card is drawn without one.
    EXPECT_FALSE(encodeQr(QByteArray(2400, 'x')));
    const QImage card = renderQrCard(QSizeF(220, 220), QString(2400, QLatin1Char('x')));
    EXPECT_EQ(card.pixelColor(110, 110), QColor(Qt::white));
}

// The logo covers a centred square of 0.2 of the code's side: drawn with and without it, the cards
// differ only within one module of that square, and the logo's own dark field shows inside it.
TEST(QrEncoding, LogoSquareStaysAtOneFifthOfTheCode)
{
    for (const QString &data : {kAddress, kPaymentCode}) {
        const auto matrix = encodeQr(data.toUtf8());
        ASSERT_TRUE(matrix);
        const QSizeF size(220, 220);
        auto draw = [&](const QImage &logo) {
            QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            paintQrCard(p, size, &*matrix, logo);
            return image;
        };
        const QImage with = draw(qrCentreLogo());
        const QImage without = draw(QImage());
        const qreal side = 220 - 32, cell = side / matrix->size, logo = side * 0.2;
        const QRectF square(110 - logo / 2, 110 - logo / 2, logo, logo);
        const QRectF reach = square.adjusted(-cell - 1, -cell - 1, cell + 1, cell + 1);
        int differing = 0;
        for (int y = 0; y < 220; ++y)
            for (int x = 0; x < 220; ++x)
                if (with.pixel(x, y) != without.pixel(x, y)) {
                    ++differing;
                    ASSERT_TRUE(reach.contains(QPointF(x + 0.5, y + 0.5))) << x << "," << y << " v" << matrix->version;
                }
        EXPECT_GT(differing, int(logo * logo / 4));
        // The logo's black field, left of its mark.
        EXPECT_LT(qGray(with.pixel(QPointF(square.left() + 0.12 * logo, square.center().y()).toPoint())), 40);
    }
}

TEST(QrEncoding, CardCornersAreRoundAndTransparent)
{
    const QImage card = renderQrCard(QSizeF(190, 190), kAddress);
    EXPECT_EQ(card.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(card.pixelColor(8, 3), QColor(Qt::white));
    EXPECT_EQ(card.pixelColor(4, 95), QColor(Qt::white)) << "16-pixel white margin";
}

struct OverlayCase
{
    QSize size;
};

class OverlayPixels : public ::testing::TestWithParam<QSize>
{
};

TEST_P(OverlayPixels, DimmedOutsideClearWindowPrimaryBorder)
{
    const QSize size = GetParam();
    ScannerOverlay overlay;
    overlay.scanWindow = QRectF(size.width() / 2.0 - 100, size.height() / 2.0 - 100, 200, 200);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    overlay.paint(painter, size);
    painter.end();

    const QRect w = overlay.scanWindow.toRect();
    const QColor outside = image.pixelColor(5, 5);
    EXPECT_EQ(outside.alpha(), 153);
    EXPECT_EQ(outside.rgb() & 0xFFFFFF, 0u);
    EXPECT_EQ(image.pixelColor(w.left() - 10, w.center().y()).alpha(), 153);
    EXPECT_EQ(image.pixelColor(w.center()).alpha(), 0) << "the window is cut out";
    EXPECT_EQ(image.pixelColor(w.left() + 20, w.top() + 20).alpha(), 0);
    // The border: 4 wide, centred on the window's edge, in FFF02A5F.
    EXPECT_EQ(image.pixelColor(w.center().x(), w.top()), QColor::fromRgba(0xFFF02A5F));
    EXPECT_EQ(image.pixelColor(w.right() + 1, w.center().y()), QColor::fromRgba(0xFFF02A5F));
    // Rounded corners: the very corner of the window rectangle is outside the rounded shape.
    EXPECT_EQ(image.pixelColor(w.left() + 1, w.top() + 1).alpha(), 153);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OverlayPixels, ::testing::Values(QSize(390, 844), QSize(1280, 800)));

TEST(ScannerOverlay, RepaintsOnlyWhenTheWindowMoves)
{
    ScannerOverlay a;
    a.scanWindow = QRectF(95, 322, 200, 200);
    ScannerOverlay same = a;
    same.borderColor = Qt::green;
    ScannerOverlay moved = a;
    moved.scanWindow.translate(10, 0);
    EXPECT_FALSE(same.shouldRepaint(a));
    EXPECT_TRUE(moved.shouldRepaint(a));
}

} // namespace

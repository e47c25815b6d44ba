#include "corvane/custom_functions/payment_codes.h"
#include "corvane/theme/corvane_theme.h"
#include "custom_code/widgets/qr_code.h"
#include "custom_code/widgets/qr_decoder.h"
#include "custom_code/widgets/scanner_overlay.h"
#include "ui_harness.h"
#include "zbar_reader.h"

#include <QPainter>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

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

// The logo sits in a centred square of 0.2 of the code's side whose modules are left out: drawn
// with and without it, the cards differ only within one module of that square. It covers the
// square, except over a code with an alignment pattern in its middle (versions 7 to 13 here), where
// it is four modules wide on the square's white.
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
        const bool overAlignment = matrix->version >= 7 && matrix->version <= 13;
        EXPECT_EQ(overAlignment, data == kPaymentCode) << "v" << matrix->version;
        const qreal image = overAlignment ? 4 * cell : logo;
        // The logo's black field, left of its mark.
        EXPECT_LT(qGray(with.pixel(QPointF(110 - image / 2 + 0.12 * image, 110).toPoint())), 40) << "v" << matrix->version;
        if (overAlignment)
            EXPECT_EQ(with.pixelColor(QPointF(square.left() + 1.5, 110).toPoint()), QColor(Qt::white)) << "white around the logo";
    }
}

TEST(QrEncoding, CardCornersAreRoundAndTransparent)
{
    const QImage card = renderQrCard(QSizeF(190, 190), kAddress);
    EXPECT_EQ(card.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(card.pixelColor(8, 3), QColor(Qt::white));
    EXPECT_EQ(card.pixelColor(4, 95), QColor(Qt::white)) << "16-pixel white margin";
}

// Payment codes as the receive screens compose them, with an amount and a memo of the full 64
// characters, for each form of address the offered chains use (Cardano's is the longest).
struct Payment
{
    const char *prefix;
    const char *address;
};
const Payment kPayments[] = {
    {"bitcoin", "bc1qxy2kgdygjrsqtzq2n0yrf2493p83kkfjhx0wlh"},
    {"arbitrumeth", "0x52908400098527886E0F7030069857D2E4169EE7"},
    {"solana", "7EcDhSYGxXyscszYEp35KHN8vvw3svAuLKTzXwCFLtV"},
    {"thorchain", "thor1dheycdevq39qlkxs2a6wuuzyn4aqxhve4qxtxt"},
    {"dash", "XpESxaUmonkq8RaLLp46Brx2K39ggQe226"},
    {"cardano", "addr1qx2fxv2umyhttkxyxp8x0dlpdt3k6cwng5pxj3jhsydzer3n0d3vllmyqwsx5wktcd8cc3sq835lu7drv2xwl2wywfgse35a3x"},
};
const QString kMemos[] = {
    QStringLiteral("Invoice 2026-118: hosting & support, December = paid? Thank you!"),
    QStringLiteral("Rechnung 118 f\u00FCr B\u00FCro & K\u00FCche, M\u00E4rz \u2013 danke sch\u00F6n! Gr\u00FC\u00DFe, J\u00FCrgen"),
};

// The card as the screens draw it (the view in a window, at the phone page's 220 and the desktop
// dialog's 190, over either theme's surface) reads back to its text in ZXing and in zbar, at the
// error-correction level and with the centre logo it always has.
TEST(QrPaymentCodes, FullPaymentCodesReadInZXingAndInZbar)
{
    UiHarness h;
    ASSERT_TRUE(h.mountRoute(QStringLiteral("Load"), 400, 400));
    QQmlComponent component(h.engine());
    component.setData("import QtQuick\nimport Pelko\nRectangle { anchors.fill: parent; z: 500; color: CorvaneTheme.secondaryBackground\n"
                      "  CustomQrView { objectName: 'card'; x: 60; y: 60 } }",
                      QUrl());
    std::unique_ptr<QQuickItem> host(qobject_cast<QQuickItem *>(component.create()));
    ASSERT_NE(host, nullptr) << component.errorString().toStdString();
    host->setParentItem(h.window()->contentItem());
    QQuickItem *card = UiHarness::findIn(host.get(), QStringLiteral("card"));
    ASSERT_NE(card, nullptr);
    for (const auto mode : {CorvaneTheme::Light, CorvaneTheme::Dark}) {
        CorvaneTheme::instance()->setThemeMode(mode);
        for (const Payment &p : kPayments)
            for (const QString &memo : kMemos)
                for (const int side : {220, 190}) {
                    const QString code = encodePaymentCode(QString::fromLatin1(p.prefix), QString::fromLatin1(p.address),
                                                           QStringLiteral("9999.693010356011"), memo);
                    SCOPED_TRACE(QStringLiteral("%1 at %2, %3 bytes, %4").arg(code).arg(side).arg(code.toUtf8().size())
                                     .arg(mode == CorvaneTheme::Dark ? "dark" : "light").toStdString());
                    card->setSize(QSizeF(side, side));
                    card->setProperty("data", code);
                    h.processEvents(30);
                    const auto matrix = encodeQr(code.toUtf8());
                    ASSERT_TRUE(matrix);
                    EXPECT_EQ(card->property("version").toInt(), matrix->version) << "the smallest version at level M";
                    const QImage shot = h.window()->grabWindow().copy(QRect(52, 52, side + 16, side + 16));
                    const auto zxing = decodeQrCodes(shot);
                    ASSERT_EQ(zxing.size(), 1u) << "ZXing";
                    EXPECT_EQ(zxing.front().text, code) << "ZXing";
                    EXPECT_EQ(zbarQrTexts(shot), QStringList{code}) << "zbar";
                }
    }
    CorvaneTheme::instance()->setThemeMode(CorvaneTheme::Light);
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

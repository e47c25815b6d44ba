#include "qr_code.h"

#include <QPainter>
#include <QPainterPath>

#include <qrencode.h>

#include <cmath>
#include <memory>

namespace {
constexpr qreal kCardRadius = 8;
constexpr qreal kMargin = 16;
constexpr qreal kLogoShare = 0.2;
// The widest the logo may be, in modules, over an alignment pattern (see logoSideOver).
constexpr qreal kLogoModulesOverAlignment = 4;

struct QrcodeDeleter
{
    void operator()(QRcode *c) const { QRcode_free(c); }
};
struct QrinputDeleter
{
    void operator()(QRinput *i) const { QRinput_free(i); }
};
} // namespace

std::optional<QrMatrix> encodeQr(const QByteArray &data)
{
    std::unique_ptr<QRcode, QrcodeDeleter> code;
    if (data.isEmpty()) {
        std::unique_ptr<QRinput, QrinputDeleter> input(QRinput_new2(1, QR_ECLEVEL_M));
        if (input)
            code.reset(QRcode_encodeInput(input.get()));
    } else {
        code.reset(QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char *>(data.constData()),
                                     0, QR_ECLEVEL_M));
    }
    if (!code)
        return std::nullopt;
    QrMatrix m;
    m.version = code->version;
    m.size = code->width;
    m.dark.resize(size_t(m.size) * m.size);
    for (size_t i = 0; i < m.dark.size(); ++i)
        m.dark[i] = code->data[i] & 1;
    return m;
}

namespace {
// The side of the logo in a code whose square for it is `square` wide. Versions 7 to 13 (and 21 to
// 27, 35 to 40) have an alignment pattern in the very middle, under the logo. zbar looks for it
// by matching a five-module template within two modules of where it belongs and takes the best
// match; the logo's round letter, drawn across nine or more modules, matches there well enough to
// be taken for it, which bends the whole grid and the code misreads. Over such a pattern the logo
// is drawn no wider than a few modules, centred in its square of left-out modules, whose white
// the template then meets: no match, and zbar keeps the position the finder patterns give.
qreal logoSideOver(const QrMatrix &matrix, qreal square, qreal cell)
{
    const bool alignmentInTheMiddle = matrix.version >= 7 && (matrix.version / 7) % 2 == 1;
    return alignmentInTheMiddle ? std::min(square, kLogoModulesOverAlignment * cell) : square;
}
} // namespace

void paintQrCard(QPainter &painter, const QSizeF &size, const QrMatrix *matrix, const QImage &logo)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), size), kCardRadius, kCardRadius);

    const qreal w = size.width() - 2 * kMargin, h = size.height() - 2 * kMargin;
    if (matrix && matrix->size > 0 && w > 0 && h > 0) {
        const qreal side = std::min(w, h);
        const qreal cell = side / matrix->size;
        const qreal left = kMargin + (w - side) / 2, top = kMargin + (h - side) / 2;

        // The centred logo square, and the modules it touches are left out.
        const qreal logoSide = side * kLogoShare;
        const QRectF logoRect(left + (side - logoSide) / 2, top + (side - logoSide) / 2, logoSide, logoSide);
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        for (int y = 0; y < matrix->size; ++y)
            for (int x = 0; x < matrix->size; ++x) {
                if (!matrix->isDark(x, y))
                    continue;
                const QRectF module(left + x * cell, top + y * cell, cell, cell);
                if (!logo.isNull() && module.intersects(logoRect))
                    continue;
                path.addRect(module);
            }
        painter.setBrush(Qt::black);
        painter.drawPath(path);

        if (!logo.isNull()) {
            // Cover its square, centred, cropping the longer side; low filter quality.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            const qreal imageSide = logoSideOver(*matrix, logoSide, cell);
            const QRectF imageRect(logoRect.center() - QPointF(imageSide, imageSide) / 2, QSizeF(imageSide, imageSide));
            const QSizeF src = logo.size();
            const qreal scale = std::max(imageSide / src.width(), imageSide / src.height());
            const QSizeF cropped(imageSide / scale, imageSide / scale);
            const QRectF source((src.width() - cropped.width()) / 2, (src.height() - cropped.height()) / 2,
                                cropped.width(), cropped.height());
            painter.drawImage(imageRect, logo, source);
        }
    }
    painter.restore();
}

const QImage &qrCentreLogo()
{
    static const QImage logo(QStringLiteral(":/Pelko/assets/images/pelko_black.png"));
    return logo;
}

QImage renderQrCard(const QSizeF &size, const QString &data, qreal devicePixelRatio)
{
    QImage image((size * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const auto matrix = encodeQr(data.toUtf8());
    paintQrCard(painter, size, matrix ? &*matrix : nullptr, qrCentreLogo());
    return image;
}

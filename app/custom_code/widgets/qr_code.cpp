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
// One dark module with each corner rounded unless a dark neighbour on either side of it joins
// there, so runs merge and their outer corners are fully round (radius half a module).
void addModule(QPainterPath &path, const QrMatrix &m, int x, int y, qreal left, qreal top, qreal cell)
{
    const bool up = m.isDark(x, y - 1), down = m.isDark(x, y + 1);
    const bool west = m.isDark(x - 1, y), east = m.isDark(x + 1, y);
    const qreal r = cell / 2;
    const qreal x0 = left + x * cell, y0 = top + y * cell, x1 = x0 + cell, y1 = y0 + cell;
    const bool roundTL = !up && !west, roundTR = !up && !east;
    const bool roundBR = !down && !east, roundBL = !down && !west;

    path.moveTo(x0 + (roundTL ? r : 0), y0);
    path.lineTo(x1 - (roundTR ? r : 0), y0);
    if (roundTR)
        path.arcTo(QRectF(x1 - cell, y0, cell, cell), 90, -90);
    path.lineTo(x1, y1 - (roundBR ? r : 0));
    if (roundBR)
        path.arcTo(QRectF(x1 - cell, y1 - cell, cell, cell), 0, -90);
    path.lineTo(x0 + (roundBL ? r : 0), y1);
    if (roundBL)
        path.arcTo(QRectF(x0, y1 - cell, cell, cell), 270, -90);
    path.lineTo(x0, y0 + (roundTL ? r : 0));
    if (roundTL)
        path.arcTo(QRectF(x0, y0, cell, cell), 180, -90);
    path.closeSubpath();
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
                addModule(path, *matrix, x, y, left, top, cell);
            }
        painter.setBrush(Qt::black);
        painter.drawPath(path);

        if (!logo.isNull()) {
            // Cover the square, centred, cropping the longer side; low filter quality.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            const QSizeF src = logo.size();
            const qreal scale = std::max(logoSide / src.width(), logoSide / src.height());
            const QSizeF cropped(logoSide / scale, logoSide / scale);
            const QRectF source((src.width() - cropped.width()) / 2, (src.height() - cropped.height()) / 2,
                                cropped.width(), cropped.height());
            painter.drawImage(logoRect, logo, source);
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

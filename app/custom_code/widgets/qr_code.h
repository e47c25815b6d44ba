#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

// A QR symbol as a square of modules.
struct QrMatrix
{
    int version = 0;
    int size = 0; // modules per side
    std::vector<bool> dark;

    bool isDark(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < size && y < size && dark[size_t(y) * size + x];
    }
};

// Byte mode, error correction M, the smallest version that holds `data`. Empty data gives a
// version-1 symbol with no characters (the encoder refuses empty input, so it is built as an empty
// segment list). None when the data does not fit version 40.
std::optional<QrMatrix> encodeQr(const QByteArray &data);

// The card of the QR view on `painter`: white with corner radius 8, the code 16 from every edge
// in square modules (rounded ones, a few pixels wide, read worse), and `logo` in a centred square of 0.2 of the code's side with the
// modules under it left out: covering the square, or, where the code has an alignment pattern in
// its middle, at most four modules wide on the square's white. A null matrix draws the card alone.
void paintQrCard(QPainter &painter, const QSizeF &size, const QrMatrix *matrix, const QImage &logo);

// The logo drawn in the middle of every code.
const QImage &qrCentreLogo();

// The card for `data` as an image (device pixel ratio 1 unless given).
QImage renderQrCard(const QSizeF &size, const QString &data, qreal devicePixelRatio = 1);

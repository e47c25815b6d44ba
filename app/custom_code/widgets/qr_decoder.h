#pragma once

#include <QImage>
#include <QPolygonF>
#include <QString>

#include <vector>

// One QR code found in a picture.
struct DecodedQr
{
    QString text;
    bool hasText = false; // false when the code carries no text (or none that decodes)
    QPolygonF corners;     // in picture coordinates
};

// The QR codes in `image` (QR only), in the reader's order. Safe to call from any thread.
std::vector<DecodedQr> decodeQrCodes(const QImage &image);

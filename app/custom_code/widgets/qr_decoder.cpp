/*
 * Turns a picture into the QR codes it holds by running ZXing over a greyscale copy, and returns
 * an empty list for a null picture.
 */
#include "qr_decoder.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

std::vector<DecodedQr> decodeQrCodes(const QImage &image)
{
    std::vector<DecodedQr> found;
    if (image.isNull())
        return found;
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // The view borrows the pixels, so `gray` must outlive the read. The stride is passed because
    // QImage pads rows to four bytes: a 5-pixel row occupies 8.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    for (const ZXing::Result &r : ZXing::ReadBarcodes(view, hints)) {
        if (!r.isValid())
            continue;
        DecodedQr code;
        const std::string text = r.text();
        code.text = QString::fromUtf8(text.data(), qsizetype(text.size()));
        code.hasText = !code.text.isEmpty();
        for (const auto &p : r.position())
            code.corners.append(QPointF(p.x, p.y));
        found.push_back(std::move(code));
    }
    return found;
}

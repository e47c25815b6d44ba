#pragma once
// QR codes read by zbar, a second decoder beside the application's ZXing: a payment code must read
// in the decoders other wallets use, not only in ours. Link PkgConfig::ZBAR.

#include <QImage>
#include <QStringList>

#include <zbar.h>

// The texts of the QR codes zbar finds in `image`, their bytes read as UTF-8.
inline QStringList zbarQrTexts(const QImage &image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray pixels;
    pixels.reserve(qsizetype(gray.width()) * gray.height());
    for (int y = 0; y < gray.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(gray.constScanLine(y)), gray.width());
    zbar::ImageScanner scanner;
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    // The bytes as encoded, not guessed at and converted.
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
    zbar::Image frame(static_cast<unsigned>(gray.width()), static_cast<unsigned>(gray.height()), "Y800", pixels.constData(),
                      static_cast<unsigned long>(pixels.size()));
    scanner.scan(frame);
    QStringList texts;
    for (auto symbol = frame.symbol_begin(); symbol != frame.symbol_end(); ++symbol) {
        const std::string data = symbol->get_data();
        texts << QString::fromUtf8(data.data(), qsizetype(data.size()));
    }
    return texts;
}

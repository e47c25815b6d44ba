// Writes the coin logos of app/assets/images/: a coloured disc with the abbreviation. Our own
// drawings, generated once and committed:  make_logos OUT_DIR
#include "corvane/theme/corvane_theme.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

// Returns 2 when no output directory is given, 1 at the first logo that cannot be saved and 0 once
// the whole table is written. Logos saved before a failure stay on disk.
int main(int argc, char *argv[])
{
    // Qt picks its platform plugin while QGuiApplication is constructed, so this must come first.
    // It lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: make_logos OUT_DIR\n";
        return 2;
    }
    // The font is asked for by family name below, and Qt substitutes another family without an
    // error when that one is not registered.
    CorvaneTheme::loadFonts();
    struct Logo { const char *file; const char *text; const char *color; };
    const Logo logos[] = {
        {"ethereum.png", "ETH", "#627EEA"},  {"solana.png", "SOL", "#9945FF"},
        {"bitcoin.png", "BTC", "#F7931A"},   {"binance.png", "BNB", "#F3BA2F"},
        {"cacao.png", "CACAO", "#0B76D1"},   {"rune.png", "RUNE", "#1FB57A"},
        {"litecoin.png", "LTC", "#345D9D"},  {"kujira.png", "KUJI", "#E53935"},
        {"arbitrum.png", "ARB", "#28A0F0"},  {"dash.png", "DASH", "#008CE7"},
        {"arbitrum_eth.png", "ETH", "#4A6FD8"}, {"usdc.png", "USDC", "#2775CA"},
        {"usdt.png", "USDT", "#26A17B"},     {"cardano.png", "ADA", "#0033AD"},
        {"usk.png", "USK", "#C9A227"},       {"maya.png", "MAYA", "#3D5AFE"},
    };
    const int size = 128;
    for (const Logo &l : logos) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels, so without this the corners around the disc would
        // hold garbage.
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(QString::fromLatin1(l.color)));
        p.drawEllipse(QRectF(0, 0, size, size));
        const QString text = QString::fromLatin1(l.text);
        QFont font(QStringLiteral("Montserrat"));
        font.setWeight(QFont::Bold);
        // Longer abbreviations get smaller letters to stay inside the disc: BTC is drawn at 40
        // pixels, USDT and CACAO at 30.
        font.setPixelSize(text.size() <= 3 ? 40 : 30);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, text);
        p.end();
        const QString out = QDir(QString::fromLocal8Bit(argv[1])).filePath(QString::fromLatin1(l.file));
        // The format follows from the .png suffix. Saving creates no directories, so a missing
        // OUT_DIR ends here.
        if (!image.save(out))
            return 1;
    }
    return 0;
}

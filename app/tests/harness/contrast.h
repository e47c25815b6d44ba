#pragma once
// How readable a text is as the window's picture shows it: WCAG 2 contrast of its drawn colour and
// of its solid ink against what it stands on.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace contrast {

inline double linear(double channel)
{
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}
inline double luminance(const QColor &c)
{
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}
inline double ratio(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// `top` drawn over the opaque `under`.
inline QColor over(const QColor &top, const QColor &under)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + under.redF() * (1 - a), top.greenF() * a + under.greenF() * (1 - a),
                            top.blueF() * a + under.blueF() * (1 - a));
}

inline QRect boxOf(const QImage &frame, QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect() & frame.rect();
}

// The colour `text` is drawn in over `under`: its colour through its own and its ancestors' opacity.
inline QColor drawnColor(QQuickItem *text, const QColor &under)
{
    QColor c = text->property("color").value<QColor>();
    qreal alpha = c.alphaF();
    for (QQuickItem *item = text; item; item = item->parentItem())
        alpha *= item->opacity();
    c.setAlphaF(alpha);
    return over(c, under);
}

// What `text` stands on in the window's picture: the commonest colour of its box (the glyphs
// cover the lesser part of it).
inline QColor backgroundUnder(const QImage &frame, QQuickItem *text)
{
    const QRect box = boxOf(frame, text);
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            ++counts[frame.pixel(x, y)];
    QRgb commonest = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            most = it.value(), commonest = it.key();
    return QColor::fromRgb(commonest);
}

// The pixel of `text`'s box that stands out most from `background`: where a glyph is solid ink.
inline QColor inkUnder(const QImage &frame, QQuickItem *text, const QColor &background)
{
    const QRect box = boxOf(frame, text);
    QColor ink = background;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (const QColor c = frame.pixelColor(x, y); ratio(c, background) > ratio(ink, background))
                ink = c;
    return ink;
}

// `text` reads at 4.5:1 or more in `frame`: its drawn colour and its solid ink against what it
// stands on.
inline void expectReadable(const QImage &frame, QQuickItem *text)
{
    ASSERT_NE(text, nullptr);
    SCOPED_TRACE(text->property("text").toString().toStdString());
    const QColor background = backgroundUnder(frame, text);
    const QColor drawn = drawnColor(text, background);
    const QColor ink = inkUnder(frame, text, background);
    EXPECT_GE(ratio(drawn, background), 4.5) << drawn.name().toStdString() << " on " << background.name().toStdString();
    EXPECT_GE(ratio(ink, background), 4.5) << "the solid glyphs in the picture: " << ink.name().toStdString() << " on "
                                           << background.name().toStdString();
}

} // namespace contrast

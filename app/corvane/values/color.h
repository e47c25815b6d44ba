#pragma once
// A 32-bit ARGB colour as records and route parameters carry it, with its CSS colour text.
// Qt Core only; views convert with QColor::fromRgba(color.argb()).

#include <QString>
#include <QtGlobal>
#include <QHashFunctions>

#include <cstddef>
#include <stdexcept>

class CVColor
{
public:
    constexpr CVColor() = default;
    constexpr explicit CVColor(quint32 argb) : m_argb(argb) {}
    static constexpr CVColor fromArgb(int a, int r, int g, int b)
    {
        return CVColor((quint32(a & 0xff) << 24) | (quint32(r & 0xff) << 16) | (quint32(g & 0xff) << 8) | quint32(b & 0xff));
    }

    constexpr quint32 argb() const { return m_argb; }
    constexpr int alpha() const { return int(m_argb >> 24); }
    constexpr int red() const { return int((m_argb >> 16) & 0xff); }
    constexpr int green() const { return int((m_argb >> 8) & 0xff); }
    constexpr int blue() const { return int(m_argb & 0xff); }

    // "#rrggbb" plus "aa" unless opaque; every pair shortened to one digit when all four pairs
    // are doubled digits ("#abc", "#abc8", "#0000").
    QString cssText() const;

    // Reads "#" with 3, 4, 6 or 8 hex digits (alpha last), rgb()/rgba()/hsl()/hsla() or a CSS
    // colour keyword; white space around is ignored. Throws std::invalid_argument otherwise.
    static CVColor fromCssText(const QString &text);

    constexpr bool operator==(const CVColor &) const = default;

private:
    quint32 m_argb = 0xff000000;
};

inline size_t qHash(const CVColor &c, size_t seed = 0) noexcept
{
    return ::qHash(c.argb(), seed);
}

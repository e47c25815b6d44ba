#include "corvane/values/color.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

struct Keyword
{
    const char *name;
    quint32 argb;
};

constexpr Keyword kKeywords[] = {
#include "corvane/values/css_keywords.inc"
};

[[noreturn]] void bad(const QString &text)
{
    throw std::invalid_argument("Invalid CSS color: " + text.toStdString());
}

int clampByte(double v)
{
    return int(std::lround(std::clamp(v, 0.0, 255.0)));
}

// One channel of rgb(): a number 0..255 or a percentage.
double channel(const QString &part, const QString &text)
{
    bool ok = false;
    if (part.endsWith(u'%')) {
        const double p = part.chopped(1).toDouble(&ok);
        if (!ok)
            bad(text);
        return p * 255.0 / 100.0;
    }
    const double v = part.toDouble(&ok);
    if (!ok)
        bad(text);
    return v;
}

// Alpha: a number 0..1 or a percentage.
double alphaValue(const QString &part, const QString &text)
{
    bool ok = false;
    double v;
    if (part.endsWith(u'%'))
        v = part.chopped(1).toDouble(&ok) / 100.0;
    else
        v = part.toDouble(&ok);
    if (!ok)
        bad(text);
    return std::clamp(v, 0.0, 1.0);
}

double percent(const QString &part, const QString &text)
{
    bool ok = false;
    const double v = (part.endsWith(u'%') ? part.chopped(1) : part).toDouble(&ok);
    if (!ok)
        bad(text);
    return std::clamp(v, 0.0, 100.0) / 100.0;
}

double hue(QString part, const QString &text)
{
    double scale = 1.0;
    if (part.endsWith(QLatin1String("deg")))
        part.chop(3);
    else if (part.endsWith(QLatin1String("grad"))) {
        part.chop(4);
        scale = 0.9;
    } else if (part.endsWith(QLatin1String("rad"))) {
        part.chop(3);
        scale = 180.0 / M_PI;
    } else if (part.endsWith(QLatin1String("turn"))) {
        part.chop(4);
        scale = 360.0;
    }
    bool ok = false;
    const double v = part.toDouble(&ok);
    if (!ok)
        bad(text);
    return std::fmod(std::fmod(v * scale, 360.0) + 360.0, 360.0);
}

// Arguments of a functional notation: comma separated, or blank separated with "/ alpha".
QStringList functionArgs(const QString &text, qsizetype nameLength)
{
    QString inner = text.mid(nameLength).trimmed();
    if (!inner.startsWith(u'(') || !inner.endsWith(u')'))
        bad(text);
    inner = inner.mid(1, inner.size() - 2).trimmed();
    QStringList parts;
    if (inner.contains(u',')) {
        for (const QString &p : inner.split(u','))
            parts << p.trimmed();
    } else {
        const QStringList slash = inner.split(u'/');
        if (slash.size() > 2)
            bad(text);
        parts = slash.first().split(u' ', Qt::SkipEmptyParts);
        if (slash.size() == 2)
            parts << slash.at(1).trimmed();
    }
    for (const QString &p : parts)
        if (p.isEmpty())
            bad(text);
    return parts;
}

CVColor fromHsl(double h, double s, double l, double a)
{
    // CSS Color 4 hsl-to-rgb.
    auto f = [&](double n) {
        const double k = std::fmod(n + h / 30.0, 12.0);
        const double amount = s * std::min(l, 1.0 - l);
        return l - amount * std::max(-1.0, std::min({k - 3.0, 9.0 - k, 1.0}));
    };
    return CVColor::fromArgb(clampByte(a * 255.0), clampByte(f(0) * 255.0), clampByte(f(8) * 255.0),
                             clampByte(f(4) * 255.0));
}

} // namespace

QString CVColor::cssText() const
{
    const QString hex = QStringLiteral("%1").arg(m_argb, 8, 16, QLatin1Char('0'));
    QString aa = hex.mid(0, 2), rr = hex.mid(2, 2), gg = hex.mid(4, 2), bb = hex.mid(6, 2);
    const auto doubled = [](const QString &p) { return p.at(0) == p.at(1); };
    if (doubled(aa) && doubled(rr) && doubled(gg) && doubled(bb)) {
        aa.truncate(1);
        rr.truncate(1);
        gg.truncate(1);
        bb.truncate(1);
    }
    QString out = u'#' + rr + gg + bb;
    if (aa != QLatin1String("ff") && aa != QLatin1String("f"))
        out += aa;
    return out;
}

CVColor CVColor::fromCssText(const QString &input)
{
    const QString text = input.trimmed();
    if (text.startsWith(u'#')) {
        QString digits = text.mid(1);
        for (const QChar c : digits)
            if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())) || c.unicode() > 0x7f)
                bad(input);
        if (digits.size() == 3 || digits.size() == 4) {
            QString expanded;
            for (const QChar c : digits)
                expanded += QString(2, c);
            digits = expanded;
        }
        if (digits.size() == 6)
            digits += QLatin1String("ff");
        if (digits.size() != 8)
            bad(input);
        const quint32 rgba = digits.toUInt(nullptr, 16);
        return CVColor((rgba >> 8) | ((rgba & 0xff) << 24));
    }
    const QString lower = text.toLower();
    for (const char *name : {"rgba", "rgb"}) {
        if (lower.startsWith(QLatin1String(name))) {
            const QStringList a = functionArgs(lower, qsizetype(std::strlen(name)));
            if (a.size() != 3 && a.size() != 4)
                bad(input);
            const double alpha = a.size() == 4 ? alphaValue(a[3], input) : 1.0;
            return fromArgb(clampByte(alpha * 255.0), clampByte(channel(a[0], input)),
                            clampByte(channel(a[1], input)), clampByte(channel(a[2], input)));
        }
    }
    for (const char *name : {"hsla", "hsl"}) {
        if (lower.startsWith(QLatin1String(name))) {
            const QStringList a = functionArgs(lower, qsizetype(std::strlen(name)));
            if (a.size() != 3 && a.size() != 4)
                bad(input);
            const double alpha = a.size() == 4 ? alphaValue(a[3], input) : 1.0;
            return fromHsl(hue(a[0], input), percent(a[1], input), percent(a[2], input), alpha);
        }
    }
    if (lower == QLatin1String("transparent"))
        return CVColor(0x00000000u);
    const std::string key = lower.toStdString();
    const auto it = std::lower_bound(std::begin(kKeywords), std::end(kKeywords), key,
                                     [](const Keyword &k, const std::string &n) { return std::strcmp(k.name, n.c_str()) < 0; });
    if (it != std::end(kKeywords) && key == it->name)
        return CVColor(it->argb);
    bad(input);
}

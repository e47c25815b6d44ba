#include "corvane/util/corvane_util.h"
#include "platform/url_launcher.h"

#include <QLocale>
#include <QQuickItem>
#include <QRandomGenerator>
#include <cmath>
#include <mutex>

namespace corvane {

WidthClass widthClass(qreal width)
{
    if (width < 479)
        return WidthClass::Phone;
    if (width < 767)
        return WidthClass::Tablet;
    if (width < 991)
        return WidthClass::TabletLandscape;
    return WidthClass::Desktop;
}

bool responsiveVisibility(qreal width, bool phone, bool tablet, bool tabletLandscape, bool desktop)
{
    switch (widthClass(width)) {
    case WidthClass::Phone: return phone;
    case WidthClass::Tablet: return tablet;
    case WidthClass::TabletLandscape: return tabletLandscape;
    case WidthClass::Desktop: return desktop;
    }
    return desktop;
}

QRectF getWidgetBoundingBox(const QQuickItem *item)
{
    if (!item || item->width() <= 0 || item->height() <= 0)
        return {};
    const QPointF topLeft = item->mapToScene(QPointF(0, 0));
    return QRectF(topLeft, QSizeF(item->width(), item->height()));
}

namespace {
// "#,##0.###": grouped integer part and at most three fraction digits, rounded half away from 0.
QString decimalPattern(double x)
{
    if (!std::isfinite(x))
        return QString();
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const double rounded = std::round(std::fabs(x) * 1000.0) / 1000.0;
    QString text = en.toString(rounded, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (x < 0 && rounded != 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

QString trimZeros(QString t)
{
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    return t;
}

// English short compact form: three significant digits and K, M, B or T.
QString compactPattern(double x)
{
    if (!std::isfinite(x))
        return QString();
    static const char *suffixes[] = {"", "K", "M", "B", "T"};
    const double ax = std::fabs(x);
    int tier = 0;
    double scaled = ax;
    while (scaled >= 1000.0 && tier < 4) {
        scaled /= 1000.0;
        ++tier;
    }
    // Rounding up to 1000 moves to the next tier (999,999 -> 1M).
    int digits = scaled >= 100 ? 0 : scaled >= 10 ? 1 : 2;
    double r = std::round(scaled * std::pow(10, digits)) / std::pow(10, digits);
    if (r >= 1000.0 && tier < 4) {
        r /= 1000.0;
        ++tier;
        digits = 2;
    }
    if (tier == 0 && ax < 1000) {
        QString t = trimZeros(QString::number(r, 'f', digits));
        return x < 0 ? QLatin1Char('-') + t : t;
    }
    QString t = trimZeros(QString::number(r, 'f', digits)) + QLatin1String(suffixes[tier]);
    return x < 0 ? QLatin1Char('-') + t : t;
}
} // namespace

QString formatNumber(std::optional<double> value, FormatType type,
                     std::optional<DecimalType> decimalType, std::optional<QString> currency)
{
    if (!value)
        return QString();
    QString text;
    if (type == FormatType::decimal) {
        Q_UNUSED(decimalType); // both conventions are English here
        text = decimalPattern(*value);
    } else {
        text = compactPattern(*value);
    }
    if (text.isEmpty())
        return QString::number(*value);
    if (!currency)
        return text;
    const QString symbol = currency->isEmpty() ? QStringLiteral("$") : *currency;
    return symbol + text;
}

QString dateTimeFormat(const QString &format, const std::optional<QDateTime> &dateTime,
                       const QString &locale)
{
    if (!dateTime || !dateTime->isValid())
        return QString();
    // Translate the date pattern letters Qt reads differently: a lone "y" is the full year and
    // "a" is the AM/PM marker.
    QString qtFormat;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        const QString token(run, c);
        if (c == QLatin1Char('y') && run == 1)
            qtFormat += QStringLiteral("yyyy");
        else if (c == QLatin1Char('a'))
            qtFormat += QStringLiteral("AP");
        else
            qtFormat += token;
        i += run;
    }
    return QLocale(locale).toString(*dateTime, qtFormat);
}

QString valueOrDefault(const std::optional<QString> &value, const QString &fallback)
{
    return (!value || value->isEmpty()) ? fallback : *value;
}

QString maybeHandleOverflow(const QString &text)
{
    if (text.size() <= 10)
        return text;
    return text.left(10) + QChar(0x2026);
}

std::vector<std::pair<QString, QVariant>>
withoutNulls(const std::vector<std::pair<QString, QVariant>> &map)
{
    std::vector<std::pair<QString, QVariant>> out;
    for (const auto &[k, v] : map)
        if (v.isValid() && !v.isNull())
            out.emplace_back(k, v);
    return out;
}

QVariantMap withoutNulls(const QVariantMap &map)
{
    QVariantMap out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it->isValid() && !it->isNull())
            out.insert(it.key(), *it);
    return out;
}

bool CVLocalizationsDelegate::isSupported(const QString &localeText)
{
    QString t = localeText;
    if (t.endsWith(QLatin1Char('_')))
        t.chop(1);
    return CVLocalizations::languages().contains(t);
}

int randomInteger()
{
    return int(QRandomGenerator::global()->bounded(13)) + 8;
}

QString randomString()
{
    static const QString alphabet =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    const int n = randomInteger();
    QString out;
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append(alphabet[int(QRandomGenerator::global()->bounded(int(alphabet.size())))]);
    return out;
}

namespace {
// The platform launcher, its launch step replaced while a test has set an opener.
class AppUrlLauncher : public pelko::platform::SystemUrlLauncher
{
public:
    void setOpener(UrlOpener o)
    {
        std::lock_guard lock(m_mutex);
        m_opener = std::move(o);
    }

protected:
    bool launch(const QUrl &url) override
    {
        UrlOpener o;
        {
            std::lock_guard lock(m_mutex);
            o = m_opener;
        }
        return o ? o(url) : SystemUrlLauncher::launch(url);
    }

private:
    std::mutex m_mutex;
    UrlOpener m_opener;
};

AppUrlLauncher &urlLauncher()
{
    static AppUrlLauncher launcher;
    return launcher;
}
} // namespace

void setUrlOpener(UrlOpener o)
{
    urlLauncher().setOpener(std::move(o));
}

QString launchURL(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!pelko::platform::UrlLauncher::isAllowed(url))
        return QStringLiteral("Could not launch ") + url.toDisplayString()
            + QStringLiteral(": only web addresses can be opened");
    urlLauncher().open(url); // the launcher's yes-or-no answer is not used
    return QString();
}

} // namespace corvane

QString CVUtil::formatNumber(const QVariant &value, const QString &formatType,
                             const QString &decimalType, const QVariant &currency) const
{
    std::optional<double> v;
    if (value.isValid() && !value.isNull()) {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (ok)
            v = d;
    }
    std::optional<QString> cur;
    if (currency.isValid() && !currency.isNull())
        cur = currency.toString();
    return corvane::formatNumber(
        v, formatType == QLatin1String("compact") ? corvane::FormatType::compact : corvane::FormatType::decimal,
        decimalType == QLatin1String("periodDecimal") ? corvane::DecimalType::periodDecimal
                                                       : corvane::DecimalType::automatic,
        cur);
}

qreal CVUtil::toastInset(qreal w) const
{
    qreal inset = 60;
    if (w < 620)
        inset = 40 + 0.02 * w;
    if (w < 400)
        inset = 0.10 * w;
    if (w < 370)
        inset = 0.08 * w;
    if (w < 350)
        inset = 0.06 * w;
    if (w < 340)
        inset = 0.04 * w;
    return inset;
}

#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QQuickItem;

namespace corvane {

enum class WidthClass { Phone, Tablet, TabletLandscape, Desktop };

// Phone below 479, tablet below 767, landscape tablet below 991, desktop from 991.
WidthClass widthClass(qreal width);
bool responsiveVisibility(qreal width, bool phone = true, bool tablet = true,
                          bool tabletLandscape = true, bool desktop = true);
// The screens' own phone/desktop split: desktop when wider than 767.
inline bool isWide(qreal width) { return width > 767; }

// The item's box in scene coordinates; empty when it has none.
QRectF getWidgetBoundingBox(const QQuickItem *item);

enum class FormatType { decimal, compact };
enum class DecimalType { automatic, periodDecimal };

// Formats a number: "#,##0.###" for decimal, the short compact form (K, M, B, T) for compact,
// prefixed by `currency` ("" means the locale's symbol, "$").
QString formatNumber(std::optional<double> value, FormatType type,
                     std::optional<DecimalType> decimalType = std::nullopt,
                     std::optional<QString> currency = std::nullopt);
// Formats with a date pattern of the "d/M/yy H:mm" kind; "" for no date.
QString dateTimeFormat(const QString &format, const std::optional<QDateTime> &dateTime,
                       const QString &locale = QStringLiteral("en"));

template<class T>
T valueOrDefault(const std::optional<T> &value, const T &fallback)
{
    return value ? *value : fallback;
}
QString valueOrDefault(const std::optional<QString> &value, const QString &fallback);

// Texts longer than 10 characters become their first 10 characters and "…".
QString maybeHandleOverflow(const QString &text);

template<class T>
QList<T> divide(const QList<T> &items, const T &separator)
{
    QList<T> out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out.append(separator);
        out.append(items[i]);
    }
    return out;
}

template<class T>
QList<std::pair<int, T>> enumerate(const QList<T> &items)
{
    QList<std::pair<int, T>> out;
    for (qsizetype i = 0; i < items.size(); ++i)
        out.append({int(i), items[i]});
    return out;
}

// Descending by key; items with equal keys come out in the reverse of their input order.
template<class T, class KeyFn>
QList<T> sortedList(const QList<T> &items, KeyFn key)
{
    QList<T> out = items;
    std::stable_sort(out.begin(), out.end(),
                     [&](const T &a, const T &b) { return key(a) < key(b); });
    std::reverse(out.begin(), out.end());
    return out;
}

// The map without entries that hold no value (invalid or null variants), order kept.
std::vector<std::pair<QString, QVariant>>
withoutNulls(const std::vector<std::pair<QString, QVariant>> &map);
QVariantMap withoutNulls(const QVariantMap &map);
template<class T>
QList<T> withoutNulls(const QList<std::optional<T>> &items)
{
    QList<T> out;
    for (const auto &i : items)
        if (i)
            out.append(*i);
    return out;
}

// English is the only language.
struct CVLocalizations
{
    static QStringList languages() { return {QStringLiteral("en")}; }
    QString locale = QStringLiteral("en");
    QString languageCode() const { return locale; }
};
struct CVLocalizationsDelegate
{
    static bool isSupported(const QString &localeText);
    static CVLocalizations load(const QString &localeText) { return CVLocalizations{localeText}; }
    static bool shouldReload() { return false; }
};

// From 8 to 20 inclusive.
int randomInteger();
// randomInteger() letters and digits; not for secrets.
QString randomString();

// Opens a web address through the platform's UrlLauncher: only http and https are opened; anything
// else fails with a text. An opener set here (tests) takes the place of the system browser; an
// empty one restores it.
using UrlOpener = std::function<bool(const QUrl &)>;
void setUrlOpener(UrlOpener opener);
// Returns an empty text on success, else the failure text.
QString launchURL(const QString &text);

} // namespace corvane

// The helpers for QML, as the singleton CVUtil.
class CVUtil : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit CVUtil(QObject *parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE bool responsiveVisibility(qreal width, bool phone = true, bool tablet = true,
                                          bool tabletLandscape = true, bool desktop = true) const
    {
        return corvane::responsiveVisibility(width, phone, tablet, tabletLandscape, desktop);
    }
    Q_INVOKABLE bool isWide(qreal width) const { return corvane::isWide(width); }
    Q_INVOKABLE QString formatNumber(const QVariant &value, const QString &formatType = QStringLiteral("decimal"),
                                     const QString &decimalType = QStringLiteral("automatic"),
                                     const QVariant &currency = {}) const;
    Q_INVOKABLE QString maybeHandleOverflow(const QString &t) const { return corvane::maybeHandleOverflow(t); }
    Q_INVOKABLE QString launchURL(const QString &url) const { return corvane::launchURL(url); }
    // Toast card left inset for a window width.
    Q_INVOKABLE qreal toastInset(qreal windowWidth) const;
    // Width of a confirm/info dialog card for a window width.
    Q_INVOKABLE qreal dialogCardWidth(qreal windowWidth) const { return qMax(0.0, qMin(350.0, windowWidth - 32)); }
};

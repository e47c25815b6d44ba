/*
 * Turns raw series values into points and maps those points to pixels. Both lists of a series pass
 * through dataToDouble, which fixes one conversion kind per list, and spots then pairs the results
 * by position. drawingRange spans the points of all series, and toPixel scales a point by that
 * range. nearestSpot measures in the pixels toPixel yields, so it needs the same range and size as
 * the drawing to match what is on screen. The functions keep no state between calls.
 */
#include "line_chart_data.h"

#include "corvane/values/number_text.h"

#include <QDateTime>

#include <cmath>

namespace linechart {
namespace {
enum class Kind { none, real, integer, date, realText, integerText, dateText };

// Booleans are not in the list, so a series that starts with one gets no kind and yields no
// values.
bool isIntegerType(int id)
{
    switch (id) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

std::optional<QDateTime> parseDate(const QString &text)
{
    // ISO text without an offset is read as local time, so the resulting milliseconds depend on
    // the machine's time zone.
    const QString t = text.trimmed();
    for (const auto format : {Qt::ISODateWithMs, Qt::ISODate}) {
        const QDateTime d = QDateTime::fromString(t, format);
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

Kind kindOf(const QVariant &first)
{
    const int id = first.metaType().id();
    if (id == QMetaType::Double || id == QMetaType::Float)
        return Kind::real;
    if (isIntegerType(id))
        return Kind::integer;
    if (id == QMetaType::QDateTime || id == QMetaType::QDate)
        return Kind::date;
    if (id == QMetaType::QString) {
        // The order decides: a text goes to the integer parser only when the number parser refuses
        // it, and to the date parser only when both do.
        const QString t = first.toString();
        if (cv::parseNumberText(t))
            return Kind::realText;
        if (cv::parseIntegerText(t))
            return Kind::integerText;
        if (parseDate(t))
            return Kind::dateText;
    }
    return Kind::none;
}

std::optional<double> convert(const QVariant &v, Kind kind)
{
    std::optional<double> out;
    switch (kind) {
    case Kind::none:
        break;
    case Kind::real:
    // Both numeric kinds accept either numeric type, so a list such as 1, 2.5 keeps its second
    // value although the first is an integer. A numeric text in that list becomes empty.
    case Kind::integer: {
        bool ok = false;
        const int id = v.metaType().id();
        if (id == QMetaType::Double || id == QMetaType::Float || isIntegerType(id)) {
            const double d = v.toDouble(&ok);
            if (ok)
                out = d;
        }
        break;
    }
    case Kind::date:
        if (v.metaType().id() == QMetaType::QDateTime && v.toDateTime().isValid())
            out = double(v.toDateTime().toMSecsSinceEpoch());
        else if (v.metaType().id() == QMetaType::QDate && v.toDate().isValid())
            out = double(v.toDate().startOfDay().toMSecsSinceEpoch());
        break;
    case Kind::realText:
        if (v.metaType().id() == QMetaType::QString)
            out = cv::parseNumberText(v.toString());
        break;
    case Kind::integerText:
        if (v.metaType().id() == QMetaType::QString)
            if (const auto i = cv::parseIntegerText(v.toString()))
                out = double(*i);
        break;
    case Kind::dateText:
        if (v.metaType().id() == QMetaType::QString)
            if (const auto d = parseDate(v.toString()))
                out = double(d->toMSecsSinceEpoch());
        break;
    }
    // A NaN or infinity let through here would spoil the range, and with it the position of every
    // other point.
    if (out && !std::isfinite(*out))
        return std::nullopt;
    return out;
}
} // namespace

QList<std::optional<double>> dataToDouble(const QVariantList &values)
{
    QList<std::optional<double>> out;
    if (values.isEmpty())
        return out;
    const Kind kind = kindOf(values.first());
    // An unusable first element discards the whole list, even if later values would convert. Later
    // failures only leave an empty entry, which keeps x and y aligned by index.
    if (kind == Kind::none)
        return out;
    out.reserve(values.size());
    for (const QVariant &v : values)
        out.append(convert(v, kind));
    return out;
}

QList<QPointF> spots(const QVariantList &xData, const QVariantList &yData)
{
    const auto xs = dataToDouble(xData);
    const auto ys = dataToDouble(yData);
    const qsizetype n = qMin(xs.size(), ys.size());
    QList<QPointF> out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        if (xs[i] && ys[i])
            out.append(QPointF(*xs[i], *ys[i]));
    return out;
}

namespace {
// Widens [lo, hi] when it has no extent: by 10 % of the value, or 1 around 0.
void pad(double &lo, double &hi)
{
    if (hi > lo)
        return;
    // A flat 50 becomes 45 to 55, a flat -20 becomes -22 to -18, and 0 becomes -1 to 1. The
    // absolute value keeps lo below hi for negatives.
    const double d = lo != 0 ? std::abs(lo) * 0.1 : 1.0;
    lo -= d;
    hi += d;
}
} // namespace

QRectF drawingRange(const QList<QList<QPointF>> &series)
{
    bool any = false;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (const auto &points : series) {
        for (const QPointF &p : points) {
            if (!any) {
                minX = maxX = p.x();
                minY = maxY = p.y();
                any = true;
                continue;
            }
            minX = qMin(minX, p.x());
            maxX = qMax(maxX, p.x());
            minY = qMin(minY, p.y());
            maxY = qMax(maxY, p.y());
        }
    }
    if (!any)
        return QRectF();
    pad(minX, maxX);
    pad(minY, maxY);
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

QPointF toPixel(const QPointF &p, const QRectF &range, const QSizeF &size)
{
    if (range.width() <= 0 || range.height() <= 0)
        return QPointF();
    const qreal x = (p.x() - range.left()) / range.width() * size.width();
    // The rectangle's top holds the smallest y, hence the flip. With y from 0 to 100 on a height
    // of 200, the value 25 lands at 200 - 50 = 150.
    const qreal y = size.height() - (p.y() - range.top()) / range.height() * size.height();
    return QPointF(x, y);
}

int nearestSpot(const QList<QPointF> &points, qreal x, const QRectF &range, const QSizeF &size,
                qreal threshold)
{
    int best = -1;
    qreal bestDistance = threshold;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const qreal d = std::abs(toPixel(points[i], range, size).x() - x);
        // The first hit may lie exactly on the threshold, while later ones must be strictly
        // closer. With spots at 40 and 60 and a touch at 50, the earlier one is kept.
        if (d <= bestDistance && (best < 0 || d < bestDistance)) {
            best = int(i);
            bestDistance = d;
        }
    }
    return best;
}

} // namespace linechart

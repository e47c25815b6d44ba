#pragma once
// The line chart's data: raw value lists turned into points, and the drawing range.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QVariant>

#include <optional>

// How one series is drawn.
struct CVLineSettings
{
    QColor color = Qt::black;
    qreal width = 2;
    bool showDots = false;
    bool showArea = false;
    QColor areaColor = Qt::transparent;
};

// One series: parallel lists of raw x and y values (numbers, dates or texts).
struct CVLineChartData
{
    QVariantList xData;
    QVariantList yData;
    CVLineSettings settings;
};

namespace linechart {
// The values as numbers; the kind of the first element decides for the whole list. A value that
// does not convert, or is not finite, is empty.
QList<std::optional<double>> dataToDouble(const QVariantList &values);
// Points of the positions where both values exist, up to the shorter list.
QList<QPointF> spots(const QVariantList &xData, const QVariantList &yData);
// The data's range over all series; a flat axis (one point, equal values) is padded so the line
// has room. Empty when there is no point.
QRectF drawingRange(const QList<QList<QPointF>> &series);
// Chart coordinates of a point for an area of `size` pixels (y grows downward).
QPointF toPixel(const QPointF &p, const QRectF &range, const QSizeF &size);
// Index of the point nearest to `x` along the horizontal axis within `threshold` pixels, or -1.
int nearestSpot(const QList<QPointF> &points, qreal x, const QRectF &range, const QSizeF &size,
                qreal threshold = 10);
} // namespace linechart

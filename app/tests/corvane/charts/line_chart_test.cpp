/*
 * Tests a line chart from raw values to pixels: turning loose lists into points, finding the range
 * to draw, answering touches and painting. The first two are plain functions checked with data
 * alone; the chart item is then given a size and series and asked for its state without a window.
 * The size has to be set before a touch is tested, because positions in pixels follow from it.
 */
#include "corvane/charts/corvane_line_chart.h"
#include "corvane/charts/line_chart_data.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <limits>

namespace {
QVariantList list(std::initializer_list<QVariant> values)
{
    return QVariantList(values);
}
} // namespace

TEST(LineChartPoints, Table)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    // Values are paired by position, and surplus ones are dropped. A skipped value takes its
    // partner along: with the texts 1.5, x, 2 the points are (1, 1.5) and (3, 2). The first
    // element settles how a list is read, so "abc" in front empties the series although "2" is a
    // number, and a list starting with a real skips texts. Dates become milliseconds since 1970:
    // 2023-11-14T22:13:20Z is 1700000000000.
    const struct {
        const char *what;
        QVariantList x;
        QVariantList y;
        QList<QPointF> points;
    } cases[] = {
        {"5 times against 4 prices", list({1, 2, 3, 4, 5}), list({1.5, 2.5, 3.5, 4.5}),
         {{1, 1.5}, {2, 2.5}, {3, 3.5}, {4, 4.5}}},
        {"texts 1.5, x, 2", list({1, 2, 3}), list({QStringLiteral("1.5"), QStringLiteral("x"), QStringLiteral("2")}),
         {{1, 1.5}, {3, 2}}},
        {"first text neither number nor date", list({1, 2}), list({QStringLiteral("abc"), QStringLiteral("2")}), {}},
        {"empty series", {}, {}, {}},
        {"NaN and Infinity skipped", list({1, 2, 3, 4}), list({nan, 2.0, inf, -inf}), {{2, 2}}},
        {"text NaN skipped", list({1, 2}), list({QStringLiteral("NaN"), QStringLiteral("7")}), {{2, 7}}},
        {"integers as reals", list({qint64(1), qint64(2)}), list({3, 4}), {{1, 3}, {2, 4}}},
        {"a real list skips texts", list({1.0, 2.0}), list({1.0, QStringLiteral("2")}), {{1, 1}}},
        {"dates as milliseconds", list({t0, t0.addMSecs(1000)}), list({10.0, 11.0}),
         {{1700000000000.0, 10}, {1700000001000.0, 11}}},
        {"date texts", list({QStringLiteral("2023-11-14T22:13:20Z"), QStringLiteral("2023-11-14T22:13:21Z")}),
         list({1.0, 2.0}), {{1700000000000.0, 1}, {1700000001000.0, 2}}},
        {"other kinds give nothing", list({QVariant(true), QVariant(false)}), list({1.0, 2.0}), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(linechart::spots(c.x, c.y), c.points) << c.what;
}

TEST(LineChartRange, FlatAndSinglePointSeriesArePadded)
{
    // The drawing range gains room; the points themselves are untouched.
    const QRectF one = linechart::drawingRange({{QPointF(5, 100)}});
    EXPECT_LT(one.left(), 5);
    EXPECT_GT(one.right(), 5);
    EXPECT_LT(one.top(), 100);
    EXPECT_GT(one.bottom(), 100);
    const QRectF flat = linechart::drawingRange({{QPointF(0, 0), QPointF(1, 0), QPointF(2, 0)}});
    // Only the direction without extent is padded: x keeps its exact 0 to 2, while y, which is 0
    // throughout, gets room above and below.
    EXPECT_EQ(flat.left(), 0);
    EXPECT_EQ(flat.right(), 2);
    EXPECT_LT(flat.top(), 0);
    EXPECT_GT(flat.bottom(), 0);
    EXPECT_TRUE(linechart::drawingRange({}).isNull());
    // The range spans all series together: x from -2 to 4 and y from 1 to 9. It is in data units,
    // so top is the smallest value and not the upper edge of the screen.
    EXPECT_EQ(linechart::drawingRange({{QPointF(0, 1), QPointF(4, 3)}, {QPointF(-2, 9)}}),
              QRectF(QPointF(-2, 1), QPointF(4, 9)));
}

TEST(LineChartItem, TooltipShowsTheNearestPointsValueAndClears)
{
    CVLineChartItem chart;
    chart.setSize(QSizeF(400, 200));
    chart.setEnableTooltip(true);
    chart.setSeries({QVariantMap{{QStringLiteral("xData"), list({0, 1, 2, 3, 4})},
                                 {QStringLiteral("yData"), list({10.0, 12.5, 11.0, 15.0, 14.0})},
                                 {QStringLiteral("color"), QColor(Qt::red)}}});
    EXPECT_EQ(chart.pointCount(), 5);
    // Five points from 0 to 4 across 400 px lie 100 px apart, so the touch is 5 px from its point.
    // Only the horizontal distance counts; the height of the touch plays no part.
    chart.touchAt(305, 50); // x 3 sits at 300
    ASSERT_TRUE(chart.touched());
    const QVariantMap item = chart.tooltipItems().first().toMap();
    EXPECT_EQ(item.value(QStringLiteral("text")).toString(), QStringLiteral("15.0"));
    EXPECT_EQ(item.value(QStringLiteral("color")).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(chart.tooltipAnchor(), QPointF(300, 0));
    chart.touchAt(350, 50); // 50 px from both neighbours: nothing within 10 px
    EXPECT_FALSE(chart.touched());
    // 2 px from the last point at 400, so a touch works again after the miss.
    chart.touchAt(398, 0);
    EXPECT_EQ(chart.tooltipItems().first().toMap().value(QStringLiteral("text")).toString(), QStringLiteral("14.0"));
    chart.clearTouch();
    EXPECT_FALSE(chart.touched());
    chart.setEnableTooltip(false);
    // Exactly on a point, so only the switched-off tooltip can be the reason that nothing is
    // touched.
    chart.touchAt(300, 0);
    EXPECT_FALSE(chart.touched());
}

TEST(LineChartItem, DegenerateSeriesPaintWithoutFailing)
{
    CVLineChartItem chart;
    chart.setSize(QSizeF(200, 100));
    chart.setShowBorder(true);
    QImage canvas(200, 100, QImage::Format_ARGB32_Premultiplied);
    // Nothing, one point, a flat line and texts that yield no points: each lacks an extent in at
    // least one direction, where scaling to the widget could divide by zero.
    for (const QVariantList &y : {QVariantList{}, list({5.0}), list({3.0, 3.0, 3.0}),
                                  list({QStringLiteral("x"), QStringLiteral("y")})}) {
        QVariantList x;
        for (int i = 0; i < y.size(); ++i)
            x.append(i);
        chart.setSeries({QVariantMap{{QStringLiteral("xData"), x}, {QStringLiteral("yData"), y},
                                     {QStringLiteral("showArea"), true}, {QStringLiteral("areaColor"), QColor(Qt::gray)}}});
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        chart.paint(&p);
        p.end();
        // Left edge at half height. The border has to be there even when no line can be drawn, so
        // painting may not stop early for an empty series.
        EXPECT_EQ(canvas.pixelColor(0, 50), QColor(Qt::black)); // the border
    }
}

TEST(LineChartItem, ChangesAnimateFromTheShownLine)
{
    CVLineChartItem chart;
    chart.setSize(QSizeF(200, 100));
    chart.setSeries({QVariantMap{{QStringLiteral("xData"), list({0, 1})}, {QStringLiteral("yData"), list({1.0, 2.0})}}});
    EXPECT_FALSE(chart.animating()); // the first data appears at once
    // Same x values with new y values, so the line has an old shape to move from. No event loop
    // turns before the checks, so they see the state directly after the change.
    chart.setSeries({QVariantMap{{QStringLiteral("xData"), list({0, 1})}, {QStringLiteral("yData"), list({4.0, 3.0})}}});
    EXPECT_TRUE(chart.animating());
    // The values the chart reports are the new ones at once.
    EXPECT_EQ(chart.points().first(), (QList<QPointF>{{0, 4}, {1, 3}}));
}

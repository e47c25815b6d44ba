#pragma once
// The line chart: one or more series drawn as lines over the chart area, with the tooltip of the
// touched points. Painted here rather than through Qt Charts: the chart needs no axes, grid or
// legend, and a painted item keeps the tooltip's exact look and the 150 ms change animation small.

#include "corvane/charts/line_chart_data.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

class CVLineChartItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // A list of series maps: xData, yData, color, width, showDots, showArea, areaColor.
    Q_PROPERTY(QVariantList series READ series WRITE setSeries NOTIFY seriesChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY styleChanged)
    Q_PROPERTY(bool enableTooltip READ enableTooltip WRITE setEnableTooltip NOTIFY styleChanged)
    Q_PROPERTY(bool showBorder READ showBorder WRITE setShowBorder NOTIFY styleChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY styleChanged)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY styleChanged)
    // The touched points, for the tooltip: a list of {text, color}, the anchor above which the
    // tooltip sits (the highest touched point) and whether anything is touched.
    Q_PROPERTY(QVariantList tooltipItems READ tooltipItems NOTIFY touchChanged)
    Q_PROPERTY(QPointF tooltipAnchor READ tooltipAnchor NOTIFY touchChanged)
    Q_PROPERTY(bool touched READ touched NOTIFY touchChanged)
    Q_PROPERTY(int pointCount READ pointCount NOTIFY seriesChanged)

public:
    static constexpr int kAnimationMs = 150;
    static constexpr qreal kTouchThreshold = 10;

    explicit CVLineChartItem(QQuickItem *parent = nullptr);

    QVariantList series() const { return m_seriesMaps; }
    void setSeries(const QVariantList &series);
    // The same from C++.
    void setData(const QList<CVLineChartData> &data);

    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor &c);
    bool enableTooltip() const { return m_enableTooltip; }
    void setEnableTooltip(bool v);
    bool showBorder() const { return m_showBorder; }
    void setShowBorder(bool v);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &c);
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal w);

    QVariantList tooltipItems() const;
    QPointF tooltipAnchor() const;
    bool touched() const { return !m_touched.isEmpty(); }
    int pointCount() const;
    const QList<QList<QPointF>> &points() const { return m_target; }
    QRectF range() const { return m_targetRange; }
    bool animating() const { return m_animation.state() == QAbstractAnimation::Running; }

    // A touch or hover at a position in the item; clearTouch ends it.
    Q_INVOKABLE void touchAt(qreal x, qreal y);
    Q_INVOKABLE void clearTouch();

    // Draws the chart into `painter` at the item's size (also used by the benchmark).
    void paint(QPainter *painter) override;

signals:
    void seriesChanged();
    void styleChanged();
    void touchChanged();

protected:
    void hoverMoveEvent(QHoverEvent *event) override;
    void hoverLeaveEvent(QHoverEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    struct Touch
    {
        int series;
        int index;
    };
    void applyData(QList<CVLineChartData> data);
    QList<QPointF> shownPoints(int series) const;
    QRectF shownRange() const;

    QVariantList m_seriesMaps;
    QList<CVLineSettings> m_settings;
    QList<QList<QPointF>> m_target;
    QList<QList<QPointF>> m_from;
    QRectF m_targetRange;
    QRectF m_fromRange;
    qreal m_progress = 1;
    QVariantAnimation m_animation;
    QColor m_background = Qt::transparent;
    bool m_enableTooltip = false;
    bool m_showBorder = false;
    QColor m_borderColor = Qt::black;
    qreal m_borderWidth = 1;
    QList<Touch> m_touched;
};

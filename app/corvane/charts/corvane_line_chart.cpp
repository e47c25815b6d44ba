/*
 * Paints line series scaled to the item, animates data changes and marks the points near the
 * pointer. `setSeries()` and `setData()` both lead to `applyData()`, which keeps the points shown
 * now as the start, stores the new ones as the target and runs `m_progress` from 0 to 1 for
 * `paint()` to blend by. `m_target` and `m_settings` are filled in step, and `m_touched` holds
 * indices into them. Touch lookup, tooltip and touch marks use the target points, not the blended
 * ones.
 */
#include "corvane_line_chart.h"

#include "corvane/values/number_text.h"

#include <QPainter>
#include <QPainterPath>

CVLineChartItem::CVLineChartItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    m_animation.setDuration(kAnimationMs);
    m_animation.setEasingCurve(QEasingCurve::Linear);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toDouble();
        update();
    });
    // Pixel positions are worked out from the current size at each paint, so a resize needs no
    // more than a repaint.
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void CVLineChartItem::setSeries(const QVariantList &series)
{
    m_seriesMaps = series;
    QList<CVLineChartData> data;
    for (const QVariant &v : series) {
        const QVariantMap m = v.toMap();
        CVLineChartData d;
        d.xData = m.value(QStringLiteral("xData")).toList();
        d.yData = m.value(QStringLiteral("yData")).toList();
        // Asking first keeps the default colour of the settings; converting a missing entry would
        // overwrite it with an invalid colour.
        if (m.contains(QStringLiteral("color")))
            d.settings.color = m.value(QStringLiteral("color")).value<QColor>();
        d.settings.width = m.value(QStringLiteral("width"), 2.0).toReal();
        d.settings.showDots = m.value(QStringLiteral("showDots")).toBool();
        d.settings.showArea = m.value(QStringLiteral("showArea")).toBool();
        if (m.contains(QStringLiteral("areaColor")))
            d.settings.areaColor = m.value(QStringLiteral("areaColor")).value<QColor>();
        data.append(d);
    }
    applyData(std::move(data));
}

void CVLineChartItem::setData(const QList<CVLineChartData> &data)
{
    // Maps from an earlier `setSeries()` do not describe this data and must not stay behind.
    m_seriesMaps.clear();
    applyData(data);
}

void CVLineChartItem::applyData(QList<CVLineChartData> data)
{
    // The change animates from what is shown now.
    QList<QList<QPointF>> shown;
    // Must run before the target, the start points or the progress change, since `shownPoints()`
    // reads all three. A change in mid-animation thus goes on from the blended picture without a
    // jump.
    for (int i = 0; i < m_target.size(); ++i)
        shown.append(shownPoints(i));
    m_from = shown;
    m_fromRange = shownRange();
    m_settings.clear();
    m_target.clear();
    for (const auto &d : data) {
        m_settings.append(d.settings);
        m_target.append(linechart::spots(d.xData, d.yData));
    }
    m_targetRange = linechart::drawingRange(m_target);
    // The old indices may lie outside the new lists.
    m_touched.clear();
    emit touchChanged();
    // Starting a running animation does nothing, so it is stopped first to begin again from 0.
    m_animation.stop();
    // Blending needs two ranges with positive width and height; otherwise the progress goes
    // straight to 1 and the new data shows at once.
    if (m_fromRange.isValid() && m_targetRange.isValid()) {
        m_progress = 0;
        m_animation.start();
    } else {
        m_progress = 1;
    }
    update();
    emit seriesChanged();
}

// Blends point by point, by index: from y 10 to y 20 at progress 0.25 gives 12.5. A series or
// point with no old partner stands at its target from the start, and surplus old points vanish.
QList<QPointF> CVLineChartItem::shownPoints(int series) const
{
    const QList<QPointF> &to = m_target[series];
    if (m_progress >= 1 || series >= m_from.size())
        return to;
    const QList<QPointF> &from = m_from[series];
    QList<QPointF> out = to;
    for (qsizetype i = 0; i < out.size() && i < from.size(); ++i)
        out[i] = from[i] + (to[i] - from[i]) * m_progress;
    return out;
}

QRectF CVLineChartItem::shownRange() const
{
    if (m_progress >= 1 || !m_fromRange.isValid())
        return m_targetRange;
    const auto lerp = [&](qreal a, qreal b) { return a + (b - a) * m_progress; };
    // Each edge moves by the same share as the points, so the scale changes along with them: a
    // right edge going from 10 to 20 is at 15 halfway.
    return QRectF(QPointF(lerp(m_fromRange.left(), m_targetRange.left()), lerp(m_fromRange.top(), m_targetRange.top())),
                  QPointF(lerp(m_fromRange.right(), m_targetRange.right()),
                          lerp(m_fromRange.bottom(), m_targetRange.bottom())));
}

int CVLineChartItem::pointCount() const
{
    int n = 0;
    for (const auto &s : m_target)
        n += int(s.size());
    return n;
}

// An equal value returns early, so `styleChanged` reports real changes only and the item is not
// repainted for nothing.
#define CV_SETTER(Name, member, Type)                                                              \
    void CVLineChartItem::Name(Type v)                                                             \
    {                                                                                              \
        if (member == v)                                                                           \
            return;                                                                                \
        member = v;                                                                                \
        update();                                                                                  \
        emit styleChanged();                                                                       \
    }
CV_SETTER(setBackgroundColor, m_background, const QColor &)
CV_SETTER(setShowBorder, m_showBorder, bool)
CV_SETTER(setBorderColor, m_borderColor, const QColor &)
CV_SETTER(setBorderWidth, m_borderWidth, qreal)
#undef CV_SETTER

void CVLineChartItem::setEnableTooltip(bool v)
{
    if (v == m_enableTooltip)
        return;
    m_enableTooltip = v;
    // `touchAt()` does nothing while the tooltip is off, so points touched before must be dropped
    // here.
    if (!v)
        clearTouch();
    update();
    emit styleChanged();
}

void CVLineChartItem::touchAt(qreal x, qreal y)
{
    // Only the horizontal position selects points, so several series can be touched at the same
    // time.
    Q_UNUSED(y);
    if (!m_enableTooltip)
        return;
    QList<Touch> touched;
    const QSizeF size(width(), height());
    for (int s = 0; s < m_target.size(); ++s) {
        // A negative index means that the series has no point near enough; each series adds one
        // touch at most.
        const int i = linechart::nearestSpot(m_target[s], x, m_targetRange, size, kTouchThreshold);
        if (i >= 0)
            touched.append({s, i});
    }
    // The sizes are compared first because `std::equal` reads as many items from the second list
    // as the first one has. Touches are gathered in series order, so comparing by position is
    // enough.
    const bool same = touched.size() == m_touched.size()
        && std::equal(touched.cbegin(), touched.cend(), m_touched.cbegin(),
                      [](const Touch &a, const Touch &b) { return a.series == b.series && a.index == b.index; });
    if (same)
        return;
    m_touched = touched;
    update();
    emit touchChanged();
}

void CVLineChartItem::clearTouch()
{
    if (m_touched.isEmpty())
        return;
    m_touched.clear();
    update();
    emit touchChanged();
}

QVariantList CVLineChartItem::tooltipItems() const
{
    QVariantList out;
    for (const Touch &t : m_touched) {
        // Shows the target value, so the number does not run while the line is still moving.
        out.append(QVariantMap{{QStringLiteral("text"), cv::standardNumberText(m_target[t.series][t.index].y())},
                               {QStringLiteral("color"), m_settings[t.series].color}});
    }
    return out;
}

// Picks the touched point highest on the screen, which has the smallest y: of 80 and 30 it takes
// 30. With nothing touched the result is (0, 0).
QPointF CVLineChartItem::tooltipAnchor() const
{
    QPointF best;
    bool any = false;
    const QSizeF size(width(), height());
    for (const Touch &t : m_touched) {
        const QPointF p = linechart::toPixel(m_target[t.series][t.index], m_targetRange, size);
        if (!any || p.y() < best.y())
            best = p;
        any = true;
    }
    return best;
}

void CVLineChartItem::hoverMoveEvent(QHoverEvent *event)
{
    touchAt(event->position().x(), event->position().y());
}

void CVLineChartItem::hoverLeaveEvent(QHoverEvent *)
{
    clearTouch();
}

void CVLineChartItem::mousePressEvent(QMouseEvent *event)
{
    if (!m_enableTooltip) {
        // Passes the press on to items beneath. An accepted press makes this item receive the
        // following moves, so a drag keeps updating the touch.
        event->ignore();
        return;
    }
    touchAt(event->position().x(), event->position().y());
}

void CVLineChartItem::mouseMoveEvent(QMouseEvent *event)
{
    touchAt(event->position().x(), event->position().y());
}

void CVLineChartItem::paint(QPainter *painter)
{
    const QSizeF size(width(), height());
    if (size.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_background.alpha() > 0)
        painter->fillRect(QRectF(QPointF(), size), m_background);

    // One range serves all series, so they share a scale and stay comparable.
    const QRectF range = shownRange();
    if (range.isValid()) {
        for (int s = 0; s < m_target.size(); ++s) {
            const QList<QPointF> pts = shownPoints(s);
            if (pts.isEmpty())
                continue;
            const CVLineSettings &st = m_settings[s];
            QPolygonF line;
            line.reserve(pts.size());
            for (const QPointF &p : pts)
                line.append(linechart::toPixel(p, range, size));
            // Closes the line down to the bottom edge: for (0, 40) to (100, 20) in a height of 60
            // it adds (100, 60) and (0, 60). Filled before the line is drawn, so the line stays on
            // top.
            if (st.showArea && st.areaColor.alpha() > 0 && line.size() > 1) {
                QPolygonF area = line;
                area.append(QPointF(line.last().x(), size.height()));
                area.append(QPointF(line.first().x(), size.height()));
                painter->setPen(Qt::NoPen);
                painter->setBrush(st.areaColor);
                painter->drawPolygon(area);
            }
            QPen pen(st.color, st.width);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            if (line.size() > 1)
                painter->drawPolyline(line);
            // A single point makes no line, so it gets a dot even when dots are off. At width 2
            // the radius is 3.
            if (st.showDots || line.size() == 1) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(st.color);
                for (const QPointF &p : line)
                    painter->drawEllipse(p, st.width + 1, st.width + 1);
            }
        }
        // Touch indicator: a line down from each touched point and a dot on it.
        for (const Touch &t : m_touched) {
            const QPointF p = linechart::toPixel(m_target[t.series][t.index], m_targetRange, size);
            const QColor c = m_settings[t.series].color;
            painter->setPen(QPen(c, 2));
            painter->drawLine(p, QPointF(p.x(), size.height()));
            painter->setPen(QPen(Qt::white, 1.5));
            painter->setBrush(c);
            painter->drawEllipse(p, 4, 4);
        }
    }
    if (m_showBorder) {
        painter->setPen(QPen(m_borderColor, m_borderWidth));
        painter->setBrush(Qt::NoBrush);
        // A pen is centred on the outline, so the rectangle is inset by half its width to keep the
        // border inside the item: width 4 starts at 2 and is 4 shorter each way.
        const qreal h = m_borderWidth / 2;
        painter->drawRect(QRectF(h, h, size.width() - m_borderWidth, size.height() - m_borderWidth));
    }
}

/*
 * Takes frames from a source, lets one through at a time to a worker that crops, decodes and
 * filters it, and reports the result back on the controller. The view size and scan window are
 * copied when an analysis begins, so a later change affects the next one only. Busy and done flags
 * decide which frames are dropped and whether a finished analysis may still report.
 */
#include "qr_scanner_controller.h"

#include "corvane/async/detached.h"
#include "corvane/timer/corvane_clock.h"
#include "qr_frame_source.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

QrScannerController::QrScannerController(QObject *parent) : QObject(parent) {}

QrScannerController::~QrScannerController() = default;

void QrScannerController::setSource(QrFrameSource *source)
{
    if (source == m_source)
        return;
    // Read before the swap, so that a new source carries on if the old one was running. The old
    // one is disconnected before it is stopped, which keeps its last running change from being
    // relayed.
    const bool wasRunning = isRunning();
    if (m_source) {
        disconnect(m_frames);
        disconnect(m_running);
        m_source->stop();
    }
    m_source = source;
    if (m_source) {
        m_frames = connect(m_source, &QrFrameSource::frame, this, &QrScannerController::onFrame);
        m_running = connect(m_source, &QrFrameSource::runningChanged, this, &QrScannerController::runningChanged);
        if (wasRunning)
            m_source->start();
    }
    emit sourceChanged();
    emit runningChanged();
}

void QrScannerController::setViewSize(const QSizeF &size)
{
    if (size == m_viewSize)
        return;
    m_viewSize = size;
    emit geometryChanged();
}

void QrScannerController::setScanWindow(const QRectF &window)
{
    if (window == m_scanWindow)
        return;
    m_scanWindow = window;
    emit geometryChanged();
}

void QrScannerController::setStopAfterFirstScan(bool stop)
{
    if (stop == m_stopAfterFirst)
        return;
    m_stopAfterFirst = stop;
    emit stopAfterFirstScanChanged();
}

bool QrScannerController::isRunning() const
{
    return m_source && m_source->isRunning();
}

void QrScannerController::start()
{
    // Starting again lifts the block left by a first scan in stop-after-first mode.
    m_done = false;
    if (m_source)
        m_source->start();
}

void QrScannerController::stop()
{
    if (m_source)
        m_source->stop();
}

void QrScannerController::onFrame(const QrFrame &frame)
{
    if (m_busy || m_done || !isRunning())
        return;
    const qint64 now = CorvaneClock::instance()->nowMs();
    // The first frame passes whatever the clock reads. After an analysis begun at 1000 ms, a frame
    // at 1249 is dropped and one at 1250 is taken.
    if (m_analysedOnce && now - m_lastAnalysisMs < kIntervalMs)
        return;
    m_analysedOnce = true;
    m_lastAnalysisMs = now;
    m_busy = true;
    corvane::async::runDetached(analyse(frame, m_viewSize, m_scanWindow),
                                corvane::async::logErrorSink(QStringLiteral("QR scanner: ")));
}

QCoro::Task<> QrScannerController::analyse(QrFrame frame, QSizeF viewSize, QRectF window)
{
    // The controller can be destroyed while the worker runs, so this pointer is checked before
    // members are touched after the wait. The worker itself uses only copies.
    QPointer<QrScannerController> self(this);
    std::vector<DecodedQr> codes;
    try {
        // The frame is made into an image on the worker. The future is named: a temporary
        // inside the co_await expression is released twice by GCC 12.
        QFuture<std::vector<DecodedQr>> decoded = QtConcurrent::run(
            [frame, viewSize, window] { return codesInWindow(frame.toImage(), viewSize, window); });
        codes = co_await decoded;
    } catch (...) {
        // Without this reset, one failed analysis would block every later frame.
        if (self)
            self->m_busy = false;
        throw;
    }
    if (!self)
        co_return;
    m_busy = false;
    emit analysed(int(codes.size()));
    // Stopped, or already acted, while the worker ran: report nothing.
    if (m_done || !isRunning() || codes.empty() || !codes.front().hasText)
        co_return;
    const QString text = codes.front().text;
    if (m_stopAfterFirst) {
        // Done is set and the source stopped before the text goes out, so a handler sees the
        // finished state and may call start() again.
        m_done = true;
        stop();
    }
    emit scan(text);
}

std::vector<DecodedQr> QrScannerController::codesInWindow(const QImage &frame, const QSizeF &viewSize,
                                                          const QRectF &window)
{
    if (frame.isNull())
        return {};
    // The picture covers the view, centred: scale to the larger ratio and crop the overhang.
    const QSizeF view = viewSize.isEmpty() ? QSizeF(frame.size()) : viewSize;
    // A 640x480 frame in a 300x300 view gives max(0.469, 0.625) = 0.625; the picture becomes
    // 400x300 and the offset (-50, 0).
    const qreal scale = std::max(view.width() / frame.width(), view.height() / frame.height());
    const QPointF offset((view.width() - frame.width() * scale) / 2, (view.height() - frame.height() * scale) / 2);
    const QRectF area = window.isEmpty() ? QRectF(QPointF(0, 0), view) : window;

    // Only the part of the picture under the window is read.
    const QRectF inFrame((area.x() - offset.x()) / scale, (area.y() - offset.y()) / scale, area.width() / scale,
                         area.height() / scale);
    // Rounded outwards to whole pixels, then limited to the frame. In that example, a 100x100
    // window at (100, 100) reads 160x160 pixels from (240, 160).
    const QRect crop = inFrame.toAlignedRect().intersected(frame.rect());
    if (crop.isEmpty())
        return {};
    std::vector<DecodedQr> inside;
    // One view unit of slack on each side keeps codes whose corners fall slightly past the edge.
    const QRectF tolerant = area.adjusted(-1, -1, 1, 1);
    for (DecodedQr &code : decodeQrCodes(frame.copy(crop))) {
        QPolygonF corners;
        // Corners are relative to the crop, so its origin is added before scaling: crop corner (0,
        // 0) above returns to (100, 100).
        for (const QPointF &p : code.corners)
            corners.append((p + crop.topLeft()) * scale + offset);
        if (!tolerant.contains(corners.boundingRect()))
            continue;
        code.corners = corners;
        inside.push_back(std::move(code));
    }
    return inside;
}

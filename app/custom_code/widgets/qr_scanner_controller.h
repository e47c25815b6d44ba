#pragma once

#include "qr_decoder.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class QrFrame;
class QrFrameSource;

// Reads QR codes from a frame source: at most one analysis every 250 ms, only codes lying wholly
// inside the scan window (in view coordinates, the picture covering the view and cropped), and
// reports the text of the first such code. Only the frames analysed are made into images, on the
// worker that decodes them; frames that arrive meanwhile are dropped.
class QrScannerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QrFrameSource *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QSizeF viewSize READ viewSize WRITE setViewSize NOTIFY geometryChanged)
    Q_PROPERTY(QRectF scanWindow READ scanWindow WRITE setScanWindow NOTIFY geometryChanged)
    // When set, the first text is reported and the source is stopped: nothing is reported after it.
    Q_PROPERTY(bool stopAfterFirstScan READ stopAfterFirstScan WRITE setStopAfterFirstScan NOTIFY stopAfterFirstScanChanged)
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)

public:
    static constexpr int kIntervalMs = 250;

    explicit QrScannerController(QObject *parent = nullptr);
    ~QrScannerController() override;

    QrFrameSource *source() const { return m_source; }
    void setSource(QrFrameSource *source);
    QSizeF viewSize() const { return m_viewSize; }
    void setViewSize(const QSizeF &size);
    QRectF scanWindow() const { return m_scanWindow; }
    void setScanWindow(const QRectF &window);
    bool stopAfterFirstScan() const { return m_stopAfterFirst; }
    void setStopAfterFirstScan(bool stop);
    bool isRunning() const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();

    // The codes of `frame` inside `window`, for a picture covering a view of `viewSize`; corners
    // come back in view coordinates.
    static std::vector<DecodedQr> codesInWindow(const QImage &frame, const QSizeF &viewSize, const QRectF &window);

signals:
    void scan(const QString &text);
    // Once per analysed frame, with the number of codes found inside the window (tests, diagnostics).
    void analysed(int codes);
    void sourceChanged();
    void geometryChanged();
    void stopAfterFirstScanChanged();
    void runningChanged();

private:
    void onFrame(const QrFrame &frame);
    QCoro::Task<> analyse(QrFrame frame, QSizeF viewSize, QRectF window);

    QPointer<QrFrameSource> m_source;
    QSizeF m_viewSize;
    QRectF m_scanWindow;
    bool m_stopAfterFirst = false;
    bool m_busy = false;
    bool m_done = false;
    qint64 m_lastAnalysisMs = 0;
    bool m_analysedOnce = false;
    QMetaObject::Connection m_frames;
    QMetaObject::Connection m_running;
};

/*
 * Delivers pictures to whoever listens to `frame`, whether pushed in by a caller, shown by a video
 * sink or taken by a camera. The sources share one running flag and one message, and frames pass
 * only while the flag is set. The camera source builds its capture objects on each start, routes
 * their sink through the sink source it extends, and tears them down on stop.
 */
#include "qr_frame_source.h"

#include <QCamera>
#include <QCoreApplication>
#include <QThread>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

QImage QrFrame::toImage() const
{
    // Without a valid video frame the stored image is returned uncounted; it is null for a
    // default-built frame.
    if (!m_video.isValid())
        return m_image;
    ++s_conversions;
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        ++s_uiConversions;
    return m_video.toImage();
}

void QrFrameSource::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    emit runningChanged();
}

void QrFrameSource::setMessage(const QString &message)
{
    if (message == m_message)
        return;
    m_message = message;
    emit messageChanged();
}

bool ImageFrameSource::push(const QImage &image)
{
    if (!isRunning())
        return false;
    emit frame(QrFrame(image));
    return true;
}

void VideoSinkFrameSource::setSink(QVideoSink *sink)
{
    // Dropping the old connection first keeps one sink feeding at a time; a null sink leaves none.
    disconnect(m_frames);
    if (sink)
        m_frames = connect(sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &f) {
            if (isRunning() && f.isValid())
                emit frame(QrFrame(f));
        });
}

// Members are destroyed in reverse order, so the session goes before the sink and camera it points
// to.
struct CameraFrameSource::Camera
{
    QCamera camera;
    QVideoSink sink; // used when no video output shows the picture
    QMediaCaptureSession session;
};

CameraFrameSource::CameraFrameSource(QObject *parent) : VideoSinkFrameSource(parent) {}

CameraFrameSource::~CameraFrameSource() = default;

QString CameraFrameSource::noCameraMessage()
{
    return tr("No camera was found on this device.");
}

void CameraFrameSource::setVideoOutput(QObject *output)
{
    if (output == m_videoOutput)
        return;
    m_videoOutput = output;
    emit videoOutputChanged();
    // The output is attached only while starting, so a running camera is restarted to pick up the
    // change.
    if (isRunning()) {
        stop();
        start();
    }
}

void CameraFrameSource::start()
{
    if (isRunning())
        return;
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    if (inputs.isEmpty()) {
        setMessage(noCameraMessage());
        return;
    }
    QCameraDevice device = inputs.constFirst();
    for (const QCameraDevice &d : inputs)
        if (d.position() == QCameraDevice::BackFace) {
            device = d;
            break;
        }
    m_camera = std::make_unique<Camera>();
    m_camera->camera.setCameraDevice(device);
    m_camera->session.setCamera(&m_camera->camera);
    QVideoSink *sink = nullptr;
    if (m_videoOutput) {
        m_camera->session.setVideoOutput(m_videoOutput);
        sink = m_camera->session.videoSink();
    } else {
        sink = &m_camera->sink;
        m_camera->session.setVideoSink(sink);
    }
    setSink(sink);
    connect(&m_camera->camera, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString &text) {
        if (error == QCamera::NoError)
            return;
        setMessage(text.isEmpty() ? tr("The camera could not be started.") : text);
        // Not from inside the camera's own signal: stopping releases it.
        QMetaObject::invokeMethod(this, &CameraFrameSource::stop, Qt::QueuedConnection);
    });
    // Cleared before the camera starts, so that an error raised during the start keeps its
    // message. The stop queued by such an error runs after the running flag is set below, and so
    // still ends the run.
    setMessage(QString());
    m_camera->camera.start();
    VideoSinkFrameSource::start();
}

void CameraFrameSource::stop()
{
    // Frames are cut off before the camera objects go, since the sink may belong to them.
    setSink(nullptr);
    if (m_camera) {
        m_camera->camera.stop();
        m_camera.reset();
    }
    VideoSinkFrameSource::stop();
}

#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QVideoFrame>
#include <QtQml/qqmlregistration.h>

#include <atomic>

class QVideoSink;

// A picture from a source, made into an image only when read. A camera hands over frames many
// times a second and the scanner reads a few of them, on a worker: converting every frame on the
// UI thread would cost far more than the reading.
class QrFrame
{
public:
    QrFrame() = default;
    explicit QrFrame(QImage image) : m_image(std::move(image)) {}
    explicit QrFrame(QVideoFrame frame) : m_video(std::move(frame)) {}

    // Safe on any thread.
    QImage toImage() const;

    // How many camera frames were made into images, and how many of those on the UI thread
    // (diagnostics, tests).
    static int videoConversions() { return s_conversions.load(); }
    static int videoConversionsOnUiThread() { return s_uiConversions.load(); }

private:
    QImage m_image;
    QVideoFrame m_video;
    static inline std::atomic<int> s_conversions{0};
    static inline std::atomic<int> s_uiConversions{0};
};
Q_DECLARE_METATYPE(QrFrame)

// Where the scanner's pictures come from. A source delivers frames on the UI thread while it runs,
// unconverted; one that cannot run says why in `message` and delivers nothing.
class QrFrameSource : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("An interface")
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    using QObject::QObject;

    virtual void start() = 0;
    virtual void stop() = 0;
    bool isRunning() const { return m_running; }
    QString message() const { return m_message; }

signals:
    void frame(const QrFrame &frame);
    void runningChanged();
    void messageChanged();

protected:
    void setRunning(bool running);
    void setMessage(const QString &message);

private:
    bool m_running = false;
    QString m_message;
};

// Frames handed in by the caller: pictures of codes in tests, and a stand-in wherever no camera
// should be opened.
class ImageFrameSource : public QrFrameSource
{
    Q_OBJECT
    QML_ELEMENT

public:
    using QrFrameSource::QrFrameSource;

    void start() override { setRunning(true); }
    void stop() override { setRunning(false); }
    // Delivers `image` when running; answers whether it was delivered.
    Q_INVOKABLE bool push(const QImage &image);
};

// The frames a video sink shows, while running.
class VideoSinkFrameSource : public QrFrameSource
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Fed by a video sink")

public:
    using QrFrameSource::QrFrameSource;

    void start() override { setRunning(true); }
    void stop() override { setRunning(false); }
    // Frames of `sink` are delivered from now on (none when null).
    void setSink(QVideoSink *sink);

private:
    QMetaObject::Connection m_frames;
};

// The rear camera (else the first one) through Qt Multimedia. Frames come from the sink of the
// video output that shows the picture; without a camera the message says so.
class CameraFrameSource : public VideoSinkFrameSource
{
    Q_OBJECT
    QML_ELEMENT
    // The VideoOutput item that shows the camera picture.
    Q_PROPERTY(QObject *videoOutput READ videoOutput WRITE setVideoOutput NOTIFY videoOutputChanged)

public:
    explicit CameraFrameSource(QObject *parent = nullptr);
    ~CameraFrameSource() override;

    static QString noCameraMessage();

    QObject *videoOutput() const { return m_videoOutput; }
    void setVideoOutput(QObject *output);

    void start() override;
    void stop() override;

signals:
    void videoOutputChanged();

private:
    struct Camera;
    std::unique_ptr<Camera> m_camera;
    QPointer<QObject> m_videoOutput;
};

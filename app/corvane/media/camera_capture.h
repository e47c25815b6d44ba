#pragma once

#include "platform/file_picker.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

// The camera behind the picture preview: the real one through Qt Multimedia, a stand-in in tests.
class CameraDevice : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // Starts the camera, showing its picture in `videoOutput` (a VideoOutput item, may be null).
    virtual void start(QObject *videoOutput) = 0;
    virtual void stop() = 0;
    // Takes a still once ready: `captured` or `captureFailed` follows.
    virtual void capture() = 0;

signals:
    void readyChanged(bool ready);
    void captured(const QImage &image);
    // One still was not taken; the camera still runs.
    void captureFailed(const QString &message);
    // The camera itself failed: no still can be taken.
    void failed(const QString &message);
};

// What the camera preview shows and does: the live picture, a message when the camera fails, and
// the still taken (JPEG), which closes the preview.
class CameraCaptureModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by takeCameraPicture")
    Q_PROPERTY(bool ready READ isReady NOTIFY changed)
    Q_PROPERTY(bool busy READ isBusy NOTIFY changed)
    Q_PROPERTY(bool canTake READ canTake NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)

public:
    explicit CameraCaptureModel(std::unique_ptr<CameraDevice> device, QObject *parent = nullptr);
    ~CameraCaptureModel() override;

    bool isReady() const { return m_ready; }
    bool isBusy() const { return m_busy; }
    // "Take picture" works: the camera runs and is ready, no still is on its way, and the camera
    // has not failed (a still that failed leaves its message, and the next try clears it).
    bool canTake() const { return m_running && m_ready && !m_busy && !m_broken; }
    QString message() const { return m_message; }
    QByteArray picture() const { return m_picture; }

    Q_INVOKABLE void start(QObject *videoOutput);
    Q_INVOKABLE void stop();
    Q_INVOKABLE void capture();

signals:
    void changed();
    // The still is taken: the preview closes.
    void pictureTaken();

private:
    std::unique_ptr<CameraDevice> m_device;
    bool m_ready = false;
    bool m_busy = false;
    bool m_running = false;
    bool m_broken = false;
    QString m_message;
    QByteArray m_picture;
};

// Shows the camera preview as a dialog; the picture taken, or nothing when the user cancels or
// dismisses it. Throws FilePickerError when the device has no camera.
QCoro::Task<std::optional<pelko::platform::PickedFile>> takeCameraPicture();

// Where takeCameraPicture gets its camera; null for "no camera". Tests put a stand-in here; an
// empty factory restores the real camera.
using CameraDeviceFactory = std::function<std::unique_ptr<CameraDevice>()>;
void setCameraDeviceFactory(CameraDeviceFactory factory);

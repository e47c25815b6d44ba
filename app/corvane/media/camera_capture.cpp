/*
 * Lets the user take a picture in a preview dialog and returns it as JPEG bytes. A device object
 * hides Qt Multimedia behind signals, the model turns those signals into the flags and message the
 * dialog shows, and a coroutine opens the dialog, waits for it to close and reads the picture from
 * the model. The coroutine owns the model and the model owns the device, so both live until the
 * dialog has answered.
 */
#include "camera_capture.h"

#include "corvane/nav/router.h"

#include <QBuffer>
#include <QCamera>
#include <QCameraDevice>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>

using pelko::platform::FilePickerError;
using pelko::platform::PickedFile;

namespace {

// The rear camera (else the first one) with a still capture.
class QtCameraDevice : public CameraDevice
{
public:
    explicit QtCameraDevice(const QCameraDevice &device) : m_camera(device)
    {
        m_session.setCamera(&m_camera);
        m_session.setImageCapture(&m_capture);
        connect(&m_capture, &QImageCapture::readyForCaptureChanged, this, &CameraDevice::readyChanged);
        connect(&m_capture, &QImageCapture::imageCaptured, this,
                [this](int, const QImage &image) { emit captured(image); });
        // An empty text is replaced so that the preview has something to show.
        connect(&m_capture, &QImageCapture::errorOccurred, this, [this](int, QImageCapture::Error, const QString &text) {
            emit captureFailed(text.isEmpty() ? QStringLiteral("The camera took no picture.") : text);
        });
        connect(&m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString &text) {
            if (error != QCamera::NoError)
                emit failed(text.isEmpty() ? QStringLiteral("The camera could not be started.") : text);
        });
    }
    void start(QObject *videoOutput) override
    {
        m_session.setVideoOutput(videoOutput);
        m_camera.start();
    }
    void stop() override { m_camera.stop(); }
    void capture() override { m_capture.capture(); }

private:
    // Members are destroyed in reverse order, so the session, declared last, goes before the
    // camera and capture it points to.
    QCamera m_camera;
    QImageCapture m_capture;
    QMediaCaptureSession m_session;
};

// Picks the first back-facing camera, or the first input when none faces back: front then back
// gives the back one, front alone gives the front one. Null means there is no input.
std::unique_ptr<CameraDevice> realCamera()
{
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    if (inputs.isEmpty())
        return nullptr;
    QCameraDevice device = inputs.constFirst();
    for (const QCameraDevice &d : inputs)
        if (d.position() == QCameraDevice::BackFace) {
            device = d;
            break;
        }
    return std::make_unique<QtCameraDevice>(device);
}

// The static is created on first use and starts empty, which takeCameraPicture takes as a request
// for the real camera.
CameraDeviceFactory &deviceFactory()
{
    static CameraDeviceFactory factory;
    return factory;
}

} // namespace

void setCameraDeviceFactory(CameraDeviceFactory factory)
{
    deviceFactory() = std::move(factory);
}

CameraCaptureModel::CameraCaptureModel(std::unique_ptr<CameraDevice> device, QObject *parent)
    : QObject(parent), m_device(std::move(device))
{
    connect(m_device.get(), &CameraDevice::readyChanged, this, [this](bool ready) {
        m_ready = ready;
        emit changed();
    });
    connect(m_device.get(), &CameraDevice::captureFailed, this, [this](const QString &message) {
        m_busy = false;
        m_message = message;
        emit changed();
    });
    connect(m_device.get(), &CameraDevice::failed, this, [this](const QString &message) {
        m_busy = false;
        // Nothing in this class resets this flag, so canTake stays false for the rest of the
        // model's life.
        m_broken = true;
        m_message = message;
        emit changed();
    });
    connect(m_device.get(), &CameraDevice::captured, this, [this](const QImage &image) {
        // A still that arrives with no capture pending, for example after a failure cleared the
        // flag, must not overwrite the picture.
        if (!m_busy)
            return;
        m_busy = false;
        QBuffer buffer(&m_picture);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        // The camera stops before the dialog is told to close. The later stop calls then return
        // early because m_running is already false.
        stop();
        emit changed();
        emit pictureTaken();
    });
}

CameraCaptureModel::~CameraCaptureModel()
{
    // Runs while m_device still exists, since members are destroyed after the destructor body.
    stop();
}

void CameraCaptureModel::start(QObject *videoOutput)
{
    if (m_running)
        return;
    // Set before the device starts, so a readiness signal sent during the start already finds the
    // model running.
    m_running = true;
    m_device->start(videoOutput);
}

void CameraCaptureModel::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_device->stop();
}

void CameraCaptureModel::capture()
{
    if (!canTake())
        return;
    // Set before the device is asked, so an answer delivered inside the call can clear it again.
    // Setting it afterwards would leave the model busy.
    m_busy = true;
    m_message.clear();
    emit changed();
    m_device->capture();
}

QCoro::Task<std::optional<PickedFile>> takeCameraPicture()
{
    const CameraDeviceFactory &factory = deviceFactory();
    std::unique_ptr<CameraDevice> device = factory ? factory() : realCamera();
    if (!device)
        throw FilePickerError(QStringLiteral("No camera was found on this device."));
    // Held in the coroutine across the wait because the dialog receives a bare pointer to it.
    auto model = std::make_unique<CameraCaptureModel>(std::move(device));
    CVPending *pending = CVRouter::instance()->showDialog(
        cvQmlUrl(QStringLiteral("corvane/media/CameraCaptureDialog.qml")),
        {{QStringLiteral("model"), QVariant::fromValue(model.get())}});
    const std::optional<QVariant> closed = co_await CVPending::wait(pending);
    // Needed for a dialog closed without a picture, where the camera is still running.
    model->stop();
    // Cancelled or dismissed: nothing, even when a still had come in meanwhile.
    if (!closed || !closed->toBool() || model->picture().isEmpty())
        co_return std::nullopt;
    co_return PickedFile{QStringLiteral("camera.jpg"), model->picture()};
}

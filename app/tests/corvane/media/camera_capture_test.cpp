// The camera source of the picture picker: a preview with "Take picture" and "Cancel", through the
// real picker, router and dialog, with a stand-in camera.

#include "ui_harness.h"

#include "corvane/media/camera_capture.h"
#include "corvane/media/media_picking.h"
#include "corvane/nav/router.h"
#include "platform/file_picker.h"

#include "../../test_support.h"

#include <QCoro/QCoroTask>
#include <QCameraDevice>
#include <QMediaDevices>

#include <gtest/gtest.h>

#include <memory>

using pelko::platform::DialogFilePicker;
using pelko::platform::FilePicker;
using pelko::platform::FilePickerError;

namespace {

// What the test sees of the camera after the preview has released it.
struct CameraLog
{
    bool running = false;
    bool hadOutput = false;
    int captures = 0;
    int capturesToFail = 0;
};

// Becomes ready when the test says so; a capture answers with a red still.
class FakeCamera : public CameraDevice
{
public:
    explicit FakeCamera(std::shared_ptr<CameraLog> log) : m_log(std::move(log)) {}
    void start(QObject *videoOutput) override
    {
        m_log->running = true;
        m_log->hadOutput = videoOutput != nullptr;
    }
    void stop() override { m_log->running = false; }
    void capture() override
    {
        ++m_log->captures;
        if (m_log->capturesToFail > 0) {
            --m_log->capturesToFail;
            emit captureFailed(QStringLiteral("The camera took no picture."));
            return;
        }
        QImage still(64, 48, QImage::Format_RGB32);
        still.fill(Qt::red);
        emit captured(still);
    }

private:
    std::shared_ptr<CameraLog> m_log;
};

class CameraPreview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setCameraDeviceFactory([this]() -> std::unique_ptr<CameraDevice> {
            log = std::make_shared<CameraLog>();
            auto device = std::make_unique<FakeCamera>(log);
            camera = device.get();
            return device;
        });
        picker.setCamera(takeCameraPicture);
        FilePicker::install(&picker);
        ASSERT_TRUE(ui.mountRoute(QStringLiteral("Settings")));
    }
    void TearDown() override
    {
        setCameraDeviceFactory({});
        FilePicker::install(nullptr);
    }
    // Opens the camera source as a screen does and waits for the preview.
    QCoro::Task<std::optional<QList<SelectedFile>>> openCamera()
    {
        auto task = selectMedia(MediaSource::camera);
        EXPECT_TRUE(ui.waitFor(QStringLiteral("cameraPreview"), 5000));
        return task;
    }

    UiHarness ui;
    DialogFilePicker picker{nullptr};
    std::shared_ptr<CameraLog> log;
    QPointer<CameraDevice> camera;
};

TEST_F(CameraPreview, CancellingOrDismissingGivesNothingAndReleasesTheCamera)
{
    auto cancelled = openCamera();
    EXPECT_TRUE(log->running);
    EXPECT_TRUE(log->hadOutput) << "the live picture is shown";
    emit camera->readyChanged(true);
    ui.processEvents();
    ASSERT_TRUE(ui.click(QStringLiteral("cameraCancel")));
    EXPECT_FALSE(pelko::test::await(std::move(cancelled)));
    EXPECT_FALSE(log->running);
    EXPECT_EQ(log->captures, 0);
    EXPECT_TRUE(ui.settleGone(QStringLiteral("cameraPreview"), 5000));

    // Dismissed another way (a tap outside, the back key).
    auto dismissed = openCamera();
    auto *router = CVRouter::instance();
    ASSERT_EQ(router->topKind(), CVRouter::Dialog);
    router->closeEntry(router->data(router->index(router->rowCount() - 1), CVRouter::EntryIdRole).toInt(), std::nullopt);
    EXPECT_FALSE(pelko::test::await(std::move(dismissed)));
    EXPECT_FALSE(log->running);
}

TEST_F(CameraPreview, TakePictureWaitsForTheCameraAndGivesTheStill)
{
    auto taken = openCamera();
    EXPECT_FALSE(ui.actionEnabled(QStringLiteral("cameraTake"))) << "not before the camera is ready";
    emit camera->readyChanged(true);
    ui.processEvents();
    EXPECT_TRUE(ui.actionEnabled(QStringLiteral("cameraTake")));
    ui.shots("PELKO_CAMERA_SHOTS", QStringLiteral("camera-preview"));
    ASSERT_TRUE(ui.click(QStringLiteral("cameraTake")));
    const auto files = pelko::test::await(std::move(taken));
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 1);
    EXPECT_TRUE(files->front().storagePath.endsWith(QStringLiteral(".jpg")));
    EXPECT_TRUE(files->front().bytes.startsWith("\xFF\xD8")) << "a JPEG";
    EXPECT_EQ(log->captures, 1);
    EXPECT_FALSE(log->running);
}

TEST_F(CameraPreview, AFailingCameraSaysWhyAndOnlyCancelRemains)
{
    auto failed = openCamera();
    emit camera->readyChanged(true);
    emit camera->failed(QStringLiteral("The camera could not be started."));
    ui.processEvents();
    EXPECT_EQ(ui.text(QStringLiteral("cameraMessage")), QStringLiteral("The camera could not be started."));
    EXPECT_FALSE(ui.actionEnabled(QStringLiteral("cameraTake")));
    ui.shots("PELKO_CAMERA_SHOTS", QStringLiteral("camera-failed"));
    ASSERT_TRUE(ui.click(QStringLiteral("cameraCancel")));
    EXPECT_FALSE(pelko::test::await(std::move(failed)));
}

TEST_F(CameraPreview, AStillThatFailsSaysSoAndTakePictureWorksAgain)
{
    auto taken = openCamera();
    log->capturesToFail = 1;
    emit camera->readyChanged(true);
    ui.processEvents();
    ASSERT_TRUE(ui.click(QStringLiteral("cameraTake")));
    EXPECT_EQ(ui.text(QStringLiteral("cameraMessage")), QStringLiteral("The camera took no picture."));
    ASSERT_TRUE(ui.actionEnabled(QStringLiteral("cameraTake"))) << "one failed still does not end the camera";
    ASSERT_TRUE(ui.click(QStringLiteral("cameraTake")));
    const auto files = pelko::test::await(std::move(taken));
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 1);
    EXPECT_EQ(log->captures, 2);
}

// On a phone-sized window the preview and its buttons stay inside the window.
TEST_F(CameraPreview, ThePreviewFitsAPhoneWindow)
{
    ui.window()->resize(390, 844);
    ui.processEvents();
    auto shown = openCamera();
    emit camera->readyChanged(true);
    ui.processEvents();
    const QRectF window(0, 0, 390, 844);
    for (const char *name : {"cameraPreview", "cameraCancel", "cameraTake"}) {
        QQuickItem *item = ui.find(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        EXPECT_TRUE(window.contains(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())))) << name;
    }
    ui.shots("PELKO_CAMERA_SHOTS", QStringLiteral("camera-preview"));
    ASSERT_TRUE(ui.click(QStringLiteral("cameraCancel")));
    EXPECT_FALSE(pelko::test::await(std::move(shown)));
}

// The real camera: without one the pick fails with a message before any preview opens.
TEST_F(CameraPreview, WithoutACameraThePickFails)
{
    if (!QMediaDevices::videoInputs().isEmpty())
        GTEST_SKIP() << "this machine has a camera";
    setCameraDeviceFactory({});
    EXPECT_THROW(pelko::test::await(selectMedia(MediaSource::camera)), FilePickerError);
    EXPECT_EQ(ui.find(QStringLiteral("cameraPreview")), nullptr);
}

} // namespace

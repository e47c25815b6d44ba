#include "../../test_support.h"

#include "corvane/timer/corvane_clock.h"
#include "custom_code/widgets/qr_code.h"
#include "custom_code/widgets/qr_frame_source.h"
#include "custom_code/widgets/qr_scanner_controller.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <cstring>

#include <gtest/gtest.h>

namespace {

// A camera picture of `size` with the QR card of `data` drawn at `where` (top-left).
QImage frameWithCode(const QSize &size, const QString &data, const QPoint &where, int side = 180)
{
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(QColor(90, 90, 90));
    QPainter p(&frame);
    p.drawImage(where, renderQrCard(QSizeF(side, side), data));
    return frame;
}

// The picture as a camera's video sink hands it over.
QVideoFrame videoFrameOf(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QVideoFrame frame(QVideoFrameFormat(argb.size(), QVideoFrameFormat::Format_BGRA8888));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    for (int y = 0; y < argb.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), argb.constScanLine(y), size_t(argb.width()) * 4);
    frame.unmap();
    return frame;
}

class ScannerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CorvaneClock::useManualTime(true);
        controller.setSource(&source);
        controller.setViewSize(QSizeF(390, 844));
        controller.setScanWindow(QRectF(95, 322, 200, 200));
        controller.start();
    }
    void TearDown() override { CorvaneClock::useManualTime(false); }

    // Pushes `frame` and waits until the worker has analysed it; answers the codes found.
    int analyse(const QImage &frame)
    {
        QSignalSpy analysed(&controller, &QrScannerController::analysed);
        if (!source.push(frame))
            return -1;
        // A quick worker may have answered before push() returned. The wait counts polls, so a
        // loaded machine's slow decode is waited for too.
        if (!pelko::test::waitUntil([&] { return !analysed.isEmpty(); }, 30000))
            return -2;
        return analysed.first().first().toInt();
    }

    // A frame the size of the view with the code centred in the window.
    QImage centred(const QString &data) { return frameWithCode(QSize(390, 844), data, QPoint(105, 332)); }

    ImageFrameSource source;
    QrScannerController controller;
};

TEST_F(ScannerTest, HolderThatStopsAfterTheFirstScanIsCalledOnce)
{
    controller.setStopAfterFirstScan(true);
    QStringList texts;
    QObject::connect(&controller, &QrScannerController::scan, [&](const QString &t) { texts.append(t); });

    ASSERT_EQ(analyse(centred(QStringLiteral("bitcoin:bc1qfirst"))), 1);
    EXPECT_EQ(texts, QStringList{QStringLiteral("bitcoin:bc1qfirst")});
    EXPECT_FALSE(source.isRunning()) << "the source is stopped once the holder has its text";

    CorvaneClock::instance()->advance(300);
    EXPECT_FALSE(source.push(centred(QStringLiteral("bitcoin:bc1qsecond"))));
    pelko::test::spin(50);
    EXPECT_EQ(texts.size(), 1);
}

TEST_F(ScannerTest, DetectionsKeepComingAtMostOnePer250Ms)
{
    QStringList texts;
    QObject::connect(&controller, &QrScannerController::scan, [&](const QString &t) { texts.append(t); });
    QSignalSpy analysed(&controller, &QrScannerController::analysed);

    ASSERT_EQ(analyse(centred(QStringLiteral("one"))), 1);
    CorvaneClock::instance()->advance(100);
    source.push(centred(QStringLiteral("too soon")));
    pelko::test::spin(100);
    CorvaneClock::instance()->advance(150);
    ASSERT_EQ(analyse(centred(QStringLiteral("two"))), 1);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(analysed.size(), 2);
}

TEST_F(ScannerTest, CodesOutsideTheWindowOrWithoutTextRunNothing)
{
    QStringList texts;
    QObject::connect(&controller, &QrScannerController::scan, [&](const QString &t) { texts.append(t); });

    // Wholly outside, then straddling the window's edge.
    EXPECT_EQ(analyse(frameWithCode(QSize(390, 844), QStringLiteral("outside"), QPoint(10, 20))), 0);
    CorvaneClock::instance()->advance(250);
    EXPECT_EQ(analyse(frameWithCode(QSize(390, 844), QStringLiteral("edge"), QPoint(190, 332))), 0);
    CorvaneClock::instance()->advance(250);
    // An empty code inside the window is found but carries no text.
    EXPECT_EQ(analyse(centred(QString())), 1);
    EXPECT_TRUE(texts.isEmpty());
}

// The picture covers the view: a 1280 x 720 frame in a 390 x 844 view is scaled up and cropped at
// the sides, so a code at the frame's centre lands in the window.
TEST(ScannerGeometry, CoverMappingFindsCodesInTheWindowOnly)
{
    const QImage frame = frameWithCode(QSize(1280, 720), QStringLiteral("centre"), QPoint(590, 310), 100);
    const QRectF window(95, 322, 200, 200);
    const auto inside = QrScannerController::codesInWindow(frame, QSizeF(390, 844), window);
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside.front().text, QStringLiteral("centre"));
    EXPECT_TRUE(window.contains(inside.front().corners.boundingRect()));
    const auto moved = QrScannerController::codesInWindow(frame, QSizeF(390, 844), window.translated(0, 250));
    EXPECT_TRUE(moved.empty());
}

TEST(ScannerView, WindowIsRecentredWhenTheSpaceChanges)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Pelko\nItem { width: 390; height: 844\n"
                      "  property alias scanner: s\n"
                      "  QrScannerWebMac { id: s; frameSource: ImageFrameSource {} } }",
                      QUrl(QStringLiteral("qrc:/test/Scanner.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *scanner = root->property("scanner").value<QQuickItem *>();
    ASSERT_TRUE(scanner);
    auto *overlay = scanner->findChild<QObject *>(QStringLiteral("scannerOverlay"));
    auto *controller = scanner->property("controller").value<QrScannerController *>();
    ASSERT_TRUE(overlay && controller);
    EXPECT_EQ(controller->scanWindow(), QRectF(95, 322, 200, 200));
    EXPECT_EQ(overlay->property("scanWindow").toRectF(), QRectF(95, 322, 200, 200));
    EXPECT_TRUE(controller->isRunning());

    root->setProperty("width", 1280);
    root->setProperty("height", 800);
    EXPECT_EQ(controller->scanWindow(), QRectF(540, 300, 200, 200));
    EXPECT_EQ(controller->viewSize(), QSizeF(1280, 800));
    EXPECT_EQ(overlay->property("scanWindow").toRectF(), QRectF(540, 300, 200, 200));
}

// Two seconds of a 30 fps camera: only the frames the scanner analyses (at most 4 a second) are made
// into images, and never on the UI thread.
TEST(CameraFrames, OnlyAnalysedFramesAreConvertedAndOffTheUiThread)
{
    CorvaneClock::useManualTime(true);
    QVideoSink sink;
    VideoSinkFrameSource source;
    source.setSink(&sink);
    QrScannerController controller;
    controller.setSource(&source);
    controller.setViewSize(QSizeF(390, 844));
    controller.setScanWindow(QRectF(95, 322, 200, 200));
    controller.start();
    QStringList texts;
    QObject::connect(&controller, &QrScannerController::scan, [&](const QString &t) { texts.append(t); });
    QSignalSpy analysed(&controller, &QrScannerController::analysed);
    // Two frames taking turns: a sink hands over a frame only when it differs from the last.
    const QImage picture = frameWithCode(QSize(390, 844), QStringLiteral("bitcoin:bc1qcamera"), QPoint(105, 332));
    const QVideoFrame frames[] = {videoFrameOf(picture), videoFrameOf(picture)};
    ASSERT_TRUE(frames[0].isValid() && frames[1].isValid());

    const int converted = QrFrame::videoConversions();
    const int convertedOnUi = QrFrame::videoConversionsOnUiThread();
    const auto pending = [&] { return QrFrame::videoConversions() - converted > analysed.size(); };
    for (int i = 0; i < 60; ++i) {
        const qsizetype before = analysed.size();
        sink.setVideoFrame(frames[i % 2]);
        // A frame taken for analysis is finished before the next one comes; a dropped frame
        // starts nothing.
        pelko::test::waitUntil([&] { return analysed.size() > before || pending(); }, 30);
        pelko::test::waitUntil([&] { return !pending(); }, 10000);
        CorvaneClock::instance()->advance(33);
    }
    EXPECT_GE(analysed.size(), 2);
    EXPECT_LE(analysed.size(), 9);
    EXPECT_EQ(QrFrame::videoConversions() - converted, analysed.size()) << "one conversion per analysed frame";
    EXPECT_EQ(QrFrame::videoConversionsOnUiThread(), convertedOnUi);
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.front(), QStringLiteral("bitcoin:bc1qcamera"));

    source.stop();
    const int stopped = QrFrame::videoConversions();
    sink.setVideoFrame(frames[0]);
    CorvaneClock::instance()->advance(300);
    sink.setVideoFrame(frames[1]);
    EXPECT_EQ(QrFrame::videoConversions(), stopped) << "a stopped source delivers nothing";
    CorvaneClock::useManualTime(false);
}

TEST(CameraSource, WithoutACameraItSaysSoAndDeliversNothing)
{
    if (!QMediaDevices::videoInputs().isEmpty())
        GTEST_SKIP() << "this machine has a camera";
    CameraFrameSource camera;
    camera.start();
    EXPECT_FALSE(camera.isRunning());
    EXPECT_EQ(camera.message(), CameraFrameSource::noCameraMessage());
}

} // namespace

/*
 * Checks how a picked picture or file becomes a selected file: the name it is stored under, the
 * extensions accepted, what a cancel or a failure gives, and the size cap on reading. A fixture
 * installs a scripted picker and a recording toast service as the global ones, so a test queues
 * its answers first, runs the selection coroutine to its end and then inspects the files, the
 * recorded calls or the messages. The source sheet test also plays the user, closing the router's
 * top entry while the selection waits on it.
 */
#include "corvane/media/media_picking.h"
#include "corvane/nav/router.h"
#include "corvane/toast/toast_overlay_model.h"
#include "managers/toast_service.h"
#include "platform/fakes/fake_file_picker.h"

#include "../../test_support.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using pelko::platform::FakeFilePicker;
using pelko::platform::FilePicker;
using pelko::platform::FilePickerError;
using pelko::platform::kMaxPickedFileBytes;
using pelko::platform::PickedFile;
using pelko::platform::readPickedFile;

namespace {

// The task is moved into the helper, which waits for its result; an exception thrown in the
// coroutine comes out here, and the EXPECT_THROW on a failed pick relies on that.
template<typename T>
T runTask(QCoro::Task<T> task)
{
    return pelko::test::await(std::move(task));
}

class MediaPicking : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Raw pointers to this fixture's members are installed, so TearDown must uninstall them
        // before the members are destroyed.
        FilePicker::install(&picker);
        pelko::ToastService::install(&toasts);
        CVRouter::instance()->reset();
    }
    void TearDown() override
    {
        FilePicker::install(nullptr);
        pelko::ToastService::install(nullptr);
        CVRouter::instance()->reset();
    }
    FakeFilePicker picker;
    pelko::RecordingToastService toasts;
};

TEST(StoragePath, NewNameIsTheTimeAndTheLastExtension)
{
    EXPECT_EQ(storagePathFor(QStringLiteral("logo.final.PNG"), 1765000000123456).section(QLatin1Char('/'), -1),
              QStringLiteral("1765000000123456.PNG"));
    // With no dot in the name, the last path segment stands in as the extension.
    EXPECT_EQ(storagePathFor(QStringLiteral("/home/u/keystore"), 7).section(QLatin1Char('/'), -1),
              QStringLiteral("7.keystore"));
    EXPECT_EQ(mediaSourceText(MediaSource::camera), QStringLiteral("MediaSource.camera"));
}

TEST_F(MediaPicking, PickedPictureBecomesOneSelectedFileNamedByTime)
{
    picker.queue(PickedFile{QStringLiteral("logo.final.PNG"), QByteArray("png-bytes")});
    // The stored name counts microseconds while this clock reads milliseconds, so both bounds are
    // scaled by 1000 and the upper one gets 999 more: a reading of 5 ms allows names up to 5999.
    const qint64 before = QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() * 1000;
    const auto files = runTask(selectMedia(MediaSource::photoGallery));
    const qint64 after = QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() * 1000 + 999;
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 1);
    const QString name = files->front().storagePath.section(QLatin1Char('/'), -1);
    ASSERT_TRUE(name.endsWith(QStringLiteral(".PNG"))) << name.toStdString();
    // Dropping the four characters of .PNG leaves the digits; text that is not a number would give
    // 0 and fail the lower bound.
    const qint64 micros = name.chopped(4).toLongLong();
    EXPECT_GE(micros, before);
    EXPECT_LE(micros, after);
    EXPECT_EQ(files->front().bytes, QByteArray("png-bytes"));
    EXPECT_FALSE(files->front().dimensions);
    EXPECT_EQ(picker.calls, QStringList{QStringLiteral("photoGallery")});
}

TEST_F(MediaPicking, CancelsGiveNothingAndFailuresPropagate)
{
    picker.queueCancel();
    EXPECT_FALSE(runTask(selectMedia(MediaSource::camera)));
    picker.queueCancel();
    EXPECT_FALSE(runTask(selectFiles()));
    picker.queueError(std::make_exception_ptr(FilePickerError(QStringLiteral("No camera was found on this device."))));
    EXPECT_THROW(runTask(selectMedia(MediaSource::camera)), FilePickerError);
    // Cancelled and failed picks are recorded too, so three selections leave three entries in
    // order.
    EXPECT_EQ(picker.calls, (QStringList{QStringLiteral("camera"), QStringLiteral("file"), QStringLiteral("camera")}));
}

// The source sheet opens over everything; its answer picks from that source, a dismissal picks
// nothing.
TEST_F(MediaPicking, SourceSheetChoosesTheSource)
{
    auto *router = CVRouter::instance();
    // A failed ASSERT in here returns from the lambda only; the test body goes on.
    auto closeTopSheet = [router](std::optional<QVariant> value) {
        const int row = router->rowCount() - 1;
        ASSERT_GE(row, 0);
        ASSERT_EQ(router->topKind(), CVRouter::Sheet);
        router->closeEntry(router->data(router->index(row), CVRouter::EntryIdRole).toInt(), value);
    };

    picker.queue(PickedFile{QStringLiteral("photo.jpg"), QByteArray("jpg")});
    // The task is kept, not awaited yet: it waits on the sheet, which only the test can close.
    auto chosen = selectMediaWithSourceBottomSheet();
    ASSERT_TRUE(pelko::test::waitUntil([router] { return router->topKind() == CVRouter::Sheet; }));
    closeTopSheet(QVariant(QStringLiteral("camera")));
    const auto files = runTask(std::move(chosen));
    ASSERT_TRUE(files);
    EXPECT_TRUE(files->front().storagePath.endsWith(QStringLiteral(".jpg")));
    EXPECT_EQ(picker.calls, QStringList{QStringLiteral("camera")});

    auto dismissed = selectMediaWithSourceBottomSheet();
    ASSERT_TRUE(pelko::test::waitUntil([router] { return router->topKind() == CVRouter::Sheet; }));
    closeTopSheet(std::nullopt);
    EXPECT_FALSE(runTask(std::move(dismissed)));
    // Still the one call from the first half, so the dismissed sheet did not reach the picker.
    EXPECT_EQ(picker.calls.size(), 1);
}

TEST_F(MediaPicking, FileFormatByExtension)
{
    struct Case
    {
        const char *name;
        bool accepted;
        // Null where the name is accepted and no toast may appear.
        const char *message;
    };
    const Case cases[] = {
        {"photo.jpg", true, nullptr},
        {"LOGO.PNG", true, nullptr},
        {"clip.mp4", true, nullptr},
        {"anim.gif", true, nullptr},
        {"logo.webp", false, "Invalid file format: image/webp"},
        {"wallet.json", false, "Invalid file format: application/json"},
        {"no-extension", false, "Invalid file format: unknown"},
        {"odd.zz9q", false, "Invalid file format: unknown"},
    };
    for (const Case &c : cases) {
        toasts.messages.clear();
        EXPECT_EQ(validateFileFormat(QString::fromLatin1(c.name)), c.accepted) << c.name;
        if (c.message)
            EXPECT_EQ(toasts.messages, QStringList{QString::fromLatin1(c.message)}) << c.name;
        else
            EXPECT_TRUE(toasts.messages.isEmpty()) << c.name;
    }
}

TEST(BottomMessage, ANewMessageReplacesTheOneShown)
{
    auto *model = ToastOverlayModel::instance();
    // The model is a shared instance, so it is emptied before and after to keep other messages out
    // of the count.
    model->clear();
    model->showMessage(QStringLiteral("Invalid file format: image/webp"));
    model->showMessage(QStringLiteral("Invalid file format: unknown"));
    ASSERT_EQ(model->count(), 1);
    EXPECT_EQ(model->data(model->index(0), ToastOverlayModel::TitleRole).toString(),
              QStringLiteral("Invalid file format: unknown"));
    model->clear();
}

TEST(PickedFileReading, FilesOverTenMebibytesAreRefusedBeforeReading)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file gets its size through resize, without a buffer of that length, and is closed when
    // the lambda returns, before it is read.
    auto make = [&](const QString &name, qint64 size) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(size));
        return f.fileName();
    };
    // The cap is inclusive: exactly kMaxPickedFileBytes is read whole, and one byte more is
    // refused.
    const PickedFile atCap = readPickedFile(make(QStringLiteral("at-cap.png"), kMaxPickedFileBytes));
    EXPECT_EQ(atCap.name, QStringLiteral("at-cap.png"));
    EXPECT_EQ(atCap.bytes.size(), kMaxPickedFileBytes);
    try {
        readPickedFile(make(QStringLiteral("big.mp4"), kMaxPickedFileBytes + 1));
        FAIL() << "a file over the cap was read";
    } catch (const FilePickerError &e) {
        EXPECT_STREQ(e.what(), "The file big.mp4 is larger than 10 MB and cannot be used.");
    }
    EXPECT_THROW(readPickedFile(dir.filePath(QStringLiteral("missing.png"))), FilePickerError);
}

} // namespace

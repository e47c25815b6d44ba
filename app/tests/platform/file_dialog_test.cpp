// The application's file dialog without its view: where it starts, what it lists under each filter,
// what its controls do with folders and names, and that a huge folder never holds the UI thread.

#include "../test_support.h"

#include "platform/file_dialog_desktop.h"
#include "platform/file_dialog_model.h"
#include "platform/file_picker.h"
#include "platform/file_saver.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using pelko::platform::FileDialogModel;
using pelko::test::waitUntil;

namespace {

class FileDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        m_oldHome = qgetenv("HOME");
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        m_oldDocuments = qgetenv("XDG_DOCUMENTS_DIR");
        home = dir.filePath(QStringLiteral("home"));
        ASSERT_TRUE(QDir().mkpath(home));
        qputenv("HOME", home.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
        qunsetenv("XDG_DOCUMENTS_DIR");
    }
    void TearDown() override
    {
        // A listing a test did not wait for may still read the time zone from the environment.
        QThreadPool::globalInstance()->waitForDone();
        restore("HOME", m_oldHome);
        restore("XDG_CONFIG_HOME", m_oldConfig);
        restore("XDG_DOCUMENTS_DIR", m_oldDocuments);
    }
    static void restore(const char *name, const QByteArray &value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    static void touch(const QString &path, const QByteArray &bytes = "x")
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The rows once the latest listing is in.
    static QStringList names(FileDialogModel &m)
    {
        EXPECT_TRUE(waitUntil([&] { return !m.loading(); }, 30000)) << "the listing never came";
        QStringList out;
        for (const auto &e : m.entries())
            out << e.name;
        return out;
    }
    static int row(FileDialogModel &m, const QString &name) { return int(names(m).indexOf(name)); }
    static FileDialogModel::Options saveOptions(const QString &folder)
    {
        FileDialogModel::Options o;
        o.save = true;
        o.title = QStringLiteral("Save keystore.json");
        o.folder = folder;
        o.fileName = QStringLiteral("keystore.json");
        o.nameFilters = {QStringLiteral("JSON (*.json)"), QStringLiteral("All files (*)")};
        return o;
    }
    // The name typed, then the dialog's button: the path it ended with, or its message.
    static QString typeAndAccept(FileDialogModel &m, const QString &typed)
    {
        m.setFileName(typed);
        m.accept();
        return m.isFinished() ? m.result().value_or(QStringLiteral("<cancelled>")) : QStringLiteral("message: ") + m.message();
    }

    QTemporaryDir dir;
    QString home;
    QByteArray m_oldHome, m_oldConfig, m_oldDocuments;
};

TEST_F(FileDialogTest, StartsInDocumentsWhenThatFolderExistsElseAtHome)
{
    EXPECT_EQ(FileDialogModel::startFolder(), home) << "no Documents folder: never a folder that is not there";
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Documents")));
    EXPECT_EQ(FileDialogModel::startFolder(), home + QStringLiteral("/Documents"));

    // A folder asked for that is gone falls back to the same.
    FileDialogModel m(saveOptions(dir.filePath(QStringLiteral("gone"))));
    EXPECT_EQ(m.folder(), home + QStringLiteral("/Documents"));
    EXPECT_EQ(m.acceptText(), QStringLiteral("Save"));
    EXPECT_EQ(m.fileName(), QStringLiteral("keystore.json"));
}

TEST_F(FileDialogTest, AFilterListsItsFilesAndEveryFolder)
{
    for (const char *f : {"b.json", "A.JSON.bak", "a.json", "app.log", "notes"})
        touch(home + QLatin1Char('/') + QLatin1String(f));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/logs.log")));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Backups")));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/.hidden")));

    FileDialogModel m(saveOptions(home));
    EXPECT_EQ(m.filterLabels(), (QStringList{QStringLiteral("JSON"), QStringLiteral("All files")}));
    EXPECT_EQ(names(m), (QStringList{"Backups", "logs.log", "a.json", "b.json"})) << "folders first, no .log file";
    m.setFilterIndex(1);
    EXPECT_EQ(names(m), (QStringList{"Backups", "logs.log", "a.json", "A.JSON.bak", "app.log", "b.json", "notes"}));
    const QModelIndex file = m.entryModel()->index(2);
    EXPECT_FALSE(file.data(pelko::platform::FolderEntriesModel::FolderRole).toBool());
    const QString detail = file.data(pelko::platform::FolderEntriesModel::DetailRole).toString();
    EXPECT_TRUE(detail.startsWith(QStringLiteral("1 byte · "))) << detail.toStdString();

    // Hidden entries only behind their switch.
    m.setShowHidden(true);
    EXPECT_TRUE(names(m).contains(QStringLiteral(".hidden")));
    m.setShowHidden(false);
    EXPECT_FALSE(names(m).contains(QStringLiteral(".hidden")));

    // A folder opens, a file's name goes to the field, up goes back.
    names(m);
    m.choose(0);
    EXPECT_EQ(m.folder(), home + QStringLiteral("/Backups"));
    m.goUp();
    EXPECT_EQ(m.folder(), home);
    names(m);
    m.choose(2);
    EXPECT_EQ(m.fileName(), QStringLiteral("a.json"));
    EXPECT_FALSE(m.isFinished());
}

TEST_F(FileDialogTest, SaveWritesWhereTheDialogPointsOrSaysWhyNot)
{
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Documents/Keys")));
    touch(home + QStringLiteral("/Documents/old.json"));
    struct Case
    {
        const char *typed;
        QString expected;
    };
    const QString docs = home + QStringLiteral("/Documents");
    const Case cases[] = {
        {"backup.json", docs + "/backup.json"},                  // a name: in the folder shown
        {"  backup.json ", docs + "/backup.json"},               // spaces around it are not part of it
        {"backup", docs + "/backup.json"},                       // the filter's extension
        {"backup.txt", docs + "/backup.txt"},                    // an extension of its own stays
        {"Keys/backup.json", docs + "/Keys/backup.json"},        // a path below the folder
        {"~/backup.json", home + "/backup.json"},                // from home
        {"/nowhere/at/all/backup.json", "message: The folder /nowhere/at/all does not exist."},
        {"Missing/backup.json", "message: The folder " + docs + "/Missing does not exist."},
        {"", "message: Enter a name for the file."},
        {"old.json", "message: old.json already exists in this folder. Press Save again to replace it."},
    };
    for (const Case &c : cases) {
        FileDialogModel m(saveOptions(docs));
        EXPECT_EQ(typeAndAccept(m, QString::fromLatin1(c.typed)), c.expected) << c.typed;
    }

    // An existing file is replaced only on a second press of the same name.
    FileDialogModel m(saveOptions(docs));
    EXPECT_FALSE(typeAndAccept(m, QStringLiteral("old.json")).startsWith(docs));
    EXPECT_EQ(typeAndAccept(m, QStringLiteral("old.json")), docs + QStringLiteral("/old.json"));

    // A folder typed opens it and offers the name again.
    FileDialogModel n(saveOptions(docs));
    n.setFileName(QStringLiteral("Keys"));
    n.accept();
    EXPECT_FALSE(n.isFinished());
    EXPECT_EQ(n.folder(), docs + QStringLiteral("/Keys"));
    EXPECT_EQ(n.fileName(), QStringLiteral("keystore.json"));
    EXPECT_EQ(typeAndAccept(n, QStringLiteral("keystore.json")), docs + QStringLiteral("/Keys/keystore.json"));
}

TEST_F(FileDialogTest, OpenTakesOnlyAFileThatIsThereAndCancelEndsWithNothing)
{
    touch(home + QStringLiteral("/backup.json"));
    FileDialogModel::Options o;
    o.title = QStringLiteral("Open file");
    o.folder = home;
    {
        FileDialogModel m(o);
        EXPECT_EQ(m.acceptText(), QStringLiteral("Open"));
        EXPECT_TRUE(m.filterLabels().isEmpty());
        EXPECT_EQ(typeAndAccept(m, QString()), QStringLiteral("message: Choose a file."));
        EXPECT_EQ(typeAndAccept(m, QStringLiteral("other.json")), QStringLiteral("message: There is no file ") + home + QStringLiteral("/other.json."));
        EXPECT_EQ(typeAndAccept(m, QStringLiteral("backup.json")), home + QStringLiteral("/backup.json"));
    }
    FileDialogModel m(o);
    QSignalSpy finished(&m, &FileDialogModel::finished);
    m.cancel();
    m.cancel();
    m.accept();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(m.result(), std::nullopt);
}

// Whatever has the name a save points at (a file, a link to one, a link to nowhere) is replaced only
// on a second press; a link to a folder opens that folder.
TEST_F(FileDialogTest, SavingOntoAnyExistingEntryAsksFirst)
{
    const QString docs = home + QStringLiteral("/Documents");
    ASSERT_TRUE(QDir().mkpath(docs + QStringLiteral("/Keys")));
    touch(docs + QStringLiteral("/old.json"));
    ASSERT_TRUE(QFile::link(docs + QStringLiteral("/old.json"), docs + QStringLiteral("/link.json")));
    ASSERT_TRUE(QFile::link(docs + QStringLiteral("/gone.json"), docs + QStringLiteral("/dangling.json")));
    ASSERT_TRUE(QFile::link(docs + QStringLiteral("/Keys"), docs + QStringLiteral("/keys-link")));
    for (const char *name : {"old.json", "link.json", "dangling.json"}) {
        SCOPED_TRACE(name);
        FileDialogModel m(saveOptions(docs));
        EXPECT_EQ(typeAndAccept(m, QString::fromLatin1(name)),
                  QStringLiteral("message: %1 already exists in this folder. Press Save again to replace it.").arg(QLatin1String(name)));
        m.accept();
        ASSERT_TRUE(m.isFinished());
        EXPECT_EQ(m.result(), docs + QLatin1Char('/') + QLatin1String(name));
    }
    FileDialogModel m(saveOptions(docs));
    m.setFileName(QStringLiteral("keys-link"));
    m.accept();
    EXPECT_FALSE(m.isFinished());
    EXPECT_EQ(m.folder(), docs + QStringLiteral("/keys-link"));
}

// Whatever was in the way is what gets replaced, in the folder shown: a file, a link to a file in
// another folder, a link to nowhere, a name that is not valid UTF-8. The file saved takes its place
// as a file of the owner's alone; no link is followed, so the other folder is left as it was.
TEST_F(FileDialogTest, ASaveReplacesTheEntryInItsFolderNeverWhatALinkLeadsTo)
{
    const QString docs = home + QStringLiteral("/Documents");
    const QString other = home + QStringLiteral("/other");
    ASSERT_TRUE(QDir().mkpath(docs));
    ASSERT_TRUE(QDir().mkpath(other));
    touch(docs + QStringLiteral("/old.json"), "old");
    touch(other + QStringLiteral("/target.json"), "kept");
    ASSERT_TRUE(QFile::link(other + QStringLiteral("/target.json"), docs + QStringLiteral("/link.json")));
    ASSERT_TRUE(QFile::link(other + QStringLiteral("/made.json"), docs + QStringLiteral("/dangling.json")));
    const QByteArray odd = QFile::encodeName(docs) + "/caf\xe9.json";
    ASSERT_EQ(::symlink(QFile::encodeName(other + QStringLiteral("/odd.json")).constData(), odd.constData()), 0);

    struct Case
    {
        const char *what;
        QByteArray path;
    };
    const Case cases[] = {{"a file", QFile::encodeName(docs + QStringLiteral("/old.json"))},
                          {"a link to a file elsewhere", QFile::encodeName(docs + QStringLiteral("/link.json"))},
                          {"a link to nowhere", QFile::encodeName(docs + QStringLiteral("/dangling.json"))},
                          {"a name that is not UTF-8", odd}};
    FileDialogModel::Options o = saveOptions(docs);
    o.nameFilters.clear();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QFile::decodeName(c.path.mid(c.path.lastIndexOf('/') + 1));
        FileDialogModel m(o);
        names(m);
        const auto row = std::find_if(m.entries().begin(), m.entries().end(), [&](const auto &e) { return c.path.endsWith('/' + e.native); });
        ASSERT_NE(row, m.entries().end());
        m.choose(int(row - m.entries().begin()));
        m.accept();
        EXPECT_EQ(m.message(), name + QStringLiteral(" already exists in this folder. Press Save again to replace it."));
        m.accept();
        ASSERT_TRUE(m.isFinished());
        ASSERT_EQ(m.nativeResult(), c.path);
        pelko::platform::writeSavedFile(*m.nativeResult(), QByteArray("saved"));
        struct stat st;
        ASSERT_EQ(::lstat(c.path.constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "the entry is now the file saved";
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(pelko::platform::readPickedFile(c.path).bytes, QByteArray("saved"));
    }
    QFile target(other + QStringLiteral("/target.json"));
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray("kept")) << "the file a link pointed at was written";
    EXPECT_EQ(QDir(other).entryList(QDir::Files), QStringList{QStringLiteral("target.json")}) << "a file was made where a link pointed";
    EXPECT_EQ(pelko::platform::listFolder(QFile::encodeName(docs), {}, true).entries.size(), 4) << "no copy left behind";
    ::unlink(odd.constData());
}

// The desktop's chooser named a path with something in the way it did not ask about: the
// application's own dialog opens in that folder with the name in its field and the question asked,
// which a folder listing coming in later leaves standing; Save replaces, another name does not.
TEST_F(FileDialogTest, AnEntryNamedElsewhereIsAskedAboutAtOnce)
{
    ASSERT_TRUE(QFile::link(home + QStringLiteral("/gone.json"), home + QStringLiteral("/backup.json")));
    FileDialogModel::Options o = saveOptions(home);
    o.replacing = QFile::encodeName(home + QStringLiteral("/backup.json"));
    {
        FileDialogModel m(o);
        EXPECT_EQ(m.fileName(), QStringLiteral("backup.json"));
        names(m);
        EXPECT_EQ(m.message(), QStringLiteral("backup.json already exists in this folder. Press Save again to replace it."));
        m.accept();
        ASSERT_TRUE(m.isFinished());
        EXPECT_EQ(m.result(), home + QStringLiteral("/backup.json"));
    }
    FileDialogModel m(o);
    EXPECT_EQ(typeAndAccept(m, QStringLiteral("other")), home + QStringLiteral("/other.json"));

    // Another folder opened: the question was about the folder left.
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Keys")));
    FileDialogModel n(o);
    names(n);
    n.goHome();
    n.choose(row(n, QStringLiteral("Keys")));
    EXPECT_TRUE(n.message().isEmpty()) << n.message().toStdString();
    EXPECT_EQ(typeAndAccept(n, QStringLiteral("backup.json")), home + QStringLiteral("/Keys/backup.json"));
}

// A name that is not valid UTF-8 is listed (as it reads) and chosen by its bytes: the file opened
// and the file replaced are that very file.
TEST_F(FileDialogTest, ANameThatIsNotUtf8IsChosenByItsBytes)
{
    const QByteArray folder = QFile::encodeName(home);
    const QByteArray native = folder + "/caf\xe9-\xff.json";
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "{\"v\":1}", 7), 7);
    ::close(fd);
    // The file the name as it reads (with U+FFFD for each bad byte) would lead to.
    const QString lossy = home + QStringLiteral("/caf\ufffd-\ufffd.json");
    touch(lossy, "other");

    FileDialogModel::Options o;
    o.title = QStringLiteral("Open file");
    o.folder = home;
    FileDialogModel open(o);
    const QStringList listed = names(open);
    ASSERT_EQ(listed.size(), 2) << listed.join(QLatin1Char(',')).toStdString();
    const int index = int(std::find_if(open.entries().begin(), open.entries().end(),
                                       [](const auto &e) { return e.native.endsWith("\xff.json"); })
                          - open.entries().begin());
    ASSERT_LT(index, 2);
    open.activate(index);
    ASSERT_TRUE(open.isFinished());
    EXPECT_EQ(open.nativeResult(), native);
    EXPECT_EQ(pelko::platform::readPickedFile(*open.nativeResult()).bytes, QByteArray("{\"v\":1}"));

    FileDialogModel save(saveOptions(home));
    names(save);
    save.choose(index);
    save.accept();
    save.accept();
    ASSERT_TRUE(save.isFinished());
    ASSERT_EQ(save.nativeResult(), native);
    pelko::platform::writeSavedFile(*save.nativeResult(), QByteArray("new"));
    EXPECT_EQ(pelko::platform::readPickedFile(native).bytes, QByteArray("new"));
    QFile other(lossy);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("other")) << "another file was replaced";
    ::unlink(native.constData()); // QTemporaryDir removes by names as they read
}

TEST_F(FileDialogTest, NewFolderAndHome)
{
    FileDialogModel m(saveOptions(home));
    struct Case
    {
        QString name, message;
    };
    ASSERT_TRUE(m.makeFolder(QStringLiteral("  Keys ")));
    EXPECT_EQ(m.folder(), home + QStringLiteral("/Keys"));
    EXPECT_TRUE(QFileInfo(home + QStringLiteral("/Keys")).isDir());
    m.goUp();
    const Case refused[] = {{QString(), QStringLiteral("Enter a name for the folder.")},
                            {QStringLiteral("Keys"), QStringLiteral("Keys already exists in this folder.")},
                            {QStringLiteral("a/b"), QStringLiteral("a/b cannot be the name of a folder.")},
                            {QStringLiteral(".."), QStringLiteral(".. cannot be the name of a folder.")}};
    for (const Case &c : refused) {
        EXPECT_FALSE(m.makeFolder(c.name)) << c.name.toStdString();
        EXPECT_EQ(m.message(), c.message);
        EXPECT_EQ(m.folder(), home);
    }
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Documents/Deep")));
    FileDialogModel n(saveOptions(home + QStringLiteral("/Documents/Deep")));
    n.goHome();
    EXPECT_EQ(n.folder(), home);
    EXPECT_TRUE(names(n).contains(QStringLiteral("Documents")));
}

// A folder of 100,000 entries is listed on a worker: the UI thread's timer keeps firing while it
// is read, and a listing overtaken by a later one never replaces that one's rows.
TEST_F(FileDialogTest, AHugeFolderListsWithoutHoldingTheUiThread)
{
    const QString big = home + QStringLiteral("/big");
    ASSERT_TRUE(QDir().mkpath(big));
    const QByteArray bigNative = QFile::encodeName(big);
    for (int i = 0; i < 100000; ++i) {
        const QByteArray path = bigNative + "/entry-" + QByteArray::number(i) + ".json";
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/small")));
    touch(home + QStringLiteral("/small/one.json"));

    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    FileDialogModel m(saveOptions(big));
    // The constructor only started the listing: what a worker reads reaches the model through
    // the event loop, which has not turned since.
    EXPECT_TRUE(m.loading());
    EXPECT_TRUE(m.entries().isEmpty()) << "the folder was read on the UI thread";
    ASSERT_TRUE(waitUntil([&] { return !m.loading(); }, 60000));
    EXPECT_GT(ticks, 0) << "the UI thread's timer never fired while the folder was listed";
    EXPECT_EQ(m.entries().size(), 100000);
    EXPECT_EQ(m.entryModel()->rowCount(), 100000);

    // The big folder again, then at once a small one: only the small one's rows stay.
    m.goHome();
    names(m);
    m.choose(row(m, QStringLiteral("big")));
    m.goUp();
    m.choose(row(m, QStringLiteral("small")));
    EXPECT_EQ(names(m), QStringList{QStringLiteral("one.json")});
    QThreadPool::globalInstance()->waitForDone();
    pelko::test::spin(100);
    EXPECT_EQ(m.folder(), home + QStringLiteral("/small"));
    EXPECT_EQ(names(m), QStringList{QStringLiteral("one.json")});
}


// While the desktop's chooser is open no press, key, wheel or move reaches a window of the
// application; once it is gone they do again.
TEST(ApplicationInputBlock, NothingReachesTheApplicationsWindowsWhileTheChooserIsOpen)
{
    struct CountingWindow : QWindow
    {
        QList<QEvent::Type> seen;
        bool event(QEvent *e) override
        {
            if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::KeyPress
                || e->type() == QEvent::Wheel || e->type() == QEvent::MouseMove)
                seen << e->type();
            return QWindow::event(e);
        }
    } window;
    window.resize(200, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto user = [&] {
        QTest::mouseMove(&window, QPoint(20, 20));
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTest::keyClick(&window, Qt::Key_A);
        QTest::keyClick(&window, Qt::Key_Escape);
        QWheelEvent wheel(QPointF(10, 10), window.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(&window, &wheel);
        QCoreApplication::processEvents();
    };
    {
        pelko::platform::ApplicationInputBlock block;
        user();
        EXPECT_TRUE(window.seen.isEmpty()) << window.seen.size() << " events reached the window";
    }
    user();
    EXPECT_TRUE(window.seen.contains(QEvent::MouseButtonPress));
    EXPECT_TRUE(window.seen.contains(QEvent::KeyPress));
    EXPECT_TRUE(window.seen.contains(QEvent::Wheel));
}

// The desktop's chooser is made to lie inside the window: no larger than the window, centred on it,
// never below its own smallest size; where even that is too large it does not fit at all.
TEST(DesktopChooser, FitsInsideTheWindowOrNotAtAll)
{
    using pelko::platform::fitInside;
    const QSize gtk(1124, 822), smallest(547, 427);
    struct Case
    {
        const char *what;
        QSize size, minimum;
        QRect room;
        std::optional<QRect> place;
    };
    const Case cases[] = {
        {"taller than the window", gtk, smallest, QRect(0, 0, 1280, 800), QRect(78, 0, 1124, 800)},
        {"larger both ways, the window elsewhere", gtk, smallest, QRect(100, 50, 900, 700), QRect(100, 50, 900, 700)},
        {"smaller: centred", QSize(600, 450), smallest, QRect(0, 0, 1280, 800), QRect(340, 175, 600, 450)},
        {"no smallest size named", gtk, QSize(), QRect(0, 0, 800, 600), QRect(0, 0, 800, 600)},
        {"a phone-wide window", gtk, smallest, QRect(0, 0, 390, 844), std::nullopt},
        {"a low window", gtk, smallest, QRect(0, 0, 1280, 400), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fitInside(c.size, c.minimum, c.room), c.place) << c.what;
}

} // namespace

// The application's file dialog without its view: where it starts, what it lists under each filter,
// and what its button does with the name typed.

#include "test_support.h"

#include "platform/file_dialog_model.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using pelko::platform::FileDialogModel;

namespace {

// Gives each test a temporary home of its own and points HOME and the XDG variables at it, so that
// results do not depend on the folders of whoever runs the tests. TearDown puts the environment
// back, because it belongs to the whole process and later tests read it too.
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
        // The config folder is only named, not created, so no settings file of the real user can
        // be found through it.
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
        qunsetenv("XDG_DOCUMENTS_DIR");
    }
    void TearDown() override
    {
        restore("HOME", m_oldHome);
        restore("XDG_CONFIG_HOME", m_oldConfig);
        restore("XDG_DOCUMENTS_DIR", m_oldDocuments);
    }
    // qgetenv gives a null array for a variable that was not set, and an empty but non-null one
    // for a variable set to nothing. Testing isNull() keeps the two apart, so an unset variable is
    // unset again and not left behind as empty.
    static void restore(const char *name, const QByteArray &value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // The file is closed, and its bytes written out, when f goes out of scope. The default content
    // is one byte long, which the "1 byte" check on the listing relies on. A failed open is
    // recorded as a failure but returns only from this helper, not from the test.
    static void touch(const QString &path, const QByteArray &bytes = "x")
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Keeps the model's order, so comparing with a list checks the sorting as well as the
    // filtering.
    static QStringList names(const FileDialogModel &m)
    {
        QStringList out;
        for (const QVariant &e : m.entries())
            out << e.toMap().value(QStringLiteral("name")).toString();
        return out;
    }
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
        // A dialog that finished without a path gives "<cancelled>", and one still open gives its
        // message behind a prefix, so no message can pass for a path.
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
    // The folder "gone" was never created, so the model has to use the start folder, which by now
    // is Documents.
    EXPECT_EQ(m.folder(), home + QStringLiteral("/Documents"));
    EXPECT_EQ(m.acceptText(), QStringLiteral("Save"));
    EXPECT_EQ(m.fileName(), QStringLiteral("keystore.json"));
}

TEST_F(FileDialogTest, AFilterListsItsFilesAndEveryFolder)
{
    // "A.JSON.bak" has the extension in the middle of its name and must stay out of the JSON
    // filter, which matches whole names.
    for (const char *f : {"b.json", "A.JSON.bak", "a.json", "app.log", "notes"})
        touch(home + QLatin1Char('/') + QLatin1String(f));
    // A folder named like a log file still shows under the JSON filter, since filters apply to
    // files only. The ".hidden" folder is expected in neither list.
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/logs.log")));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Backups")));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/.hidden")));

    FileDialogModel m(saveOptions(home));
    EXPECT_EQ(m.filterLabels(), (QStringList{QStringLiteral("JSON"), QStringLiteral("All files")}));
    EXPECT_EQ(names(m), (QStringList{"Backups", "logs.log", "a.json", "b.json"})) << "folders first, no .log file";
    m.setFilterIndex(1);
    // Sorting ignores case: "a.json" comes before "A.JSON.bak", where plain character order would
    // put the capital first.
    EXPECT_EQ(names(m), (QStringList{"Backups", "logs.log", "a.json", "A.JSON.bak", "app.log", "b.json", "notes"}));
    const QVariantMap file = m.entries().at(2).toMap();
    EXPECT_FALSE(file.value(QStringLiteral("folder")).toBool());
    EXPECT_TRUE(file.value(QStringLiteral("detail")).toString().startsWith(QStringLiteral("1 byte · "))) << file.value("detail").toString().toStdString();

    // A folder opens, a file's name goes to the field, up goes back.
    m.choose(0);
    EXPECT_EQ(m.folder(), home + QStringLiteral("/Backups"));
    m.goUp();
    EXPECT_EQ(m.folder(), home);
    // Index 2 is "a.json" under either filter, after the two folders. Choosing it only fills the
    // name field; the dialog stays open until accept().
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
    // Each case gets a new model, so a message or a first press on an existing file cannot carry
    // over into the next.
    for (const Case &c : cases) {
        FileDialogModel m(saveOptions(docs));
        EXPECT_EQ(typeAndAccept(m, QString::fromLatin1(c.typed)), c.expected) << c.typed;
    }

    // An existing file is replaced only on a second press of the same name.
    FileDialogModel m(saveOptions(docs));
    EXPECT_FALSE(typeAndAccept(m, QStringLiteral("old.json")).startsWith(docs));
    // Setting the same name again between the two presses does not take back the confirmation
    // already begun.
    EXPECT_EQ(typeAndAccept(m, QStringLiteral("old.json")), docs + QStringLiteral("/old.json"));

    // A folder typed opens it and offers the name again.
    FileDialogModel n(saveOptions(docs));
    n.setFileName(QStringLiteral("Keys"));
    n.accept();
    EXPECT_FALSE(n.isFinished());
    EXPECT_EQ(n.folder(), docs + QStringLiteral("/Keys"));
    // The name offered is the one from the options, not the folder name just typed, so the next
    // accept saves inside Keys.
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
        // One model takes all three attempts: a refused name leaves it open, and only the existing
        // file finishes it.
        FileDialogModel m(o);
        EXPECT_EQ(m.acceptText(), QStringLiteral("Open"));
        EXPECT_TRUE(m.filterLabels().isEmpty());
        EXPECT_EQ(typeAndAccept(m, QString()), QStringLiteral("message: Choose a file."));
        EXPECT_EQ(typeAndAccept(m, QStringLiteral("other.json")), QStringLiteral("message: There is no file ") + home + QStringLiteral("/other.json."));
        EXPECT_EQ(typeAndAccept(m, QStringLiteral("backup.json")), home + QStringLiteral("/backup.json"));
    }
    FileDialogModel m(o);
    // The spy has to be connected before the first cancel, or that signal would be missed. The
    // second cancel and the accept after it must add no signal and no result.
    QSignalSpy finished(&m, &FileDialogModel::finished);
    m.cancel();
    m.cancel();
    m.accept();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(m.result(), std::nullopt);
}

} // namespace

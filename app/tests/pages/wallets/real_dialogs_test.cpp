// The platform's own file dialogs, not the fakes: the save dialog of the keystore export and the
// picker of the keystore import, created in the application's engine by the code the application
// uses, shown in its window and answered with keys as a user would.

#include "wallets_fixture.h"

#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/toast_overlay_model.h"
#include "pages/onboarding/import_keystore_model.h"
#include "pages/wallets/wallet_actions_model.h"
#include "platform/file_picker.h"
#include "platform/file_saver.h"

#include "corvane/async/detached.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <cmath>

namespace {

using pelko::platform::DialogFilePicker;
using pelko::platform::DialogFileSaver;
using pelko::platform::FilePicker;
using pelko::platform::PickedFile;

// A pick running on its own while the test drives the dialog.
struct Pick
{
    bool done = false;
    std::optional<PickedFile> file;
};
std::shared_ptr<Pick> startPick(FilePicker &picker, QStringList filters)
{
    auto pick = std::make_shared<Pick>();
    corvane::async::runDetached(
        [](FilePicker *p, QStringList f, std::shared_ptr<Pick> out) -> QCoro::Task<> {
            std::optional<PickedFile> file = co_await p->pickFile(std::move(f));
            out->file = std::move(file);
            out->done = true;
        }(&picker, std::move(filters), pick),
        corvane::async::logErrorSink({}));
    return pick;
}

// Collects the warnings of QML and of the dialogs' loading while alive; every message still
// reaches the previous handler.
class QmlWarnings
{
public:
    QmlWarnings()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&QmlWarnings::handle);
    }
    ~QmlWarnings()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList take()
    {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_seen, {});
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        QmlWarnings *self = s_current;
        if (self && type != QtDebugMsg && type != QtInfoMsg) {
            static const QStringList marks{QStringLiteral("Failed to load"), QStringLiteral("QML"),
                                           QStringLiteral("qt-project.org"), QStringLiteral("FileDialog"),
                                           QStringLiteral("is not installed")};
            const QString file = QString::fromUtf8(context.file ? context.file : "");
            const bool qml = file.endsWith(QLatin1String(".qml")) || message.contains(QLatin1String("Binding loop"))
                             || std::any_of(marks.begin(), marks.end(), [&](const QString &m) { return message.contains(m); });
            if (qml) {
                QMutexLocker lock(&self->m_mutex);
                self->m_seen << message;
            }
        }
        if (self && self->m_previous)
            self->m_previous(type, context, message);
    }

    static inline QmlWarnings *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QMutex m_mutex;
    QStringList m_seen;
};

// The contrast ratio of two colours (WCAG): 4.5 and more reads as body text.
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

class RealDialogsTest : public WalletsTest
{
protected:
    void SetUp() override
    {
        WalletsTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // A home of its own: the dialogs start in its Documents folder, or in it.
        m_oldHome = qgetenv("HOME");
        home = dir.filePath(QStringLiteral("home"));
        ASSERT_TRUE(QDir().mkpath(home));
        qputenv("HOME", home.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
    }
    void TearDown() override
    {
        // No view of these dialogs may warn (a binding loop, a missing property).
        const QStringList seen = warnings.take();
        EXPECT_TRUE(seen.isEmpty()) << seen.join(QLatin1Char('\n')).toStdString();
        FilePicker::install(nullptr);
        WalletsTest::TearDown();
        qputenv("HOME", m_oldHome);
        qunsetenv("XDG_CONFIG_HOME");
    }

    // The file dialog on top, shown whole in the application's window.
    QQuickItem *shownDialog() { return ui().find(QStringLiteral("fileDialogList")); }
    void expectShownInTheWindow()
    {
        ASSERT_TRUE(settleUntil([&] { return shownDialog() && shownDialog()->isVisible(); }, 10000))
            << "no file dialog came up";
        ui().advance(300);
        const QRectF window(0, 0, ui().window()->width(), ui().window()->height());
        for (const char *name : {"fileDialogTitle", "fileDialogList", "fileDialogName", "fileDialogAccept", "fileDialogCancel"}) {
            QQuickItem *item = ui().find(QString::fromLatin1(name));
            ASSERT_NE(item, nullptr) << name;
            EXPECT_EQ(item->window(), ui().window()) << name;
            const QRectF inWindow = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            EXPECT_TRUE(window.contains(inWindow)) << name;
        }
        EXPECT_GE(ui().find(QStringLiteral("fileDialogName"))->width(), 250) << "room to read a name";
        EXPECT_GE(ui().find(QStringLiteral("fileDialogList"))->height(), 150) << "room for the files";
        // Legible in either theme: the title and the name on the dialog's own background.
        const QColor background = CorvaneTheme::instance()->primaryBackground();
        for (const char *name : {"fileDialogTitle", "fileDialogName"})
            EXPECT_GE(contrast(ui().find(QString::fromLatin1(name))->property("color").value<QColor>(), background), 4.5) << name;
    }
    // What a user does: types into the dialog's name field (which has the keys), then presses
    // the dialog's own button.
    void typeNameAndPress(const QString &typed)
    {
        QQuickWindow *window = ui().window();
        ASSERT_TRUE(ui().waitUntil([&] { return window->activeFocusItem() == ui().find(QStringLiteral("fileDialogName")); }, 5000))
            << "the name field does not have the keys";
        for (QChar c : typed)
            QTest::keyClick(window, c.toLatin1());
        ui().processEvents(30);
        ASSERT_TRUE(pointAndClick(QStringLiteral("fileDialogAccept")));
    }
    void exportThroughTheMenu(int width)
    {
        QPointer<CVPending> menu = WalletActionsModel::show(WalletActionsRequest{}, QPointF(width - 20, 100));
        ASSERT_TRUE(settleFor(QStringLiteral("downloadKeystoreOption")));
        ASSERT_TRUE(pointAndClick(QStringLiteral("downloadKeystoreOption")));
        confirmWith(kPasswordA);
    }

    QTemporaryDir dir;
    QString home;
    QByteArray m_oldHome;
    QmlWarnings warnings;
};

TEST_F(RealDialogsTest, KeystoreExportAndImportGoThroughTheRealDialogsInTheAppWindow)
{
    addWallet(QStringLiteral("Main"), kPasswordA, kPhraseA);
    struct Case
    {
        const char *name;
        int width, height;
        bool dark, documents;
    };
    // Documents made only for the second.
    const Case cases[] = {{"desktop, light, no Documents", 1280, 800, false, false},
                          {"phone, dark, Documents", 390, 844, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = c.documents ? home + QStringLiteral("/Documents") : home;
        if (c.documents)
            ASSERT_TRUE(QDir().mkpath(folder));
        harness.reset();
        mount(c.width, c.height);
        CorvaneTheme::instance()->setThemeMode(c.dark ? CorvaneTheme::Dark : CorvaneTheme::Light);
        ToastOverlayModel::instance()->clear();
        DialogFileSaver realSaver(ui().engine());
        WalletScreensServices::current().fileSaver = &realSaver;

        // Export: the save dialog starts in a folder that is there, offers keystore.json with its
        // name ready to be typed over, and says "Save".
        ASSERT_NO_FATAL_FAILURE(exportThroughTheMenu(c.width));
        ASSERT_NO_FATAL_FAILURE(expectShownInTheWindow());
        EXPECT_EQ(ui().text(QStringLiteral("fileDialogFolder")), folder);
        EXPECT_EQ(ui().find(QStringLiteral("fileDialogName"))->property("text").toString(), QStringLiteral("keystore.json"));
        EXPECT_EQ(ui().text(QStringLiteral("fileDialogAccept")), QStringLiteral("Save"));
        ui().shots("PELKO_WALLETS_SHOTS", QStringLiteral("file-dialog-save"));
        ASSERT_NO_FATAL_FAILURE(typeNameAndPress(QStringLiteral("backup")));
        const QString path = folder + QStringLiteral("/backup.json");
        ASSERT_TRUE(settleUntil([&] { return QFileInfo::exists(path) && !shownDialog(); }, 10000));
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromLatin1(saved.readAll()), state->currentWallet()->keystore());
        EXPECT_EQ(saved.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions{});
        ui().advance(400);
        EXPECT_FALSE(ui().find(QStringLiteral("okButton"))) << "a saved file brings no dialog";
        EXPECT_EQ(toastTitles(), QStringList{QStringLiteral("Keystore saved / Saved as ") + path});
        EXPECT_TRUE(warnings.take().isEmpty());

        // Import: the keystore form's file box opens the picker in the same folder; the name
        // typed and "Open" bring the file to the form.
        harness.reset();
        ASSERT_TRUE(ui().mountRoute(QStringLiteral("SetupKeystore"), c.width, c.height));
        CorvaneTheme::instance()->setThemeMode(c.dark ? CorvaneTheme::Dark : CorvaneTheme::Light);
        DialogFilePicker realPicker(ui().engine());
        FilePicker::install(&realPicker);
        ASSERT_TRUE(settleFor(QStringLiteral("keystoreFileBox")));
        ASSERT_TRUE(ui().click(QStringLiteral("keystoreFileBox")));
        ASSERT_NO_FATAL_FAILURE(expectShownInTheWindow());
        EXPECT_EQ(ui().text(QStringLiteral("fileDialogFolder")), folder);
        EXPECT_EQ(ui().text(QStringLiteral("fileDialogAccept")), QStringLiteral("Open"));
        EXPECT_TRUE(ui().waitFor(QStringLiteral("fileEntry_backup.json"), 10000)) << "the saved file is listed";
        ui().shots("PELKO_WALLETS_SHOTS", QStringLiteral("file-dialog-open"));
        ASSERT_NO_FATAL_FAILURE(typeNameAndPress(QStringLiteral("backup.json")));
        ASSERT_TRUE(settleUntil([&] { return ui().text(QStringLiteral("keystoreFileLabel")).endsWith(QLatin1String(".json")); }, 10000))
            << ui().text(QStringLiteral("keystoreFileLabel")).toStdString();
        QQuickItem *view = ui().find(QStringLiteral("importKeystore"));
        ASSERT_TRUE(view);
        auto *form = qobject_cast<ImportKeystoreModel *>(view->property("ik").value<QObject *>());
        ASSERT_TRUE(form);
        EXPECT_EQ(QString::fromLatin1(form->keystoreFile().bytes()), state->currentWallet()->keystore());
        EXPECT_FALSE(shownDialog());
        EXPECT_TRUE(warnings.take().isEmpty());
        FilePicker::install(nullptr);
    }
}

// A save onto a name that is there asks in the dialog, under the name field, and the dialog keeps
// every control in the window while it does; a second Save replaces the entry in the folder shown.
// The entry here is a link into another folder: the keystore takes the link's place, and the file
// it pointed at stays as it was.
TEST_F(RealDialogsTest, ASaveOntoALinkAsksAndReplacesTheLinkNotWhatItPointsAt)
{
    addWallet(QStringLiteral("Main"), kPasswordA, kPhraseA);
    const QString other = dir.filePath(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(other));
    for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        SCOPED_TRACE(size.width());
        {
            QFile target(other + QStringLiteral("/target.json"));
            ASSERT_TRUE(target.open(QIODevice::WriteOnly));
            target.write("kept");
        }
        const QString link = home + QStringLiteral("/link.json");
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(other + QStringLiteral("/target.json"), link));
        harness.reset();
        mount(size.width(), size.height());
        ToastOverlayModel::instance()->clear();
        DialogFileSaver realSaver(ui().engine());
        WalletScreensServices::current().fileSaver = &realSaver;
        ASSERT_NO_FATAL_FAILURE(exportThroughTheMenu(size.width()));
        ASSERT_NO_FATAL_FAILURE(expectShownInTheWindow());
        ASSERT_NO_FATAL_FAILURE(typeNameAndPress(QStringLiteral("link")));
        ASSERT_TRUE(ui().waitUntil([&] { return !ui().text(QStringLiteral("fileDialogMessage")).isEmpty(); }, 5000));
        EXPECT_EQ(ui().text(QStringLiteral("fileDialogMessage")),
                  QStringLiteral("link.json already exists in this folder. Press Save again to replace it."));
        ASSERT_NO_FATAL_FAILURE(expectShownInTheWindow());
        QQuickItem *message = ui().find(QStringLiteral("fileDialogMessage"));
        const QRectF line = message->mapRectToScene(QRectF(0, 0, message->width(), message->height()));
        QQuickItem *field = ui().find(QStringLiteral("fileDialogName"));
        QQuickItem *save = ui().find(QStringLiteral("fileDialogAccept"));
        EXPECT_GE(line.top(), field->mapRectToScene(QRectF(0, 0, field->width(), field->height())).bottom()) << "over the name";
        EXPECT_LE(line.bottom(), save->mapToScene(QPointF(0, 0)).y()) << "over the buttons";
        EXPECT_GE(message->height(), message->property("implicitHeight").toReal()) << "the question is cut";
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << "replaced before the second Save";
        ui().shots("PELKO_WALLETS_SHOTS", QStringLiteral("file-dialog-replace"));

        ASSERT_TRUE(pointAndClick(QStringLiteral("fileDialogAccept")));
        ASSERT_TRUE(settleUntil([&] { return !shownDialog(); }, 10000));
        EXPECT_FALSE(QFileInfo(link).isSymLink()) << "the keystore went where the link pointed";
        QFile saved(link);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromLatin1(saved.readAll()), state->currentWallet()->keystore());
        QFile target(other + QStringLiteral("/target.json"));
        ASSERT_TRUE(target.open(QIODevice::ReadOnly));
        EXPECT_EQ(target.readAll(), QByteArray("kept"));
        ui().advance(400);
        EXPECT_EQ(toastTitles(), QStringList{QStringLiteral("Keystore saved / Saved as ") + link});
    }
}

// Cancel and Escape leave the save dialog with nothing written and nothing said.
TEST_F(RealDialogsTest, ALeftSaveDialogWritesNothingAndSaysNothing)
{
    addWallet(QStringLiteral("Main"), kPasswordA, kPhraseA);
    mount(390);
    DialogFileSaver realSaver(ui().engine());
    WalletScreensServices::current().fileSaver = &realSaver;
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        ToastOverlayModel::instance()->clear();
        ASSERT_NO_FATAL_FAILURE(exportThroughTheMenu(390));
        ASSERT_NO_FATAL_FAILURE(expectShownInTheWindow());
        if (escape)
            QTest::keyClick(ui().window(), Qt::Key_Escape);
        else
            ASSERT_TRUE(pointAndClick(QStringLiteral("fileDialogCancel")));
        ASSERT_TRUE(settleUntil([&] { return !shownDialog() && CVRouter::instance()->topKind() == CVRouter::Page; }, 10000));
        ui().advance(400);
        EXPECT_FALSE(ui().find(QStringLiteral("okButton")));
        EXPECT_TRUE(toastTitles().isEmpty()) << toastTitles().join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(QDir(home).entryList(QDir::Files).isEmpty());
    }
}

// A dialog that cannot be shown (here: an engine with no application window) is an error the
// user sees, never a wait without end.
TEST_F(RealDialogsTest, ADialogThatCannotBeShownIsAnErrorTheUserSees)
{
    addWallet(QStringLiteral("Main"), kPasswordA, kPhraseA);
    mount(390);
    QQmlEngine windowless;
    DialogFileSaver saver(&windowless);
    WalletScreensServices::current().fileSaver = &saver;
    ASSERT_NO_FATAL_FAILURE(exportThroughTheMenu(390));
    EXPECT_EQ(takeInfoDialog(), QStringLiteral("The file cannot be saved."));
    EXPECT_FALSE(shownDialog());

    DialogFilePicker picker(&windowless);
    FilePicker::install(&picker);
    harness.reset();
    ASSERT_TRUE(ui().mountRoute(QStringLiteral("SetupKeystore"), 390, 844));
    ASSERT_TRUE(settleFor(QStringLiteral("keystoreFileBox")));
    ASSERT_TRUE(ui().click(QStringLiteral("keystoreFileBox")));
    EXPECT_EQ(takeInfoDialog(), QStringLiteral("The file dialog could not be opened."));
    EXPECT_EQ(ui().text(QStringLiteral("keystoreFileLabel")), QStringLiteral("Upload keystore file"));
}

// The dialog is modal: over a page that counts every tap and key it is given, taps on the
// dialog's rows, its controls, between them and outside it, and the keys typed into it, reach
// nothing beneath, also as it closes; Cancel and Escape leave it.
TEST_F(RealDialogsTest, NothingReachesThePageBeneathTheDialog)
{
    for (const char *f : {"a.json", "b.json", "c.json", "d.json", "e.json", "f.json", "g.json", "notes.txt"}) {
        QFile file(home + QLatin1Char('/') + QLatin1String(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Backups")));
    for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        SCOPED_TRACE(size.width());
        harness.reset();
        mount(size.width(), size.height());
        // The page beneath: a catcher over the whole window, under the dialogs' layer.
        QQmlComponent catcherType(ui().engine());
        catcherType.setData("import QtQuick\nRectangle { property int taps: 0; property int keys: 0; color: 'transparent'; z: 1000;"
                            " TapHandler { onTapped: parent.taps++ } Keys.onPressed: keys++ }",
                            QUrl());
        std::unique_ptr<QObject> catcherObject(catcherType.create());
        auto *catcher = qobject_cast<QQuickItem *>(catcherObject.get());
        ASSERT_TRUE(catcher) << catcherType.errorString().toStdString();
        catcher->setParentItem(ui().window()->contentItem());
        catcher->setSize(QSizeF(size));
        catcher->forceActiveFocus();

        DialogFilePicker realPicker(ui().engine());
        for (const bool escape : {false, true}) {
            SCOPED_TRACE(escape ? "Escape" : "Cancel");
            auto pick = startPick(realPicker, {QStringLiteral("Keystore files (*.json)"), QStringLiteral("All files (*)")});
            ASSERT_NO_FATAL_FAILURE(expectShownInTheWindow());
            // Keystore files first, every file one choice away.
            EXPECT_TRUE(ui().waitFor(QStringLiteral("fileEntry_a.json"), 10000));
            EXPECT_FALSE(ui().find(QStringLiteral("fileEntry_notes.txt")));
            ASSERT_TRUE(pointAndClick(QStringLiteral("fileDialogFilter_1")));
            ASSERT_TRUE(ui().waitFor(QStringLiteral("fileEntry_notes.txt")));
            ASSERT_TRUE(pointAndClick(QStringLiteral("fileEntry_c.json")));
            EXPECT_EQ(ui().find(QStringLiteral("fileDialogName"))->property("text").toString(), QStringLiteral("c.json"));
            for (const char *name : {"fileDialogTitle", "fileDialogFolder", "fileDialogUp", "fileDialogHome", "fileDialogHidden", "fileDialogHidden"})
                ASSERT_TRUE(pointAndClick(QString::fromLatin1(name))) << name;
            ASSERT_TRUE(ui().waitFor(QStringLiteral("fileEntry_Backups")));
            // Outside the dialog: it stays.
            QTest::mouseClick(ui().window(), Qt::LeftButton, Qt::NoModifier, QPoint(4, size.height() - 4));
            ui().processEvents(50);
            ASSERT_TRUE(shownDialog());
            for (const int key : {int(Qt::Key_Tab), int(Qt::Key_Down), int(Qt::Key_Up), int(Qt::Key_Backtab), int(Qt::Key_Space), int(Qt::Key_Z)})
                QTest::keyClick(ui().window(), Qt::Key(key));
            ui().processEvents(50);
            if (escape)
                QTest::keyClick(ui().window(), Qt::Key_Escape);
            else
                ASSERT_TRUE(pointAndClick(QStringLiteral("fileDialogCancel")));
            ASSERT_TRUE(settleUntil([&] { return pick->done && !shownDialog(); }, 10000));
            ui().advance(400);
            EXPECT_FALSE(pick->file);
            EXPECT_EQ(catcher->property("taps").toInt(), 0) << "a tap reached the page beneath the dialog";
            EXPECT_EQ(catcher->property("keys").toInt(), 0) << "a key reached the page beneath the dialog";
        }
        EXPECT_TRUE(warnings.take().isEmpty());
    }
}

// Every control is reached with the keyboard: Tab goes round the dialog's controls and never
// leaves it; arrows move in the list, Enter opens a folder or chooses a file, Backspace goes up,
// Space switches the hidden entries, and a new folder is made and opened from the keys alone.
TEST_F(RealDialogsTest, TheKeyboardReachesEveryControl)
{
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Backups")));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/.secret")));
    for (const char *f : {"a.json", "b.json"}) {
        QFile file(home + QLatin1Char('/') + QLatin1String(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }
    mount(1280, 800);
    DialogFilePicker realPicker(ui().engine());
    auto pick = startPick(realPicker, {QStringLiteral("Keystore files (*.json)"), QStringLiteral("All files (*)")});
    ASSERT_NO_FATAL_FAILURE(expectShownInTheWindow());
    QQuickWindow *window = ui().window();
    QQuickItem *panel = ui().find(QStringLiteral("fileDialogList"))->parentItem();
    while (panel && !panel->inherits("QQuickPopupItem"))
        panel = panel->parentItem();
    ASSERT_TRUE(panel);
    // The list holds the keys through its current row.
    const auto focused = [&] {
        QQuickItem *item = window->activeFocusItem();
        QQuickItem *list = ui().find(QStringLiteral("fileDialogList"));
        if (item && list && list->isAncestorOf(item))
            return QStringLiteral("fileDialogList");
        return item ? item->objectName() : QString();
    };
    const auto tabTo = [&](const QString &name) {
        for (int i = 0; i < 20 && focused() != name; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            ui().processEvents(10);
            EXPECT_TRUE(panel->isAncestorOf(window->activeFocusItem())) << "Tab left the dialog";
        }
        return focused() == name;
    };
    QStringList reached;
    for (int i = 0; i < 14; ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        ui().processEvents(10);
        ASSERT_TRUE(panel->isAncestorOf(window->activeFocusItem())) << "Tab left the dialog";
        reached << focused();
    }
    for (const char *name : {"fileDialogUp", "fileDialogHome", "fileDialogNewFolder", "fileDialogHidden", "fileDialogFilter_0",
                             "fileDialogFilter_1", "fileDialogList", "fileDialogName", "fileDialogCancel", "fileDialogAccept"})
        EXPECT_TRUE(reached.contains(QLatin1String(name))) << name << " is not reached with Tab: " << reached.join(QLatin1Char(' ')).toStdString();

    // Space on the hidden entries' switch.
    ASSERT_TRUE(tabTo(QStringLiteral("fileDialogHidden")));
    QTest::keyClick(window, Qt::Key_Space);
    ASSERT_TRUE(ui().waitFor(QStringLiteral("fileEntry_.secret")));
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(ui().waitUntil([&] { return !ui().find(QStringLiteral("fileEntry_.secret")); }));

    // The list: the first row, arrows, Enter into a folder, Backspace back up.
    ASSERT_TRUE(tabTo(QStringLiteral("fileDialogList")));
    auto *list = ui().find(QStringLiteral("fileDialogList"));
    EXPECT_EQ(list->property("currentIndex").toInt(), 0);
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Up);
    EXPECT_EQ(list->property("currentIndex").toInt(), 1);
    QTest::keyClick(window, Qt::Key_Up);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(ui().waitUntil([&] { return ui().text(QStringLiteral("fileDialogFolder")) == home + QStringLiteral("/Backups"); }));
    QTest::keyClick(window, Qt::Key_Backspace);
    ASSERT_TRUE(ui().waitUntil([&] { return ui().text(QStringLiteral("fileDialogFolder")) == home && ui().find(QStringLiteral("fileEntry_b.json")); }));

    // A new folder from the keys: its control, the name, Enter: made and opened; Backspace up.
    ASSERT_TRUE(tabTo(QStringLiteral("fileDialogNewFolder")));
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(ui().waitUntil([&] { return focused() == u"fileDialogNewFolderName"; }));
    for (const char c : QByteArray("Keys"))
        QTest::keyClick(window, c);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(ui().waitUntil([&] { return ui().text(QStringLiteral("fileDialogFolder")) == home + QStringLiteral("/Keys"); }));
    EXPECT_TRUE(QFileInfo(home + QStringLiteral("/Keys")).isDir());
    ASSERT_TRUE(pointAndClick(QStringLiteral("fileDialogUp")));

    // Down to b.json and Enter: chosen, the dialog ends with it.
    ASSERT_TRUE(ui().waitFor(QStringLiteral("fileEntry_b.json")));
    ASSERT_TRUE(tabTo(QStringLiteral("fileDialogList")));
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return pick->done && !shownDialog(); }, 10000));
    ASSERT_TRUE(pick->file);
    EXPECT_EQ(pick->file->name, QStringLiteral("b.json"));
    EXPECT_TRUE(warnings.take().isEmpty());
}


} // namespace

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

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <cmath>

namespace {

using pelko::platform::DialogFilePicker;
using pelko::platform::DialogFileSaver;
using pelko::platform::FilePicker;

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
            const bool qml = file.endsWith(QLatin1String(".qml"))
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
        EXPECT_TRUE(ui().find(QStringLiteral("fileEntry_backup.json"))) << "the saved file is listed";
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

} // namespace

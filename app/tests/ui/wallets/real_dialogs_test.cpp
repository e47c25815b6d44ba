// The platform's own file dialogs, not the fakes: the save dialog of the keystore export and the
// picker of the keystore import, created in the application's engine by the code the application
// uses, shown in its window and answered with keys as a user would.

#include "wallets_fixture.h"

#include "corvane/nav/router.h"
#include "pages/onboarding/import_keystore_model.h"
#include "pages/wallets/wallet_actions_model.h"
#include "platform/file_picker.h"
#include "platform/file_saver.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QQmlEngine>
#include <QTemporaryDir>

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

class RealDialogsTest : public WalletsTest
{
protected:
    void TearDown() override
    {
        FilePicker::install(nullptr);
        WalletsTest::TearDown();
    }

    // The file dialog on top: its list of files, shown in the application's window.
    QQuickItem *shownDialog() { return ui().find(QStringLiteral("fileDialogListView")); }
    void expectShownInTheWindow()
    {
        ASSERT_TRUE(settleUntil([&] { return shownDialog() && shownDialog()->isVisible(); }, 10000))
            << "no file dialog came up";
        QQuickItem *list = shownDialog();
        EXPECT_EQ(list->window(), ui().window());
        const QRectF inWindow = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        EXPECT_TRUE(QRectF(0, 0, ui().window()->width(), ui().window()->height()).contains(inWindow));
        EXPECT_GT(inWindow.width(), 100);
    }
    // What a user types to choose a file by its path: Ctrl+L opens the dialog's path field.
    void choose(const QString &path)
    {
        QQuickWindow *window = ui().window();
        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
        ASSERT_TRUE(ui().waitUntil([&] {
            QQuickItem *focus = window->activeFocusItem();
            return focus && focus->inherits("QQuickTextInput") && focus->isVisible();
        }, 5000)) << "the path field did not take the keys";
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        for (QChar c : path)
            QTest::keyClick(window, c.toLatin1());
        QTest::keyClick(window, Qt::Key_Return);
        ui().processEvents(30);
    }
    void exportThroughTheMenu(int width)
    {
        QPointer<CVPending> menu = WalletActionsModel::show(WalletActionsRequest{}, QPointF(width - 20, 100));
        ASSERT_TRUE(settleFor(QStringLiteral("downloadKeystoreOption")));
        ASSERT_TRUE(pointAndClick(QStringLiteral("downloadKeystoreOption")));
        confirmWith(kPasswordA);
    }

    QTemporaryDir dir;
    QmlWarnings warnings;
};

TEST_F(RealDialogsTest, KeystoreExportAndImportGoThroughTheRealDialogsInTheAppWindow)
{
    ASSERT_TRUE(dir.isValid());
    addWallet(QStringLiteral("Main"), kPasswordA, kPhraseA);
    mount(1280, 800);
    DialogFileSaver realSaver(ui().engine());
    WalletScreensServices::current().fileSaver = &realSaver;

    // Export: the save dialog comes up over the page, the chosen file holds the keystore.
    ASSERT_NO_FATAL_FAILURE(exportThroughTheMenu(1280));
    ASSERT_NO_FATAL_FAILURE(expectShownInTheWindow());
    const QString path = dir.filePath(QStringLiteral("backup.json"));
    ASSERT_NO_FATAL_FAILURE(choose(path));
    ASSERT_TRUE(settleUntil([&] { return QFileInfo::exists(path) && !shownDialog(); }, 10000));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(saved.readAll()), state->currentWallet()->keystore());
    EXPECT_EQ(saved.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions{});
    ui().advance(400);
    EXPECT_FALSE(ui().find(QStringLiteral("okButton"))) << "a saved file brings no message";
    EXPECT_TRUE(warnings.take().isEmpty());

    // Import: the keystore form's file box opens the picker; the chosen file reaches the form.
    harness.reset();
    ASSERT_TRUE(ui().mountRoute(QStringLiteral("SetupKeystore"), 390, 844));
    DialogFilePicker realPicker(ui().engine());
    FilePicker::install(&realPicker);
    ASSERT_TRUE(settleFor(QStringLiteral("keystoreFileBox")));
    ASSERT_TRUE(ui().click(QStringLiteral("keystoreFileBox")));
    ASSERT_NO_FATAL_FAILURE(expectShownInTheWindow());
    ASSERT_NO_FATAL_FAILURE(choose(path));
    ASSERT_TRUE(settleUntil([&] { return ui().text(QStringLiteral("keystoreFileLabel")).endsWith(QLatin1String(".json")); }, 10000))
        << ui().text(QStringLiteral("keystoreFileLabel")).toStdString();
    QQuickItem *view = ui().find(QStringLiteral("importKeystore"));
    ASSERT_TRUE(view);
    auto *form = qobject_cast<ImportKeystoreModel *>(view->property("ik").value<QObject *>());
    ASSERT_TRUE(form);
    EXPECT_EQ(QString::fromLatin1(form->keystoreFile().bytes()), state->currentWallet()->keystore());
    EXPECT_FALSE(shownDialog());
    EXPECT_TRUE(warnings.take().isEmpty());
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
    EXPECT_EQ(takeInfoDialog(), QStringLiteral("The entered password is incorrect or file cannot be saved."));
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

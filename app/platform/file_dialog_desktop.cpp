#include "file_dialog_desktop.h"
#include "file_dialog.h"

#include "corvane/async/async_result.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <QWindow>

#include <private/qguiapplication_p.h>
#include <qpa/qplatformdialoghelper.h>
#include <qpa/qplatformtheme.h>

#include <memory>

namespace pelko::platform {

bool desktopFileDialogAvailable()
{
    if (QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs))
        return false;
    const QPlatformTheme *theme = QGuiApplicationPrivate::platformTheme();
    return theme && theme->usePlatformNativeDialog(QPlatformTheme::FileDialog);
}

QCoro::Task<std::optional<QByteArray>> runDesktopFileDialog(QWindow *parent, FileDialogModel::Options options)
{
    const QPlatformTheme *theme = QGuiApplicationPrivate::platformTheme();
    std::unique_ptr<QPlatformDialogHelper, void (*)(QPlatformDialogHelper *)> helper(
        theme ? theme->createPlatformDialogHelper(QPlatformTheme::FileDialog) : nullptr,
        [](QPlatformDialogHelper *h) {
            if (h) {
                h->hide();
                h->deleteLater();
            }
        });
    QPointer<QPlatformFileDialogHelper> chooser = qobject_cast<QPlatformFileDialogHelper *>(helper.get());
    if (!chooser)
        throw FileDialogError("The desktop offers no file chooser");

    auto opts = QFileDialogOptions::create();
    opts->setWindowTitle(options.title);
    opts->setAcceptMode(options.save ? QFileDialogOptions::AcceptSave : QFileDialogOptions::AcceptOpen);
    opts->setFileMode(options.save ? QFileDialogOptions::AnyFile : QFileDialogOptions::ExistingFile);
    opts->setNameFilters(options.nameFilters);
    if (!options.nameFilters.isEmpty())
        opts->setInitiallySelectedNameFilter(options.nameFilters.first());
    const QString folder = QFileInfo(options.folder).isDir() ? options.folder : FileDialogModel::startFolder();
    opts->setInitialDirectory(QUrl::fromLocalFile(folder));
    if (options.save && !options.fileName.isEmpty())
        opts->setInitiallySelectedFiles({QUrl::fromLocalFile(QDir(folder).filePath(options.fileName))});
    chooser->setOptions(opts);

    corvane::async::AsyncResult<bool> answered;
    QObject::connect(chooser, &QPlatformDialogHelper::accept, chooser, [answered]() mutable { answered.setValue(true); });
    QObject::connect(chooser, &QPlatformDialogHelper::reject, chooser, [answered]() mutable { answered.setValue(false); });
    // A chooser that goes away unanswered is left.
    QObject::connect(chooser, &QObject::destroyed, [answered]() mutable { answered.setValue(false); });
    // Application-modal: the application's windows take no input while the chooser is open.
    if (!chooser->show(Qt::Dialog, Qt::ApplicationModal, parent))
        throw FileDialogError("The desktop's file chooser was not shown");
    const bool accepted = co_await answered;
    if (!accepted || !chooser)
        co_return std::nullopt;
    const QList<QUrl> chosen = chooser->selectedFiles();
    if (chosen.isEmpty() || !chosen.first().isLocalFile())
        co_return std::nullopt;
    QString path = chosen.first().toLocalFile();
    // A name saved without an extension takes the one of the filter in force, as the application's
    // own dialog does, unless that names a file the chooser did not ask about.
    if (options.save && QFileInfo(path).suffix().isEmpty()) {
        static const QRegularExpression single(QStringLiteral("\\(\\*(\\.[^ )*]+)\\)"));
        const auto match = single.match(chooser->selectedNameFilter());
        if (match.hasMatch() && !QFileInfo::exists(path + match.captured(1)))
            path += match.captured(1);
    }
    co_return QFile::encodeName(path);
}

} // namespace pelko::platform

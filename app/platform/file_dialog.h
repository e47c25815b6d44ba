#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

class QQmlEngine;
class QWindow;

namespace pelko::platform {

using FileDialogPtr = std::unique_ptr<QObject, void (*)(QObject *)>;

// A file dialog that cannot be created or shown. The text is for the log, not for the user.
class FileDialogError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A Qt Quick FileDialog for opening or saving one file, in the window of the engine's application
// (the first window a QQmlApplicationEngine loaded). Throws FileDialogError when there is no such
// window or the dialog's implementation cannot be loaded.
FileDialogPtr createFileDialog(QQmlEngine *engine, bool save);

// The window of the engine's application (the first window a QQmlApplicationEngine loaded), where
// the platform's own dialogs and panels open; null when there is none.
QWindow *applicationWindow(QQmlEngine *engine);

// Opens the dialog and waits for the user: nullopt when dismissed, else the chosen local path
// (empty when the dialog accepted without one). Throws FileDialogError when the dialog is not shown.
QCoro::Task<std::optional<QString>> runFileDialog(QObject *dialog);

} // namespace pelko::platform

#pragma once

#include "file_dialog_model.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

class QQmlEngine;
class QWindow;

namespace pelko::platform {

// A file dialog that cannot be created or shown. The text is for the log, not for the user.
class FileDialogError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The window of the engine's application (the first window a QQmlApplicationEngine loaded), where
// the platform's own dialogs and panels open; null when there is none.
QWindow *applicationWindow(QQmlEngine *engine);

// Asks the user for one file in that window and waits: the desktop's own chooser where the session
// offers one, the window is in the desktop layout and the chooser fits in it, else the
// application's modal file dialog (FileDialogModel). A save onto an entry the chooser did not ask
// about goes on in the application's dialog, which asks. The answer is the chosen file's absolute
// path as the file system names it (its bytes need not be UTF-8), nullopt when the dialog was left
// without one. Throws FileDialogError when no dialog can be shown.
QCoro::Task<std::optional<QByteArray>> runFileDialog(QQmlEngine *engine, FileDialogModel::Options options);

// The application's own dialog alone.
QCoro::Task<std::optional<QByteArray>> runOwnFileDialog(QQmlEngine *engine, FileDialogModel::Options options);

} // namespace pelko::platform

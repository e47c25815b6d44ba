#pragma once

#include "file_dialog_model.h"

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

// Shows the application's file dialog (FileDialogModel) in that window and waits for the user: the
// chosen file's absolute path, nullopt when the dialog was left without one. Throws
// FileDialogError when the dialog cannot be shown.
QCoro::Task<std::optional<QString>> runFileDialog(QQmlEngine *engine, FileDialogModel::Options options);

} // namespace pelko::platform

#pragma once

#include "file_dialog_model.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <optional>

class QWindow;

namespace pelko::platform {

// Whether the desktop session offers its own file chooser: the platform theme Qt loaded for it
// (the GTK one where a GTK-based desktop is named in XDG_CURRENT_DESKTOP, the portal one where
// asked for) has a native file dialog.
bool desktopFileDialogAvailable();

// Shows the desktop's chooser over `parent` and waits for the user: the chosen file's path (its
// bytes, as the file system names it), nullopt when the chooser was left without one. Throws
// FileDialogError when the chooser cannot be created or shown.
QCoro::Task<std::optional<QByteArray>> runDesktopFileDialog(QWindow *parent, FileDialogModel::Options options);

} // namespace pelko::platform

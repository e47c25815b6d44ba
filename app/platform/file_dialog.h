#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QQmlEngine;

namespace pelko::platform {

using FileDialogPtr = std::unique_ptr<QObject, void (*)(QObject *)>;

// A Qt Quick FileDialog for opening or saving one file; null when it cannot be created.
FileDialogPtr createFileDialog(QQmlEngine *engine, bool save);

// Opens the dialog and waits for the user: nullopt when dismissed, else the chosen local path
// (empty when the dialog accepted without one).
QCoro::Task<std::optional<QString>> runFileDialog(QObject *dialog);

} // namespace pelko::platform

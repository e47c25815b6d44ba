#pragma once

#include "platform/file_picker.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

using pelko::platform::MediaSource;

// One chosen file: the last segment of `storagePath` is its new name, `bytes` its contents.
struct SelectedFile
{
    QString storagePath;
    QByteArray bytes;
    std::optional<QSize> dimensions; // never set by the pickers
};

// "MediaSource." followed by the value name.
QString mediaSourceText(MediaSource source);

// The new name of a picked file: `micros` (microseconds since the epoch), ".", and the extension of
// `fileName` (after its last "."; a name without "." is its own extension), under "uploads/".
QString storagePathFor(const QString &fileName, qint64 micros);

// The picker's answer as the one-element list the screens take; the current time names the file.
QList<SelectedFile> selectedFileList(const pelko::platform::PickedFile &file);

// Asks for the source of a picture on the source sheet, then picks it; nothing when the sheet is
// dismissed or the pick cancelled. Failures of the picker propagate.
QCoro::Task<std::optional<QList<SelectedFile>>> selectMediaWithSourceBottomSheet();
QCoro::Task<std::optional<QList<SelectedFile>>> selectMedia(MediaSource source);
// One file from the file-open dialog: of any type, or offered by `nameFilters` ("Keystore files
// (*.json)", "All files (*)"; the first in force).
QCoro::Task<std::optional<QList<SelectedFile>>> selectFiles(QStringList nameFilters = {});

// The MIME type of `fileName` by its extension; "unknown" when the extension maps to none.
QString mimeTypeForName(const QString &fileName);
// True for PNG, JPEG, MP4 and GIF names; otherwise replaces the bottom message with
// "Invalid file format: <type>" and answers false.
bool validateFileFormat(const QString &fileName);

#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <stdexcept>

class QQmlEngine;

namespace pelko::platform {

// What a save dialog came to: the file written, or the dialog dismissed with nothing written.
enum class SaveResult { Saved, Cancelled };

// The platform's save-file dialog. save() completes when the dialog closed; a failure to write
// throws std::runtime_error.
class FileSaver
{
public:
    virtual ~FileSaver() = default;
    virtual QCoro::Task<SaveResult> save(QString name, QString extension, QString mimeType, QByteArray bytes) = 0;
};

// The Qt Quick save dialog; the file is written whole, owner-only, replacing the chosen one only
// once it is complete.
class DialogFileSaver : public FileSaver
{
public:
    explicit DialogFileSaver(QQmlEngine *engine) : m_engine(engine) {}
    QCoro::Task<SaveResult> save(QString name, QString extension, QString mimeType, QByteArray bytes) override;

private:
    QQmlEngine *m_engine;
};

// Writes `bytes` to `path` atomically with owner-only permissions; throws std::runtime_error.
void writeSavedFile(const QString &path, const QByteArray &bytes);

} // namespace pelko::platform

#pragma once

#include "platform/file_saver.h"

#include <QList>

namespace pelko::platform {

// Test double: records what it was asked to save; can be made to fail or to be dismissed.
class MemoryFileSaver : public FileSaver
{
public:
    struct Saved
    {
        QString name, extension, mimeType;
        QByteArray bytes;
    };
    QList<Saved> saved;
    // Where the files go, as the path a save answers.
    QString folder = QStringLiteral("/home/user/Documents");
    bool fail = false;
    bool cancel = false;

    QCoro::Task<SaveResult> save(QString name, QString extension, QString mimeType, QByteArray bytes) override
    {
        if (fail)
            throw FileSaveError("The file could not be written", folder);
        if (cancel)
            co_return std::nullopt;
        saved.append({name, extension, mimeType, bytes});
        co_return folder + QLatin1Char('/') + name + QLatin1Char('.') + extension;
    }
};

} // namespace pelko::platform

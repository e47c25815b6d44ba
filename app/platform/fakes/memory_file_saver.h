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
    bool fail = false;
    bool cancel = false;

    QCoro::Task<SaveResult> save(QString name, QString extension, QString mimeType, QByteArray bytes) override
    {
        if (fail)
            throw std::runtime_error("The file could not be written");
        if (cancel)
            co_return SaveResult::Cancelled;
        saved.append({name, extension, mimeType, bytes});
        co_return SaveResult::Saved;
    }
};

} // namespace pelko::platform

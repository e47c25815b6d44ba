#pragma once

#include "platform/file_saver.h"

#include <QList>

namespace pelko::platform {

// Test double: records what it was asked to save; can be made to fail.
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

    QCoro::Task<> save(QString name, QString extension, QString mimeType, QByteArray bytes) override
    {
        if (fail)
            throw std::runtime_error("The file could not be written");
        saved.append({name, extension, mimeType, bytes});
        co_return;
    }
};

} // namespace pelko::platform

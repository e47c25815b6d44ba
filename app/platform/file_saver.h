#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <stdexcept>

namespace pelko::platform {

// The platform's save-file dialog. save() completes when the dialog closed (saved or cancelled);
// a failure to write throws std::runtime_error.
class FileSaver
{
public:
    virtual ~FileSaver() = default;
    virtual QCoro::Task<> save(QString name, QString extension, QString mimeType, QByteArray bytes) = 0;
};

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

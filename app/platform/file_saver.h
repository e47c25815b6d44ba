#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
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

} // namespace pelko::platform

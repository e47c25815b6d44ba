#pragma once

#include "platform/file_picker.h"

#include <QList>

#include <exception>

namespace pelko::platform {

// Answers each pick with the next queued result (a file, a cancel or an error) and records the
// calls. An empty queue answers as a cancel.
class FakeFilePicker : public FilePicker
{
public:
    struct Answer
    {
        std::optional<PickedFile> file;
        std::exception_ptr error;
    };
    QList<Answer> answers;
    QStringList calls; // "file", "photoGallery", "videoGallery", "camera"
    QStringList lastNameFilters; // those of the last file pick

    void queue(PickedFile file) { answers.append({std::move(file), nullptr}); }
    void queueCancel() { answers.append({std::nullopt, nullptr}); }
    void queueError(std::exception_ptr error) { answers.append({std::nullopt, error}); }

    QCoro::Task<std::optional<PickedFile>> pickFile(QStringList nameFilters = {}) override
    {
        calls.append(QStringLiteral("file"));
        lastNameFilters = nameFilters;
        co_return next();
    }
    QCoro::Task<std::optional<PickedFile>> pickPicture(MediaSource source) override
    {
        static const char *names[] = {"photoGallery", "videoGallery", "camera"};
        calls.append(QString::fromLatin1(names[int(source)]));
        co_return next();
    }

private:
    std::optional<PickedFile> next()
    {
        if (answers.isEmpty())
            return std::nullopt;
        Answer a = answers.takeFirst();
        if (a.error)
            std::rethrow_exception(a.error);
        return a.file;
    }
};

} // namespace pelko::platform

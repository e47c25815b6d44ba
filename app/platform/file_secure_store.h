#pragma once

#include "secure_store.h"

#include <QJsonObject>

namespace pelko::platform {

// Entries in one JSON file readable by its owner only (0600), replaced atomically on every change.
// Used only when configured: tests, and a local profile on machines without a keyring.
class FileSecureStore : public SecureStore
{
public:
    explicit FileSecureStore(QString path);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> removeAll() override;
    QString describe() const override;

    QString path() const { return m_path; }

private:
    QJsonObject load() const;
    void save(const QJsonObject &entries) const;
    void removeLeftoverCopies() const;

    QString m_path;
    mutable bool m_leftoversChecked = false;
};

} // namespace pelko::platform

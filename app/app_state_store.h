#pragma once

#include "corvane/async/async_semaphore.h"
#include "platform/secure_store.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// One CSV row: items joined with ","; an item holding a comma, a double quote, CR or LF is quoted
// with its quotes doubled. An empty list is the empty text.
QString csvEncodeRow(const QStringList &items);
// The first row of a CSV text (separator ",", quote '"', rows ending in CR LF), tolerant of
// malformed quoting. Items come back exactly as written.
QStringList csvDecodeFirstRow(const QString &text);

// Single-entry access to the secure store for the persisted settings. Readers go straight to the
// store; every change (writes and deletions alike) passes one process-wide FIFO lock, so changes
// land in the order they were issued and a deletion can never be overtaken by an earlier write.
namespace SecureStoreExtensions {

corvane::async::AsyncMutex &writeLock();

QCoro::Task<bool> getBool(pelko::platform::SecureStore *store, QString key);
QCoro::Task<std::optional<int>> getInt(pelko::platform::SecureStore *store, QString key);
QCoro::Task<std::optional<QString>> getString(pelko::platform::SecureStore *store, QString key);
QCoro::Task<std::optional<QStringList>> getStringList(pelko::platform::SecureStore *store, QString key);

QCoro::Task<> setBool(pelko::platform::SecureStore *store, QString key, bool value);
QCoro::Task<> setInt(pelko::platform::SecureStore *store, QString key, int value);
QCoro::Task<> setString(pelko::platform::SecureStore *store, QString key, QString value);
QCoro::Task<> setStringList(pelko::platform::SecureStore *store, QString key, QStringList value);

// Waits for the lock, writes the entry, waits for the store, releases the lock.
QCoro::Task<> writeSync(pelko::platform::SecureStore *store, QString key, QString value);
// Waits for the lock, removes the entry, waits for the store, releases the lock.
QCoro::Task<> deleteSync(pelko::platform::SecureStore *store, QString key);

// Strict decimal integer, as stored ("12", "-3"); no value for anything else.
std::optional<int> parseStoredInt(const QString &text);

} // namespace SecureStoreExtensions

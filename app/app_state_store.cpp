#include "app_state_store.h"

#include <QRegularExpression>

QString csvEncodeRow(const QStringList &items)
{
    QStringList out;
    out.reserve(items.size());
    for (const auto &item : items) {
        if (item.contains(QLatin1Char(',')) || item.contains(QLatin1Char('"')) || item.contains(QLatin1Char('\r'))
            || item.contains(QLatin1Char('\n'))) {
            QString quoted = item;
            quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
            out.append(QLatin1Char('"') + quoted + QLatin1Char('"'));
        } else {
            out.append(item);
        }
    }
    return out.join(QLatin1Char(','));
}

QStringList csvDecodeFirstRow(const QString &text)
{
    QStringList fields;
    QString field;
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool fieldStarted = false;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"') && !fieldStarted) {
            // Quoted field: runs to the closing quote; "" is a literal quote. An unterminated
            // quote runs to the end of the text.
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text.at(i++);
            }
            fieldStarted = true;
            continue;
        }
        if (c == QLatin1Char(',')) {
            fields.append(field);
            field.clear();
            fieldStarted = false;
            ++i;
            continue;
        }
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            break; // end of the first row
        field += c; // also stray characters after a closing quote
        fieldStarted = true;
        ++i;
    }
    fields.append(field);
    return fields;
}

namespace SecureStoreExtensions {

using pelko::platform::SecureStore;

corvane::async::AsyncMutex &writeLock()
{
    static corvane::async::AsyncMutex lock;
    return lock;
}

std::optional<int> parseStoredInt(const QString &text)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QCoro::Task<bool> getBool(SecureStore *store, QString key)
{
    const auto text = co_await store->read(key);
    co_return text && *text == QLatin1String("true");
}

QCoro::Task<std::optional<int>> getInt(SecureStore *store, QString key)
{
    const auto text = co_await store->read(key);
    if (!text)
        co_return std::nullopt;
    co_return parseStoredInt(*text);
}

QCoro::Task<std::optional<QString>> getString(SecureStore *store, QString key)
{
    co_return co_await store->read(key);
}

QCoro::Task<std::optional<QStringList>> getStringList(SecureStore *store, QString key)
{
    const auto text = co_await store->read(key);
    if (!text || text->isEmpty())
        co_return std::nullopt;
    co_return csvDecodeFirstRow(*text);
}

QCoro::Task<> writeSync(SecureStore *store, QString key, QString value)
{
    auto guard = co_await writeLock().lock();
    co_await store->write(key, value);
}

QCoro::Task<> deleteSync(SecureStore *store, QString key)
{
    auto guard = co_await writeLock().lock();
    co_await store->remove(key);
}

QCoro::Task<> setBool(SecureStore *store, QString key, bool value)
{
    return writeSync(store, std::move(key), value ? QStringLiteral("true") : QStringLiteral("false"));
}

QCoro::Task<> setInt(SecureStore *store, QString key, int value)
{
    return writeSync(store, std::move(key), QString::number(value));
}

QCoro::Task<> setString(SecureStore *store, QString key, QString value)
{
    return writeSync(store, std::move(key), std::move(value));
}

QCoro::Task<> setStringList(SecureStore *store, QString key, QStringList value)
{
    return writeSync(store, std::move(key), csvEncodeRow(value));
}

} // namespace SecureStoreExtensions

/*
 * Reads and changes a list of wallet passwords kept as one text in a biometric store. Changing one
 * entry means rewriting the whole list: the store is asked whether it can authenticate, the text
 * is read and decoded, the list is edited, and the result is encoded and written back. Decoded and
 * encoded texts are wiped once they have been used. Emptying everything skips the read and simply
 * writes an empty array.
 */
#include "biometric_storage.h"

#include "app_state.h"
#include "custom_code/actions/secret_text.h"
#include "platform/biometric_store.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace pelko::services {

namespace {

const QString kReadPrompt = QStringLiteral("Authenticate to unlock your wallet");
// Shown for the read that precedes a change; the write that follows shows kSavePrompt, so one
// change passes two prompt texts to the store.
const QString kAccessPrompt = QStringLiteral("Unlock to access data");
const QString kSavePrompt = QStringLiteral("Unlock to save data");

QString fileName()
{
    return QString::fromLatin1(kBiometricFile);
}

// Absent or empty content is an empty array; anything but an array of texts is none, and so is
// a failed read: a cancelled prompt says nothing about what is stored.
std::optional<QStringList> decode(const platform::BiometricRead &read)
{
    using Status = platform::BiometricRead::Status;
    if (read.status == Status::Failed)
        return std::nullopt;
    if (read.status == Status::Absent || read.content.isEmpty())
        return QStringList();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(read.content.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QStringList out;
    for (const auto &item : doc.array()) {
        // One item that is not a text rejects the whole list. Skipping it would shift the later
        // ones: in ["a", 1, "b"], "b" would move from wallet 2 to wallet 1.
        if (!item.isString())
            return std::nullopt;
        out << item.toString();
    }
    return out;
}

QString encode(const QStringList &items)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(items)).toJson(QJsonDocument::Compact));
}

// Wipes each text before the list is emptied, since clear() alone releases memory without
// overwriting it.
void wipeAll(QStringList &items)
{
    for (auto &item : items)
        wipeText(item);
    items.clear();
}

} // namespace

QCoro::Task<std::optional<QString>> readBiometricStorage(platform::BiometricStore *store, int index)
{
    if (!store)
        co_return std::nullopt;
    const bool available = co_await store->canAuthenticate();
    if (!available)
        co_return std::nullopt;
    platform::BiometricRead read = co_await store->read(fileName(), kReadPrompt);
    auto items = decode(read);
    wipeText(read.content);
    // An index past the end means no entry: with two items, index 2 gives none. A filler text
    // added by writeBiometricStorage is in range, though, and comes back as an empty password, not
    // as none.
    if (!items || index < 0 || index >= items->size())
        co_return std::nullopt;
    QString password = items->at(index);
    wipeAll(*items);
    co_return password;
}

QCoro::Task<bool> writeBiometricStorage(platform::BiometricStore *store, QString password, int index)
{
    // A missing store or a negative index is settled before the store is asked anything, and
    // shares the exit below that wipes the password.
    bool available = store && index >= 0;
    if (available)
        available = co_await store->canAuthenticate();
    if (!available) {
        wipeText(password);
        co_return false;
    }
    // Written only over a list that was read: a cancelled read would otherwise erase every other
    // wallet's entry.
    platform::BiometricRead read = co_await store->read(fileName(), kAccessPrompt);
    auto items = decode(read);
    wipeText(read.content);
    if (!items) {
        wipeText(password);
        co_return false;
    }
    // With one item and index 3, three empty texts are added, and the last of them is then
    // replaced by the password.
    while (items->size() <= index)
        items->append(QString());
    (*items)[index] = password;
    wipeText(password);
    QString text = encode(*items);
    wipeAll(*items);
    // The answer is kept in a local so that the text is wiped whether or not the write succeeded.
    const bool ok = co_await store->write(fileName(), text, kSavePrompt);
    wipeText(text);
    co_return ok;
}

QCoro::Task<bool> deleteBiometricStorage(CVAppState *state, platform::BiometricStore *store, int index)
{
    if (!store)
        co_return false;
    const bool available = co_await store->canAuthenticate();
    if (!available)
        co_return false;
    platform::BiometricRead read = co_await store->read(fileName(), kAccessPrompt);
    if (read.status == platform::BiometricRead::Status::Failed)
        co_return false; // nothing is known, so nothing was removed
    // Nothing stored counts as removed. No write follows, so no save prompt is requested.
    if (read.status == platform::BiometricRead::Status::Absent || read.content.isEmpty())
        co_return true;
    auto items = decode(read);
    wipeText(read.content);
    if (!items)
        co_return false;
    // Removing index 1 from ["a", "b", "c"] leaves "c" at index 1. An index outside the list
    // changes nothing in it.
    if (index >= 0 && index < items->size())
        items->removeAt(index);
    // The flags have their own bounds check because the lists can differ in length: the stored one
    // reaches only as far as the highest index written.
    if (state && index >= 0 && index < state->walletsBiometricStatus().size()) {
        QList<bool> flags = state->walletsBiometricStatus();
        flags.removeAt(index);
        state->setWalletsBiometricStatus(flags);
    }
    QString text = encode(*items);
    wipeAll(*items);
    const bool ok = co_await store->write(fileName(), text, kSavePrompt);
    wipeText(text);
    co_return ok;
}

QCoro::Task<bool> deleteAllBiometricStorage(CVAppState *state, platform::BiometricStore *store)
{
    // Each awaited answer is held in a local: GCC 12 leaked this coroutine's frame when the awaits
    // sat inside the conditions.
    if (!store)
        co_return false;
    const bool available = co_await store->canAuthenticate();
    if (!available)
        co_return false;
    // The old content is not read first, so this also works on content that does not decode, where
    // deleteBiometricStorage answers false.
    const bool written = co_await store->write(fileName(), QStringLiteral("[]"), kSavePrompt);
    if (!written)
        co_return false;
    // The flags are cleared only after the write succeeded; a refused write leaves both the file
    // and the flags as they were.
    if (state)
        state->setWalletsBiometricStatus({});
    co_return true;
}

} // namespace pelko::services

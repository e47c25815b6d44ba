/*
 * Keeps password verifiers in two entries of the secure store, each a JSON array of texts, where
 * one index in both arrays belongs to one password. A record has either the hash form,
 * "$salt$hash" made with scrypt, or the key form, the padded password encrypted with a key held in
 * the second entry. New records are written in hash form, and a successful check of a key-form
 * record also converts such records. Operations on the store hold one shared lock from the first
 * read to the last write; upgradeLocked relies on its callers holding it.
 */
#include "password_records.h"

#include "app_state.h"
#include "app_state_store.h"
#include "corvane/async/async_semaphore.h"
#include "corvane/async/detached.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/secret_text.h"

#include <chainlib/encoding.h>
#include <chainlib/hash.h>

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace pelko::services {

namespace {

namespace SSE = SecureStoreExtensions;

// The records do not carry these values, so changing one makes the saved hashes stop matching.
// With N 8192 and r 8, one scrypt run needs 128 * 8192 * 8 bytes, or 8 MiB.
constexpr std::uint64_t kScryptN = 8192;
constexpr std::uint32_t kScryptR = 8;
constexpr std::uint32_t kScryptP = 1;
constexpr std::size_t kSaltBytes = 32;
// Base64 has no '$', so the sign can separate salt from hash, and a leading one tells hash form
// from key form.
const QChar kHashMarker = u'$';

// Read-modify-write of the two entries must not interleave, or one change would undo another.
corvane::async::AsyncMutex &recordsLock()
{
    static corvane::async::AsyncMutex lock;
    return lock;
}

platform::SecureStore *storeOf(CVAppState *state)
{
    if (!state || !state->secureStorage())
        throw platform::SecureStoreError(QStringLiteral("The secure store is not open"));
    return state->secureStorage();
}

// Absent or empty: no records. Anything but an array of texts is damage, never "empty".
QStringList decodeList(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        throw PasswordRecordError("The saved passwords are damaged");
    QStringList out;
    for (const auto &item : doc.array()) {
        if (!item.isString())
            throw PasswordRecordError("The saved passwords are damaged");
        out << item.toString();
    }
    return out;
}

QString encodeList(const QStringList &items)
{
    // An empty list becomes "[]", not empty text, so an entry emptied by deletions still counts as
    // present.
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(items)).toJson(QJsonDocument::Compact));
}

// The raw texts stay beside the lists so that callers can tell an absent entry from an empty
// array. The lists may differ in length, so an index valid in one has to be checked against the
// other.
struct Records
{
    std::optional<QString> passwordText, passEncText;
    QStringList password, passEnc;
};

QCoro::Task<Records> readRecords(platform::SecureStore *store)
{
    Records r;
    r.passwordText = co_await store->read(QString::fromLatin1(kPasswordKey));
    r.passEncText = co_await store->read(QString::fromLatin1(kPassEncKey));
    r.password = decodeList(r.passwordText);
    r.passEnc = decodeList(r.passEncText);
    co_return r;
}

chainlib::Bytes fromBase64(const QString &text)
{
    return chainlib::base64Decode(text.toStdString());
}

QString toBase64(chainlib::ByteView bytes)
{
    return QString::fromStdString(chainlib::base64Encode(bytes));
}

bool isHashForm(const QString &item)
{
    return item.startsWith(kHashMarker);
}

chainlib::SecretBytes verifier(const QString &password, chainlib::ByteView salt)
{
    SecretUtf8 bytes(password);
    return chainlib::scrypt(bytes.view(), salt, kScryptN, kScryptR, kScryptP, 32);
}

// Blocking. A damaged item matches nothing.
bool hashFormMatches(const QString &password, const QString &item)
{
    // "$AAA$BBB" splits into an empty part, the salt and the hash.
    const QStringList parts = item.split(kHashMarker);
    if (parts.size() != 3 || !parts[0].isEmpty())
        return false;
    try {
        const chainlib::Bytes salt = fromBase64(parts[1]);
        const chainlib::Bytes expected = fromBase64(parts[2]);
        if (salt.size() != kSaltBytes || expected.size() != 32)
            return false;
        const chainlib::SecretBytes actual = verifier(password, salt);
        return chainlib::constantTimeEqual(actual.view(), expected);
    } catch (const std::exception &) {
        return false;
    }
}

// One AES block to start the counter from. Decryption and comparison must share it, since both
// have to agree with the bytes of the stored records.
const chainlib::Bytes &zeroCounter()
{
    static const chainlib::Bytes zero(16, 0);
    return zero;
}

// The key form's password bytes, PKCS #7 padding removed; none when the record is damaged.
std::optional<QString> decryptKeyForm(const QString &keyText, const QString &item)
{
    try {
        chainlib::SecretBytes key(fromBase64(keyText));
        chainlib::Bytes stored = fromBase64(item);
        if (key.size() != 32 || stored.empty() || stored.size() % 16 != 0)
            return std::nullopt;
        // Counter mode XORs the same key stream both ways, so the encrypting call also decrypts.
        chainlib::SecretBytes plain(chainlib::aesCtr(key.view(), zeroCounter(), stored));
        const auto bytes = plain.view();
        // The last byte tells how many padding bytes there are. The range check makes it usable as
        // a length, and the loop then demands that each of those bytes holds the same value.
        const std::uint8_t pad = bytes.back();
        if (pad == 0 || pad > 16 || pad > bytes.size())
            return std::nullopt;
        for (std::size_t i = bytes.size() - pad; i < bytes.size(); ++i) {
            if (bytes[i] != pad)
                return std::nullopt;
        }
        return QString::fromUtf8(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size() - pad));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// The key form's own comparison: encrypt the typed password and compare the bytes.
bool keyFormMatches(const QString &password, const QString &keyText, const QString &item)
{
    try {
        chainlib::SecretBytes key(fromBase64(keyText));
        const chainlib::Bytes stored = fromBase64(item);
        if (key.size() != 32 || stored.empty() || stored.size() % 16 != 0)
            return false;
        SecretUtf8 utf8(password);
        chainlib::Bytes padded(utf8.view().begin(), utf8.view().end());
        chainlib::ScopedWipe wipePadded(padded);
        // The padding runs from 1 to 16 bytes: six password bytes get ten bytes of value 10, and
        // sixteen get a whole further block. It must match what decryptKeyForm strips.
        const std::size_t pad = 16 - padded.size() % 16;
        padded.insert(padded.end(), pad, std::uint8_t(pad));
        chainlib::Bytes encrypted = chainlib::aesCtr(key.view(), zeroCounter(), padded);
        chainlib::ScopedWipe wipeEncrypted(encrypted);
        return chainlib::constantTimeEqual(encrypted, stored);
    } catch (const std::exception &) {
        return false;
    }
}

// Rewrites every key-form record in hash form: "password" first, whose items then carry their
// own salts, so a failure before "passEnc" lands loses no record.
QCoro::Task<bool> upgradeLocked(platform::SecureStore *store)
{
    Records r = co_await readRecords(store);
    QList<int> indexes;
    QStringList plain;
    for (int i = 0; i < r.password.size(); ++i) {
        // Leaves alone records already in hash form and key-form records that have no key; one
        // that fails to decrypt also stays as it is.
        if (isHashForm(r.password[i]) || i >= r.passEnc.size())
            continue;
        if (auto password = decryptKeyForm(r.passEnc[i], r.password[i])) {
            indexes << i;
            plain << *password;
            wipeText(*password);
        }
    }
    if (indexes.isEmpty())
        co_return false;
    // Named first: see ChainGateway on temporaries in co_await.
    auto task = ChainGateway::onWorker([plain]() mutable {
        QList<HashRecord> out;
        for (auto &p : plain) {
            out << makeHashRecord(p);
            wipeText(p);
        }
        return out;
    });
    const QList<HashRecord> fresh = co_await std::move(task);
    for (auto &p : plain)
        wipeText(p);
    while (r.passEnc.size() < r.password.size())
        r.passEnc << QString();
    // fresh follows the order of indexes, not of the records: with a hash record followed by two
    // key records, indexes holds 1 and 2, and fresh[0] goes to record 1.
    for (int k = 0; k < indexes.size(); ++k) {
        r.password[indexes[k]] = fresh[k].password;
        r.passEnc[indexes[k]] = fresh[k].passEnc;
    }
    co_await SSE::writeSync(store, QString::fromLatin1(kPasswordKey), encodeList(r.password));
    co_await SSE::writeSync(store, QString::fromLatin1(kPassEncKey), encodeList(r.passEnc));
    co_return true;
}

} // namespace

HashRecord makeHashRecord(const QString &password)
{
    // A new salt per call gives the same password a different record each time. The salt stands
    // both in the record and in passEnc; hashFormMatches uses the one in the record.
    const chainlib::Bytes salt = chainlib::randomBytes(kSaltBytes);
    const chainlib::SecretBytes hash = verifier(password, salt);
    const QString saltText = toBase64(salt);
    return HashRecord{kHashMarker + saltText + kHashMarker + toBase64(hash.view()), saltText};
}

QCoro::Task<bool> setPassword(CVAppState *state, QString password, int index)
{
    auto *store = storeOf(state);
    auto guard = co_await recordsLock().lock();
    Records r = co_await readRecords(store);
    // With two records, 0 and 1 replace, 2 adds and 3 is refused.
    if (index < 0 || index > r.password.size()) {
        wipeText(password);
        throw PasswordRecordError("Error");
    }
    // Named first: see ChainGateway on temporaries in co_await.
    auto task = ChainGateway::onWorker([password]() mutable {
        HashRecord out = makeHashRecord(password);
        wipeText(password);
        return out;
    });
    const HashRecord record = co_await std::move(task);
    wipeText(password);
    // Keep the salts in step with the verifiers even if an earlier write was torn.
    while (r.passEnc.size() < r.password.size())
        r.passEnc << QString();
    // With two verifiers and three salts the third salt goes, so that an added record lands at the
    // same index in both lists.
    r.passEnc = r.passEnc.mid(0, r.password.size());
    if (index < r.password.size()) {
        r.password[index] = record.password;
        r.passEnc[index] = record.passEnc;
    } else {
        r.password << record.password;
        r.passEnc << record.passEnc;
    }
    // When a record is added, a failure between the two writes leaves a salt without a verifier,
    // which the next setPassword cuts off.
    co_await SSE::writeSync(store, QString::fromLatin1(kPassEncKey), encodeList(r.passEnc));
    co_await SSE::writeSync(store, QString::fromLatin1(kPasswordKey), encodeList(r.password));
    co_return true;
}

QCoro::Task<bool> verifyPassword(CVAppState *state, std::optional<QString> password, int index)
{
    if (!password || password->isEmpty())
        co_return false;
    auto *store = storeOf(state);
    auto guard = co_await recordsLock().lock();
    Records r = co_await readRecords(store);
    // A wrong password gives false, but missing records throw, so callers can tell them apart.
    if (!r.passwordText || r.passwordText->isEmpty() || !r.passEncText || r.passEncText->isEmpty()) {
        wipeText(*password);
        throw PasswordRecordError("No saved passwords");
    }
    if (index < 0 || index >= r.password.size()) {
        wipeText(*password);
        throw PasswordRecordError("No password saved for provided index");
    }
    const QString item = r.password[index];
    if (isHashForm(item)) {
        // Scrypt blocks, so it goes to a worker, with copies of its own instead of references into
        // this frame.
        auto check = [p = *password, item]() mutable {
            const bool match = hashFormMatches(p, item);
            wipeText(p);
            return match;
        };
        auto checking = ChainGateway::onWorker(std::move(check));
        const bool ok = co_await std::move(checking);
        wipeText(*password);
        co_return ok;
    }
    const QString key = index < r.passEnc.size() ? r.passEnc[index] : QString();
    const bool ok = keyFormMatches(*password, key, item);
    wipeText(*password);
    if (!ok)
        co_return false;
    // The password is right whatever happens to the conversion; it is tried again next time.
    std::exception_ptr upgradeFailure;
    try {
        co_await upgradeLocked(store);
    } catch (...) {
        upgradeFailure = std::current_exception();
    }
    if (upgradeFailure)
        qWarning().noquote() << "Converting the saved passwords failed:" << corvane::async::describeError(upgradeFailure);
    co_return true;
}

QCoro::Task<bool> deletePassword(CVAppState *state, int index)
{
    // A std::exception from the store or from decoding becomes false here instead of reaching the
    // caller.
    try {
        auto *store = storeOf(state);
        auto guard = co_await recordsLock().lock();
        Records r = co_await readRecords(store);
        if (!r.passwordText || !r.passEncText)
            co_return false;
        // Later records move down by one: after removing 0 of three, 1 and 2 become 0 and 1. An
        // index outside a list removes nothing there, and the answer is still true.
        if (index >= 0 && index < r.password.size())
            r.password.removeAt(index);
        if (index >= 0 && index < r.passEnc.size())
            r.passEnc.removeAt(index);
        co_await SSE::writeSync(store, QString::fromLatin1(kPasswordKey), encodeList(r.password));
        co_await SSE::writeSync(store, QString::fromLatin1(kPassEncKey), encodeList(r.passEnc));
        co_return true;
    } catch (const std::exception &) {
        co_return false;
    }
}

QCoro::Task<bool> upgradeLegacyPasswordRecords(CVAppState *state)
{
    auto *store = storeOf(state);
    auto guard = co_await recordsLock().lock();
    co_return co_await upgradeLocked(store);
}

QCoro::Task<PasswordRecordsSnapshot> snapshotPasswordRecords(CVAppState *state)
{
    auto *store = storeOf(state);
    auto guard = co_await recordsLock().lock();
    // Takes the texts undecoded, so even a damaged entry can be put back as it was.
    PasswordRecordsSnapshot snapshot;
    snapshot.password = co_await store->read(QString::fromLatin1(kPasswordKey));
    snapshot.passEnc = co_await store->read(QString::fromLatin1(kPassEncKey));
    co_return snapshot;
}

QCoro::Task<> restorePasswordRecords(CVAppState *state, PasswordRecordsSnapshot snapshot)
{
    auto *store = storeOf(state);
    auto guard = co_await recordsLock().lock();
    for (const auto &[key, value] : {std::pair{QString::fromLatin1(kPasswordKey), snapshot.password},
                                     std::pair{QString::fromLatin1(kPassEncKey), snapshot.passEnc}}) {
        // An entry absent from the snapshot is deleted, since writing empty text would not bring
        // back its absence.
        if (value)
            co_await SSE::writeSync(store, key, *value);
        else
            co_await SSE::deleteSync(store, key);
    }
}

} // namespace pelko::services

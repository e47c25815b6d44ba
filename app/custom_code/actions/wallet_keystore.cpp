/*
 * Encrypts secret text under a password into version 3 keystore JSON, opens such JSON again, and
 * imports and exports keystore files. Writing and reading share one MAC layout: the key is derived
 * from the password, the MAC is checked over the ciphertext, and only then is anything decrypted.
 * The two coroutines that recover a phrase do this on a ChainGateway worker, with their own copies
 * of text and password. A wrong password and a malformed keystore both come back as an empty
 * result, except that decodeKeystore throws when the file is not a JSON object.
 */
#include "wallet_keystore.h"

#include "app_state.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/password_records.h"
#include "custom_code/actions/recovery_phrase.h"
#include "custom_code/actions/secret_text.h"
#include "platform/file_saver.h"

#include <chainlib/encoding.h>
#include <chainlib/hash.h>
#include <chainlib/json.h>
#include <chainlib/keystore.h>

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QUuid>

namespace pelko::services {

namespace {

// The scrypt cost for newly written keystores; a reader takes the values from the file, so
// changing them leaves existing files readable. These need 128 * 8192 * 8 = 8388608 bytes of
// memory. kN must stay a power of two, which readKeystoreV3 insists on.
constexpr std::uint64_t kN = 8192;
constexpr std::uint32_t kR = 8;
constexpr std::uint32_t kP = 1;
// Bytes 0 to 15 are the AES key and bytes 16 to 31 go into the MAC.
constexpr std::size_t kKeyLength = 32;

// Needs a derived key of at least 32 bytes, which the reader ensures through its dklen check. The
// order, key half first and ciphertext second, is part of the format.
chainlib::Hash256 mac(chainlib::ByteView derivedKey, chainlib::ByteView ciphertext)
{
    chainlib::Bytes data(derivedKey.begin() + 16, derivedKey.begin() + 32);
    data.insert(data.end(), ciphertext.begin(), ciphertext.end());
    return chainlib::keccak256(data);
}

// Strict hex of an exact length (any length when `bytes` is 0).
std::optional<chainlib::Bytes> hexField(const QJsonValue &value, std::size_t bytes = 0)
{
    if (!value.isString())
        return std::nullopt;
    const std::string text = value.toString().toStdString();
    // Two digits make a byte, so an odd length is refused, and a request for 16 bytes accepts
    // exactly 32 digits.
    if (text.size() % 2 || !chainlib::isHex(text) || (bytes && text.size() != bytes * 2))
        return std::nullopt;
    return chainlib::fromHex(text);
}

// Accepts whole JSON numbers from 1 to 2^53 - 1, the range in which a double holds every integer
// exactly. So 8192 passes, while 0, 8192.5 and the string "8192" do not.
std::optional<std::uint64_t> intField(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // The range is tested before the cast, because converting an out-of-range double to an integer
    // is undefined.
    if (d < 1 || d > 9007199254740991.0 || d != double(std::uint64_t(d)))
        return std::nullopt;
    return std::uint64_t(d);
}

std::optional<QString> utf8Text(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    // Without this test, invalid bytes would come through as replacement characters and pass for
    // real text.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString createKeystoreText(const std::string &plaintextUtf8, const QString &password)
{
    // Salt and IV are drawn anew for each call, so the same text and password give a different
    // keystore each time. In CTR mode, repeating a key with the same IV would repeat the key
    // stream.
    const chainlib::Bytes salt = chainlib::randomBytes(32);
    const chainlib::Bytes iv = chainlib::randomBytes(16);
    SecretUtf8 pass(password);
    const chainlib::SecretBytes key = chainlib::scrypt(pass.view(), salt, kN, kR, kP, kKeyLength);
    // CTR uses no padding, so the ciphertext is as long as the plaintext.
    const chainlib::Bytes ciphertext =
        chainlib::aesCtr(key.view().first(16), iv, chainlib::asBytes(plaintextUtf8));

    chainlib::OrderedJson kdfparams;
    kdfparams["dklen"] = kKeyLength;
    kdfparams["n"] = kN;
    kdfparams["r"] = kR;
    kdfparams["p"] = kP;
    kdfparams["salt"] = chainlib::toHex(salt);
    chainlib::OrderedJson crypto;
    crypto["cipher"] = "aes-128-ctr";
    crypto["cipherparams"] = chainlib::OrderedJson{{"iv", chainlib::toHex(iv)}};
    crypto["ciphertext"] = chainlib::toHex(ciphertext);
    crypto["kdf"] = "scrypt";
    crypto["kdfparams"] = kdfparams;
    // Taken over the ciphertext, which lets a reader reject a wrong password before decrypting.
    crypto["mac"] = chainlib::toHex(mac(key.view(), ciphertext));
    chainlib::OrderedJson out;
    out["crypto"] = crypto;
    out["id"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    // Must stay a number: both readers here compare it as a double, and the string "3" would not
    // match.
    out["version"] = 3;
    return QString::fromStdString(out.dump());
}

std::optional<std::string> readKeystoreV3(const QString &text, const QString &password, const KeystoreV3Limits &limits)
{
    try {
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
        if (!doc.isObject())
            return std::nullopt;
        const QJsonObject root = doc.object();
        if (!root.value(QStringLiteral("version")).isDouble() || root.value(QStringLiteral("version")).toDouble() != 3)
            return std::nullopt;
        // The capitalised key is used only when the lowercase one is absent. If neither exists,
        // the object is empty and the checks on its fields fail.
        const QJsonObject crypto = (root.contains(QStringLiteral("crypto")) ? root.value(QStringLiteral("crypto"))
                                                                             : root.value(QStringLiteral("Crypto")))
                                       .toObject();
        const QJsonObject params = crypto.value(QStringLiteral("kdfparams")).toObject();
        const QString kdf = crypto.value(QStringLiteral("kdf")).toString();
        const auto salt = hexField(params.value(QStringLiteral("salt")));
        const auto dklen = intField(params.value(QStringLiteral("dklen")));
        const auto ciphertext = hexField(crypto.value(QStringLiteral("ciphertext")));
        const auto expectedMac = crypto.value(QStringLiteral("mac"));
        // These limits apply before any key is derived, because the file itself chooses the sizes.
        // A dklen below 32 would leave mac() reading past the end of the key.
        if (!salt || salt->size() > limits.maxSaltBytes || !dklen || *dklen < 32 || *dklen > 64 || !ciphertext
            || ciphertext->size() > limits.maxCiphertextBytes || !expectedMac.isString())
            return std::nullopt;

        SecretUtf8 pass(password);
        chainlib::SecretBytes key;
        if (kdf == QLatin1String("scrypt")) {
            const auto n = intField(params.value(QStringLiteral("n")));
            const auto r = intField(params.value(QStringLiteral("r")));
            const auto p = intField(params.value(QStringLiteral("p")));
            // n & (n - 1) is 0 only for a power of two: 8192 & 8191 gives 0, 6000 & 5999 does not.
            // The single factors are bounded ahead of the products, so the multiplications see
            // limited values. With n 8192, r 8 and p 1, the memory is 8388608 bytes and the cost
            // 65536.
            if (!n || !r || !p || *n < 2 || (*n & (*n - 1)) || *n > limits.maxScryptN || *p > limits.maxScryptP
                || *r > 64 || 128 * *n * *r > limits.maxScryptMemory || *n * *r * *p > limits.maxScryptCost)
                return std::nullopt;
            // The ceiling handed on lies 1048576 bytes above the limit just checked, which leaves
            // room beyond the 128 * n * r.
            key = chainlib::scrypt(pass.view(), *salt, *n, std::uint32_t(*r), std::uint32_t(*p), *dklen,
                                   limits.maxScryptMemory + (1u << 20));
        } else if (kdf == QLatin1String("pbkdf2")) {
            const auto c = intField(params.value(QStringLiteral("c")));
            // PBKDF2 repeats all iterations for each 32-byte block of output: dklen 32 makes (32 +
            // 31) / 32 = 1 block, dklen 33 to 64 makes 2, which halves the iterations allowed.
            // Dividing the limit also avoids a product that could overflow.
            if (params.value(QStringLiteral("prf")).toString() != QLatin1String("hmac-sha256") || !c
                || *c > limits.maxPbkdf2IterationBlocks / ((*dklen + 31) / 32))
                return std::nullopt;
            key = chainlib::pbkdf2HmacSha256(pass.view(), *salt, std::uint32_t(*c), *dklen);
        } else {
            return std::nullopt;
        }
        // Exact text comparison of the lowercase hex MAC; constant time over the bytes.
        const std::string actual = chainlib::toHex(mac(key.view(), *ciphertext));
        const std::string expected = expectedMac.toString().toStdString();
        // A wrong password ends here, with the same empty result as a damaged file.
        if (!chainlib::constantTimeEqual(chainlib::asBytes(actual), chainlib::asBytes(expected)))
            return std::nullopt;
        if (crypto.value(QStringLiteral("cipher")).toString() != QLatin1String("aes-128-ctr"))
            return std::nullopt;
        const auto iv = hexField(crypto.value(QStringLiteral("cipherparams")).toObject().value(QStringLiteral("iv")), 16);
        if (!iv || !root.value(QStringLiteral("id")).isString())
            return std::nullopt;
        // Uses the first 16 key bytes whatever dklen was. The returned string is a separate copy
        // that the caller has to wipe, as both callers here do.
        chainlib::SecretBytes plain(chainlib::aesCtr(key.view().first(16), *iv, *ciphertext));
        return std::string(reinterpret_cast<const char *>(plain.view().data()), plain.size());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> getMnemonicFromKeystore(CVAppState *state, QString password)
{
    // Copied before the wait, so the worker never touches the state. A current wallet is required.
    const QString keystore = state->currentWallet()->keystore();
    // Named first: see ChainGateway on temporaries in co_await.
    auto task = ChainGateway::onWorker([keystore, password]() mutable -> std::optional<QString> {
        auto plain = readKeystoreV3(keystore, password);
        // The worker's copy is wiped here, and the coroutine's own copy after the wait; wiping one
        // does not clear the other.
        wipeText(password);
        if (!plain)
            return std::nullopt;
        auto text = utf8Text(QByteArray::fromStdString(*plain));
        chainlib::secureWipe(*plain);
        return text;
    });
    auto phrase = co_await std::move(task);
    wipeText(password);
    co_return phrase;
}

QCoro::Task<std::optional<QString>> decodeKeystore(QString password, CVUploadedFile file)
{
    const auto text = utf8Text(file.bytes());
    const QJsonDocument doc = text ? QJsonDocument::fromJson(text->toUtf8()) : QJsonDocument();
    // Thrown rather than returned empty, so a caller can tell an unusable file from a password
    // that does not fit.
    if (!doc.isObject())
        throw std::runtime_error("The keystore file is not a JSON object");
    const QJsonValue version = doc.object().value(QStringLiteral("version"));
    // Only the number 3 selects the reader above; any other version, or none, goes to chainlib's
    // own keystore format.
    const bool v3 = version.isDouble() && version.toDouble() == 3;
    // Named first: see ChainGateway on temporaries in co_await.
    auto task = ChainGateway::onWorker([text = *text, password, v3]() mutable -> std::optional<QString> {
        std::optional<std::string> plain;
        if (v3) {
            plain = readKeystoreV3(text, password);
        } else {
            try {
                const auto json = chainlib::Json::parse(text.toStdString());
                SecretUtf8 pass(password);
                plain = chainlib::decryptFromKeystore(chainlib::Keystore::fromJson(json), pass.str());
            } catch (const std::exception &) {
                // Parse and decryption errors end as the same empty result that readKeystoreV3
                // gives.
                plain.reset();
            }
        }
        wipeText(password);
        if (!plain)
            return std::nullopt;
        std::optional<QString> phrase = utf8Text(QByteArray::fromStdString(*plain));
        chainlib::secureWipe(*plain);
        // Whatever decrypts but is not a recovery phrase is not taken as one.
        if (phrase && !isValidMnemonic(*phrase)) {
            wipeText(*phrase);
            return std::nullopt;
        }
        return phrase;
    });
    auto phrase = co_await std::move(task);
    wipeText(password);
    co_return phrase;
}

// Looks only for the presence of three top-level names, needs no password and decrypts nothing, so
// a file that passes can still fail in decodeKeystore.
bool keystoreFileLooksValid(const QByteArray &bytes)
{
    const auto text = utf8Text(bytes);
    if (!text)
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    if (!doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    return o.contains(QStringLiteral("crypto")) && o.contains(QStringLiteral("id")) && o.contains(QStringLiteral("version"));
}

QCoro::Task<bool> isKeystoreValid(CVUploadedFile file)
{
    co_return keystoreFileLooksValid(file.bytes());
}

QCoro::Task<KeystoreExport> downloadKeystore(CVAppState *state, platform::FileSaver *saver, QString password)
{
    using Outcome = KeystoreExport::Outcome;
    // Held from the start, so a wallet switch during the password check or the save dialog does
    // not change which keystore is written.
    const WalletStructPtr wallet = state->currentWallet();
    const bool verified = co_await verifyPassword(state, password, state->currentWalletIndex());
    wipeText(password);
    if (!verified)
        co_return KeystoreExport{Outcome::WrongPassword, {}};
    // Nothing is returned from inside a handler: GCC 12 mishandles a coroutine's co_return there.
    platform::SaveResult saved;
    QString failedFolder;
    bool failed = false;
    try {
        // A keystore from createKeystoreText is plain ASCII (hex, fixed names, numbers and a
        // UUID), so Latin-1 encodes it without loss.
        saved = co_await saver->save(QStringLiteral("keystore"), QStringLiteral("json"), QStringLiteral("application/json"),
                                     wallet->keystore().toLatin1());
    } catch (const platform::FileSaveError &e) {
        // Caught ahead of the general handler because only this type names the folder; other
        // failures report NotSaved with an empty one.
        qDebug().noquote() << "Saving the keystore failed:" << e.what();
        failed = true;
        failedFolder = e.folder();
    } catch (const std::exception &e) {
        qDebug().noquote() << "Saving the keystore failed:" << e.what();
        failed = true;
    }
    if (failed)
        co_return KeystoreExport{Outcome::NotSaved, failedFolder};
    // An empty result without an exception is reported as a cancelled save, not as a failure.
    if (!saved)
        co_return KeystoreExport{Outcome::Cancelled, {}};
    co_return KeystoreExport{Outcome::Saved, *saved};
}

} // namespace pelko::services

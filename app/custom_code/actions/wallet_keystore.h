#pragma once
// Each wallet's phrase encrypted under its password as a version-3 secret-storage keystore text,
// and keystore files the user imports (version 3, or the chain library's own form). Every
// decryption failure answers "absent" and never says why.

#include "corvane/values/uploaded_file.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

class CVAppState;

namespace pelko::platform {
class FileSaver;
}

namespace pelko::services {

// What a version-3 file may ask for, checked before any key derivation, so a hostile file cannot
// stall the device or exhaust its memory. The work is bounded as a whole: PBKDF2 iterates once per
// 32-byte block of the key, and scrypt hashes the salt once per 32 bytes of its 128 * r * p-byte
// block, so the salt is capped too.
struct KeystoreV3Limits
{
    std::uint64_t maxScryptN = 1u << 18;        // geth's "standard" files
    std::uint64_t maxScryptMemory = 256u << 20; // 128 * n * r bytes
    std::uint32_t maxScryptP = 16;
    std::uint64_t maxScryptCost = (1u << 18) * 8; // n * r * p, the work of geth's "standard" files
    std::uint64_t maxPbkdf2IterationBlocks = 10'000'000; // c * ceil(dklen / 32)
    std::size_t maxSaltBytes = 1024;
    std::size_t maxCiphertextBytes = 64 * 1024;
};

// Blocking (scrypt N 8192, r 8, p 1): call on a worker. The JSON text with the members in the
// fixed order, fresh salt, IV and id.
QString createKeystoreText(const std::string &plaintextUtf8, const QString &password);

// Blocking. The plaintext bytes of a version-3 keystore text, or none on any defect: not an
// object, "version" not the number 3, an unknown kdf or prf, parameters beyond the limits, a MAC
// that does not match exactly, a cipher other than "aes-128-ctr", an "id" that is not a text.
std::optional<std::string> readKeystoreV3(const QString &text, const QString &password,
                                          const KeystoreV3Limits &limits = {});

// The current wallet's phrase; absent on any failure (a wrong password, no keystore).
QCoro::Task<std::optional<QString>> getMnemonicFromKeystore(CVAppState *state, QString password);

// The phrase in an imported file: a version-3 file when "version" is the number 3, otherwise the
// chain library's keystore. Absent when it cannot be decrypted or the text is not a valid phrase.
// A file that is not a JSON object fails (callers check isKeystoreValid first).
QCoro::Task<std::optional<QString>> decodeKeystore(QString password, CVUploadedFile file);

// True for UTF-8 JSON text of an object with "crypto", "id" and "version".
QCoro::Task<bool> isKeystoreValid(CVUploadedFile file);
bool keystoreFileLooksValid(const QByteArray &bytes);

// How a keystore export ended. A dismissed save dialog is its own outcome: nothing was written,
// so it is neither a success nor a failure to report.
struct KeystoreExport
{
    enum class Outcome { Saved, Cancelled, WrongPassword, NotSaved };
    Outcome outcome = Outcome::NotSaved;
    // Saved: the file written. NotSaved: the folder it could not be written to, when known.
    QString path;
};

// Verifies the password against the current wallet's record, then offers the keystore text as
// "keystore.json". WrongPassword saves nothing; NotSaved when the dialog could not be shown or
// the file not written; password-record failures reach the caller.
QCoro::Task<KeystoreExport> downloadKeystore(CVAppState *state, platform::FileSaver *saver, QString password);

} // namespace pelko::services

#pragma once
// Per-wallet password records: a typed password is tested against them before a keystore is
// decrypted. Two secure-store entries, "password" and "passEnc", JSON arrays of texts indexed by
// wallet index.
//
// Only the hash form is written: the "password" item is "$" + base64(salt) + "$" +
// base64(scrypt(password, salt, N 8192, r 8, p 1, 32 bytes)) and the "passEnc" item the salt in
// base64. "$" never occurs in base64 text, so a hash-form item can never be mistaken for a key-form
// one. The item carries its own salt, so a torn write that leaves "passEnc" out of step with
// "password" can neither lock out the right password nor admit a wrong one.
//
// The reversible key form (AES-256-CTR of the padded password under the "passEnc" key) is read
// only, and converted to the hash form when met.

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

class CVAppState;

namespace pelko::services {

// A password-record failure the callers show: "No saved passwords", "No password saved for
// provided index", "Error".
class PasswordRecordError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char *kPasswordKey = "password";
inline constexpr const char *kPassEncKey = "passEnc";

// Stores a hash-form record at `index`: replaces an existing one or appends at the end. Any other
// index fails with "Error" and writes nothing. The hashing runs on a worker.
QCoro::Task<bool> setPassword(CVAppState *state, QString password, int index);

// Whether the password matches the record at `index`. No (or an empty) password: false without
// reading. Fails with "No saved passwords" / "No password saved for provided index". A matching
// key-form record is rewritten in hash form.
QCoro::Task<bool> verifyPassword(CVAppState *state, std::optional<QString> password, int index);

// Removes the record at `index`; later records move down by one. False on any failure.
QCoro::Task<bool> deletePassword(CVAppState *state, int index);

// Rewrites every key-form record in hash form (they are reversible, so no password is needed).
// True when something was converted. A store failure reaches the caller.
QCoro::Task<bool> upgradeLegacyPasswordRecords(CVAppState *state);

// The two entries as stored, to put back after a multi-step change fails part-way.
struct PasswordRecordsSnapshot
{
    std::optional<QString> password, passEnc;
};
QCoro::Task<PasswordRecordsSnapshot> snapshotPasswordRecords(CVAppState *state);
// Writes the entries back as they were (an absent one is removed).
QCoro::Task<> restorePasswordRecords(CVAppState *state, PasswordRecordsSnapshot snapshot);

// The record texts for one password (tests, and the conversion).
struct HashRecord
{
    QString password; // "$<salt>$<verifier>"
    QString passEnc;  // "<salt>"
};
// Blocking (scrypt): call on a worker.
HashRecord makeHashRecord(const QString &password);

} // namespace pelko::services

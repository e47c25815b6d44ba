#include "pages/onboarding/import_keystore_model.h"

#include "app_state.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/media/media_picking.h"
#include "corvane/nav/router.h"
#include "corvane/util/corvane_util.h"
#include "custom_code/actions/biometric_storage.h"
#include "custom_code/actions/secret_text.h"
#include "custom_code/actions/wallet_keystore.h"
#include "custom_code/actions/wallet_list.h"
#include "pages/onboarding/derivate_model.h"
#include "pages/onboarding/onboarding_services.h"

#include <QDebug>
#include <QPointer>

using pelko::services::wipeText;

ImportKeystoreModel::ImportKeystoreModel(QObject *parent)
    : CorvaneModel(parent),
      m_password(new CVTextController(this)),
      m_passwordFocus(new CVFocusNode(this)),
      m_alias(new CVTextController(this)),
      m_aliasFocus(new CVFocusNode(this))
{
}

void ImportKeystoreModel::initState(QObject *)
{
    m_passwordTextFieldVisibility = false;
}

// The typed password and the decrypted phrase go with the page or dialog that holds the form.
void ImportKeystoreModel::dispose()
{
    QString password = m_password->text();
    m_password->setText(QString());
    wipeText(password);
    if (m_decryptedMnemonic)
        wipeText(*m_decryptedMnemonic);
    m_decryptedMnemonic.reset();
    m_keystoreFile = CVUploadedFile();
}

QString ImportKeystoreModel::fileLabel() const
{
    return hasFileName() ? *m_keystoreFileName : kUploadLabel;
}

bool ImportKeystoreModel::validateEnabled() const
{
    return !m_keystoreFile.bytes().isEmpty() && m_isKeystoreFileValid != false && !m_password->text().isEmpty();
}

void ImportKeystoreModel::togglePasswordVisibility()
{
    m_passwordTextFieldVisibility = !m_passwordTextFieldVisibility;
    refresh();
}

void ImportKeystoreModel::passwordEdited(const QString &text)
{
    const bool wasEmpty = m_password->text().isEmpty();
    m_password->setText(text);
    if (wasEmpty != text.isEmpty())
        refresh();
}

void ImportKeystoreModel::aliasEdited(const QString &text)
{
    m_alias->setText(text);
}

QCoro::QmlTask ImportKeystoreModel::chooseFile()
{
    return choose(QPointer<ImportKeystoreModel>(this));
}

QCoro::Task<> ImportKeystoreModel::choose(QPointer<ImportKeystoreModel> self)
{
    std::optional<QList<SelectedFile>> files;
    QString pickError;
    try {
        // Keystore files first; any other file stays one choice away.
        QStringList filters{QStringLiteral("Keystore files (*.json)"), QStringLiteral("All files (*)")};
        files = co_await selectFiles(std::move(filters));
    } catch (const std::exception &e) {
        pickError = QString::fromStdString(e.what());
    }
    // The picker's messages are meant for the user (too large, unreadable); the held file is kept
    // and checked again, as after a cancel.
    if (!pickError.isEmpty())
        showInfoDialog(QStringLiteral("Error"), pickError);
    if (!self)
        co_return;
    if (files && !files->isEmpty()) {
        const SelectedFile &file = files->front();
        self->m_keystoreFile = CVUploadedFile(file.storagePath.section(QLatin1Char('/'), -1), file.bytes);
    }
    const bool valid = co_await pelko::services::isKeystoreValid(self->m_keystoreFile);
    if (!self)
        co_return;
    self->m_isKeystoreFileValid = valid;
    self->m_keystoreFileName = self->m_keystoreFile.name().value_or(QString());
    self->safeSetState();
}

QCoro::QmlTask ImportKeystoreModel::validate(qreal windowWidth)
{
    return runValidate(QPointer<ImportKeystoreModel>(this), windowWidth);
}

// Static: the host may close while the work is awaited; members are reached only through `self`.
QCoro::Task<> ImportKeystoreModel::runValidate(QPointer<ImportKeystoreModel> self, qreal windowWidth)
{
    if (!self || self->m_busy || !self->validateEnabled())
        co_return;
    self->m_busy = true;
    struct BusyGuard
    {
        QPointer<ImportKeystoreModel> &model;
        ~BusyGuard()
        {
            if (model)
                model->m_busy = false;
        }
    } busy{self};

    CVAppState *state = OnboardingServices::current().appState();
    QString password = self->m_password->text();
    const CVUploadedFile file = self->m_keystoreFile;
    struct Wiper
    {
        QString &text;
        ~Wiper() { wipeText(text); }
    } passwordWiper{password};

    if (state->biometricsCheckFlag()) {
        // A wallet list that cannot be read gives no index to store the copy under.
        std::optional<int> index;
        try {
            index = co_await pelko::services::getNextWalletIndex(state);
        } catch (const std::exception &e) {
            qWarning().noquote() << "Keystore import: the next wallet index is unknown:" << e.what();
        }
        if (!self)
            co_return;
        bool written = false;
        if (index) {
            self->m_nextWalletIndex = *index;
            written = co_await pelko::services::writeBiometricStorage(OnboardingServices::current().biometricStore,
                                                                      password, *index);
            if (!self)
                co_return;
        }
        self->m_biometricWriteResult = written;
        if (!written) {
            showInfoDialog(QStringLiteral("Error"), QStringLiteral("BiometricStorage failed."));
            self->safeSetState();
            co_return;
        }
        state->setWalletsBiometricStatus(handleWalletsBiometricStatusCreate(*index, state->walletsBiometricStatus()));
    }

    // The key derivation runs on a worker; the button shows its busy indicator meanwhile.
    std::optional<QString> phrase;
    try {
        phrase = co_await pelko::services::decodeKeystore(password, file);
    } catch (const std::exception &) {
        phrase.reset(); // not a JSON object: the same answer as any other file that does not decrypt
    }
    if (!self) {
        if (phrase)
            wipeText(*phrase);
        co_return;
    }
    self->m_decryptedMnemonic = std::move(phrase);

    if (!self->m_decryptedMnemonic || self->m_decryptedMnemonic->isEmpty()) {
        self->m_decryptedMnemonic.reset();
        showInfoDialog(kDecryptFailedTitle, kDecryptFailed);
        self->safeSetState();
        co_return;
    }

    DerivateJob job;
    job.words = self->m_decryptedMnemonic->split(QLatin1Char(' '));
    wipeText(*self->m_decryptedMnemonic);
    self->m_decryptedMnemonic.reset();
    job.alias = self->m_alias->text();
    job.isUpdate = false;
    job.password = password;
    const bool built = co_await DerivateModel::buildWallet(std::move(job));
    // A failed build has been shown by the dialog and stored nothing: the form stays as it was.
    if (!built) {
        if (self)
            self->safeSetState();
        co_return;
    }
    CVRouter::instance()->goNamed(corvane::isWide(windowWidth) ? QStringLiteral("HomeDesktop") : QStringLiteral("Home"));
}

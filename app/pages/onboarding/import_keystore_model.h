#pragma once

#include "corvane/model/corvane_model.h"
#include "corvane/model/text_controller.h"
#include "corvane/values/uploaded_file.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>

#include <optional>

// The keystore import form shared by the phone page and the desktop dialog: a keystore file chosen
// through the file picker, its password and an alias; "Validate" decrypts the phrase from the file
// (off the UI thread), builds the wallet with the typed password and goes home.
class ImportKeystoreModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by ImportKeystoreWidget's host")
    Q_PROPERTY(QString fileLabel READ fileLabel NOTIFY changed)
    Q_PROPERTY(bool hasFileName READ hasFileName NOTIFY changed)
    Q_PROPERTY(bool fileValid READ fileValid NOTIFY changed)
    Q_PROPERTY(bool fileInvalid READ fileInvalid NOTIFY changed)
    Q_PROPERTY(bool passwordTextFieldVisibility READ passwordTextFieldVisibility NOTIFY changed)
    Q_PROPERTY(bool validateEnabled READ validateEnabled NOTIFY changed)
    Q_PROPERTY(CVTextController *keystorePasswordTextController READ keystorePasswordTextController CONSTANT)
    Q_PROPERTY(CVTextController *keystoreAliasTextController READ keystoreAliasTextController CONSTANT)
    Q_PROPERTY(CVFocusNode *passwordFocusNode READ passwordFocusNode CONSTANT)
    Q_PROPERTY(CVFocusNode *aliasFocusNode READ aliasFocusNode CONSTANT)

public:
    Q_INVOKABLE explicit ImportKeystoreModel(QObject *parent = nullptr);

    static inline const QString kUploadLabel = QStringLiteral("Upload keystore file");
    static inline const QString kDecryptFailedTitle = QStringLiteral("Something went wrong");
    static inline const QString kDecryptFailed = QStringLiteral("Could not decrypt the keystore file with the provided password.");

    const std::optional<QString> &keystoreFileName() const { return m_keystoreFileName; }
    const CVUploadedFile &keystoreFile() const { return m_keystoreFile; }
    std::optional<bool> isKeystoreFileValid() const { return m_isKeystoreFileValid; }
    QString fileLabel() const;
    bool hasFileName() const { return m_keystoreFileName && !m_keystoreFileName->isEmpty(); }
    bool fileValid() const { return m_isKeystoreFileValid == true; }
    bool fileInvalid() const { return m_isKeystoreFileValid == false; }
    bool passwordTextFieldVisibility() const { return m_passwordTextFieldVisibility; }
    // A wallet is never built with an empty password, so an empty one is refused here already.
    bool validateEnabled() const;
    CVTextController *keystorePasswordTextController() const { return m_password; }
    CVTextController *keystoreAliasTextController() const { return m_alias; }
    CVFocusNode *passwordFocusNode() const { return m_passwordFocus; }
    CVFocusNode *aliasFocusNode() const { return m_aliasFocus; }

    // The file box: asks the picker for one file and checks whatever is held afterwards.
    Q_INVOKABLE QCoro::QmlTask chooseFile();
    Q_INVOKABLE void togglePasswordVisibility();
    Q_INVOKABLE void passwordEdited(const QString &text);
    Q_INVOKABLE void aliasEdited(const QString &text);
    // Decrypts, builds, and on success replaces the stack with the home page of `windowWidth`.
    Q_INVOKABLE QCoro::QmlTask validate(qreal windowWidth);

    void initState(QObject *context) override;
    void dispose() override;

private:
    static QCoro::Task<> choose(QPointer<ImportKeystoreModel> self);
    static QCoro::Task<> runValidate(QPointer<ImportKeystoreModel> self, qreal windowWidth);

    std::optional<QString> m_keystoreFileName;
    CVUploadedFile m_keystoreFile;
    std::optional<bool> m_isKeystoreFileValid;
    CVTextController *m_password;
    CVFocusNode *m_passwordFocus;
    bool m_passwordTextFieldVisibility = false;
    CVTextController *m_alias;
    CVFocusNode *m_aliasFocus;
    int m_nextWalletIndex = 0;
    std::optional<bool> m_biometricWriteResult;
    std::optional<QString> m_decryptedMnemonic;
    bool m_busy = false;
};

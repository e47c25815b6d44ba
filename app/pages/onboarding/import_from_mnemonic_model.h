/*
 * Holds the state behind a page that collects a phrase and an alias and builds one wallet from
 * them. QML reads it through properties that share the changed signal and writes through the
 * invokable methods. start() has to deliver a password before a build can go ahead, while the edit
 * methods feed the delayed checks behind validateEnabled. The busy and built flags keep the two
 * ways of submitting from building twice.
 */
#pragma once

#include "corvane/components/header_models.h"
#include "corvane/model/corvane_model.h"
#include "corvane/model/text_controller.h"
#include "corvane/timer/corvane_clock.h"
#include "pages/onboarding/phrase_check.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>

#include <optional>

// The phrase-import page: the phrase is checked while typed, the alias by its length, and
// "Validate" builds the wallet with the password chosen on the page before.
class ImportFromMnemonicModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by ImportFromMnemonicWidget")
    Q_PROPERTY(bool isValidMnemonic READ isValidMnemonic NOTIFY changed)
    Q_PROPERTY(bool isValidAlias READ isValidAlias NOTIFY changed)
    Q_PROPERTY(bool hasCheckResult READ hasCheckResult NOTIFY changed)
    Q_PROPERTY(bool validateEnabled READ validateEnabled NOTIFY changed)
    Q_PROPERTY(QString mnemonicError READ mnemonicError NOTIFY changed)
    Q_PROPERTY(TopBarModel *topBarModel READ topBarModel CONSTANT)
    Q_PROPERTY(CVTextController *mnemoniccTextController READ mnemoniccTextController CONSTANT)
    Q_PROPERTY(CVTextController *walletAliasTextController READ walletAliasTextController CONSTANT)
    Q_PROPERTY(CVFocusNode *mnemonicFocusNode READ mnemonicFocusNode CONSTANT)
    Q_PROPERTY(CVFocusNode *aliasFocusNode READ aliasFocusNode CONSTANT)

public:
    Q_INVOKABLE explicit ImportFromMnemonicModel(QObject *parent = nullptr);

    // Shown through mnemonicError when a submit finds the phrase field empty.
    static inline const QString kEmptyPhrase = QStringLiteral("Entre your mnemonic");
    // An imported wallet's alias is accepted from 3 characters on.
    static bool isAliasAccepted(const QString &alias) { return alias.size() > 2; }

    bool isValidMnemonic() const { return m_isValidMnemonic; }
    bool isValidAlias() const { return m_isValidAlias; }
    // Holds no value until the first phrase check has reported; hasCheckResult() exposes just that
    // difference to QML.
    std::optional<bool> mnemonicCheckResult() const { return m_mnemonicCheckResult; }
    bool hasCheckResult() const { return m_mnemonicCheckResult.has_value(); }
    // Both flags come from debounced checks, so this trails the typing. With a valid phrase, alias
    // "Al" gives false (2 > 2 fails) and "Ali" gives true.
    bool validateEnabled() const { return m_isValidMnemonic && m_isValidAlias; }
    QString mnemonicError() const { return m_mnemonicError; }
    bool walletBuilt() const { return m_built; }
    bool hasPassword() const { return !m_newWalletPassword.isEmpty(); }
    TopBarModel *topBarModel() const { return m_topBar; }
    CVTextController *mnemoniccTextController() const { return m_phrase; }
    CVTextController *walletAliasTextController() const { return m_alias; }
    CVFocusNode *mnemonicFocusNode() const { return m_phraseFocus; }
    CVFocusNode *aliasFocusNode() const { return m_aliasFocus; }
    Q_INVOKABLE int pageTopMargin() const;

    Q_INVOKABLE QCoro::QmlTask start();
    Q_INVOKABLE void mnemonicEdited(const QString &text);
    Q_INVOKABLE void aliasEdited(const QString &text);
    Q_INVOKABLE QCoro::QmlTask validate();
    Q_INVOKABLE QCoro::QmlTask aliasSubmitted();

    void initState(QObject *context) override;
    void dispose() override;

private:
    static QCoro::Task<> startTask(QPointer<ImportFromMnemonicModel> self);
    // `goHome` is true for validate() and false for aliasSubmitted(), which builds but stays on
    // the page.
    static QCoro::Task<> build(QPointer<ImportFromMnemonicModel> self, bool goHome);

    bool m_isValidMnemonic = false;
    bool m_isValidAlias = false;
    std::optional<bool> m_mnemonicCheckResult;
    std::optional<bool> m_aliasCheckResult;
    QString m_mnemonicError;
    // Filled by startTask() and wiped after a successful build or in dispose(), so hasPassword()
    // is false again once the wallet exists.
    QString m_newWalletPassword;
    bool m_started = false;
    bool m_busy = false;
    // Goes to true once and is not reset; a failed build leaves it false.
    bool m_built = false;
    // Null until initState() has run.
    TopBarModel *m_topBar = nullptr;
    CVTextController *m_phrase;
    CVTextController *m_alias;
    CVFocusNode *m_phraseFocus;
    CVFocusNode *m_aliasFocus;
    // Must stay declared after m_phrase: members are initialised in declaration order, and the
    // constructor passes m_phrase to this one.
    PhraseCheck *m_phraseCheck;
    // The latest alias timer, cancelled by the next edit and by dispose(); 0 before the first
    // edit.
    CorvaneClock::TimerId m_aliasDebounce = 0;
};

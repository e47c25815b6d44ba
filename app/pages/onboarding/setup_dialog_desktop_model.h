/*
 * Holds the state that a QML dialog draws and the actions its controls call. Values that change
 * are properties sharing the one changed signal, so a single emit makes the view read all of them
 * again. Child models, text controllers and focus nodes are CONSTANT properties instead, handed
 * over as pointers the view keeps. Check results are kept as optionals, which sets "not checked
 * yet" apart from a pass or a failure. The private coroutines are static and take a QPointer to
 * the model, so work still running after the dialog has gone can notice that.
 */
#pragma once

#include "corvane/components/component_models.h"
#include "corvane/components/header_models.h"
#include "corvane/model/corvane_model.h"
#include "corvane/model/text_controller.h"
#include "corvane/timer/corvane_clock.h"
#include "pages/onboarding/mnemonic_info_model.h"
#include "pages/onboarding/phrase_check.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QStringList>

#include <optional>

// A forward declaration is enough because the type appears here just as a returned pointer; code
// that uses the result must include its full definition.
class CVPending;

// The desktop set-up wizard: one dialog that asks for the new wallet's password, then either shows
// a new phrase (safety notice on the first wallet, word pills, tips) or takes a phrase to import,
// and ends in the wallet-building dialog. The password, the words and the typed phrase live in this
// model only and are wiped when the wizard closes.
class SetupDialogDesktopModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by SetupDialogDesktopWidget")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString step READ step NOTIFY changed)
    Q_PROPERTY(bool isImport READ isImport NOTIFY changed)
    Q_PROPERTY(bool mnemonicChecked READ mnemonicChecked NOTIFY changed)
    Q_PROPERTY(bool isValidMnemonic READ isValidMnemonic NOTIFY changed)
    Q_PROPERTY(bool isValidAlias READ isValidAlias NOTIFY changed)
    Q_PROPERTY(bool hasMnemonicCheckResult READ hasMnemonicCheckResult NOTIFY changed)
    Q_PROPERTY(bool passwordsMismatch READ passwordsMismatch NOTIFY changed)
    Q_PROPERTY(bool passwordRuleFailed READ passwordRuleFailed NOTIFY changed)
    Q_PROPERTY(QString mismatchText READ mismatchText NOTIFY changed)
    Q_PROPERTY(bool hasUppercase READ hasUppercase NOTIFY changed)
    Q_PROPERTY(bool hasListedSymbol READ hasListedSymbol NOTIFY changed)
    Q_PROPERTY(bool isLongEnough READ isLongEnough NOTIFY changed)
    Q_PROPERTY(bool passwordContinueEnabled READ passwordContinueEnabled NOTIFY changed)
    Q_PROPERTY(QStringList mnemonicWords READ mnemonicWords NOTIFY changed)
    Q_PROPERTY(bool skipSafetyNotice READ skipSafetyNotice NOTIFY changed)
    Q_PROPERTY(bool aliasMissing READ aliasMissing NOTIFY changed)
    Q_PROPERTY(bool passwordInputVisibility READ passwordInputVisibility NOTIFY changed)
    Q_PROPERTY(bool confirmPasswordInputVisibility READ confirmPasswordInputVisibility NOTIFY changed)
    Q_PROPERTY(TopBarModel *topBarModel READ topBarModel CONSTANT)
    Q_PROPERTY(ErrorLineModel *errorLineModel1 READ errorLineModel1 CONSTANT)
    Q_PROPERTY(MnemonicInfoModel *mnemonicInfoModel READ mnemonicInfoModel CONSTANT)
    Q_PROPERTY(ErrorLineModel *errorLineModel2 READ errorLineModel2 CONSTANT)
    Q_PROPERTY(CVTextController *passwordInputTextController READ passwordInputTextController CONSTANT)
    Q_PROPERTY(CVTextController *confirmPasswordInputTextController READ confirmPasswordInputTextController CONSTANT)
    Q_PROPERTY(CVTextController *newAliasTextController READ newAliasTextController CONSTANT)
    Q_PROPERTY(CVTextController *mnemonicWordsTextController READ mnemonicWordsTextController CONSTANT)
    Q_PROPERTY(CVTextController *importAliasTextController READ importAliasTextController CONSTANT)
    Q_PROPERTY(CVFocusNode *passwordFocusNode READ passwordFocusNode CONSTANT)
    Q_PROPERTY(CVFocusNode *confirmPasswordFocusNode READ confirmPasswordFocusNode CONSTANT)
    Q_PROPERTY(CVFocusNode *newAliasFocusNode READ newAliasFocusNode CONSTANT)
    Q_PROPERTY(CVFocusNode *mnemonicWordsFocusNode READ mnemonicWordsFocusNode CONSTANT)
    Q_PROPERTY(CVFocusNode *importAliasFocusNode READ importAliasFocusNode CONSTANT)

public:
    // Q_INVOKABLE lets the meta-object build the model at run time with newInstance, while
    // QML_UNCREATABLE stops QML code from declaring one as an element.
    Q_INVOKABLE explicit SetupDialogDesktopModel(QObject *parent = nullptr);

    // Where the wizard's QML lives; openers show it with showDialog and the three flags.
    static QUrl viewUrl();
    // Opens the wizard as a centred dialog (a click outside closes it); ends when it closes.
    static CVPending *open(bool isImport, bool afterTransactions = false, bool afterSwap = false);

    // Inline statics give one shared string object to all the source files that include this
    // header. m_title starts as this one.
    static inline const QString kCreatePassword = QStringLiteral("Create password");
    static inline const QString kSecretPhrase = QStringLiteral("Secret Phrase");
    static inline const QString kConfirmPassword = QStringLiteral("Confirm your password.");
    static inline const QString kPasswordsDiffer = QStringLiteral("Passwords do not match. Please try again.");
    static inline const QString kAliasMissing = QStringLiteral("Give your wallet an alias.");
    static inline const QString kCopied = QStringLiteral("Copied to clipboard");

    // The three mark lines shown once the rule has failed.
    static bool markUppercase(const QString &password);
    // The marks are static and take the password as an argument, so they can be tried without
    // building a wizard. The getters further down feed them the password field's text.
    static bool markListedSymbol(const QString &password);
    static bool markLength(const QString &password);

    QString title() const { return m_title; }
    // The step is a plain string rather than an enum, so a misspelt name still compiles. The names
    // in use appear in the comments on the actions below.
    QString step() const { return m_step; }
    bool isImport() const { return m_isImport; }
    // This getter and afterSwap() have no property, so C++ code can read them but QML cannot bind
    // to them.
    bool afterTransactions() const { return m_afterTransactions; }
    bool afterSwap() const { return m_afterSwap; }
    bool mnemonicChecked() const { return m_mnemonicChecked; }
    bool isValidMnemonic() const { return m_isValidMnemonic; }
    bool isValidAlias() const { return m_isValidAlias; }
    // True as soon as a result exists, whichever way the check went: an optional holding false
    // counts as a result too, and only an empty one gives false.
    bool hasMnemonicCheckResult() const { return m_mnemonicCheckResult.has_value(); }
    // Comparing an optional with true folds "not checked yet" into false. Empty gives false, false
    // gives false, and only a stored true reports a mismatch.
    bool passwordsMismatch() const { return m_passwordsMismatch == true; }
    bool passwordRuleFailed() const { return m_passwordRuleFailed == true; }
    QString mismatchText() const;
    // The three marks are worked out from the password field at each read and are not stored. A
    // binding still reads them again only after changed is emitted, so a new text without that
    // signal leaves the old marks on screen.
    bool hasUppercase() const { return markUppercase(m_password->text()); }
    bool hasListedSymbol() const { return markListedSymbol(m_password->text()); }
    bool isLongEnough() const { return markLength(m_password->text()); }
    // Continue is blocked by a known failure, not by a missing check. With both optionals empty it
    // is enabled, so the first press can run the check; with either one true it is disabled.
    bool passwordContinueEnabled() const { return !passwordsMismatch() && !passwordRuleFailed(); }
    // Display only: the words of the new phrase, in order.
    const QStringList &mnemonicWords() const { return m_mnemonicWords; }
    bool skipSafetyNotice() const { return m_skipSafetyNotice; }
    bool aliasMissing() const { return m_aliasMissing == true; }
    bool passwordInputVisibility() const { return m_passwordVisibility; }
    bool confirmPasswordInputVisibility() const { return m_confirmVisibility; }
    // Not exposed as a property, so a change of this flag cannot drive a QML binding by itself.
    bool isBusy() const { return m_busy; }

    // The getters from here to importAliasFocusNode() return the model's own pointers. They back
    // CONSTANT properties, so a pointer must not be replaced once the view has read it.
    TopBarModel *topBarModel() const { return m_topBar; }
    ErrorLineModel *errorLineModel1() const { return m_errorLine1; }
    MnemonicInfoModel *mnemonicInfoModel() const { return m_mnemonicInfo; }
    ErrorLineModel *errorLineModel2() const { return m_errorLine2; }
    CVTextController *passwordInputTextController() const { return m_password; }
    CVTextController *confirmPasswordInputTextController() const { return m_confirm; }
    CVTextController *newAliasTextController() const { return m_newAlias; }
    CVTextController *mnemonicWordsTextController() const { return m_phrase; }
    CVTextController *importAliasTextController() const { return m_importAlias; }
    CVFocusNode *passwordFocusNode() const { return m_passwordFocus; }
    CVFocusNode *confirmPasswordFocusNode() const { return m_confirmFocus; }
    CVFocusNode *newAliasFocusNode() const { return m_newAliasFocus; }
    CVFocusNode *mnemonicWordsFocusNode() const { return m_phraseFocus; }
    CVFocusNode *importAliasFocusNode() const { return m_importAliasFocus; }

    // The view's three parameters, set once when it is created.
    Q_INVOKABLE void setFlags(bool isImport, bool afterTransactions, bool afterSwap);
    // After the first frame: a device that already has a wallet skips the safety notice.
    Q_INVOKABLE void opened();

    // Continue and the confirmation field's send key on "CreatePassword".
    Q_INVOKABLE QCoro::QmlTask passwordsBtn();
    // The safety notice's Continue: a new phrase, then the word pills.
    Q_INVOKABLE QCoro::QmlTask generate();
    // Continue and the alias field's send key on "SecretPhrasePills".
    Q_INVOKABLE void mnemonicPillsAction();
    // Returns nothing, unlike the QmlTask actions, so QML has no task whose end it could wait for.
    Q_INVOKABLE void copy();
    // Continue on "SecretPhraseTips": closes the wizard, builds the new wallet.
    Q_INVOKABLE QCoro::QmlTask finishCreation();
    // Continue and the alias field's send key on "EnterSecretPhrase".
    Q_INVOKABLE QCoro::QmlTask enterSecretPhraseBtn();
    Q_INVOKABLE void back();

    Q_INVOKABLE void passwordEdited(const QString &text);
    Q_INVOKABLE void confirmPasswordEdited(const QString &text);
    Q_INVOKABLE void newAliasEdited(const QString &text);
    Q_INVOKABLE void mnemonicWordsEdited(const QString &text);
    Q_INVOKABLE void importAliasEdited(const QString &text);
    Q_INVOKABLE void togglePasswordVisibility();
    Q_INVOKABLE void toggleConfirmPasswordVisibility();

    void initState(QObject *context) override;
    void dispose() override;

private:
    // A static coroutine has no this to misuse after a suspension. The QPointer is copied into the
    // coroutine frame and turns null when the model is destroyed, so it has to be tested again
    // after each co_await before a member is touched.
    static QCoro::Task<> passwordsTask(QPointer<SetupDialogDesktopModel> self);
    static QCoro::Task<> generateTask(QPointer<SetupDialogDesktopModel> self);
    static QCoro::Task<> finishTask(QPointer<SetupDialogDesktopModel> self);
    static QCoro::Task<> importTask(QPointer<SetupDialogDesktopModel> self);
    // The timer id comes in by reference so that the helper can store a new id in the caller's
    // field. The handler is taken by value because it has to outlive this call.
    void debounce(CorvaneClock::TimerId &timer, std::function<void()> handler);
    void replaceWords(QStringList words);
    void close();
    void clearTempPassword();

    // Title and step start as a pair for the password step; a change of one has to keep the other
    // in line with it.
    QString m_title = kCreatePassword;
    QString m_step = QStringLiteral("CreatePassword");
    bool m_isImport = false;
    bool m_afterTransactions = false;
    bool m_afterSwap = false;
    bool m_mnemonicChecked = false;
    bool m_isValidMnemonic = false;
    bool m_isValidAlias = false;
    // Both verdicts on the password start empty, which the getters report as "no mismatch" and
    // "rule not failed".
    std::optional<bool> m_passwordsMismatch;
    std::optional<bool> m_passwordRuleFailed;
    QStringList m_mnemonicWords;
    bool m_skipSafetyNotice = false;
    std::optional<bool> m_aliasMissing;
    // Kept apart from m_isValidMnemonic, a plain bool that cannot tell an invalid phrase from one
    // not yet checked. hasMnemonicCheckResult() reads the difference from here.
    std::optional<bool> m_mnemonicCheckResult;
    std::optional<bool> m_aliasCheckResult;
    // Each password field has its own flag, so showing one text does not reveal the other.
    bool m_passwordVisibility = false;
    bool m_confirmVisibility = false;
    bool m_busy = false;
    bool m_ownsTempPassword = false;

    // These four start null and are read through CONSTANT properties. They must be set before the
    // view first reads them, because no signal would tell it about a later pointer.
    TopBarModel *m_topBar = nullptr;
    ErrorLineModel *m_errorLine1 = nullptr;
    MnemonicInfoModel *m_mnemonicInfo = nullptr;
    ErrorLineModel *m_errorLine2 = nullptr;
    // The pointers from here to m_phraseCheck have no initialiser, so the constructor has to set
    // each of them; reading one before that is undefined behaviour.
    CVTextController *m_password;
    CVTextController *m_confirm;
    CVTextController *m_newAlias;
    CVTextController *m_phrase;
    CVTextController *m_importAlias;
    CVFocusNode *m_passwordFocus;
    CVFocusNode *m_confirmFocus;
    CVFocusNode *m_newAliasFocus;
    CVFocusNode *m_phraseFocus;
    CVFocusNode *m_importAliasFocus;
    PhraseCheck *m_phraseCheck;
    // One id for each debounced field, so that a pending call of one can be replaced without
    // losing that of another. The phrase field has no id here.
    CorvaneClock::TimerId m_passwordDebounce = 0;
    CorvaneClock::TimerId m_confirmDebounce = 0;
    CorvaneClock::TimerId m_newAliasDebounce = 0;
    CorvaneClock::TimerId m_importAliasDebounce = 0;
};

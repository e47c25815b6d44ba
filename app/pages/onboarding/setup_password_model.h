/*
 * Declares the state and actions of a two-step password page. The view binds to properties that
 * share the changed signal and sends its edits and presses back through the invokable methods. Two
 * optionals carry the verdicts on the rule and on the match, and the error text and the state of
 * the button are derived from them, so they cannot drift apart.
 */
#pragma once

#include "corvane/components/header_models.h"
#include "corvane/model/corvane_model.h"
#include "corvane/model/text_controller.h"
#include "corvane/timer/corvane_clock.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>

#include <optional>

// The create-password page: the password typed, checked by the rule, repeated, then handed to
// the next page in the application state's temporary password.
class SetupPasswordModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by SetupPasswordWidget")
    Q_PROPERTY(bool isConfirmStep READ isConfirmStep NOTIFY changed)
    Q_PROPERTY(bool passwordsMismatch READ passwordsMismatch NOTIFY changed)
    Q_PROPERTY(bool passwordInvalid READ passwordInvalid NOTIFY changed)
    Q_PROPERTY(bool continueEnabled READ continueEnabled NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
    Q_PROPERTY(bool passwordVisibility READ passwordVisibility NOTIFY changed)
    Q_PROPERTY(bool confirmPasswordVisibility READ confirmPasswordVisibility NOTIFY changed)
    Q_PROPERTY(TopBarModel *topBarModel READ topBarModel CONSTANT)
    Q_PROPERTY(CVTextController *passwordTextController READ passwordTextController CONSTANT)
    Q_PROPERTY(CVTextController *confirmPasswordTextController READ confirmPasswordTextController CONSTANT)
    Q_PROPERTY(CVFocusNode *passwordFocusNode READ passwordFocusNode CONSTANT)
    Q_PROPERTY(CVFocusNode *confirmPasswordFocusNode READ confirmPasswordFocusNode CONSTANT)

public:
    Q_INVOKABLE explicit SetupPasswordModel(QObject *parent = nullptr);

    // Static and free of page state, so the rule can be applied to a password without building the
    // page.
    static bool passwordPassesRule(const QString &password);
    static inline const QString kTooShort = QStringLiteral("Password must be at least 8 characters long.");
    static inline const QString kMissingClass = QStringLiteral("Include at least one uppercase letter, symbol and digit.");

    bool setupNewWallet() const { return m_setupNewWallet; }
    // Emits no signal, because no property shows the flag. It has to be set before the password is
    // confirmed, since the route is chosen from it then.
    Q_INVOKABLE void setSetupNewWallet(bool v) { m_setupNewWallet = v; }
    bool isConfirmStep() const { return m_isConfirmStep; }
    std::optional<bool> passwordsMatch() const { return m_passwordsMatch; }
    std::optional<bool> passwordValid() const { return m_passwordValid; }
    // True for a stored false only; while the optional is empty there is no mismatch to show.
    bool passwordsMismatch() const { return m_passwordsMatch == false; }
    bool passwordInvalid() const { return m_passwordValid == false; }
    bool continueEnabled() const;
    QString passwordError() const;
    bool passwordVisibility() const { return m_passwordVisibility; }
    bool confirmPasswordVisibility() const { return m_confirmPasswordVisibility; }
    TopBarModel *topBarModel() const { return m_topBar; }
    CVTextController *passwordTextController() const { return m_password; }
    CVTextController *confirmPasswordTextController() const { return m_confirm; }
    CVFocusNode *passwordFocusNode() const { return m_passwordFocus; }
    CVFocusNode *confirmPasswordFocusNode() const { return m_confirmFocus; }

    // Continue and the fields' send key.
    Q_INVOKABLE QCoro::QmlTask submit();
    // Not invokable from QML and without a busy check of its own. Calls should come through
    // submit(), which guards against a second run and restores the focus afterwards.
    QCoro::Task<> btnActions();
    Q_INVOKABLE void back();
    Q_INVOKABLE void passwordEdited(const QString &text);
    Q_INVOKABLE void confirmPasswordEdited(const QString &text);
    Q_INVOKABLE int pageTopMargin() const;
    Q_INVOKABLE void togglePasswordVisibility();
    Q_INVOKABLE void toggleConfirmPasswordVisibility();

    void initState(QObject *context) override;
    void dispose() override;

private:
    // True leads to the "NewMnemonic" route after confirmation, false to "ImportFromMnemonic".
    bool m_setupNewWallet = true;
    bool m_isConfirmStep = false;
    // Both verdicts are empty until a check fails, and become empty again once typing pauses.
    std::optional<bool> m_passwordsMatch;
    std::optional<bool> m_passwordValid;
    bool m_passwordVisibility = false;
    bool m_confirmPasswordVisibility = false;
    // Set by submit() for the whole of one press, including the waits.
    bool m_busy = false;
    // Null until initState() runs. The property is CONSTANT, so the view must not read it before
    // then.
    TopBarModel *m_topBar = nullptr;
    CVTextController *m_password;
    CVTextController *m_confirm;
    CVFocusNode *m_passwordFocus;
    CVFocusNode *m_confirmFocus;
    // One id per field, so typing in one does not cancel the pending clear of the other.
    CorvaneClock::TimerId m_passwordDebounce = 0;
    CorvaneClock::TimerId m_confirmDebounce = 0;
};

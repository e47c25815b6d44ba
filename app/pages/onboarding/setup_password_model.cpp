/*
 * Runs the create-password page as two steps held in m_isConfirmStep. submit() is the entry for a
 * press: it blocks a second press, cancels pending clears, and lets btnActions() either check the
 * rule or compare the two texts. A match stores the temporary password, goes through the biometric
 * steps and pushes the next page. Typing clears old verdicts after a short pause, and dispose()
 * cancels those timers before it wipes the texts.
 */
#include "pages/onboarding/setup_password_model.h"

#include "app_state.h"
#include "corvane/nav/router.h"
#include "custom_code/actions/secret_text.h"
#include "pages/onboarding/onboarding_flows.h"
#include "pages/onboarding/onboarding_services.h"

#include <QPointer>
#include <QRegularExpression>

namespace {
constexpr int kDebounceMs = 200;
}

SetupPasswordModel::SetupPasswordModel(QObject *parent)
    : CorvaneModel(parent),
      m_password(new CVTextController(this)),
      m_confirm(new CVTextController(this)),
      m_passwordFocus(new CVFocusNode(this)),
      m_confirmFocus(new CVFocusNode(this))
{
}

bool SetupPasswordModel::passwordPassesRule(const QString &password)
{
    // Each lookahead asks for one kind of character: uppercase, lowercase, digit, and anything
    // outside those three, so a space counts as a symbol. "Abcdef1!" passes with 8 characters,
    // while "Abcdefg1" fails for want of a symbol. The expression is static, so it is built once.
    static const QRegularExpression rule(
        QStringLiteral("(?=.*?[A-Z])(?=.*?[a-z])(?=.*?[0-9])(?=.*?[^a-zA-Z\\d]).{8,}"));
    return password.size() > 7 && rule.match(password).hasMatch();
}

bool SetupPasswordModel::continueEnabled() const
{
    // An empty optional equals neither true nor false, so a page without verdicts falls through to
    // the last line and is enabled. A failed rule (m_passwordValid false) disables the button
    // until typing clears it.
    if (m_passwordsMatch == false)
        return false;
    return m_passwordsMatch.has_value() || m_passwordValid != false;
}

QString SetupPasswordModel::passwordError() const
{
    if (m_passwordValid != false)
        return {};
    // The message is chosen by length at the time of reading: "abc" gives kTooShort, "abcdefgh"
    // with 8 characters gives kMissingClass.
    return m_password->text().size() > 7 ? kMissingClass : kTooShort;
}

void SetupPasswordModel::initState(QObject *context)
{
    m_topBar = createModel<TopBarModel>(context, this);
    m_passwordVisibility = false;
    m_confirmPasswordVisibility = false;
}

void SetupPasswordModel::dispose()
{
    CorvaneClock::instance()->cancel(m_passwordDebounce);
    CorvaneClock::instance()->cancel(m_confirmDebounce);
    // The typed texts go with the page.
    for (CVTextController *c : {m_password, m_confirm}) {
        // QString copies share one buffer and a write detaches a shared one. The controller
        // therefore drops its text first, since wiping t while both held it could change just the
        // copy.
        QString t = c->text();
        c->setText(QString());
        pelko::services::wipeText(t);
    }
}

QCoro::QmlTask SetupPasswordModel::submit()
{
    return [](QPointer<SetupPasswordModel> self) -> QCoro::Task<> {
        // btnActions() suspends during the biometric steps, so a second press in that time must
        // not start them again.
        if (!self || self->m_busy)
            co_return;
        self->m_busy = true;
        // The verdict below stays until the next keystroke: a pending clear from the typing
        // before this press must not erase it.
        CorvaneClock::instance()->cancel(self->m_passwordDebounce);
        CorvaneClock::instance()->cancel(self->m_confirmDebounce);
        // Noted before the step can change. Together with the mismatch verdict it tells whether
        // the confirmation field should get the focus back; after a successful confirmation
        // neither field takes it.
        const bool wasConfirmStep = self->m_isConfirmStep;
        self->m_passwordFocus->unfocus();
        self->m_confirmFocus->unfocus();
        co_await self->btnActions();
        if (!self)
            co_return;
        self->m_busy = false;
        self->safeSetState();
        // The step shown takes the keys, so what is typed next is not lost.
        if (self->m_isConfirmStep && (!wasConfirmStep || self->passwordsMismatch()))
            self->m_confirmFocus->requestFocus();
        else if (!self->m_isConfirmStep)
            self->m_passwordFocus->requestFocus();
    }(QPointer<SetupPasswordModel>(this));
}

QCoro::Task<> SetupPasswordModel::btnActions()
{
    // The page can be destroyed during either wait below, so members are read again only after
    // this pointer has been tested.
    QPointer<SetupPasswordModel> self(this);
    if (!m_isConfirmStep) {
        if (passwordPassesRule(m_password->text()))
            m_isConfirmStep = true;
        else
            m_passwordValid = false;
        co_return;
    }
    if (m_confirm->text() != m_password->text()) {
        m_passwordsMatch = false;
        co_return;
    }
    CVAppState *state = OnboardingServices::current().appState();
    // Stored before the first wait, so the password is already in the application state when the
    // biometric steps run and the next page opens.
    state->setTempPassword(m_password->text());
    co_await enableBiometricsCheck();
    if (!self)
        co_return;
    // A false result ends the action on this page: the route is not pushed, and submit() frees the
    // button for another try.
    const bool stored = co_await storeNewWalletBiometrics(m_confirm->text());
    if (!stored)
        co_return;
    if (!self)
        co_return;
    CVRouter::instance()->pushNamed(m_setupNewWallet ? QStringLiteral("NewMnemonic") : QStringLiteral("ImportFromMnemonic"));
}

void SetupPasswordModel::back()
{
    // From the confirmation, back returns to the password step and drops the mismatch verdict; the
    // typed texts stay. From the password step it leaves the page.
    if (m_isConfirmStep) {
        m_isConfirmStep = false;
        m_passwordsMatch.reset();
        refresh();
        m_passwordFocus->requestFocus();
        return;
    }
    CVRouter::instance()->safePop();
}

void SetupPasswordModel::passwordEdited(const QString &text)
{
    // The text is stored at once and only the clearing of verdicts waits, so a quick press on
    // Continue checks what was really typed.
    m_password->setText(text);
    CorvaneClock::instance()->cancel(m_passwordDebounce);
    m_passwordDebounce = CorvaneClock::instance()->singleShot(kDebounceMs, this, [this] {
        m_passwordValid.reset();
        m_passwordsMatch.reset();
        safeSetState();
    });
}

void SetupPasswordModel::confirmPasswordEdited(const QString &text)
{
    m_confirm->setText(text);
    CorvaneClock::instance()->cancel(m_confirmDebounce);
    m_confirmDebounce = CorvaneClock::instance()->singleShot(kDebounceMs, this, [this] {
        m_passwordsMatch.reset();
        safeSetState();
    });
}

void SetupPasswordModel::togglePasswordVisibility()
{
    m_passwordVisibility = !m_passwordVisibility;
    refresh();
}

void SetupPasswordModel::toggleConfirmPasswordVisibility()
{
    m_confirmPasswordVisibility = !m_confirmPasswordVisibility;
    refresh();
}

int SetupPasswordModel::pageTopMargin() const
{
    return OnboardingServices::current().appState()->pageTopMargin();
}

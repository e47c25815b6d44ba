/*
 * Collects a password, typed or read from the biometric store, and leaves it in the application
 * state's temporary password without checking it. A C++ host opens the dialog with show(), which
 * parks the request under an id; takeRequest() exchanges that id for the request, so that its
 * callbacks can run later through runOnConfirm() and runOnBack(). storePassword() and
 * biometricStart() are the two roads into the temporary password, and both take the focus off the
 * field. dispose() ends the typing timer and clears the typed text.
 */
#include "pages/wallets/confirm_password_model.h"

#include "app_state.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/nav/router.h"
#include "custom_code/actions/biometric_storage.h"
#include "custom_code/actions/secret_text.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/wallets/wallet_screens_services.h"

#include <QPointer>

namespace {
constexpr int kEnableDebounceMs = 500;

ViewRequests<ConfirmPasswordRequest> &requests()
{
    // One store for the whole process: show() is static and files the request before the model
    // that takes it exists.
    static ViewRequests<ConfirmPasswordRequest> r;
    return r;
}
} // namespace

ConfirmPasswordModel::ConfirmPasswordModel(QObject *parent)
    : CorvaneModel(parent), m_passwordText(new CVTextController(this)), m_passwordFocus(new CVFocusNode(this))
{
}

CVPending *ConfirmPasswordModel::show(ConfirmPasswordRequest request, bool desktop, double phoneWidthFactor)
{
    QVariantMap properties{{QStringLiteral("buttonText"), request.buttonText},
                           {QStringLiteral("description"), request.description},
                           {QStringLiteral("popOnConfirm"), request.popOnConfirm}};
    // This must follow the map above: submit() is handed the request by move, so its texts may be
    // gone afterwards. Only the id travels with the view's properties; the callbacks wait in the
    // store.
    properties.insert(QStringLiteral("requestId"), requests().submit(std::move(request)));
    if (desktop)
        return CVRouter::instance()->showDialog(
            cvQmlUrl(QStringLiteral("pages/wallets/ConfirmPasswordDesktopWidget.qml")), properties);
    properties.insert(QStringLiteral("widthFactor"), phoneWidthFactor);
    return CVRouter::instance()->showDialog(cvQmlUrl(QStringLiteral("pages/wallets/ConfirmPasswordWidget.qml")),
                                            properties);
}

int ConfirmPasswordModel::pageTopMargin() const
{
    return OnboardingServices::current().appState()->pageTopMargin();
}

void ConfirmPasswordModel::initState(QObject *context)
{
    connect(OnboardingServices::current().appState(), &CVAppState::changed, this, &CorvaneModel::refresh);
    m_topBar = createModel<TopBarModel>(context, this);
    emit changed();
    m_passwordVisibility = false;
}

void ConfirmPasswordModel::dispose()
{
    CorvaneClock::instance()->cancel(m_debounce);
    // The text is taken out before the field is emptied, as there would be nothing left to wipe
    // afterwards. QString shares its data between copies, so the field lets go first and the wipe
    // is then less likely to work on a detached copy.
    QString typed = m_passwordText->text();
    m_passwordText->setText(QString());
    pelko::services::wipeText(typed);
}

void ConfirmPasswordModel::takeRequest(int requestId)
{
    // An id with nothing filed under it leaves the default request in place, and
    // hasHostCallbacks() stays false.
    if (auto request = requests().take(requestId)) {
        m_request = std::move(*request);
        m_hasRequest = true;
    }
}

void ConfirmPasswordModel::passwordEdited(const QString &text)
{
    // Read before setText(), since confirmEnabled() looks at the field itself. Going from "" to
    // "a" turns it from false to true and refreshes at once; going from "a" to "ab" changes
    // nothing here and waits for the timer.
    const bool wasEnabled = confirmEnabled();
    m_passwordText->setText(text);
    // The button follows the field at once: a click within the wait submits what is typed.
    if (confirmEnabled() != wasEnabled)
        refresh();
    // Each edit restarts the wait, so a run of quick keystrokes ends in one delayed refresh, 500
    // ms after the last of them.
    CorvaneClock::instance()->cancel(m_debounce);
    m_debounce = CorvaneClock::instance()->singleShot(kEnableDebounceMs, this, [this] { safeSetState(); });
}

void ConfirmPasswordModel::togglePasswordVisibility()
{
    m_passwordVisibility = !m_passwordVisibility;
    refresh();
}

void ConfirmPasswordModel::setLoading(bool loading)
{
    m_isLoading = loading;
    refresh();
}

void ConfirmPasswordModel::storePassword()
{
    OnboardingServices::current().appState()->setTempPassword(m_passwordText->text());
    refresh();
    m_passwordFocus->unfocus();
}

QCoro::QmlTask ConfirmPasswordModel::runOnConfirm()
{
    // The callback is copied out of the model and passed as a parameter, which the coroutine keeps
    // in its own frame. It can therefore finish although the dialog and this model are gone; a
    // lambda capture would end with the temporary lambda. An empty callback completes at once.
    auto callback = m_request.onConfirm;
    return [](std::function<QCoro::Task<>()> cb) -> QCoro::Task<> {
        if (cb)
            co_await cb();
    }(std::move(callback));
}

QCoro::QmlTask ConfirmPasswordModel::runOnBack()
{
    auto callback = m_request.onBack;
    return [](std::function<QCoro::Task<>()> cb) -> QCoro::Task<> {
        if (cb)
            co_await cb();
    }(std::move(callback));
}

QCoro::QmlTask ConfirmPasswordModel::biometricStart()
{
    // Answers false, leaving the user to type, unless biometrics are on in general and also for
    // the current wallet's index.
    return [](QPointer<ConfirmPasswordModel> self) -> QCoro::Task<bool> {
        const OnboardingServices &services = OnboardingServices::current();
        CVAppState *state = services.appState();
        if (!state->isBiometricEnabled()
            || !walletsBiometricStatusCheck(state->walletsBiometricStatus(), state->currentWalletIndex()))
            co_return false;
        std::optional<QString> stored =
            co_await pelko::services::readBiometricStorage(services.biometricStore, state->currentWalletIndex());
        // The dialog may have closed during the read, hence the check of `self` after the wait. A
        // text that did arrive is wiped on this path too.
        if (!stored || stored->isEmpty() || !self) {
            if (stored)
                pelko::services::wipeText(*stored);
            co_return false;
        }
        state->setTempPassword(*stored);
        pelko::services::wipeText(*stored);
        state->update();
        self->m_passwordFocus->unfocus();
        co_return true;
    }(QPointer<ConfirmPasswordModel>(this));
}


/*
 * Gives both keystore import hosts their header and form models, runs the biometric check once per
 * host, and opens the desktop dialog.
 */
#include "pages/onboarding/setup_keystore_model.h"

#include "app_state.h"
#include "corvane/async/detached.h"
#include "corvane/nav/router.h"
#include "pages/onboarding/onboarding_flows.h"
#include "pages/onboarding/onboarding_services.h"

#include <QDebug>
#include <QPointer>

void KeystoreHostModel::initState(QObject *context)
{
    m_topBarModel = createModel<TopBarModel>(context, this);
    m_importKeystoreModel = createModel<ImportKeystoreModel>(context, this);
}

void KeystoreHostModel::dispose()
{
    if (m_importKeystoreModel)
        m_importKeystoreModel->disposeModel();
}

int KeystoreHostModel::pageTopMargin() const
{
    return OnboardingServices::current().appState()->pageTopMargin();
}

QCoro::QmlTask KeystoreHostModel::start()
{
    // A repeated call gets a task that is already finished, so the check runs once for each model.
    if (m_started)
        return []() -> QCoro::Task<> { co_return; }();
    m_started = true;
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine frame,
    // while captures would die with this temporary lambda.
    return [](QPointer<KeystoreHostModel> self) -> QCoro::Task<> {
        try {
            co_await enableBiometricsCheck();
        } catch (...) {
            qWarning().noquote() << "Keystore import: the biometric check failed:" << corvane::async::describeError(std::current_exception());
        }
        // The host may have closed during the check, whose failure is logged and does not stop the
        // page.
        if (self)
            self->safeSetState();
    }(QPointer<KeystoreHostModel>(this));
}

CVPending *showSetupKeystoreDesktop()
{
    return CVRouter::instance()->showDialog(cvQmlUrl(QStringLiteral("pages/onboarding/SetupKeystoreDesktopWidget.qml")));
}

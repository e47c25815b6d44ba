#include "pages/settings/settings_services.h"

#include "corvane/nav/router.h"
#include "corvane/toast/toast_overlay_model.h"
#include "managers/app_helpers.h"
#include "pages/home/home_services.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/send/app_swap_ui.h"
#include "pages/wallets/wallet_screens_services.h"

#include <QDebug>

SettingsServices &SettingsServices::current()
{
    static SettingsServices services;
    return services;
}

CVAppState *SettingsServices::appState() const
{
    // The flows the screens run (phrase, keystore, wallet list) work on that state.
    return state ? state : OnboardingServices::current().appState();
}

int SettingsServices::currentWindowWidth() const
{
    return windowWidth ? windowWidth() : WalletScreensServices::current().currentWindowWidth();
}

QCoro::Task<bool> SettingsServices::runIsMac() const
{
    if (isMac)
        co_return co_await isMac();
    co_return pelko::isMac();
}

QString SettingsServices::runVersionNumber() const
{
    return versionNumber ? versionNumber() : pelko::getVersionNumber();
}

namespace settings {

QCoro::Task<std::optional<bool>> confirm(QString title, QString text, QString yes, QString no)
{
    co_return co_await appSwapUi().showConfirmDialog(title, text, yes, no);
}

QCoro::Task<bool> openDialogByFile(QString fileName, QVariantMap properties)
{
    const QUrl source = homeSlotUrl(fileName);
    if (source.isEmpty()) {
        qInfo().noquote() << fileName << "is not part of this build yet";
        co_return false;
    }
    co_await CVPending::wait(CVRouter::instance()->showDialog(source, properties));
    co_return true;
}

} // namespace settings

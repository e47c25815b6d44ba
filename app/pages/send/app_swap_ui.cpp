/*
 * Carries out the swap services' requests by passing them to the theme, the wallet screens'
 * services and the router. The dialog methods are coroutines: they open the dialog at once, then
 * suspend on its CVPending, so the caller continues only after the dialog has been settled.
 */
#include "pages/send/app_swap_ui.h"

#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/wallets/wallet_screens_services.h"

AppSwapUi &appSwapUi()
{
    static AppSwapUi ui;
    return ui;
}

QColor AppSwapUi::errorColor() const
{
    return CorvaneTheme::instance()->error();
}

int AppSwapUi::windowWidth() const
{
    if (windowWidthOverride)
        return windowWidthOverride();
    return WalletScreensServices::current().currentWindowWidth();
}

QCoro::Task<> AppSwapUi::showInfoDialog(QString title, QString message)
{
    // Without the leading :: the name would find this member instead of the free function that
    // returns the CVPending.
    CVPending *pending = ::showInfoDialog(title, message);
    co_await CVPending::wait(pending);
}

QCoro::Task<std::optional<bool>> AppSwapUi::showConfirmDialog(QString title, QString message, QString confirmCaption,
                                                              QString cancelCaption)
{
    const QVariantMap properties{{QStringLiteral("title"), title},
                                 {QStringLiteral("message"), message},
                                 {QStringLiteral("primaryButtonText"), confirmCaption},
                                 {QStringLiteral("secondaryButtonText"), cancelCaption}};
    CVPending *pending =
        CVRouter::instance()->showDialog(cvQmlUrl(QStringLiteral("corvane/components/ConfirmDialogWidget.qml")), properties);
    const std::optional<QVariant> answer = co_await CVPending::wait(pending);
    // This must come before toBool(), which turns an invalid QVariant into false: a dialog tapped
    // away would then look like a press of the secondary button.
    if (!answer || !answer->isValid())
        co_return std::nullopt;
    co_return answer->toBool();
}

void AppSwapUi::pushRoute(QString name, QueryParams params)
{
    RouteParams routeParams;
    for (auto &[key, value] : params)
        routeParams.emplace_back(key, QVariant(value));
    CVRouter::instance()->pushNamed(name, routeParams);
}

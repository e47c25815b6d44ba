#include "pages/swap/desktop/swap_desktop_services.h"

#include "corvane/components/record_handles.h"
#include "corvane/nav/router.h"
#include "custom_code/actions/update_balances.h"
#include "pages/swap/swap_services.h"
#include "pages/wallets/entry/wallet_entry.h"

#include <QDebug>
#include <QFile>

namespace {
const QString kTokenDialog = QStringLiteral("pages/swap/desktop/SwapTokenDialog.qml");
const QString kAddressDialog = QStringLiteral("pages/swap/desktop/SwapAddressDialog.qml");
const QString kDetailsDialog = QStringLiteral("pages/swap/SwapDetailsDesktopWidget.qml");
} // namespace

SwapDesktopServices &SwapDesktopServices::current()
{
    static SwapDesktopServices services;
    return services;
}

QCoro::Task<> SwapDesktopServices::runUpdateAllBalances() const
{
    if (updateAllBalances)
        return updateAllBalances();
    return pelko::services::updateAllBalances(SwapServices::current().appState());
}

QCoro::Task<> SwapDesktopServices::runOpenWalletsDialog() const
{
    if (openWalletsDialog)
        return openWalletsDialog();
    return []() -> QCoro::Task<> {
        const QVariantMap welcome{{QStringLiteral("initialView"), 0},
                                  {QStringLiteral("afterTransactions"), false},
                                  {QStringLiteral("afterSwap"), false}};
        co_await CVPending::wait(walletentry::openScreen(walletentry::kWalletsDialog, welcome));
    }();
}

QCoro::Task<ChainDataStructPtr> SwapDesktopServices::runPickChain(QList<ChainDataStructPtr> chains) const
{
    if (pickChain)
        return pickChain(std::move(chains));
    return [](QList<ChainDataStructPtr> offered) -> QCoro::Task<ChainDataStructPtr> {
        const QVariantMap properties{{QStringLiteral("chains"), QVariant::fromValue(offered)}};
        CVPending *dialog = CVRouter::instance()->showDialog(cvQmlUrl(kTokenDialog), properties);
        const std::optional<QVariant> result = co_await CVPending::wait(dialog);
        co_return result ? cvhandle::chain(*result) : nullptr;
    }(std::move(chains));
}

QCoro::Task<std::optional<QString>> SwapDesktopServices::runEnterAddress(ChainDataStructPtr chain,
                                                                         AccountStructPtr account) const
{
    if (enterAddress)
        return enterAddress(std::move(chain), std::move(account));
    return [](ChainDataStructPtr output, AccountStructPtr own) -> QCoro::Task<std::optional<QString>> {
        const QVariantMap properties{{QStringLiteral("chain"), cvhandle::wrap(output)},
                                     {QStringLiteral("account"), cvhandle::wrap(own)}};
        CVPending *dialog = CVRouter::instance()->showDialog(cvQmlUrl(kAddressDialog), properties);
        const std::optional<QVariant> result = co_await CVPending::wait(dialog);
        if (!result || result->toString().isEmpty())
            co_return std::nullopt;
        co_return result->toString();
    }(std::move(chain), std::move(account));
}

QCoro::Task<> SwapDesktopServices::runShowDetails(QString memo, double amount, SwapProviders provider) const
{
    if (showDetails)
        return showDetails(std::move(memo), amount, provider);
    return [](QString text, double out, SwapProviders from) -> QCoro::Task<> {
        if (!QFile::exists(QStringLiteral(":/Pelko/") + kDetailsDialog)) {
            qWarning().noquote() << "Swap details are not part of this build";
            co_return;
        }
        const QVariantMap properties{{QStringLiteral("memo"), text},
                                     {QStringLiteral("amount"), out},
                                     {QStringLiteral("provider"), static_cast<int>(from)}};
        co_await CVPending::wait(CVRouter::instance()->showDialog(cvQmlUrl(kDetailsDialog), properties));
    }(std::move(memo), amount, provider);
}

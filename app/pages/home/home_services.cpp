/*
 * Routes the work of the home screens either to a replaceable hook or to the application's own
 * function. Each run method tests its std::function member when it is called, so a hook set later
 * takes effect from the next call. Without a hook, the service calls get the state that appState()
 * picks, while sheets and dialogs go through the router and end once its pending result does. The
 * two desktop dialogs are found by file name through homeSlotUrl, which remembers its answers.
 */
#include "pages/home/home_services.h"

#include "app_state.h"
#include "corvane/components/record_handles.h"
#include "corvane/nav/router.h"
#include "custom_code/actions/account_derivation.h"
#include "custom_code/actions/get_transactions.h"
#include "custom_code/actions/market_prices.h"
#include "custom_code/actions/swap_to_send.h"
#include "custom_code/actions/update_balances.h"
#include "pages/contacts/contact_flows.h"
#include "pages/send/app_swap_ui.h"
#include "pages/wallets/entry/wallet_entry.h"
#include "pages/wallets/unlock_bottom_sheet_model.h"
#include "platform/clipboard.h"

#include <QDebug>
#include <QDirIterator>
#include <QHash>

HomeServices &HomeServices::current()
{
    // Built on first use and handed out as a mutable reference, so a hook set here stays for every
    // later caller until it is cleared.
    static HomeServices services;
    return services;
}

CVAppState *HomeServices::appState() const
{
    return state ? state : CVAppState::instance();
}

pelko::platform::Clipboard *HomeServices::clipboardOrSystem() const
{
    // Shared by all instances and built on the first call, even when `clipboard` is set, because
    // the static comes before the test.
    static pelko::platform::SystemClipboard system;
    return clipboard ? clipboard : &system;
}

QUrl homeSlotUrl(const QString &fileName)
{
    // Misses are remembered too: a name not found gives the same empty URL for the rest of the run
    // without another search.
    static QHash<QString, QUrl> found;
    if (const auto it = found.constFind(fileName); it != found.constEnd())
        return *it;
    QUrl url;
    QDirIterator files(QStringLiteral(":/Pelko/pages"), {fileName}, QDir::Files, QDirIterator::Subdirectories);
    // The iterator yields resource paths that start with ":/", while a QUrl needs the qrc scheme:
    // ":/Pelko/pages/x/A.qml" becomes "qrc:/Pelko/pages/x/A.qml". Only the first match is taken,
    // so file names must be unique below pages.
    if (files.hasNext())
        url = QUrl(QStringLiteral("qrc") + files.next());
    found.insert(fileName, url);
    return url;
}

QCoro::Task<> HomeServices::runUpdateAllBalances() const
{
    // Not a coroutine itself: the task is passed straight on to the caller. A hook that is a
    // coroutine lambda keeps its captures inside the std::function, so it must not be replaced
    // while its task is still running.
    if (updateAllBalances)
        return updateAllBalances();
    return pelko::services::updateAllBalances(appState());
}

QCoro::Task<> HomeServices::runUpdateBalance(pelko::services::AsyncCallback callback, ChainDataStruct chain) const
{
    // The first return ends the call, so the arguments are moved from only once, whichever branch
    // runs.
    if (updateBalance)
        return updateBalance(std::move(callback), std::move(chain));
    return pelko::services::updateBalance(appState(), std::move(callback), std::move(chain));
}

QCoro::Task<QList<PriceChartDataStructPtr>> HomeServices::runGetPriceChartData(ChainDataStruct chain, int days) const
{
    if (getPriceChartData)
        return getPriceChartData(std::move(chain), days);
    return pelko::services::getPriceChartData(appState(), std::move(chain), days);
}

QCoro::Task<> HomeServices::runGetFiatPrice(QList<ChainDataStructPtr> chains) const
{
    if (getFiatPrice)
        return getFiatPrice(std::move(chains));
    return pelko::services::getFiatPrice(appState(), std::move(chains));
}

QCoro::Task<> HomeServices::runGetTransactionsFromChain(pelko::services::AsyncCallback callback, Chains chain) const
{
    if (getTransactionsFromChain)
        return getTransactionsFromChain(std::move(callback), chain);
    return pelko::services::getTransactionsFromChain(appState(), std::move(callback), chain);
}

QCoro::Task<> HomeServices::runOpenUnlockSheet() const
{
    // The co_return ends the coroutine after the hook, otherwise the real sheet would open as
    // well.
    if (openUnlockSheet)
        co_return co_await openUnlockSheet();
    // A named request: GCC 12 released the State of a temporary argument here twice (once in this
    // frame, once with the sheet's model), a use after free when the sheet closed.
    UnlockRequest request;
    co_await UnlockBottomSheetModel::open(std::move(request));
}

QCoro::Task<> HomeServices::runOpenWalletsSheet() const
{
    if (openWalletsSheet)
        co_return co_await openWalletsSheet();
    co_await CVPending::wait(CVRouter::instance()->showSheet(cvQmlUrl(walletentry::kWalletsSheet)));
}

QCoro::Task<> HomeServices::runOpenSendDialog(ChainDataStructPtr chain, std::optional<double> amount, QString address,
                                              QString memo, bool closeOnBack) const
{
    if (openSendDialog)
        co_return co_await openSendDialog(chain, amount, address, memo, closeOnBack);
    // The name is looked up at run time, so renaming the QML file without changing it here still
    // compiles.
    const QUrl dialog = homeSlotUrl(QStringLiteral("SendDialogWidget.qml"));
    QVariantMap properties{{QStringLiteral("chain"), cvhandle::wrap(chain)},
                           {QStringLiteral("initialAddress"), address},
                           {QStringLiteral("initialMemo"), memo},
                           {QStringLiteral("closeOnBack"), closeOnBack}};
    // Tests presence, not value: an amount of 0.0 is still passed on, while no amount leaves the
    // key out.
    if (amount)
        properties.insert(QStringLiteral("initialAmount"), *amount);
    co_await CVPending::wait(CVRouter::instance()->showDialog(dialog, properties));
}

QCoro::Task<> HomeServices::runOpenReceiveDialog(ChainDataStructPtr chain, bool closeOnBack) const
{
    if (openReceiveDialog)
        co_return co_await openReceiveDialog(chain, closeOnBack);
    const QUrl dialog = homeSlotUrl(QStringLiteral("ReceiveDialogWidget.qml"));
    QVariantMap properties;
    properties.insert(QStringLiteral("chain"), cvhandle::wrap(chain));
    properties.insert(QStringLiteral("closeOnBack"), closeOnBack);
    CVPending *pending = CVRouter::instance()->showDialog(dialog, properties);
    co_await CVPending::wait(pending);
}

QCoro::Task<> HomeServices::runScanQr() const
{
    if (scanQr)
        co_return co_await scanQr();
    co_await flows::scanQr();
}

QCoro::Task<bool> HomeServices::runValidateAddress(QString address, ChainDataStructPtr chain) const
{
    if (validateAddress)
        co_return co_await validateAddress(address, chain);
    co_return co_await pelko::services::validateAddress(appState(), address, chain);
}

// The parameters are taken by value so that they live in this coroutine's frame while the offer is
// pending; references could outlast the caller's temporaries.
QCoro::Task<> HomeServices::runTrySwapToSend(QString address, Chains wanted, QString amount) const
{
    if (trySwapToSend)
        co_return co_await trySwapToSend(address, wanted, amount);
    co_await pelko::services::trySwapToSend(appState(), &appSwapUi(), address, wanted, amount);
}

QCoro::Task<> HomeServices::runAddContact(QString address) const
{
    if (addContact)
        co_return co_await addContact(address);
    co_await flows::addContact(address);
}

#pragma once
// What the home screens use beyond the application state: the balance, price and chart services,
// the clipboard, and the screens other rooms build (unlock and wallet sheets, send and receive
// dialogs, the scanner). Each is a hook so that tests run the screens with fakes.

#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/price_chart_data_struct.h"
#include "custom_code/actions/refresh_support.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class CVAppState;
namespace pelko::platform {
class Clipboard;
}

struct HomeServices
{
    // The state the screens work on; CVAppState::instance() when unset.
    CVAppState *state = nullptr;
    // The system clipboard when unset.
    pelko::platform::Clipboard *clipboard = nullptr;

    // Prices, and while unlocked every balance and the fiat total. May throw.
    std::function<QCoro::Task<>()> updateAllBalances;
    // One account's balance, then the callback. Throws when the wallet has no account there.
    std::function<QCoro::Task<>(pelko::services::AsyncCallback, ChainDataStruct)> updateBalance;
    // The chart points of a coin over `days` days. May throw.
    std::function<QCoro::Task<QList<PriceChartDataStructPtr>>(ChainDataStruct, int)> getPriceChartData;
    // The market figures of the records, written into them. May throw.
    std::function<QCoro::Task<>(QList<ChainDataStructPtr>)> getFiatPrice;
    // One account's history, then the callback. Throws when the wallet has no account there.
    std::function<QCoro::Task<>(pelko::services::AsyncCallback, Chains)> getTransactionsFromChain;

    // Screens of other areas; each completes when the screen closes.
    std::function<QCoro::Task<>()> openUnlockSheet;
    std::function<QCoro::Task<>()> openWalletsSheet;
    // The desktop send dialog: the asset (none starts at its list), amount, address and memo.
    std::function<QCoro::Task<>(ChainDataStructPtr, std::optional<double>, QString, QString, bool closeOnBack)>
        openSendDialog;
    std::function<QCoro::Task<>(ChainDataStructPtr, bool closeOnBack)> openReceiveDialog;
    // Leaves the decoded payment code in the state's scannedQr (an empty record when nothing was
    // read); the application's one scan flow when unset.
    std::function<QCoro::Task<>()> scanQr;
    std::function<QCoro::Task<bool>(QString, ChainDataStructPtr)> validateAddress;
    // The swap-to-send offer for a scanned amount above the balance; the application's own when unset.
    std::function<QCoro::Task<>(QString address, Chains wanted, QString amount)> trySwapToSend;
    // The new-contact form for a scanned address of no contact; the application's own when unset.
    std::function<QCoro::Task<>(QString address)> addContact;

    static HomeServices &current();
    CVAppState *appState() const;
    pelko::platform::Clipboard *clipboardOrSystem() const;

    // The hooks or, where one is unset, the application's own service.
    QCoro::Task<> runUpdateAllBalances() const;
    QCoro::Task<> runUpdateBalance(pelko::services::AsyncCallback callback, ChainDataStruct chain) const;
    QCoro::Task<QList<PriceChartDataStructPtr>> runGetPriceChartData(ChainDataStruct chain, int days) const;
    QCoro::Task<> runGetFiatPrice(QList<ChainDataStructPtr> chains) const;
    QCoro::Task<> runGetTransactionsFromChain(pelko::services::AsyncCallback callback, Chains chain) const;
    QCoro::Task<> runOpenUnlockSheet() const;
    QCoro::Task<> runOpenWalletsSheet() const;
    QCoro::Task<> runOpenSendDialog(ChainDataStructPtr chain, std::optional<double> amount, QString address,
                                    QString memo, bool closeOnBack) const;
    QCoro::Task<> runOpenReceiveDialog(ChainDataStructPtr chain, bool closeOnBack) const;
    QCoro::Task<> runScanQr() const;
    QCoro::Task<bool> runValidateAddress(QString address, ChainDataStructPtr chain) const;
    QCoro::Task<> runTrySwapToSend(QString address, Chains wanted, QString amount) const;
    QCoro::Task<> runAddContact(QString address) const;
};

// The resource address of a screen another area provides, found by its file name (empty when no
// file has that name).
QUrl homeSlotUrl(const QString &relativePath);

#pragma once
// What the desktop send dialogs use beyond the application state: address checks, the keystore,
// the balance refresh, the unlock sheet, the swap offer, the scanner and the clipboard. Each is a
// hook so that tests run the dialogs with fakes; an unset hook runs the application's own service
// (the keystore, refresh and swap offer through the send pages' services, which share them).

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/chain_data_struct.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class CVAppState;
namespace pelko::platform {
class Clipboard;
}

struct SendDesktopServices
{
    // CVAppState::instance() when unset.
    CVAppState *state = nullptr;
    // The system clipboard when unset.
    pelko::platform::Clipboard *clipboard = nullptr;

    std::function<QCoro::Task<bool>(QString, ChainDataStructPtr)> validateAddress;
    // The current wallet's phrase for the password; none when it is wrong.
    std::function<QCoro::Task<std::optional<QString>>(QString password)> getMnemonicFromKeystore;
    // Prices and, while unlocked, every balance. May throw.
    std::function<QCoro::Task<>()> updateAllBalances;
    // The balance of the wallet's account on the chain, read again; notifies. May throw.
    std::function<QCoro::Task<>(ChainDataStruct)> updateBalance;
    // The unlock sheet; `onUnlocked` gets the phrase. Answers whether the wallet was unlocked.
    std::function<QCoro::Task<bool>(std::function<QCoro::Task<>(QString)> onUnlocked)> unlock;
    // The swap-to-send offer.
    std::function<QCoro::Task<>(QString address, Chains wanted, QString amount)> trySwapToSend;
    // Leaves the decoded code in the state's scannedQr; the homes' scan action when unset.
    std::function<QCoro::Task<>()> scanQr;

    static SendDesktopServices &current();
    CVAppState *appState() const;
    pelko::platform::Clipboard *clipboardOrSystem() const;

    QCoro::Task<bool> runValidateAddress(QString address, ChainDataStructPtr chain) const;
    QCoro::Task<std::optional<QString>> runGetMnemonicFromKeystore(QString password) const;
    QCoro::Task<> runUpdateAllBalances() const;
    QCoro::Task<> runUpdateBalance(ChainDataStruct chain) const;
    QCoro::Task<bool> runUnlock(std::function<QCoro::Task<>(QString)> onUnlocked) const;
    QCoro::Task<> runTrySwapToSend(QString address, Chains wanted, QString amount) const;
    QCoro::Task<> runScanQr() const;
};

#pragma once
// What the send entry components use beyond the application state: address validation, the
// clipboard, the scanner and the balance read. Each is a hook so that tests run the components
// with fakes.

#include "backend/schema/structs/chain_data_struct.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class CVAppState;
namespace pelko::platform {
class Clipboard;
}

struct SendEntryServices
{
    // The state the components work on; CVAppState::instance() when unset.
    CVAppState *state = nullptr;
    // The system clipboard when unset.
    pelko::platform::Clipboard *clipboard = nullptr;
    // Whether the chain accepts the address; may throw (an unknown chain).
    std::function<QCoro::Task<bool>(QString, ChainDataStructPtr)> validateAddress;
    // Leaves the decoded payment code in the state's scannedQr.
    std::function<QCoro::Task<>()> scanQr;
    // Reads the balance of the wallet's account on the chain again and notifies. May throw (no
    // account).
    std::function<QCoro::Task<>(ChainDataStruct)> updateBalance;

    static SendEntryServices &current();
    CVAppState *appState() const;
    // The hooks or, where one is unset, the application's own service.
    QCoro::Task<bool> runValidateAddress(QString address, ChainDataStructPtr chain) const;
    QCoro::Task<> runScanQr() const;
    QCoro::Task<> runUpdateBalance(ChainDataStruct chain) const;
    std::optional<QString> clipboardText() const;
};

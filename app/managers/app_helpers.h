#pragma once

#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/wallet_struct.h"
#include "managers/idle_detector.h"
#include "platform/clipboard.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <stdexcept>

class CVAppState;

namespace pelko {

// Wallet-service operations the Load page calls; the wallet services install the real ones. Until
// then they do nothing.
struct WalletServiceHooks
{
    std::function<QCoro::Task<>()> initChainsAndProviders;
    std::function<QCoro::Task<>(QList<ChainDataStructPtr>)> getFiatPrice;

    static WalletServiceHooks &current();
};

QCoro::Task<> initChainsAndProviders();
QCoro::Task<> getFiatPrice(QList<ChainDataStructPtr> chains);

// The platform switch for the camera scanner and biometric unlock: always off.
bool isMac();

// The router's current page address in lower case, query included. The router installs the
// provider of its location; without one the address is "/".
void setCurrentLocationProvider(std::function<QUrl()> provider);
QString getCurrentPath();

// Stores the window's safe-area insets; does not notify.
void setSafePadding(CVAppState *state, double top, double bottom);

// The store answered, but what it holds is not a wallet list, or a wallet's keys, keystore or
// accounts do not read: the message names the record, never the keyring.
class StoredWalletsUnreadable : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The wallet list from the secure-store entry "wallet" (a JSON list of the wallets' JSON texts);
// empty when the entry is absent. A malformed entry throws StoredWalletsUnreadable, and a store
// that cannot be read throws SecureStoreError: neither is ever taken as "no wallets". A user-data
// part of a wallet that does not read costs nothing (WalletStruct::unreadableParts). A successful
// read marks the state's wallet list readable, which allows it to be saved.
QCoro::Task<QList<WalletStructPtr>> getWallets(CVAppState *state);

// The idle lock: with wallets and no scan open, clears the unlocked flag through update().
void clearAndLock(CVAppState *state);
IdleDetector *idleDetector();
// Starts the inactivity timer with the state's idleSeconds and the idle lock as its action.
void idleDetectorInit(CVAppState *state);
void idleDetectorUpdateDuration(int seconds);

// The application's version text: the version set on the application, else the build's version.
QString getVersionNumber();
// The clipboard's plain text; none when it holds no text (an empty text included), so a paste of
// nothing changes nothing.
std::optional<QString> getClipboardData(const platform::Clipboard &clipboard);

// "Debug print: <text>" on the debug console.
void printDebug(const QString &text);

} // namespace pelko

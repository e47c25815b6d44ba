#pragma once
// What the wallet entry points share: the wallet switch, the logo ticker of the "Connect to other
// wallets" entries, and the openers of the screens they lead to (wallets dialog and sheet, set-up
// wizard, keystore import, unlock sheet, per-wallet menu).

#include <QCoro/QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class CVAppState;
class CVPending;
class QQuickItem;

struct WalletEntryServices
{
    // The asset host and path of the other wallets' logos ("walletLogoBaseUrl"); empty: none is
    // loaded and a neutral placeholder is drawn.
    QString walletLogoBaseUrl;
    // The refresh after the connect element's sheet or dialog; the wallet services' when unset.
    std::function<QCoro::Task<>(CVAppState *)> updateAllBalances;
    // Opens a screen of another room by its QML file; the router's dialog or sheet when unset.
    // Tests replace it to stand in for screens; a null answer opens the screen for real.
    std::function<CVPending *(const QString &qmlPath, const QVariantMap &properties, bool sheet)> openScreen;

    static WalletEntryServices &current();
};

namespace walletentry {

// The QML files of the screens the entry points open.
inline const QString kWalletsDialog = QStringLiteral("pages/wallets/entry/WalletsDialogWidget.qml");
inline const QString kWalletsSheet = QStringLiteral("pages/wallets/entry/WalletsViewWidget.qml");
inline const QString kActionsPopup = QStringLiteral("pages/wallets/WalletActionsPopup.qml");
inline const QString kSetupWizard = QStringLiteral("pages/onboarding/SetupDialogDesktopWidget.qml");
inline const QString kKeystoreDialog = QStringLiteral("pages/onboarding/SetupKeystoreDesktopWidget.qml");
inline const QString kUnlockSheet = QStringLiteral("pages/wallets/UnlockBottomSheetWidget.qml");

CVAppState *state();

// Makes the wallet at `index` current and locked: the index (persisted by its setter), the current
// wallet, a fiat total of 0, the previous wallet's temporary password and phrase wiped, then one
// notification. False, with nothing changed, for an index outside the list.
bool switchWallet(CVAppState *state, int index);

// Opens `qmlPath` as a dialog or sheet. A screen that is not part of this build is not opened: the
// answer is an already finished result and a warning names the file.
CVPending *openScreen(const QString &qmlPath, const QVariantMap &properties = {}, bool sheet = false);
bool screenExists(const QString &qmlPath);

// The connect element's unlock sheet: no phrase is kept, and its onUnlocked only waits
// kAfterUnlockMs. Completes once the sheet has closed and, after an unlock, that wait is over.
inline constexpr int kAfterUnlockMs = 10;
QCoro::Task<> unlockForConnectElement();

// The desktop set-up wizard and keystore dialog; each completes when it closes.
QCoro::Task<> openSetupWizard(bool isImport, bool afterTransactions, bool afterSwap);
QCoro::Task<> openKeystoreDialog();

// Calls a QML callback; when it answers with a router result, waits for it.
QCoro::Task<> callQml(QJSValue callback);

// The ticker's next value: 1, 2, ..., 16, then 0.
int nextLogoTick(int tick);
// The logo of the other wallets for a tick: "vultsig.png" (0-5), "trustWallet.png" (6-10),
// "coinbase.png" (11-16).
QString logoFileForTick(int tick);
// The network address of a logo: empty unless the base address is an http(s) address.
QUrl logoUrl(const QString &baseUrl, const QString &file);

} // namespace walletentry

// The one-second logo ticker of the wallet menus: a loop, not a periodic timer; each step moves
// the counter and refreshes, then waits one second on CorvaneClock. stop() ends it for good.
class LogoTicker : public QObject
{
    Q_OBJECT

public:
    explicit LogoTicker(std::function<void(int tick)> onTick, QObject *parent = nullptr);
    ~LogoTicker() override;
    void start(int tick);
    void stop();
    bool isRunning() const { return m_timer != 0; }
    int tick() const { return m_tick; }
    // The logo of the current tick and its network address (empty without the deployment setting).
    QString logoFile() const { return walletentry::logoFileForTick(m_tick); }
    QUrl logoSource() const;

private:
    void step();
    std::function<void(int)> m_onTick;
    int m_tick = 0;
    bool m_stopped = false;
    quint64 m_timer = 0;
};

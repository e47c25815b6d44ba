#pragma once
// The models of the wallet entry points: the desktop wallets dialog with its rows and connect
// list, the phone wallets sheet with its list and rows, the wallet menu, the two wallet pages,
// the current-wallet button and the desktop connect element.

#include "corvane/components/header_models.h"
#include "corvane/model/corvane_model.h"
#include "custom_code/actions/refresh_support.h"

#include <QJSValue>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QVariantList>

class LogoTicker;

// Disposes the child models that a model created in its initState; null ones are skipped.
template<class... Models>
void disposeChildModels(Models *...children)
{
    (..., (children ? children->disposeModel() : void()));
}

// A model that follows the application state: every notification refreshes its views.
class WalletStateModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A base of the wallet entry models")
    Q_PROPERTY(int walletCount READ walletCount NOTIFY changed)
    Q_PROPERTY(int currentWalletIndex READ currentWalletIndex NOTIFY changed)
    Q_PROPERTY(QString currentAlias READ currentAlias NOTIFY changed)
    Q_PROPERTY(bool isUnlocked READ isUnlocked NOTIFY changed)

public:
    explicit WalletStateModel(QObject *parent = nullptr);
    int walletCount() const;
    int currentWalletIndex() const;
    // The current wallet's alias; empty when it has none.
    QString currentAlias() const;
    bool isUnlocked() const;
};

// The connect-wallet list of the desktop dialog: the keystore card and three announced wallets.
class ConnectWalletModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by ConnectWalletWidget")
    // -1 until the pointer has touched a card; 0 after it left one; else the card 1-4.
    Q_PROPERTY(int hoveredOption READ hoveredOption NOTIFY changed)

public:
    Q_INVOKABLE explicit ConnectWalletModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    int hoveredOption() const { return m_hovered; }
    Q_INVOKABLE void setHoveredOption(int option);
    // The key card's image: "whiteKey.png" while hovered or in dark mode, else "key_1.png".
    Q_INVOKABLE static QString keystoreImage(bool hovered, bool dark);

private:
    int m_hovered = -1;
};

// The desktop wallets dialog: welcome (0), connect list (1) or wallet list (anything else).
class WalletsDialogModel : public WalletStateModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by WalletsDialogWidget")
    Q_PROPERTY(int hoveredOption READ hoveredOption NOTIFY changed)
    // -1 until the first frame.
    Q_PROPERTY(int currentView READ currentView NOTIFY changed)
    Q_PROPERTY(int logoTick READ logoTick NOTIFY changed)
    Q_PROPERTY(QString logoFile READ logoFile NOTIFY changed)
    Q_PROPERTY(QUrl logoSource READ logoSource NOTIFY changed)
    Q_PROPERTY(QVariantList walletRows READ walletRows NOTIFY changed)
    Q_PROPERTY(ConnectWalletModel *connectWalletModel READ connectWalletModel CONSTANT)

public:
    Q_INVOKABLE explicit WalletsDialogModel(QObject *parent = nullptr);
    ~WalletsDialogModel() override;

    int hoveredOption() const { return m_hovered; }
    int currentView() const { return m_view; }
    int logoTick() const;
    QString logoFile() const;
    QUrl logoSource() const;
    // One {alias, walletIndex} per wallet, in list order; "My Wallet" for an empty alias.
    QVariantList walletRows() const;
    static QString rowAlias(const QString &alias);
    ConnectWalletModel *connectWalletModel() const { return m_connect; }

    void initState(QObject *context) override;
    void dispose() override;

    // After the first frame: shows `initialView` and starts the ticker.
    Q_INVOKABLE void start(int initialView);
    Q_INVOKABLE void setHoveredOption(int option);
    // The connect list's back button: the welcome view.
    Q_INVOKABLE void back();
    // The create (1), import (2) and keystore (3) entries: the privacy check, then the caller's
    // callback of `dialog` when the policy is accepted.
    Q_INVOKABLE void runEntry(int option, QQuickItem *dialog);
    // The connect list's keystore card: the keystore callback without the privacy check.
    Q_INVOKABLE void keystoreFromConnect(QQuickItem *dialog);

    // The callback of an entry: the dialog's own (createAction, importAction, keystoreAction) when
    // the caller set one, else the standard one: close the dialog, then open the wizard or keystore dialog.
    static QCoro::Task<> runCallback(QQuickItem *dialog, int option);
    QCoro::Task<> entry(QQuickItem *dialog, int option);

private:
    int m_hovered = 0;
    int m_view = -1;
    ConnectWalletModel *m_connect = nullptr;
    LogoTicker *m_ticker = nullptr;
};

// One opening of the per-wallet menu from a row of the desktop dialog: remembers whether the
// menu's disconnect already closed the dialog, so that the dialog is closed exactly once.
class WalletMenuSession : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the wallet rows")

public:
    explicit WalletMenuSession(QQuickItem *dialog, QObject *parent = nullptr) : QObject(parent), m_dialog(dialog) {}
    // The menu's afterDisconnect: after the last wallet, closes the dialog.
    Q_INVOKABLE void afterDisconnect();
    // After the menu: closes the dialog unless that already happened.
    void finish();

private:
    void closeDialog();
    QPointer<QQuickItem> m_dialog;
    bool m_closed = false;
};

// One row of the desktop wallet list.
class WalletItemDesktopModel : public WalletStateModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by WalletItemDesktopWidget")
    Q_PROPERTY(bool isHovered READ isHovered NOTIFY changed)

public:
    Q_INVOKABLE explicit WalletItemDesktopModel(QObject *parent = nullptr) : WalletStateModel(parent) {}
    bool isHovered() const { return m_hovered; }
    Q_INVOKABLE void setHovered(bool hovered);
    // Another wallet than the current one: switch and push the Load page over the dialog.
    Q_INVOKABLE void switchTo(int walletIndex);
    // The per-wallet menu at `button`; the wallets dialog `dialog` is closed exactly once after it.
    Q_INVOKABLE void openMenu(QQuickItem *button, QQuickItem *dialog);

private:
    bool m_hovered = false;
};

// The phone wallet list: the current wallet's header row and the other wallets.
class WalletListModel : public WalletStateModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by WalletListWidget")
    Q_PROPERTY(QVariantList wallets READ wallets NOTIFY changed)

public:
    Q_INVOKABLE explicit WalletListModel(QObject *parent = nullptr) : WalletStateModel(parent) {}
    // One {alias, walletIndex} per wallet in list order; "-" for an empty alias.
    QVariantList wallets() const;
    // The phone switch: replaces the page stack with the Load page.
    Q_INVOKABLE void switchTo(int walletIndex);
    // The per-wallet menu centred on `button`; the list stays open after it.
    Q_INVOKABLE void openMenu(QQuickItem *button);
};

// A row of the phone wallet list; it holds nothing of its own.
class AvailableWalletModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by AvailableWalletWidget")

public:
    Q_INVOKABLE explicit AvailableWalletModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    Q_INVOKABLE static QString displayAlias(const QString &alias) { return alias.isEmpty() ? QStringLiteral("-") : alias; }
};

// The phone wallet menu: create, import, keystore, and the announced other wallets.
class ManageWalletModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its parent or ManageWalletWidget")
    Q_PROPERTY(int logoTick READ logoTick NOTIFY changed)
    Q_PROPERTY(QString logoFile READ logoFile NOTIFY changed)
    Q_PROPERTY(QUrl logoSource READ logoSource NOTIFY changed)

public:
    Q_INVOKABLE explicit ManageWalletModel(QObject *parent = nullptr);
    ~ManageWalletModel() override;
    int logoTick() const;
    QString logoFile() const;
    QUrl logoSource() const;

    void dispose() override;

    // After the first frame: one refresh, then the ticker.
    Q_INVOKABLE void start();
    // The entries: `option` 1 create, 2 import, 3 keystore; `windowWidth` picks the desktop
    // dialogs (create and import from 767, keystore above 767) or the phone pages.
    Q_INVOKABLE void runEntry(int option, qreal windowWidth);
    QCoro::Task<> entry(int option, qreal windowWidth);

private:
    LogoTicker *m_ticker = nullptr;
};

// The phone wallets sheet.
class WalletsViewModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by WalletsViewWidget")
    Q_PROPERTY(WalletListModel *walletListModel READ walletListModel CONSTANT)
    Q_PROPERTY(ManageWalletModel *manageWalletModel READ manageWalletModel CONSTANT)

public:
    Q_INVOKABLE explicit WalletsViewModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    WalletListModel *walletListModel() const { return m_list; }
    ManageWalletModel *manageWalletModel() const { return m_menu; }
    void initState(QObject *context) override;
    void dispose() override;

private:
    WalletListModel *m_list = nullptr;
    ManageWalletModel *m_menu = nullptr;
};

// The "Wallets" page: the wallet menu and the wallet list.
class WalletsModel : public WalletStateModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by WalletsWidget")
    Q_PROPERTY(TopBarModel *topBarModel READ topBarModel CONSTANT)
    Q_PROPERTY(WalletListModel *walletListModel READ walletListModel CONSTANT)
    Q_PROPERTY(ManageWalletModel *manageWalletModel READ manageWalletModel CONSTANT)
    Q_PROPERTY(int pageTopMargin READ pageTopMargin NOTIFY changed)

public:
    Q_INVOKABLE explicit WalletsModel(QObject *parent = nullptr) : WalletStateModel(parent) {}
    TopBarModel *topBarModel() const { return m_topBar; }
    WalletListModel *walletListModel() const { return m_list; }
    ManageWalletModel *manageWalletModel() const { return m_menu; }
    int pageTopMargin() const;
    void initState(QObject *context) override;
    void dispose() override;

private:
    TopBarModel *m_topBar = nullptr;
    WalletListModel *m_list = nullptr;
    ManageWalletModel *m_menu = nullptr;
};

// The "Connect wallet" page.
class ConnectWalletsPageModel : public WalletStateModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by ConnectWalletsPageWidget")
    Q_PROPERTY(TopBarModel *topBarModel READ topBarModel CONSTANT)
    Q_PROPERTY(int pageTopMargin READ pageTopMargin NOTIFY changed)

public:
    Q_INVOKABLE explicit ConnectWalletsPageModel(QObject *parent = nullptr) : WalletStateModel(parent) {}
    TopBarModel *topBarModel() const { return m_topBar; }
    int pageTopMargin() const;
    void initState(QObject *context) override;
    void dispose() override;
    // The keystore row: closes this page, then the phone keystore page.
    Q_INVOKABLE void openKeystore();
    // "whiteKey.png" in dark mode, else "key_1.png".
    Q_INVOKABLE static QString keystoreImage(bool dark);

private:
    TopBarModel *m_topBar = nullptr;
};

// The current-wallet button: the alias and the chevron that opens the wallet list.
class CurrentWalletInfoModel : public WalletStateModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its host or CurrentWalletInfoWidget")

public:
    Q_INVOKABLE explicit CurrentWalletInfoModel(QObject *parent = nullptr) : WalletStateModel(parent) {}
    // Wider than 767: the desktop dialog at its wallet list; else the phone sheet.
    Q_INVOKABLE void openWallets(qreal windowWidth);
    QCoro::Task<> open(qreal windowWidth);
};

// The desktop connect element: the "Unlock wallet" / "Connect wallet" pill, or the current-wallet
// button. Hosts pass their callbacks as QML functions on the view, or as C++ callbacks here (which
// win); QML callbacks that answer with a router result are awaited.
class ConnectOrWalletInfoModel : public WalletStateModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its host or ConnectOrWalletInfoWidget")
    Q_PROPERTY(CurrentWalletInfoModel *currentWalletInfoModel READ currentWalletInfoModel CONSTANT)

public:
    Q_INVOKABLE explicit ConnectOrWalletInfoModel(QObject *parent = nullptr) : WalletStateModel(parent) {}
    CurrentWalletInfoModel *currentWalletInfoModel() const { return m_info; }
    void initState(QObject *context) override;
    void dispose() override;

    // The pill's label for a wallet count.
    Q_INVOKABLE static QString pillLabel(int walletCount);

    using Callback = pelko::services::AsyncCallback;
    void setCallbacks(Callback onConnected, Callback onSwapConnected, Callback onConnectStart);

    // The pill: reads the flags and QML callbacks of `view`.
    Q_INVOKABLE void tapPill(QQuickItem *view);
    QCoro::Task<> pill(QQuickItem *view);

private:
    CurrentWalletInfoModel *m_info = nullptr;
    Callback m_onConnected;
    Callback m_onSwapConnected;
    Callback m_onConnectStart;
};

/*
 * Drives the wallet menus, the wallet lists and the connect element: it shows wallet data from the
 * application state and leads taps to the set-up, unlock and menu screens. Taps arrive as plain
 * calls, pass their checks and start a coroutine through runLogged(), since nothing waits for the
 * result. These coroutines hold their model and view in QPointers and test them after a wait,
 * because a screen can close meanwhile. Wallet switches go through walletentry::switchWallet()
 * before the Load page is shown. Parent models create their child models in initState() and
 * release them in dispose().
 */
#include "pages/wallets/entry/wallet_entry_models.h"

#include "app_state.h"
#include "corvane/async/detached.h"
#include "corvane/nav/router.h"
#include "corvane/util/corvane_util.h"
#include "custom_code/actions/update_balances.h"
#include "pages/onboarding/onboarding_flows.h"
#include "pages/wallets/entry/wallet_entry.h"
#include "pages/wallets/wallet_actions_model.h"

#include <QDebug>

using walletentry::state;

namespace {

// Starts the task without a waiting caller. An exception has nowhere to go from there, so it is
// handed to an error sink made with `what`, which tells the roads apart.
void runLogged(QCoro::Task<> task, const char *what)
{
    corvane::async::runDetached(std::move(task), corvane::async::logErrorSink(QString::fromLatin1(what)));
}

QVariantList walletRowsWith(const QString &emptyAlias)
{
    QVariantList rows;
    // Rows and list positions must match, because walletIndex is later handed to switchWallet(). A
    // null entry therefore still gets a row, treated as a wallet without a name: "Main" and a null
    // entry give rows 0 "Main" and 1 with `emptyAlias`.
    const QList<WalletStructPtr> copy = state()->wallets();
    for (int i = 0; i < copy.size(); ++i) {
        const QString alias = copy.at(i) ? copy.at(i)->alias() : QString();
        rows.append(QVariantMap{{QStringLiteral("alias"), alias.isEmpty() ? emptyAlias : alias},
                                {QStringLiteral("walletIndex"), i}});
    }
    return rows;
}

// Opens the current wallet's menu over the window; completes when the menu has closed.
QCoro::Task<> showWalletMenu(QQuickItem *button, WalletMenuSession *session, bool centred)
{
    // Taken in scene coordinates before the first wait, while the button is certain to be there.
    // For the centred menu, a button centre of (300, 400) gives the top-right corner (416, 344)
    // below; the 232 x 112 menu then spans 184 to 416 and 344 to 456, with the button in its
    // middle.
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    if (const auto &hook = WalletEntryServices::current().openScreen) {
        const QVariantMap properties{{QStringLiteral("anchorX"), centre.x()},
                                     {QStringLiteral("anchorY"), centre.y()},
                                     {QStringLiteral("centred"), centred},
                                     {QStringLiteral("session"), QVariant::fromValue<QObject *>(session)}};
        if (CVPending *stand = hook(walletentry::kActionsPopup, properties, false)) {
            co_await CVPending::wait(stand);
            co_return;
        }
    }
    // The menu hangs from its top-right corner; the phone list centres it (232 x 112, the size of
    // WalletActionsWidget) on the button instead. The desktop row's pop-up leaves the dialog
    // behind it undimmed; the phone's has the usual dimmed barrier.
    const QPointF anchor = centred ? centre + QPointF(232 / 2.0, -112 / 2.0) : centre;
    // The request's callback can outlive the session, so it holds a guarded pointer and does
    // nothing once the session is gone.
    QPointer<WalletMenuSession> guard(session);
    WalletActionsRequest request;
    request.afterDisconnect = [guard]() -> QCoro::Task<> {
        if (guard)
            guard->afterDisconnect();
        co_return;
    };
    co_await CVPending::wait(WalletActionsModel::show(std::move(request), anchor, /*dimmed=*/centred));
}

QCoro::Task<> runHostCallback(const pelko::services::AsyncCallback &callback, const QJSValue &qml)
{
    // A C++ callback takes precedence over the QML one. With neither set, callQml() finds nothing
    // callable and returns at once.
    if (callback)
        co_await callback();
    else
        co_await walletentry::callQml(qml);
}

} // namespace

// --- WalletStateModel ---

WalletStateModel::WalletStateModel(QObject *parent) : CorvaneModel(parent)
{
    // The state outlives the screens and may change between a model's disposal and its
    // destruction; the check keeps such a change from refreshing a disposed model. With `this` as
    // context, Qt drops the connection when the model is destroyed.
    connect(state(), &CVAppState::changed, this, [this] {
        if (!isDisposed())
            refresh();
    });
}

int WalletStateModel::walletCount() const
{
    return state()->walletCount();
}

int WalletStateModel::currentWalletIndex() const
{
    return state()->currentWalletIndex();
}

QString WalletStateModel::currentAlias() const
{
    // There may be no current wallet; its name then reads as empty.
    const auto &wallet = state()->currentWallet();
    return wallet ? wallet->alias() : QString();
}

bool WalletStateModel::isUnlocked() const
{
    return state()->isUnlocked();
}

// --- ConnectWalletModel ---

void ConnectWalletModel::setHoveredOption(int option)
{
    m_hovered = option;
    refresh();
}

QString ConnectWalletModel::keystoreImage(bool hovered, bool dark)
{
    return hovered || dark ? QStringLiteral("whiteKey.png") : QStringLiteral("key_1.png");
}

// --- WalletsDialogModel ---

WalletsDialogModel::WalletsDialogModel(QObject *parent) : WalletStateModel(parent)
{
    // The tick value is ignored because the view reads the logo again through the getters after a
    // refresh. As a child object, the ticker goes with the model at the latest.
    m_ticker = new LogoTicker([this](int) { refresh(); }, this);
}

WalletsDialogModel::~WalletsDialogModel() = default;

int WalletsDialogModel::logoTick() const
{
    return m_ticker->tick();
}

QString WalletsDialogModel::logoFile() const
{
    return m_ticker->logoFile();
}

QUrl WalletsDialogModel::logoSource() const
{
    return m_ticker->logoSource();
}

QVariantList WalletsDialogModel::walletRows() const
{
    return walletRowsWith(QStringLiteral("My Wallet"));
}

QString WalletsDialogModel::rowAlias(const QString &alias)
{
    // The same fallback name as in walletRows(), so a wallet without a name reads alike on both
    // roads.
    return alias.isEmpty() ? QStringLiteral("My Wallet") : alias;
}

void WalletsDialogModel::initState(QObject *context)
{
    m_connect = createModel<ConnectWalletModel>(context, this);
}

void WalletsDialogModel::dispose()
{
    // Stopped before the child model is released. The stop is final, so no later tick refreshes a
    // disposed model.
    m_ticker->stop();
    disposeChildModels(m_connect);
}

void WalletsDialogModel::start(int initialView)
{
    // A view of -1 means not started yet. A later start is ignored, so it cannot throw the user
    // back from the view they have reached.
    if (m_view != -1 || isDisposed())
        return;
    m_view = initialView;
    // The ticker's own value is passed back, so the count goes on from where it stands: from 0 the
    // first step shows 1.
    m_ticker->start(m_ticker->tick());
}

void WalletsDialogModel::setHoveredOption(int option)
{
    m_hovered = option;
    refresh();
}

void WalletsDialogModel::back()
{
    m_view = 0;
    refresh();
}

void WalletsDialogModel::runEntry(int option, QQuickItem *dialog)
{
    // 1 creates, 2 imports and 3 opens the keystore. The range check also protects the table in
    // runCallback(), which is indexed by this number.
    if (option < 1 || option > 3 || !dialog)
        return;
    runLogged(entry(dialog, option), "Wallets dialog: ");
}

void WalletsDialogModel::keystoreFromConnect(QQuickItem *dialog)
{
    if (dialog)
        runLogged(runCallback(dialog, 3), "Wallets dialog: ");
}

QCoro::Task<> WalletsDialogModel::entry(QQuickItem *dialog, int option)
{
    // The user may close the dialog while the privacy question is open. Both the model and the
    // view are needed afterwards, so both are watched.
    QPointer<WalletsDialogModel> self(this);
    QPointer<QQuickItem> view(dialog);
    co_await privacyPolicyCheck();
    if (!self || !view)
        co_return;
    self->safeSetState();
    // Acceptance is read from the state after the question, whatever way the question ended;
    // without it the entry stops here and the dialog stays open.
    if (!state()->hasAcceptedPrivacyPolicy())
        co_return;
    co_await runCallback(view, option);
}

QCoro::Task<> WalletsDialogModel::runCallback(QQuickItem *dialog, int option)
{
    // The empty first name lets the option serve directly as the index: 2 finds "importAction".
    static const char *const names[] = {"", "createAction", "importAction", "keystoreAction"};
    QPointer<QQuickItem> view(dialog);
    const QJSValue own = view->property(names[option]).value<QJSValue>();
    // A function set on the dialog replaces the default steps entirely, including the closing of
    // the dialog, which is then up to that function.
    if (own.isCallable()) {
        co_await walletentry::callQml(own);
        co_return;
    }
    // The two page flags count for an import only; creating passes false for both. They are read
    // before closeFor(), as the view may not survive it.
    const bool isImport = option == 2;
    const bool afterTransactions = isImport && view->property("afterTransactions").toBool();
    const bool afterSwap = isImport && view->property("afterSwap").toBool();
    // The further dialog opens only once this one is closed.
    CVRouter::instance()->closeFor(view);
    if (option == 3)
        co_await walletentry::openKeystoreDialog();
    else
        co_await walletentry::openSetupWizard(isImport, afterTransactions, afterSwap);
}

// --- the per-wallet menu ---

void WalletMenuSession::afterDisconnect()
{
    // The dialog closes here only when the last wallet has gone; with others left it stays until
    // the menu ends and finish() runs.
    if (m_dialog && state()->wallets().isEmpty())
        closeDialog();
}

void WalletMenuSession::finish()
{
    if (m_dialog)
        closeDialog();
}

void WalletMenuSession::closeDialog()
{
    // Both afterDisconnect() and finish() lead here. After the last wallet is disconnected the
    // first has already closed the dialog, and the flag makes the second call do nothing.
    if (m_closed)
        return;
    m_closed = true;
    if (m_dialog)
        CVRouter::instance()->closeFor(m_dialog);
}

// --- WalletItemDesktopModel ---

void WalletItemDesktopModel::setHovered(bool hovered)
{
    m_hovered = hovered;
    refresh();
}

void WalletItemDesktopModel::switchTo(int walletIndex)
{
    // A switch locks the wallet and clears its temporary secrets, so choosing the wallet already
    // in use must not go through it.
    if (walletIndex == state()->currentWalletIndex())
        return;
    if (!walletentry::switchWallet(state(), walletIndex))
        return;
    // Over the dialog: the Load page ends on top of it.
    CVRouter::instance()->pushNamed(QStringLiteral("Load"));
}

void WalletItemDesktopModel::openMenu(QQuickItem *button, QQuickItem *dialog)
{
    if (!button)
        return;
    // The session knows the dialog, so the dialog can close together with the menu.
    auto *session = new WalletMenuSession(dialog);
    // The values are passed as parameters because a coroutine keeps those in its frame, while
    // captures would end with the temporary lambda. The guard covers a session destroyed while the
    // menu was open.
    runLogged([](QQuickItem *anchor, WalletMenuSession *s) -> QCoro::Task<> {
        QPointer<WalletMenuSession> guard(s);
        co_await showWalletMenu(anchor, s, false);
        if (guard) {
            guard->finish();
            guard->deleteLater();
        }
    }(button, session), "Wallet menu: ");
}

// --- WalletListModel ---

QVariantList WalletListModel::wallets() const
{
    // Asks for empty names to stay empty, so that displayAlias() decides what a nameless wallet is
    // called.
    QVariantList rows = walletRowsWith(QString());
    for (QVariant &row : rows) {
        // toMap() returns a copy; the changed map has to be written back into the row.
        QVariantMap m = row.toMap();
        m.insert(QStringLiteral("alias"), AvailableWalletModel::displayAlias(m.value(QStringLiteral("alias")).toString()));
        row = m;
    }
    return rows;
}

void WalletListModel::switchTo(int walletIndex)
{
    // Unlike the desktop row, the current wallet is not left out: choosing it locks it and goes to
    // the Load page as well.
    if (!walletentry::switchWallet(state(), walletIndex))
        return;
    // The phone switch replaces the whole stack, this list's sheet or page included.
    CVRouter::instance()->goNamed(QStringLiteral("Load"));
}

void WalletListModel::openMenu(QQuickItem *button)
{
    if (!button)
        return;
    // No dialog stands behind the phone list, so the session has nothing to close and finish() is
    // not called.
    auto *session = new WalletMenuSession(nullptr);
    runLogged([](QQuickItem *anchor, WalletMenuSession *s) -> QCoro::Task<> {
        QPointer<WalletMenuSession> guard(s);
        co_await showWalletMenu(anchor, s, true);
        if (guard)
            guard->deleteLater();
    }(button, session), "Wallet menu: ");
}

// --- ManageWalletModel ---

ManageWalletModel::ManageWalletModel(QObject *parent) : CorvaneModel(parent)
{
    m_ticker = new LogoTicker([this](int) { refresh(); }, this);
}

ManageWalletModel::~ManageWalletModel() = default;

int ManageWalletModel::logoTick() const
{
    return m_ticker->tick();
}

QString ManageWalletModel::logoFile() const
{
    return m_ticker->logoFile();
}

QUrl ManageWalletModel::logoSource() const
{
    return m_ticker->logoSource();
}

void ManageWalletModel::dispose()
{
    m_ticker->stop();
}

void ManageWalletModel::start()
{
    if (isDisposed())
        return;
    refresh();
    // Repeated calls do no harm to the count: the ticker ignores a start while its timer is
    // pending.
    m_ticker->start(m_ticker->tick());
}

void ManageWalletModel::runEntry(int option, qreal windowWidth)
{
    if (option >= 1 && option <= 3)
        runLogged(entry(option, windowWidth), "Wallet menu: ");
}

QCoro::Task<> ManageWalletModel::entry(int option, qreal windowWidth)
{
    QPointer<ManageWalletModel> self(this);
    co_await privacyPolicyCheck();
    // The menu's sheet may have closed during the privacy question; nothing is popped or opened
    // then, as the pop below would hit some other route.
    if (!self)
        co_return;
    self->safeSetState();
    if (!state()->hasAcceptedPrivacyPolicy())
        co_return;
    // Create and import take the desktop wizard from 767, the keystore its dialog only above it.
    const bool desktop = option == 3 ? corvane::isWide(windowWidth) : windowWidth >= 767;
    // From here on only locals and the router are used, because the pop may end this model. The
    // pop comes first so that it removes the menu's own route and not the screen opened next.
    CVRouter *router = CVRouter::instance();
    router->popWith(std::nullopt); // the sheet or page that holds the menu
    if (desktop) {
        if (option == 3)
            co_await walletentry::openKeystoreDialog();
        else
            co_await walletentry::openSetupWizard(option == 2, false, false);
    } else if (option == 3) {
        router->pushNamed(QStringLiteral("SetupKeystore"));
    } else {
        // True for create (1) and false for import (2), the two options left on this branch.
        router->pushNamed(QStringLiteral("SetupPassword"), {{QStringLiteral("setupNewWallet"), option == 1}});
    }
}

// --- WalletsViewModel ---

void WalletsViewModel::initState(QObject *context)
{
    m_list = createModel<WalletListModel>(context, this);
    m_menu = createModel<ManageWalletModel>(context, this);
}

void WalletsViewModel::dispose()
{
    disposeChildModels(m_list, m_menu);
}

// --- WalletsModel ---

int WalletsModel::pageTopMargin() const
{
    return state()->pageTopMargin();
}

void WalletsModel::initState(QObject *context)
{
    m_topBar = createModel<TopBarModel>(context, this);
    m_list = createModel<WalletListModel>(context, this);
    m_menu = createModel<ManageWalletModel>(context, this);
}

void WalletsModel::dispose()
{
    disposeChildModels(m_topBar, m_list, m_menu);
}

// --- ConnectWalletsPageModel ---

int ConnectWalletsPageModel::pageTopMargin() const
{
    return state()->pageTopMargin();
}

void ConnectWalletsPageModel::initState(QObject *context)
{
    m_topBar = createModel<TopBarModel>(context, this);
}

void ConnectWalletsPageModel::dispose()
{
    disposeChildModels(m_topBar);
}

void ConnectWalletsPageModel::openKeystore()
{
    CVRouter *router = CVRouter::instance();
    // Popped before the push, so that this page leaves the stack and the keystore page does not.
    router->popWith(std::nullopt);
    router->pushNamed(QStringLiteral("SetupKeystore"));
}

QString ConnectWalletsPageModel::keystoreImage(bool dark)
{
    return dark ? QStringLiteral("whiteKey.png") : QStringLiteral("key_1.png");
}

// --- CurrentWalletInfoModel ---

void CurrentWalletInfoModel::openWallets(qreal windowWidth)
{
    runLogged(open(windowWidth), "Current-wallet button: ");
}

QCoro::Task<> CurrentWalletInfoModel::open(qreal windowWidth)
{
    QPointer<CurrentWalletInfoModel> self(this);
    // A wide window gets the dialog opened at view 2, others the sheet. The refresh after closing
    // picks up a wallet switched or removed meanwhile.
    CVPending *pending = corvane::isWide(windowWidth)
        ? walletentry::openScreen(walletentry::kWalletsDialog, {{QStringLiteral("initialView"), 2}})
        : walletentry::openScreen(walletentry::kWalletsSheet, {}, true);
    co_await CVPending::wait(pending);
    if (self)
        self->safeSetState();
}

// --- ConnectOrWalletInfoModel ---

void ConnectOrWalletInfoModel::initState(QObject *context)
{
    m_info = createModel<CurrentWalletInfoModel>(context, this);
}

void ConnectOrWalletInfoModel::dispose()
{
    disposeChildModels(m_info);
}

QString ConnectOrWalletInfoModel::pillLabel(int walletCount)
{
    // No wallet gives "Connect wallet", one or more "Unlock wallet", matching the branch that
    // pill() takes on a tap.
    return walletCount > 0 ? QStringLiteral("Unlock wallet") : QStringLiteral("Connect wallet");
}

void ConnectOrWalletInfoModel::setCallbacks(Callback onConnected, Callback onSwapConnected, Callback onConnectStart)
{
    m_onConnected = std::move(onConnected);
    m_onSwapConnected = std::move(onSwapConnected);
    m_onConnectStart = std::move(onConnectStart);
}

void ConnectOrWalletInfoModel::tapPill(QQuickItem *view)
{
    if (view)
        runLogged(pill(view), "Connect element: ");
}

QCoro::Task<> ConnectOrWalletInfoModel::pill(QQuickItem *view)
{
    QPointer<ConnectOrWalletInfoModel> self(this);
    QPointer<QQuickItem> host(view);
    // The view's properties and the callbacks are all read before the first wait. The run then
    // keeps to what was set at the tap, even if setCallbacks() is called meanwhile.
    const bool isTransactions = view->property("isTransactionDesktopPage").toBool();
    const bool isSwap = view->property("isSwapPage").toBool();
    const QJSValue qmlConnected = view->property("connectedAction").value<QJSValue>();
    const QJSValue qmlSwapConnected = view->property("swapConnectedAction").value<QJSValue>();
    const QJSValue qmlConnectStart = view->property("connectStartAction").value<QJSValue>();
    const Callback connected = m_onConnected;
    const Callback swapConnected = m_onSwapConnected;
    const Callback connectStart = m_onConnectStart;
    // A host's callbacks run only while the host is there.
    auto alive = [&] { return self && host; };

    // The start callback runs to its end before a sheet or dialog opens, and the host may vanish
    // during it.
    co_await runHostCallback(connectStart, qmlConnectStart);
    if (!alive())
        co_return;
    CVAppState *s = state();
    // The choice is made after the start callback, on the list as it is by then: with wallets
    // present the unlock sheet opens, otherwise the dialog at view 0.
    if (!s->wallets().isEmpty()) {
        co_await walletentry::unlockForConnectElement();
    } else {
        const QVariantMap welcome{{QStringLiteral("initialView"), 0},
                                  {QStringLiteral("afterTransactions"), isTransactions},
                                  {QStringLiteral("afterSwap"), isSwap}};
        co_await CVPending::wait(walletentry::openScreen(walletentry::kWalletsDialog, welcome));
    }

    // Whatever happened in the sheet or dialog: refresh, notify, then the page's steps.
    try {
        // A failed refresh is logged and goes no further, so the notification and the page's
        // callbacks below still follow. This part needs only the state and therefore runs even if
        // the host has gone.
        if (const auto &hook = WalletEntryServices::current().updateAllBalances)
            co_await hook(s);
        else
            co_await pelko::services::updateAllBalances(s);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Connect element: the balance refresh failed:" << e.what();
    }
    s->update();
    if (isTransactions && alive())
        co_await runHostCallback(connected, qmlConnected);
    if (isSwap && alive()) {
        // On the swap page its own callback comes first and the general one second. The host is
        // checked in between, since the first may have closed the page.
        co_await runHostCallback(swapConnected, qmlSwapConnected);
        if (alive())
            co_await runHostCallback(connected, qmlConnected);
    }
}

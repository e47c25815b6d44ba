/*
 * Drives the phone and desktop home pages: it rebuilds the asset rows whenever the application
 * state changes and carries out the page's buttons. The base class does the shared checks and
 * picks a preselected asset, then hands over to the virtual openSend(), openReceive() and
 * handleScan(), where the phone pushes pages and the desktop mostly opens dialogs. The application
 * state is the shared channel: the selected chain, the scanned code, the sort key and the busy
 * flag travel through it. The actions are coroutines, so a model may be gone when one resumes; a
 * QPointer taken before the wait is tested before members are touched again.
 */
#include "pages/home/home_model.h"

#include "app_state.h"
#include "corvane/components/record_handles.h"
#include "corvane/components/select_coin_model.h"
#include "corvane/custom_functions/amount_text.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/nav/router.h"
#include "corvane/toast/toast_overlay_model.h"
#include "pages/home/home_assets.h"
#include "pages/home/home_services.h"

#include <QDebug>

namespace {
CVAppState *appState() { return HomeServices::current().appState(); }

// The asset of a wallet default that is offered, or none.
ChainDataStructPtr offered(Chains id)
{
    return getSupportedChainfromId(id, appState()->supportedChains());
}

// A missing account counts as 0, so the callers' comparisons treat it like an empty one.
double balanceOn(Chains id)
{
    const auto account = getAccountFromCurrentWallet(id, appState()->currentWallet());
    return account ? account->balance() : 0;
}

// Send starts at the wallet's default output asset; unlocked, only when it is funded (an unfunded
// default, or one without an account, leaves the choice to the list).
ChainDataStructPtr preselectedSendAsset()
{
    const CVAppState &state = *appState();
    const auto settings = state.currentWallet()->settings();
    if (!settings->hasDefaultOutputCrypto())
        return nullptr;
    const Chains out = settings->defaultOutputCrypto();
    // The condition groups as (locked or funded) ? offered : none. Locked with a balance of 0
    // still gives the default asset; unlocked with 0 gives none, and the phone then opens its
    // picker.
    return !state.isUnlocked() || balanceOn(out) > 0 ? offered(out) : nullptr;
}

ChainDataStructPtr preselectedReceiveAsset()
{
    // No balance is asked for here, since an empty asset can receive as well as a funded one.
    const auto settings = appState()->currentWallet()->settings();
    return settings->hasDefaultInputCrypto() ? offered(settings->defaultInputCrypto()) : nullptr;
}
} // namespace

// --- shared

HomePageModel::HomePageModel(bool desktop, QObject *parent)
    : CorvaneModel(parent), m_desktop(desktop), m_rows(new HomeAssetRows(this))
{
    // Every notification of the application state rebuilds the page.
    connect(appState(), &CVAppState::changed, this, [this] {
        // A disposed model may still exist as an object, so the flag is tested before its rows are
        // touched.
        if (!isDisposed())
            rebuild();
    });
}

bool HomePageModel::hasWallets() const { return !appState()->wallets().isEmpty(); }
bool HomePageModel::isUnlocked() const { return appState()->isUnlocked(); }
bool HomePageModel::hasSetupWallet() const { return appState()->hasSetupWallet(); }
bool HomePageModel::showsScan() const { return appState()->isMac(); }
bool HomePageModel::hideBalance() const { return appState()->hideBalance(); }
bool HomePageModel::isUpdatingBalances() const { return appState()->isUpdatingBalances(); }
QString HomePageModel::totalText() const { return home::totalText(*appState(), m_desktop); }
QString HomePageModel::fiatCode() const { return home::fiatCode(*appState()); }
int HomePageModel::pageTopMargin() const { return appState()->pageTopMargin(); }

QString HomePageModel::sortLabel() const
{
    // An empty key stands for the default order and has no name of its own, so the plain word is
    // shown.
    const QString key = appState()->assetSortKey();
    return key.isEmpty() ? QStringLiteral("Sort") : key;
}

void HomePageModel::initState(QObject *context)
{
    // Position in the list is the contract: the four button getters in the header read indexes 0
    // to 3 and give null until this loop has run.
    for (int i = 0; i < 4; ++i)
        m_buttons.append(createModel<PinkBtnWTextModel>(context, this));
    // The search bar has to exist before rebuild() at the end of this method, which takes its
    // query from it. embeddedChanged() tells bindings that the getters no longer return null.
    m_searchBarModel = createModel<SearchBarModel>(context, this);
    m_searchBarModel->ensureControllers();
    emit embeddedChanged();
    rebuild();
}

void HomePageModel::dispose()
{
    // The connection is cut first, so a state change during the teardown cannot start a rebuild.
    disconnect(appState(), nullptr, this, nullptr);
    if (m_searchBarModel)
        m_searchBarModel->disposeModel();
}

void HomePageModel::rebuild()
{
    const CVAppState &state = *appState();
    // rebuild() can be reached through the constructor's connection before initState() has made
    // the search bar; the query is then empty.
    const QString query = m_searchBarModel ? m_searchBarModel->query() : QString();
    QList<HomeAssetRows::Row> rows;
    // The enum name of the chain id becomes the row's key, by which setRows() recognises a row
    // from one rebuild to the next. Dereferencing the id relies on offeredChains() having dropped
    // chains without one.
    for (const auto &chain : home::listedAssets(state, m_hideZeroValues, query))
        rows.append({enumName(*chain->id()), chain, home::shownAccount(state, chain)});
    m_rows->setRows(std::move(rows));
    m_showDivider = home::anyAssetMatches(state, m_hideZeroValues, query);
    // Comes last so that bindings woken by the notification read the new divider value and the
    // finished rows.
    refresh();
}

QCoro::QmlTask HomePageModel::start()
{
    return startTask();
}

QCoro::Task<> HomePageModel::startTask()
{
    CVAppState *state = appState();
    // The desktop shows its updating state from the first frame; the phone starts idle.
    state->setIsUpdatingBalances(m_desktop);
    // Starting the page drops the sort order chosen earlier. The rebuild that follows lists what
    // the state already holds, before the balance refresh has ended.
    state->setAssetSortKey(QString());
    rebuild();
    // refreshAllTask() would not do here: on desktop the busy flag set above would make it return
    // at once.
    co_await updateAllThenRebuild();
}

QCoro::Task<> HomePageModel::guardedUpdateAllBalances()
{
    // The pointer guards the state, not this model, because after the wait nothing but the state
    // is used. The coroutine can therefore finish its cleanup even when the page is gone.
    QPointer<CVAppState> state(appState());
    try {
        co_await HomeServices::current().runUpdateAllBalances();
    } catch (const std::exception &e) {
        // The exception ends here, so callers go on after a failed refresh as after a good one.
        // The flag is cleared inside update() so that listeners hear about it, and left alone when
        // it is already down.
        qWarning().noquote() << "Home refresh failed:" << e.what();
        if (state && state->isUpdatingBalances())
            state->update([&] { state->setIsUpdatingBalances(false); });
    }
}

QCoro::Task<> HomePageModel::updateAllThenRebuild()
{
    // Taken before the wait, since the page may be deleted while balances load. The rebuild also
    // follows a failed refresh, because the guarded call swallows the error.
    QPointer<HomePageModel> self(this);
    co_await guardedUpdateAllBalances();
    if (self && !self->isDisposed())
        self->rebuild();
}

void HomePageModel::toggleHideBalance()
{
    // The masked total is computed when it is read, so the page needs just the notification that
    // rebuild() ends with.
    appState()->setHideBalance(!appState()->hideBalance());
    rebuild();
}

QCoro::QmlTask HomePageModel::refreshAll()
{
    return refreshAllTask();
}

QCoro::Task<> HomePageModel::refreshAllTask()
{
    // One full refresh at a time: a second tap, or a pull during the start refresh, finds the flag
    // set and ends here.
    if (appState()->isUpdatingBalances())
        co_return;
    co_await updateAllThenRebuild();
}

void HomePageModel::toggleHideZeroValues()
{
    m_hideZeroValues = !m_hideZeroValues;
    rebuild();
}

QCoro::QmlTask HomePageModel::send()
{
    return sendTask();
}

QCoro::Task<> HomePageModel::sendTask()
{
    // Without wallets the coroutine ends with no message. Otherwise the layout's openSend() takes
    // over, and a null asset is a normal argument meaning that none was preselected.
    if (hasWallets())
        co_await openSend(preselectedSendAsset());
}

QCoro::QmlTask HomePageModel::receive()
{
    return receiveTask();
}

QCoro::Task<> HomePageModel::receiveTask()
{
    if (hasWallets())
        co_await openReceive(preselectedReceiveAsset());
}

QCoro::QmlTask HomePageModel::scan()
{
    return scanTask();
}

QCoro::Task<> HomePageModel::scanTask()
{
    if (!hasWallets())
        co_return;
    QPointer<HomePageModel> self(this);
    // The scanner returns nothing; its result is read from scannedQr() in the state afterwards.
    // The wait must therefore end before handleScan() is given the code.
    co_await HomeServices::current().runScanQr();
    if (!self)
        co_return;
    safeSetState();
    co_await handleScan(appState()->scannedQr());
}

QCoro::Task<bool> HomePageModel::validateScannedAddress(QString address, ChainDataStructPtr chain)
{
    QPointer<HomePageModel> self(this);
    bool valid = false;
    // Without a chain the service is not asked and the answer stays false. That lets handleScan()
    // pass on a failed lookup and treat it like a bad address.
    if (chain)
        valid = co_await HomeServices::current().runValidateAddress(address, chain);
    // The answer is kept only while the model lives but is returned in either case, so callers
    // make their own lifetime check before acting on it.
    if (self)
        self->m_isQrAddressValid = valid;
    co_return valid;
}

// The texts are taken by value: the coroutine frame then owns them while the offer is open, even
// after the caller's strings are gone.
QCoro::Task<> HomePageModel::offerSwapToSend(QString address, Chains wanted, QString amount)
{
    QPointer<HomePageModel> self(this);
    co_await HomeServices::current().runTrySwapToSend(address, wanted, amount);
    if (self)
        self->safeSetState();
}

// --- phone

void HomeModel::initState(QObject *context)
{
    m_topUserModel = createModel<TopUserModel>(context, this);
    HomePageModel::initState(context);
    // Created after the base has sent its embeddedChanged(), so the signal is sent again below;
    // otherwise bindings would keep the null bottom bar.
    m_bottomNavModel = createModel<BottomNavModel>(context, this);
    emit embeddedChanged();
}

void HomeModel::dispose()
{
    // The phone's own models go first and the base last. The null test covers a model that was
    // never created or is already deleted.
    if (m_topUserModel)
        m_topUserModel->disposeModel();
    HomePageModel::dispose();
}

QCoro::Task<ChainDataStructPtr> HomeModel::pickCoin(const QString &title, QList<ChainDataStructPtr> chains)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("chains"), QVariant::fromValue(chains));
    properties.insert(QStringLiteral("title"), title);
    properties.insert(QStringLiteral("searchHint"), QStringLiteral("Search coin"));
    CVPending *dialog =
        CVRouter::instance()->showDialog(cvQmlUrl(QStringLiteral("pages/home/HomeCoinPickerDialog.qml")), properties);
    // Closing the dialog without a choice gives an empty result, which becomes a null chain;
    // openPageFor() takes that as a cancel.
    const auto result = co_await CVPending::wait(dialog);
    co_return result ? cvhandle::chain(*result) : nullptr;
}

QCoro::Task<> HomeModel::openSend(ChainDataStructPtr chain)
{
    // The lock state doubles as the filter: unlocked, the picker offers funded coins; locked, it
    // offers the whole supported list.
    co_await openPageFor(chain, QStringLiteral("Send"), appState()->isUnlocked(), QStringLiteral("EnterTokenAmount"));
}

QCoro::Task<> HomeModel::openReceive(ChainDataStructPtr chain)
{
    co_await openPageFor(chain, QStringLiteral("Receive"), false, QStringLiteral("ShareAddress"));
}

// A preselected chain skips the picker. Otherwise the user chooses one, and a cancel leaves the
// state and the route untouched.
QCoro::Task<> HomeModel::openPageFor(ChainDataStructPtr chain, QString title, bool fundedOnly, QString route)
{
    CVAppState *state = appState();
    QPointer<HomeModel> self(this);
    if (!chain) {
        chain = co_await pickCoin(title, home::offeredChains(*state, fundedOnly));
        if (!chain || !self)
            co_return;
    }
    // The route is pushed without parameters, so the chain reaches the next page through the state
    // and has to be set before the push.
    state->setSelectedChain(chain);
    safeSetState();
    CVRouter::instance()->pushNamed(route);
}

void HomeModel::swap()
{
    CVRouter::instance()->pushNamed(QStringLiteral("Swap"));
}

QCoro::Task<> HomeModel::handleScan(QrStructPtr qr)
{
    CVAppState *state = appState();
    QPointer<HomeModel> self(this);
    if (qr->address().isEmpty()) {
        showErrorToast(QStringLiteral("Error"), QStringLiteral("Couldn't process the scanned Qr."));
        co_return;
    }
    const QString address = qr->address();
    if (qr->chain()) {
        // An id that is not offered gives a null chain, which validateScannedAddress() reports as
        // invalid. The error road below then ends the scan, so a null chain does not reach
        // setSelectedChain().
        const ChainDataStructPtr chain = offered(*qr->chain());
        const bool valid = co_await validateScannedAddress(address, chain);
        if (!self)
            co_return;
        if (!valid) {
            showErrorToast(QStringLiteral("Qr code"), QStringLiteral("The address from the qr code isn't valid."));
            safeSetState();
            co_return;
        }
        state->setSelectedChain(chain);
        safeSetState();
        // An amount of 0 is treated like none: the user types it on the EnterTokenAmount page,
        // while a positive one goes along to SelectDestination.
        if (qr->amount() > 0) {
            // With a balance of 0.5 and a scanned 2, the swap offer opens; with a balance of
            // exactly 2 the comparison fails and the normal road continues. While locked, balances
            // are not compared at all.
            if (state->isUnlocked() && balanceOn(*qr->chain()) < qr->amount()) {
                co_await offerSwapToSend(address, *qr->chain(), amounttext::fromDouble(qr->amount()));
                co_return;
            }
            RouteParams params;
            params.emplace_back(QStringLiteral("amount"), qr->amount());
            params.emplace_back(QStringLiteral("address"), address);
            params.emplace_back(QStringLiteral("initialMemo"), qr->memo());
            CVRouter::instance()->pushNamed(QStringLiteral("SelectDestination"), params);
        } else {
            RouteParams params;
            params.emplace_back(QStringLiteral("initialAddress"), address);
            params.emplace_back(QStringLiteral("initialMemo"), qr->memo());
            CVRouter::instance()->pushNamed(QStringLiteral("EnterTokenAmount"), params);
        }
        safeSetState();
        co_return;
    }
    // A bare address: the live contact that holds it, or the new-contact form. Deleted contacts go
    // before the lookup, so one listed first cannot hide a live one with the same address.
    QList<ContactStructPtr> live;
    for (const auto &contact : state->currentWallet()->contacts())
        if (contact && !contact->deleted())
            live.append(contact);
    if (const auto contact = returnContactWithAddress(live, address)) {
        RouteParams params;
        params.emplace_back(QStringLiteral("contactId"), contact->internalId());
        CVRouter::instance()->pushNamed(QStringLiteral("ContactDetails"), params);
        co_return;
    }
    // Reached when the code names no chain and no live contact holds the address.
    co_await HomeServices::current().runAddContact(address);
    if (self)
        safeSetState();
}

QCoro::QmlTask HomeModel::connectOrUnlock()
{
    return connectOrUnlockTask();
}

QCoro::Task<> HomeModel::connectOrUnlockTask()
{
    QPointer<HomeModel> self(this);
    // The two roads differ in their end: after the wallets sheet the page is just rebuilt, after
    // the unlock sheet a full balance refresh follows, provided safeSetState() reports success.
    if (appState()->wallets().isEmpty()) {
        co_await HomeServices::current().runOpenWalletsSheet();
        if (self)
            self->safeSetState([&] { self->rebuild(); });
        co_return;
    }
    co_await HomeServices::current().runOpenUnlockSheet();
    if (!self || !self->safeSetState([&] { self->rebuild(); }))
        co_return;
    co_await updateAllThenRebuild();
}

// --- desktop

void HomeDesktopModel::initState(QObject *context)
{
    m_sideMenuModel = createModel<SideMenuModel>(context, this);
    HomePageModel::initState(context);
    // The container makes one HomeDesktopAssetModel per row through this factory. It is created
    // after the base's signal, so embeddedChanged() is sent once more.
    m_rowModels = new CorvaneDynamicModels([] { return new HomeDesktopAssetModel; }, this);
    emit embeddedChanged();
}

void HomeDesktopModel::dispose()
{
    if (m_sideMenuModel)
        m_sideMenuModel->disposeModel();
    if (m_rowModels)
        m_rowModels->dispose();
    HomePageModel::dispose();
}

QCoro::Task<> HomeDesktopModel::openSend(ChainDataStructPtr chain)
{
    // There is no picker step as on the phone: a null chain goes to the dialog as it is.
    co_await openSendDialog(chain, std::nullopt, QString(), QString());
}

QCoro::Task<> HomeDesktopModel::openSendDialog(ChainDataStructPtr chain, std::optional<double> amount, QString address,
                                               QString memo)
{
    QPointer<HomeDesktopModel> self(this);
    co_await HomeServices::current().runOpenSendDialog(chain, amount, address, memo, false);
    if (self)
        self->safeSetState();
}

QCoro::Task<> HomeDesktopModel::openReceive(ChainDataStructPtr chain)
{
    QPointer<HomeDesktopModel> self(this);
    co_await HomeServices::current().runOpenReceiveDialog(chain, false);
    if (self)
        self->safeSetState();
}

void HomeDesktopModel::swap()
{
    CVRouter::instance()->goNamed(QStringLiteral("SwapDesktop"));
}

QCoro::Task<> HomeDesktopModel::handleScan(QrStructPtr qr)
{
    CVAppState *state = appState();
    QPointer<HomeDesktopModel> self(this);
    if (qr->address().isEmpty())
        co_return;
    // A code without a chain, or with one that is not offered, gives null here and still continues
    // to the send dialog at the end.
    const ChainDataStructPtr chain = qr->chain() ? offered(*qr->chain()) : nullptr;
    // The order of the tests matters: a non-null chain proves that the code has a chain id, so
    // dereferencing it further on is allowed. A scanned 2 against a balance of 0.5 enters this
    // branch; a balance of 2 does not.
    if (chain && qr->hasAmount() && state->isUnlocked() && balanceOn(*qr->chain()) < qr->amount()) {
        const bool valid = co_await validateScannedAddress(qr->address(), chain);
        if (!self)
            co_return;
        if (valid) {
            co_await offerSwapToSend(qr->address(), *qr->chain(), amounttext::fromDouble(qr->amount()));
            co_return;
        }
        QVariantMap properties;
        properties.insert(QStringLiteral("title"), QStringLiteral("Qr Address"));
        properties.insert(QStringLiteral("message"), QStringLiteral("The address contained by the qr code isn't valid."));
        CVPending *info = CVRouter::instance()->showDialog(
            cvQmlUrl(QStringLiteral("corvane/components/InfoDialogWidget.qml")), properties);
        // Waits for the message to be closed before the page refreshes; the scan ends there
        // without a send dialog.
        co_await CVPending::wait(info);
        if (self)
            self->safeSetState();
        co_return;
    }
    // An absent amount travels as nullopt and a scanned 0 as 0, so the dialog can tell the two
    // apart.
    co_await openSendDialog(chain, qr->hasAmount() ? std::optional<double>(qr->amount()) : std::nullopt,
                            qr->address(), qr->memo());
}

void HomeDesktopModel::openRow(const QVariant &chain)
{
    // A handle that holds no chain is ignored, so the selection is not replaced by null. The
    // selected chain is set before the push because the route carries no parameter.
    const auto c = cvhandle::chain(chain);
    if (!c)
        return;
    appState()->setSelectedChain(c);
    safeSetState();
    CVRouter::instance()->pushNamed(QStringLiteral("CoinDetailsDesktop"));
}

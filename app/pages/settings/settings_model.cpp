/*
 * Decides which settings sections and entries a search query and the wallet state bring up,
 * supplies the values in their rows and runs the actions behind them. Data comes from the shared
 * CVAppState, reached through SettingsServices, while tag lists held by the hub model decide which
 * wallet and platform entries may appear. initState builds the child models and follows state
 * changes, startTask then adds the late tags, and dispose cuts the link to the state. Longer
 * actions are coroutines; those that refresh the page after a wait hold a QPointer to the model
 * and test it first. Two small page models embed the hub beside their navigation.
 */
#include "pages/settings/settings_model.h"

#include "app_state.h"
#include "backend/schema/enums/enums.h"
#include "backend/supabase/database/table.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/custom_functions/search_sort.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/toast_overlay_model.h"
#include "custom_code/actions/biometric_storage.h"
#include "custom_code/actions/cloud_sync.h"
#include "custom_code/actions/wallet_list.h"
#include "custom_code/actions/wallet_work.h"
#include "pages/home/home_services.h"
#include "pages/onboarding/onboarding_flows.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/settings/settings_services.h"
#include "pages/sync/sync_flows.h"
#include "pages/wallets/entry/wallet_entry.h"
#include "pages/wallets/mnemonic_bottom_sheet_model.h"
#include "pages/wallets/wallet_flows.h"

#include <QDebug>
#include <QScopeGuard>

namespace {

// Looked up on each call, so the services that are current at that moment supply the state.
CVAppState *appState()
{
    return SettingsServices::current().appState();
}

const QString kSyncNotice = QStringLiteral("pages/settings/SyncNoticeDialog.qml");

// Shows a title without a description; `error` picks exactly one of the two icons.
void toast(const QString &title, const QColor &color, bool error)
{
    AlertToast t;
    t.title = title;
    t.description = QString();
    t.color = color;
    t.showErrorIcon = error;
    t.showSuccessIcon = !error;
    ToastOverlayModel::instance()->showCustomToast(std::move(t), 5);
}

QString abbreviationOf(Chains asset)
{
    // An asset no longer offered names nothing rather than a stale or wrong abbreviation.
    return getAbbreviationFromChainId(asset, appState()->supportedChains()).value_or(QString());
}

// The flags of the wallet's cloud row: whether it exists with both parts marked deleted.
QCoro::Task<bool> cloudCopyDeleted(WalletStructPtr wallet)
{
    // The cloud row is keyed by a hash of the first Bitcoin account's address. Null accounts are
    // skipped, and a wallet without such an address throws, which enableCloudSync catches and
    // reports as an unreadable status.
    QString address;
    for (const auto &account : wallet->accounts())
        if (account && account->chain() == Chains::Bitcoin) {
            address = account->address();
            break;
        }
    // Every wallet without one would share the row of the empty text's hash.
    if (address.isEmpty())
        throw std::runtime_error("The wallet has no Bitcoin account");
    const QString walletId = pelko::services::hashAddressAsWalletId(address);
    const WalletConfigsTable table;
    auto select = table.queryRows([walletId](PostgrestFilterBuilder q) { return q.eq(QStringLiteral("id"), walletId); },
                                  SettingsServices::current().backend);
    // An absent row counts as not deleted, so enableCloudSync then shows the ordinary sync notice
    // instead of the question about taking deleted data up again.
    const QList<WalletConfigsRow> rows = co_await std::move(select);
    if (rows.isEmpty())
        co_return false;
    // A flag never set was never used to delete anything.
    const WalletConfigsRow &row = rows.first();
    // One mark alone is not enough: contacts marked true with configs false or unset gives false.
    co_return row.getField<bool>(QStringLiteral("ignore_contacts")).value_or(false)
        && row.getField<bool>(QStringLiteral("ignore_configs")).value_or(false);
}

} // namespace

// --- what is shown

int SettingsComponentModel::pageTopMargin() const
{
    return appState()->pageTopMargin();
}

// An empty wallet list gives an empty alias even if a current wallet is still set.
QString SettingsComponentModel::walletAlias() const
{
    const WalletStructPtr wallet = appState()->currentWallet();
    return wallet && !appState()->wallets().isEmpty() ? wallet->alias() : QString();
}

// USD stands in twice: when there is no current wallet, and when the wallet's currency has no enum
// name.
QString SettingsComponentModel::fiatValue() const
{
    const WalletStructPtr wallet = appState()->currentWallet();
    const QString name = enumName(wallet ? wallet->settings()->defaultFiat() : Fiats::USD);
    return name.isEmpty() ? QStringLiteral("USD") : name;
}

// Without a wallet the row falls back to Bitcoin. The text is still empty while the supported
// chains do not include the coin, because the abbreviation is looked up among them.
QString SettingsComponentModel::defaultInputValue() const
{
    const WalletStructPtr wallet = appState()->currentWallet();
    return abbreviationOf(wallet ? wallet->settings()->defaultInputCrypto() : Chains::Bitcoin);
}

QString SettingsComponentModel::defaultOutputValue() const
{
    const WalletStructPtr wallet = appState()->currentWallet();
    return abbreviationOf(wallet ? wallet->settings()->defaultOutputCrypto() : Chains::Bitcoin);
}

// Reads the version from the app state, which startTask fills in after the platform test, and not
// from m_versionText.
QString SettingsComponentModel::versionLine() const
{
    return QStringLiteral("Pelko App V") + appState()->appVersion();
}

// Follows the theme until the user moves the switch; from then on the value kept by setDarkTheme
// wins.
bool SettingsComponentModel::darkThemeSwitchValue() const
{
    return m_darkThemeSwitchValue.value_or(CorvaneTheme::instance()->isDark());
}

QString SettingsComponentModel::query() const
{
    return m_searchBarModel ? m_searchBarModel->query() : QString();
}

// The query is tested against all of a section's tags joined into one text, so tags added or
// removed at run time change what finds the section. Privacy also needs at least one wallet, and
// an unknown section name gives false.
bool SettingsComponentModel::sectionShown(const QString &section) const
{
    CVAppState *state = appState();
    const bool chains = !state->supportedChains().isEmpty();
    const QString q = query();
    auto matches = [&](const QStringList &tags) { return showSearchResult(q, joinStringList(tags)); };
    // Only the entries that choose among the offered coins wait on the chain list; the others are
    // the device's and the wallet's own and show whether or not the backend answered.
    if (section == u"general")
        return matches(m_generalTags);
    if (section == u"appearance")
        return matches(m_appearanceTags);
    if (section == u"privacy")
        return !state->wallets().isEmpty() && matches(m_privacyTags);
    if (section == u"others")
        return matches(m_otherTags);
    return false;
}

// An entry needs its section shown, its own text matched and any condition of its own met;
// "wallets" stands outside the sections and "version" follows "others" as a whole. Built-in tags
// are read by position, so their order in the header must stay in step with the indexes here. Tags
// added later go to the end and leave those positions alone.
bool SettingsComponentModel::entryShown(const QString &entry, qreal windowWidth) const
{
    CVAppState *state = appState();
    const QString q = query();
    const bool wallets = !state->wallets().isEmpty();
    const WalletStructPtr wallet = state->currentWallet();
    const bool cloudSynchronized = wallets && wallet && wallet->cloudSynchronized();
    const bool chains = !state->supportedChains().isEmpty();
    // An entry's search text is its section's word, a blank and its tag.
    auto in = [&](const char *section, const QStringList &tags, const QString &tag) {
        // For "fiat" the tested text is "General Set currency (Fiat)", so a query for the
        // section's word can bring up its entries as well as a query for the entry itself.
        // tags.first() needs a non-empty list, which the section words in the header provide.
        return sectionShown(QLatin1String(section)) && showSearchResult(q, tags.first() + u' ' + tag);
    };
    if (entry == u"wallets")
        return showSearchResult(q, QStringLiteral("wallet"));
    if (entry == u"fiat")
        return in("general", m_generalTags, m_generalTags.value(1));
    if (entry == u"defaultInput")
        return chains && in("general", m_generalTags, m_generalTags.value(2));
    if (entry == u"defaultOutput")
        return chains && in("general", m_generalTags, m_generalTags.value(3));
    // Managing coins needs a wallet as well as the chain list. The "coinsUnloaded" line repeats
    // the wallet test for this tag, so without a wallet a query that matches just "Manage Crypto"
    // does not bring up a line about coins that would not have been listed anyway.
    if (entry == u"manageCrypto")
        return chains && wallets && in("general", m_generalTags, m_generalTags.value(4));
    // In their place while the coins are not loaded: the line that says so.
    if (entry == u"coinsUnloaded")
        return !chains
               && (in("general", m_generalTags, m_generalTags.value(2))
                   || in("general", m_generalTags, m_generalTags.value(3))
                   || (wallets && in("general", m_generalTags, m_generalTags.value(4))));
    if (entry == u"dataSync")
        return wallets && m_generalTags.contains(kDataSyncTag) && in("general", m_generalTags, kDataSyncTag);
    if (entry == u"lockdown")
        return in("appearance", m_appearanceTags, m_appearanceTags.value(1));
    // The limit is inclusive: a window 767 wide still shows the entry, one 768 wide does not.
    if (entry == u"darkTheme")
        return windowWidth <= 767 && in("appearance", m_appearanceTags, m_appearanceTags.value(2));
    if (entry == u"lockWallet")
        return in("privacy", m_privacyTags, m_privacyTags.value(1));
    // Hidden until the platform test in startTask has answered, since an unset result counts as
    // false.
    if (entry == u"biometric")
        return m_isMacResult.value_or(false) && m_privacyTags.contains(kBiometricTag)
               && in("privacy", m_privacyTags, kBiometricTag);
    if (entry == u"privacyPolicy")
        return in("others", m_otherTags, m_otherTags.value(1));
    if (entry == u"downloadKeystore")
        return m_otherTags.contains(kDownloadKeystoreTag) && in("others", m_otherTags, kDownloadKeystoreTag);
    if (entry == u"viewMnemonic")
        return m_otherTags.contains(kViewMnemonicTag) && in("others", m_otherTags, kViewMnemonicTag);
    // Both the tag and the wallet's own flag are needed. startTask adds the tag even when there is
    // no current wallet, and the flag then keeps the entry hidden.
    if (entry == u"deleteCloudData")
        return cloudSynchronized && m_otherTags.contains(kDeleteCloudDataTag)
               && in("others", m_otherTags, kDeleteCloudDataTag);
    if (entry == u"version")
        return sectionShown(QStringLiteral("others"));
    return false;
}

// The order of this list is the order of the result; a new entry has to be added here as well as
// in entryShown to be reported.
QStringList SettingsComponentModel::shownEntries(qreal windowWidth) const
{
    static const QStringList all{QStringLiteral("wallets"),      QStringLiteral("fiat"),
                                 QStringLiteral("defaultInput"), QStringLiteral("defaultOutput"),
                                 QStringLiteral("manageCrypto"), QStringLiteral("coinsUnloaded"),
                                 QStringLiteral("dataSync"),
                                 QStringLiteral("lockdown"),     QStringLiteral("darkTheme"),
                                 QStringLiteral("lockWallet"),   QStringLiteral("biometric"),
                                 QStringLiteral("privacyPolicy"), QStringLiteral("downloadKeystore"),
                                 QStringLiteral("viewMnemonic"), QStringLiteral("deleteCloudData"),
                                 QStringLiteral("version")};
    QStringList out;
    for (const QString &entry : all)
        if (entryShown(entry, windowWidth))
            out << entry;
    return out;
}

// --- lifecycle

void SettingsComponentModel::initState(QObject *context)
{
    // The children must exist before embeddedChanged is emitted below, because that signal makes
    // bindings read the three pointers again, which are null until now.
    m_topBarModel = createModel<TopBarModel>(context, this);
    m_connectModel = createModel<ConnectOrWalletInfoModel>(context, this);
    m_searchBarModel = createModel<SearchBarModel>(context, this);
    CVAppState *state = appState();
    const WalletStructPtr wallet = state->currentWallet();
    // With no wallet the switch shows on, the same fallback that the change handler and
    // syncSwitchValue use.
    m_syncSwitchValue = wallet ? wallet->cloudSynchronized() : true;
    m_biometricSwitchValue = state->isBiometricEnabled();
    connect(state, &CVAppState::changed, this, [this] {
        if (isDisposed())
            return;
        // Between its own actions the switch shows the wallet's flag, also when a synchronisation
        // elsewhere (the unlock's) changed it.
        if (!m_busy) {
            // While m_busy is set this is skipped: setSyncSwitchTask shows the user's choice
            // before the wallet's flag has changed, and a state change during its dialogs would
            // otherwise flip the switch back.
            const WalletStructPtr current = appState()->currentWallet();
            m_syncSwitchValue = current ? current->cloudSynchronized() : true;
        }
        refresh();
    });
    emit embeddedChanged();
}

void SettingsComponentModel::dispose()
{
    // Cut off before the children are disposed of, so a later state change no longer reaches this
    // model.
    disconnect(appState(), nullptr, this, nullptr);
    disposeChildModels(m_connectModel.data(), m_searchBarModel.data());
}

QCoro::QmlTask SettingsComponentModel::start()
{
    return startTask();
}

// Meant to run once per model: tags are appended without a test for duplicates, and
// removeFromOtherTags takes out a single copy, so a second run would leave one behind.
QCoro::Task<> SettingsComponentModel::startTask()
{
    QPointer<SettingsComponentModel> self(this);
    CVAppState *state = appState();
    if (!state->wallets().isEmpty()) {
        addToGeneralTags(kDataSyncTag);
        addToOtherTags(kDownloadKeystoreTag);
        refresh();
        addToOtherTags(kViewMnemonicTag);
        refresh();
        const WalletStructPtr wallet = state->currentWallet();
        // Skipped for a wallet that is not synchronized; setSyncSwitchTask adds the tag later if
        // the user turns synchronization on.
        if (!wallet || wallet->cloudSynchronized()) {
            addToOtherTags(kDeleteCloudDataTag);
            refresh();
        }
    }
    // The page may be closed during this wait, hence the test of `self` before any member is
    // written. The wallet tags are added earlier, so those entries do not wait for the platform
    // answer.
    const bool mac = co_await SettingsServices::current().runIsMac();
    if (!self)
        co_return;
    m_isMacResult = mac;
    if (mac) {
        addToPrivacyTags(kBiometricTag);
        refresh();
    }
    m_versionText = SettingsServices::current().runVersionNumber();
    state->setAppVersion(*m_versionText);
    refresh();
}

// --- actions

bool SettingsComponentModel::isWide(bool atLeast767) const
{
    const int width = SettingsServices::current().currentWindowWidth();
    return atLeast767 ? width >= 767 : width > 767;
}

QCoro::QmlTask SettingsComponentModel::openWallets()
{
    // The pointer is a parameter and not a capture: parameters are copied into the coroutine's
    // frame, while captures would vanish with the temporary lambda at the first suspension.
    return [](QPointer<SettingsComponentModel> self) -> QCoro::Task<> {
        if (!self)
            co_return;
        CVPending *pending = nullptr;
        if (self->isWide(false)) {
            // The dialog opens at view 0 without wallets and at view 2 with some; the narrow
            // layout's sheet gets no initial view.
            const int view = appState()->wallets().isEmpty() ? 0 : 2;
            pending = walletentry::openScreen(walletentry::kWalletsDialog, {{QStringLiteral("initialView"), view}});
        } else {
            pending = walletentry::openScreen(walletentry::kWalletsSheet, {}, true);
        }
        // Waits until the screen has closed, then redraws, as wallets may have been changed in it.
        co_await CVPending::wait(pending);
        if (self)
            self->safeSetState();
    }(QPointer<SettingsComponentModel>(this));
}

// Opens a chooser as a dialog in a wide window and as a page otherwise. The arguments are taken by
// value because callers pass temporaries that would be gone once the coroutine suspends.
QCoro::Task<> SettingsComponentModel::openChooser(QString dialogFile, QVariantMap properties, QString route,
                                                  QString isInput, bool atLeast767)
{
    if (isWide(atLeast767)) {
        co_await settings::openDialogByFile(dialogFile, properties);
        co_return;
    }
    // Route parameters are text, so the page receives "true" or "false"; an empty `isInput` means
    // the route takes no such parameter.
    RouteParams params;
    if (!isInput.isEmpty())
        params.emplace_back(QStringLiteral("isInput"), isInput);
    co_await CVPending::wait(CVRouter::instance()->pushNamed(route, params));
}

// At a width of exactly 767 this pushes the page, while openDefaultCrypto and openLockdown, which
// pass true, open their dialogs.
QCoro::QmlTask SettingsComponentModel::openFiat()
{
    return openChooser(QStringLiteral("SetCurrencyFiatDialogWidget.qml"), {}, QStringLiteral("setCurrencyFiatPage"), {},
                       false);
}

// The same choice travels twice: as a bool property for the dialog and as text for the route.
QCoro::QmlTask SettingsComponentModel::openDefaultCrypto(bool isInput)
{
    return openChooser(QStringLiteral("DefaultCryptoDialogWidget.qml"), {{QStringLiteral("isInput"), isInput}},
                       QStringLiteral("defaultCryptoPage"), isInput ? QStringLiteral("true") : QStringLiteral("false"),
                       true);
}

QCoro::QmlTask SettingsComponentModel::openManageCrypto()
{
    // The dialog name may be empty here because openChooser repeats this very width test and so
    // takes the route.
    if (!isWide(false))
        return openChooser({}, {}, QStringLiteral("ManageCrypto"), {}, false);
    return []() -> QCoro::Task<> {
        // An empty URL ends the action with a log line and opens no dialog.
        const QUrl component = homeSlotUrl(QStringLiteral("ManageCryptoComponentWidget.qml"));
        if (component.isEmpty()) {
            qInfo() << "The shown-assets chooser is not part of this build yet";
            co_return;
        }
        // Named first: GCC 12 cannot keep an initializer list across a co_await.
        const QVariantMap properties{{QStringLiteral("source"), component}};
        co_await settings::openDialogByFile(QStringLiteral("SettingsManageCryptoDialog.qml"), properties);
    }();
}

QCoro::QmlTask SettingsComponentModel::openLockdown()
{
    return openChooser(QStringLiteral("DisplayDialogWidget.qml"), {}, QStringLiteral("displayPage"), {}, true);
}

// Locks at once without asking. The flag is changed inside update(), as the other wallet state
// changes in the sync code are.
void SettingsComponentModel::lockWallet()
{
    CVAppState *state = appState();
    state->update([&] { state->setIsUnlocked(false); });
    toast(QStringLiteral("Wallet locked"), CorvaneTheme::instance()->primaryText(), false);
}

void SettingsComponentModel::setDarkTheme(bool on)
{
    // Kept before the theme mode is set, so the refresh already shows the new position.
    m_darkThemeSwitchValue = on;
    refresh();
    CorvaneTheme::instance()->setThemeMode(on ? CorvaneTheme::Dark : CorvaneTheme::Light);
}

QCoro::QmlTask SettingsComponentModel::openPrivacyPolicy()
{
    return [](QPointer<SettingsComponentModel> self) -> QCoro::Task<> {
        co_await CVPending::wait(showPrivacyPolicy(true));
        if (self)
            self->safeSetState();
    }(QPointer<SettingsComponentModel>(this));
}

QCoro::QmlTask SettingsComponentModel::downloadKeystore()
{
    // Nothing to close afterwards: the user stays on the settings page.
    return [](QPointer<SettingsComponentModel> self) -> QCoro::Task<> {
        co_await flows::downloadKeystore(nullptr);
        if (self)
            self->safeSetState();
    }(QPointer<SettingsComponentModel>(this));
}

QCoro::QmlTask SettingsComponentModel::viewMnemonic()
{
    return viewMnemonicTask();
}

// The phrase is handed over through the app state: the unlock flow puts it there, this task splits
// it at blanks and passes the words on. A refused password or an empty phrase ends the task
// without opening the sheet.
QCoro::Task<> SettingsComponentModel::viewMnemonicTask()
{
    QPointer<SettingsComponentModel> self(this);
    CVAppState *state = appState();
    // The phrase stays in the state only while it is being taken out, whatever happens below.
    auto clear = qScopeGuard([state] { state->clearTempMnemonic(); });
    const bool obtained = co_await flows::unlockOrConfAndSetTempMnemonic(
        QStringLiteral("Continue"), QStringLiteral("Confirm your password to view your mnemonic."));
    if (!obtained || state->tempMnemonic().isEmpty())
        co_return;
    QStringList words = state->tempMnemonic().split(u' ');
    // Cleared already here because the guard does not run until the task ends, which would leave
    // the phrase in the state for as long as the sheet is open.
    state->clearTempMnemonic();
    co_await MnemonicBottomSheetModel::open(std::move(words));
    if (self)
        self->safeSetState();
}

// The push is not awaited, so the action returns at once and nothing is refreshed when the page
// closes.
void SettingsComponentModel::openDeleteData()
{
    CVRouter::instance()->pushNamed(QStringLiteral("DeleteData"));
}

// --- switches

QCoro::QmlTask SettingsComponentModel::setSyncSwitch(bool on)
{
    return setSyncSwitchTask(on);
}

void SettingsComponentModel::setCurrentCloudSynchronized(bool on)
{
    CVAppState *state = appState();
    // A current wallet that is absent from the list, or no wallet at all, gives -1 and nothing is
    // changed.
    const int index = state->wallets().indexOf(state->currentWallet());
    if (index < 0)
        return;
    state->update([&] {
        state->updateWalletsAtIndex(index, [on](WalletStructPtr w) {
            w->setCloudSynchronized(on);
            // Off is the user's last word: an earlier "yes" to the copy no longer waits.
            if (!on)
                w->setSyncActivationPending(std::nullopt);
            return w;
        });
    });
}

// Shows the new position first and corrects it afterwards if the user declines or the change
// fails. Calls that arrive while one is running are dropped through m_busy, so two dialogs or two
// stores cannot overlap.
QCoro::Task<> SettingsComponentModel::setSyncSwitchTask(bool on)
{
    QPointer<SettingsComponentModel> self(this);
    if (m_busy)
        co_return;
    m_busy = true;
    // Resets the flag on every way out, including the early returns; the model may be gone by
    // then, so it goes through the pointer.
    auto idle = qScopeGuard([self] {
        if (self)
            self->m_busy = false;
    });
    m_syncSwitchValue = on;
    refresh();
    CVAppState *state = appState();
    if (on) {
        const bool enabled = co_await enableCloudSync();
        if (!self)
            co_return;
        // Read again after the wait, since the current wallet may have changed meanwhile. The
        // switch stays on if that wallet really carries the flag, not merely because the user
        // agreed.
        const WalletStructPtr wallet = state->currentWallet();
        if (enabled && wallet && wallet->cloudSynchronized()) {
            if (!m_otherTags.contains(kDeleteCloudDataTag))
                addToOtherTags(kDeleteCloudDataTag);
        } else {
            m_syncSwitchValue = false;
        }
        refresh();
        co_return;
    }

    // True stands for the first button, here "Cancel", so a true answer means keep synchronizing
    // and "Continue" gives false.
    const std::optional<bool> answer = co_await settings::confirm(
        QStringLiteral("Unsync wallet"), QStringLiteral("Your saved contacts and configurations won't be updated to/from the cloud."),
        QStringLiteral("Cancel"), QStringLiteral("Continue"));
    if (!self)
        co_return;
    m_unsyncAnswer = answer;
    refresh();
    // Closed without a choice: the switch goes back to on and neither the wallet nor the stored
    // list is touched.
    if (!answer) {
        m_syncSwitchValue = true;
        refresh();
        co_return;
    }
    const bool keepSync = *answer;
    setCurrentCloudSynchronized(keepSync);
    co_await flows::storeWalletList(appState(), QStringLiteral("Settings: the wallet list was"));
    if (!self)
        co_return;
    if (keepSync) {
        m_syncSwitchValue = true;
    } else {
        // Takes the "Delete cloud data" tag away, so a search for it no longer brings up the
        // "others" section.
        removeFromOtherTags(kDeleteCloudDataTag);
    }
    refresh();
}

QCoro::Task<bool> SettingsComponentModel::enableCloudSync()
{
    CVAppState *state = appState();
    const WalletStructPtr wallet = state->currentWallet();
    if (!wallet || state->wallets().isEmpty())
        co_return false;

    // The messages are copied out of the exception inside the handler, because the exception
    // object does not outlive it. The log gets the raw text and the user the worded one.
    bool deleted = false;
    QString readError, told;
    try {
        deleted = co_await cloudCopyDeleted(wallet);
    } catch (const std::exception &e) {
        readError = QString::fromUtf8(e.what());
        told = flows::statusReadFailureText(e);
    }
    if (!readError.isEmpty()) {
        qWarning().noquote() << "Cloud copy status unreadable:" << readError;
        showErrorToast(told);
        co_return false;
    }
    // The user may have switched wallets while the status was read; the question must not be asked
    // on behalf of another one. The same test follows the dialog, so a "yes" is not applied to a
    // different wallet.
    if (state->currentWallet() != wallet)
        co_return false;

    bool agreed = false;
    if (deleted) {
        const std::optional<bool> answer = co_await settings::confirm(
            QStringLiteral("Data deleted"),
            QStringLiteral("Looks like you've previously deleted your data from the cloud, would you like to re-enable cloud syncing."),
            QStringLiteral("Yes"), QStringLiteral("No"));
        // A dialog closed without an answer counts as "No".
        agreed = answer.value_or(false);
    } else {
        const std::optional<QVariant> answer =
            co_await CVPending::wait(CVRouter::instance()->showDialog(cvQmlUrl(kSyncNotice)));
        agreed = answer && answer->toBool();
    }
    if (state->currentWallet() != wallet || !agreed)
        co_return false;

    // The answer is stored before the synchronisation: a password not given or a backend down
    // leaves the wallet on, and the next synchronisation, whichever road runs it, turns both parts
    // on (taking a deleted copy up again) whatever the copy's marks say by then: another device
    // may have taken it up already while this wallet's parts are still off.
    const int index = state->wallets().indexOf(wallet);
    if (index < 0)
        co_return false;
    // Taken before mark() changes the wallet. recordBefore is a copy of the whole record and not a
    // second pointer to it, so the later changes do not reach it.
    const bool wasOn = wallet->cloudSynchronized();
    const bool wasPending = wallet->syncActivationPending();
    const WalletStruct recordBefore = *wallet;
    auto mark = [&](bool on, bool pending) {
        state->update([&] {
            state->updateWalletsAtIndex(index, [&](WalletStructPtr w) {
                w->setHasBeenAskedToSync(true);
                w->setCloudSynchronized(on);
                w->setSyncActivationPending(pending ? std::optional(true) : std::nullopt);
                return w;
            });
        });
    };
    // Turns the wallet on with its activation pending, for example from off and not pending to on
    // and pending. If storing fails, mark(false, false) undoes exactly that pair.
    mark(true, true);
    if (!co_await flows::storeWalletList(state, QStringLiteral("Settings: the wallet list was"))) {
        // The switch shows what is stored.
        if (state->wallets().value(index) == wallet) {
            // What did not read stays as it was stored: switches held off stay held, and
            // every kept text goes back.
            if (recordBefore.switchesHeld())
                *wallet = recordBefore;
            else {
                mark(wasOn, wasPending);
                pelko::services::restoreKeptTexts(*wallet, recordBefore);
            }
        }
        co_return false;
    }
    // Its outcome is not looked at: the agreement is already stored, so true is returned and the
    // caller reads the wallet's flag for itself.
    co_await flows::syncWalletInfo(QStringLiteral("Confirm your password to synchronize your wallet."), false, true);
    co_return true;
}

QCoro::QmlTask SettingsComponentModel::setBiometricSwitch(bool on)
{
    return setBiometricSwitchTask(on);
}

QCoro::Task<> SettingsComponentModel::setBiometricSwitchTask(bool on)
{
    QPointer<SettingsComponentModel> self(this);
    CVAppState *state = appState();
    // Moves the switch before the question is asked; every path that leaves the feature on sets it
    // back to true.
    m_biometricSwitchValue = on;
    refresh();
    if (on) {
        state->setIsBiometricEnabled(true);
        refresh();
        // Built by hand because toast() leaves the description empty and this message needs one.
        AlertToast t;
        t.title = QStringLiteral("Biometric authentication enabled");
        t.description = QStringLiteral("You'll be promted the next time you try to unlock.");
        t.color = CorvaneTheme::instance()->success();
        t.showSuccessIcon = true;
        ToastOverlayModel::instance()->showCustomToast(std::move(t), 5);
        co_return;
    }
    const std::optional<bool> answer = co_await settings::confirm(
        QStringLiteral("Biometric authentication"), QStringLiteral("Are you sure that you want to disable biometric authentication?"),
        QStringLiteral("Continue"), QStringLiteral("Cancel"));
    if (!self)
        co_return;
    m_disableBiometricAnswer = answer;
    // Closing the dialog is treated like "Cancel", so the feature stays on unless "Continue" is
    // chosen.
    if (!answer.value_or(false)) {
        m_biometricSwitchValue = true;
        refresh();
        co_return;
    }
    // The stored data goes first and the flag after it. If clearing fails, the flag and the switch
    // stay on, so the app does not report the feature as off while its data may remain.
    const bool cleared =
        co_await pelko::services::deleteAllBiometricStorage(state, OnboardingServices::current().biometricStore);
    if (!self)
        co_return;
    m_biometricStoreCleared = cleared;
    if (!cleared) {
        toast(QStringLiteral("Error deleting biometric storage, contact support"), CorvaneTheme::instance()->error(), true);
        m_biometricSwitchValue = true;
    } else {
        state->setIsBiometricEnabled(false);
        toast(QStringLiteral("Biometric authentication disabled"), CorvaneTheme::instance()->primaryText(), false);
    }
    refresh();
}

// --- the two pages

void SettingsModel::initState(QObject *context)
{
    m_hub = createModel<SettingsComponentModel>(context, this);
    m_bottomNavModel = createModel<BottomNavModel>(context, this);
    // Emitted after both children exist, so bindings that read null pointers earlier pick them up
    // now.
    emit embeddedChanged();
}

void SettingsModel::dispose()
{
    disposeChildModels(m_hub.data());
}

void SettingsDesktopModel::initState(QObject *context)
{
    m_sideMenuModel = createModel<SideMenuModel>(context, this);
    m_hub = createModel<SettingsComponentModel>(context, this);
    emit embeddedChanged();
}

void SettingsDesktopModel::dispose()
{
    // The hub is handed over here so that its own dispose can detach it from the app state, which
    // lives on beyond the page.
    disposeChildModels(m_hub.data(), m_sideMenuModel.data());
}

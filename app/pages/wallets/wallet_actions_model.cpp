#include "pages/wallets/wallet_actions_model.h"

#include "app_state.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/toast_overlay_model.h"
#include "corvane/util/corvane_util.h"
#include "custom_code/actions/biometric_storage.h"
#include "custom_code/actions/password_records.h"
#include "custom_code/actions/secret_text.h"
#include "custom_code/actions/wallet_list.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/wallets/wallet_flows.h"
#include "pages/wallets/wallet_screens_services.h"
#include "platform/biometric_store.h"

#include <QDebug>
#include <QJSEngine>
#include <QPointer>
#include <QQuickItem>

#include <utility>

namespace {
ViewRequests<WalletActionsRequest> &requests()
{
    static ViewRequests<WalletActionsRequest> r;
    return r;
}

void showFailureToast()
{
    AlertToast t;
    t.title = DisconnectWalletAlertModel::kFailureTitle;
    t.description = DisconnectWalletAlertModel::kFailureText;
    t.color = CorvaneTheme::instance()->error();
    ToastOverlayModel::instance()->showCustomToast(std::move(t), 5);
}

// What the road changes, to put back when a later step fails.
struct DisconnectSnapshot
{
    QList<WalletStructPtr> wallets;
    WalletStructPtr currentWallet;
    int currentWalletIndex = 0;
    QList<bool> biometricFlags;
    std::optional<QString> biometricFile; // set only when it was read before the removal
    pelko::services::PasswordRecordsSnapshot passwords;
};

QCoro::Task<> restore(CVAppState *state, pelko::platform::BiometricStore *store, DisconnectSnapshot snapshot,
                      bool passwordsTaken)
{
    state->setWallets(snapshot.wallets);
    state->setCurrentWallet(snapshot.currentWallet);
    if (state->currentWalletIndex() != snapshot.currentWalletIndex)
        state->setCurrentWalletIndex(snapshot.currentWalletIndex);
    if (state->walletsBiometricStatus() != snapshot.biometricFlags)
        state->setWalletsBiometricStatus(snapshot.biometricFlags);
    try {
        if (passwordsTaken)
            co_await pelko::services::restorePasswordRecords(state, snapshot.passwords);
        // The stored list may have been replaced before the failure surfaced.
        if (state->walletsReadable())
            co_await pelko::services::setWallets(state, snapshot.wallets);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Disconnect: putting the stores back failed:" << e.what();
    }
    if (snapshot.biometricFile && store) {
        co_await store->write(QString::fromLatin1(pelko::services::kBiometricFile), *snapshot.biometricFile,
                              QStringLiteral("Unlock to save data"));
        pelko::services::wipeText(*snapshot.biometricFile);
    }
}
} // namespace

CVPending *WalletActionsModel::show(WalletActionsRequest request, QPointF anchor, bool dimmed)
{
    const int id = requests().submit(std::move(request));
    return CVRouter::instance()->showDialog(cvQmlUrl(QStringLiteral("pages/wallets/WalletActionsPopup.qml")),
                                            {{QStringLiteral("requestId"), id}, {QStringLiteral("anchor"), anchor}},
                                            true, dimmed);
}

QQuickItem *WalletActionsModel::view() const
{
    return qobject_cast<QQuickItem *>(ownerView());
}

void WalletActionsModel::setHovered(int option, bool inside)
{
    refresh();
    if (inside)
        m_hoveredOption = option;
    else if (m_hoveredOption == option)
        m_hoveredOption.reset();
    refresh();
}

void WalletActionsModel::takeRequest(int requestId)
{
    if (auto request = requests().take(requestId))
        m_request = std::move(*request);
}

QCoro::QmlTask WalletActionsModel::downloadKeystore()
{
    return [](QPointer<WalletActionsModel> self) -> QCoro::Task<> {
        if (!self || self->m_busy)
            co_return;
        self->m_busy = true;
        QPointer<QQuickItem> menu = self->view();
        const bool closed = co_await flows::downloadKeystore(menu);
        if (!closed && menu)
            CVRouter::instance()->closeFor(menu);
        if (self)
            self->m_busy = false;
    }(QPointer<WalletActionsModel>(this));
}

QCoro::QmlTask WalletActionsModel::disconnectWallet(const QJSValue &afterDisconnect)
{
    return [](QPointer<WalletActionsModel> self, QJSValue jsAfter) -> QCoro::Task<> {
        if (!self || self->m_busy)
            co_return;
        self->m_busy = true;
        QPointer<QQuickItem> menu = self->view();
        std::function<QCoro::Task<>()> after = self->m_request.afterDisconnect;
        const QUrl alert = cvQmlUrl(QStringLiteral("pages/wallets/DisconnectWalletAlertWidget.qml"));
        const QUrl dialog = cvQmlUrl(QStringLiteral("pages/wallets/DisconnectWalletDialogWidget.qml"));
        CVPending *pending = corvane::isWide(WalletScreensServices::current().currentWindowWidth())
                                 ? CVRouter::instance()->showDialog(dialog)
                                 : CVRouter::instance()->showSheet(alert);
        co_await CVPending::wait(pending);
        if (self)
            self->refresh();
        if (menu)
            CVRouter::instance()->closeFor(menu);
        if (after)
            co_await after();
        else if (jsAfter.isCallable())
            jsAfter.call();
        if (self)
            self->m_busy = false;
    }(QPointer<WalletActionsModel>(this), afterDisconnect);
}

QCoro::QmlTask DisconnectWalletAlertModel::saveKeystore(QQuickItem *context)
{
    return [](QPointer<QQuickItem> ctx) -> QCoro::Task<> {
        co_await flows::downloadKeystore(ctx);
    }(QPointer<QQuickItem>(context));
}

void DisconnectWalletAlertModel::cancel(QQuickItem *context)
{
    if (context)
        CVRouter::instance()->closeFor(context);
}

QCoro::QmlTask DisconnectWalletAlertModel::disconnectWallet(QQuickItem *context)
{
    return [](QPointer<DisconnectWalletAlertModel> self, QPointer<QQuickItem> ctx) -> QCoro::Task<> {
        if (!self || self->m_busy)
            co_return;
        self->m_busy = true;
        co_await road(self, ctx);
        if (self) {
            self->m_busy = false;
            self->safeSetState();
        }
    }(QPointer<DisconnectWalletAlertModel>(this), QPointer<QQuickItem>(context));
}

// Static: the confirmation may go while a step awaits; members are touched only through `self`.
QCoro::Task<> DisconnectWalletAlertModel::road(QPointer<DisconnectWalletAlertModel> self, QPointer<QQuickItem> context)
{
    const OnboardingServices &services = OnboardingServices::current();
    CVAppState *state = services.appState();
    const int index = state->currentWalletIndex();

    DisconnectSnapshot snapshot;
    snapshot.wallets = state->wallets();
    snapshot.currentWallet = state->currentWallet();
    snapshot.currentWalletIndex = index;
    snapshot.biometricFlags = state->walletsBiometricStatus();

    if (state->isBiometricEnabled()) {
        // Kept so that a later failure can put the other wallets' entries back in place.
        bool readable = services.biometricStore != nullptr;
        if (readable)
            readable = co_await services.biometricStore->canAuthenticate();
        if (readable) {
            pelko::platform::BiometricRead read = co_await services.biometricStore->read(
                QString::fromLatin1(pelko::services::kBiometricFile), QStringLiteral("Unlock to access data"));
            if (read.status == pelko::platform::BiometricRead::Status::Failed) {
                // Without the entries as they are, a later failure could not put them back.
                showFailureToast();
                co_return;
            }
            if (read.status == pelko::platform::BiometricRead::Status::Found)
                snapshot.biometricFile = std::exchange(read.content, QString());
        }
        const bool deleted = co_await pelko::services::deleteBiometricStorage(state, services.biometricStore, index);
        if (self)
            self->m_biometricDeleted = deleted;
        if (!deleted) {
            if (snapshot.biometricFile)
                pelko::services::wipeText(*snapshot.biometricFile);
            showFailureToast();
            co_return;
        }
    } else {
        const bool confirmed = co_await flows::unlockOrConfAndSetTempMnemonic(
            QStringLiteral("Disconnect wallet"), QStringLiteral("Confirm your password to disconnect wallet."));
        if (!confirmed)
            co_return;
        // The phrase only proved the password.
        QString phrase = state->tempMnemonic();
        state->setTempMnemonic(QString());
        pelko::services::wipeText(phrase);
    }

    bool snapshotTaken = false;
    try {
        snapshot.passwords = co_await pelko::services::snapshotPasswordRecords(state);
        snapshotTaken = true;
    } catch (const std::exception &e) {
        qWarning().noquote() << "Disconnect: the password records could not be read:" << e.what();
    }
    if (!snapshotTaken) {
        co_await restore(state, services.biometricStore, std::move(snapshot), false);
        showFailureToast();
        co_return;
    }

    const bool passwordDeleted = co_await pelko::services::deletePassword(state, index);
    if (self)
        self->m_passwordDeleted = passwordDeleted;
    if (!passwordDeleted) {
        co_await restore(state, services.biometricStore, std::move(snapshot), true);
        showFailureToast();
        co_return;
    }

    state->removeAtIndexFromWallets(index);
    bool written = false;
    try {
        written = co_await pelko::services::setWallets(state, state->wallets());
    } catch (const std::exception &e) {
        qWarning().noquote() << "Disconnect: the wallet list could not be written:" << e.what();
    }
    if (!written) {
        co_await restore(state, services.biometricStore, std::move(snapshot), true);
        state->update();
        showFailureToast();
        co_return;
    }
    if (snapshot.biometricFile)
        pelko::services::wipeText(*snapshot.biometricFile);

    if (!state->wallets().isEmpty()) {
        state->setCurrentWalletIndex(0);
        state->setCurrentWallet(state->wallets().constFirst());
    } else {
        state->setHasSetupWallet(false);
        state->deleteCurrentWalletIndex();
        state->setCurrentWalletIndex(0);
        state->setCurrentWallet(nullptr);
        state->deleteFavoriteTokens();
        state->setFavoriteTokens({});
        state->deleteWalletsBiometricStatus();
        state->setWalletsBiometricStatus({});
        state->setIsBiometricEnabled(false);
    }
    state->setFiatTotal(0);
    state->setIsUnlocked(false);
    state->update();
    if (context)
        CVRouter::instance()->closeFor(context);
}

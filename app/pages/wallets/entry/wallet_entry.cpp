/*
 * Holds the steps the wallet entry points share: switching the current wallet, opening screens,
 * calling QML callbacks and running the logo ticker. Screens go through one pattern: the
 * openScreen hook of WalletEntryServices is asked first, and the real screen opens when it is
 * unset or answers null. The openers are coroutines that complete when their screen's pending
 * result ends. LogoTicker advances a counter once a second on CorvaneClock, and the counter
 * selects the logo file, whose address is built from the configured base.
 */
#include "pages/wallets/entry/wallet_entry.h"

#include "app_state.h"
#include "corvane/nav/router.h"
#include "corvane/timer/clock_delay.h"
#include "custom_code/actions/secret_text.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/wallets/unlock_bottom_sheet_model.h"
#include "platform/deployment.h"

#include <QDebug>
#include <QFile>

WalletEntryServices &WalletEntryServices::current()
{
    // One shared instance, handed out by reference: a hook or base address set on it holds for
    // later callers.
    static WalletEntryServices services;
    return services;
}

namespace walletentry {

CVAppState *state()
{
    return OnboardingServices::current().appState();
}

bool switchWallet(CVAppState *s, int index)
{
    // With two wallets only 0 and 1 pass; an empty list refuses every index, so at() below stays
    // within range.
    if (!s || index < 0 || index >= s->wallets().size())
        return false;
    s->update([s, index] {
        s->setCurrentWalletIndex(index);
        s->setCurrentWallet(s->wallets().at(index));
        s->setFiatTotal(0);
        s->setIsUnlocked(false);
        // What the previous wallet's flows left behind must not serve the new one.
        s->clearTempPassword();
        s->clearTempMnemonic();
    });
    return true;
}

bool screenExists(const QString &qmlPath)
{
    // Looks in the Qt resources compiled into the program, under the same relative path that
    // openScreen() is given.
    return QFile::exists(QStringLiteral(":/Pelko/") + qmlPath);
}

CVPending *openScreen(const QString &qmlPath, const QVariantMap &properties, bool sheet)
{
    if (const auto &hook = WalletEntryServices::current().openScreen)
        if (CVPending *stand = hook(qmlPath, properties, sheet))
            return stand;
    if (!screenExists(qmlPath)) {
        qWarning().noquote() << "Wallet entry: the screen" << qmlPath << "is not part of this build";
        // Finished before it is returned, so a caller that waits is not held up by a screen that
        // never opens. deleteLater() leaves it alive until control is back in the event loop; the
        // pointer must not be kept beyond that.
        auto *done = new CVPending(CVRouter::instance());
        done->finish(std::nullopt);
        done->deleteLater();
        return done;
    }
    CVRouter *router = CVRouter::instance();
    return sheet ? router->showSheet(cvQmlUrl(qmlPath), properties) : router->showDialog(cvQmlUrl(qmlPath), properties);
}

QCoro::Task<> unlockForConnectElement()
{
    const QVariantMap properties{{QStringLiteral("setTempMnemonic"), false}};
    // The hook is asked here and not through openScreen(), because the real sheet takes an
    // UnlockRequest with a C++ callback, which the property map does not carry.
    if (const auto &hook = WalletEntryServices::current().openScreen)
        if (CVPending *stand = hook(kUnlockSheet, properties, true)) {
            co_await CVPending::wait(stand);
            co_return;
        }
    UnlockRequest request;
    request.setTempMnemonic = false;
    request.onUnlocked = [](QString phrase) -> QCoro::Task<> {
        // The element needs no phrase; the short wait lets the closed sheet settle first.
        pelko::services::wipeText(phrase);
        co_await corvane::delay(kAfterUnlockMs);
    };
    co_await UnlockBottomSheetModel::open(std::move(request));
}

QCoro::Task<> openSetupWizard(bool isImport, bool afterTransactions, bool afterSwap)
{
    CVPending *pending = openScreen(kSetupWizard, {{QStringLiteral("isImport"), isImport},
                                                   {QStringLiteral("afterTransactions"), afterTransactions},
                                                   {QStringLiteral("afterSwap"), afterSwap}});
    co_await CVPending::wait(pending);
}

QCoro::Task<> openKeystoreDialog()
{
    co_await CVPending::wait(openScreen(kKeystoreDialog));
}

QCoro::Task<> callQml(QJSValue callback)
{
    // An unset QML property arrives as undefined, which is not callable, so an absent callback
    // counts as done.
    if (!callback.isCallable())
        co_return;
    const QJSValue answer = callback.call();
    if (answer.isError()) {
        qWarning().noquote() << "Wallet entry: a callback failed:" << answer.toString();
        co_return;
    }
    // Any other answer, such as undefined or a number, gives a null pointer here and ends the call
    // without a wait.
    if (auto *pending = qobject_cast<CVPending *>(answer.toQObject()))
        co_await CVPending::wait(pending);
}

int nextLogoTick(int tick)
{
    // The cycle has 17 values: 15 gives 16, and 16 gives 0.
    return tick >= 16 ? 0 : tick + 1;
}

QString logoFileForTick(int tick)
{
    if (tick <= 5)
        return QStringLiteral("vultsig.png");
    if (tick <= 10)
        return QStringLiteral("trustWallet.png");
    return QStringLiteral("coinbase.png");
}

QUrl logoUrl(const QString &baseUrl, const QString &file)
{
    // An empty result tells the view to load nothing.
    if (baseUrl.isEmpty() || !pelko::Deployment::isAcceptableUrl(baseUrl))
        return {};
    QString base = baseUrl;
    // Exactly one slash joins the two parts: a base ending in "logos//" with "coinbase.png" ends
    // in "logos/coinbase.png".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QLatin1Char('/') + file);
}

} // namespace walletentry

LogoTicker::LogoTicker(std::function<void(int)> onTick, QObject *parent) : QObject(parent), m_onTick(std::move(onTick)) {}

LogoTicker::~LogoTicker()
{
    stop();
}

QUrl LogoTicker::logoSource() const
{
    return walletentry::logoUrl(WalletEntryServices::current().walletLogoBaseUrl, logoFile());
}

void LogoTicker::start(int tick)
{
    // A second start while a timer is pending would set a second loop going, and a stopped ticker
    // stays stopped.
    if (m_stopped || m_timer)
        return;
    m_tick = tick;
    // The first step is taken at once, not after a second: start(0) calls m_onTick with 1 before
    // it returns.
    step();
}

void LogoTicker::stop()
{
    m_stopped = true;
    if (m_timer)
        CorvaneClock::instance()->cancel(m_timer);
    m_timer = 0;
}

void LogoTicker::step()
{
    // The timer that led here has fired, so its id is dropped and stop() does not try to cancel
    // it.
    m_timer = 0;
    if (m_stopped)
        return;
    m_tick = walletentry::nextLogoTick(m_tick);
    m_onTick(m_tick);
    // Asked again because m_onTick may itself have called stop(); arming the timer then would
    // revive the loop.
    if (!m_stopped)
        m_timer = CorvaneClock::instance()->singleShot(1000, this, [this] { step(); });
}

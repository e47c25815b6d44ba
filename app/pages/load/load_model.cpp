#include "pages/load/load_model.h"

#include "corvane/async/detached.h"
#include "corvane/timer/clock_delay.h"
#include "corvane/util/corvane_util.h"
#include "managers/app_helpers.h"

#include <QDebug>
#include <exception>

namespace {
std::shared_ptr<LoadServices> &servicesSlot()
{
    static std::shared_ptr<LoadServices> s;
    return s;
}
} // namespace

LoadModel::LoadModel(QObject *parent) : CorvaneModel(parent) {}

void LoadModel::setServices(std::shared_ptr<LoadServices> services)
{
    servicesSlot() = std::move(services);
}

std::shared_ptr<LoadServices> LoadModel::services()
{
    return servicesSlot();
}

LoadModel::RouteChoice LoadModel::chooseRoute(const QString &address, bool wide)
{
    auto page = [&](const QString &phone, const QString &desktop) -> RouteChoice {
        const QString route = wide ? desktop : phone;
        if (address == QLatin1Char('/') + route.toLower())
            return {RouteChoice::Stay, {}};
        return {RouteChoice::Go, route};
    };
    if (address.contains(QLatin1String("home")))
        return page(QStringLiteral("Home"), QStringLiteral("HomeDesktop"));
    if (address.contains(QLatin1String("swap")))
        return {RouteChoice::PopThenGo, wide ? QStringLiteral("SwapDesktop") : QStringLiteral("Swap")};
    if (address.contains(QLatin1String("deletedata")))
        return {RouteChoice::Stay, {}};
    if (address.contains(QLatin1String("transactions")))
        return page(QStringLiteral("Transactions"), QStringLiteral("TransactionsDesktop"));
    if (address.contains(QLatin1String("contacts")))
        return page(QStringLiteral("Contacts"), QStringLiteral("ContactsDesktop"));
    if (address.contains(QLatin1String("settings")))
        return page(QStringLiteral("Settings"), QStringLiteral("SettingsDesktop"));
    return {RouteChoice::Go, wide ? QStringLiteral("HomeDesktop") : QStringLiteral("Home")};
}

QCoro::Task<bool> LoadModel::runStep(Step step, LoadServices *s)
{
    QPointer<LoadModel> self(this);
    const char *name = "";
    QString userText;
    switch (step) {
    case Step::Chains:
        name = "chains and providers";
        userText = QStringLiteral("The offered coins could not be loaded.");
        break;
    case Step::Wallets:
        name = "wallets";
        userText = QStringLiteral("The stored wallets could not be read.");
        break;
    case Step::Prices:
        name = "prices";
        userText = QStringLiteral("Prices could not be loaded.");
        break;
    }
    std::exception_ptr failure;
    try {
        switch (step) {
        case Step::Chains: co_await s->initChainsAndProviders(); break;
        case Step::Wallets: co_await s->loadWallets(); break;
        case Step::Prices: co_await corvane::withClockTimeout(s->getFiatPrice(), kPriceDeadlineMs); break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        if (step == Step::Prices)
            s->priceFailureBegins(false); // prices loaded: a later failure is news again
        co_return true;
    }
    const QString why = corvane::async::describeError(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const pelko::StoredWalletsUnreadable &e) {
        if (self)
            m_recordError = QString::fromUtf8(e.what());
    } catch (...) {
    }
    qWarning().noquote() << "Load:" << name << "failed:" << why;
    // The page may have been closed while the step ran.
    if (!self)
        co_return false;
    m_failures << QString::fromLatin1(name);
    // The page itself shows a wallet failure, with a retry; the other steps report in a toast.
    // A price failure opens the episode the later refreshes share, so the home's first refresh
    // does not show it a second time; one shown already (an earlier load) is not shown again.
    if (step == Step::Chains || (step == Step::Prices && s->priceFailureBegins(true)))
        s->showErrorToast(QStringLiteral("Loading failed"), userText);
    co_return false;
}

QCoro::Task<void> LoadModel::loadSequence()
{
    auto s = services();
    if (!s) {
        qWarning() << "Load: no services configured";
        co_return;
    }
    QPointer<LoadModel> self(this);
    // The sequence runs for the services it began with. Once they are replaced or taken away (their
    // owner has gone), it ends at its next step instead of acting for another owner, or for none.
    const auto ours = [&] { return self && services() == s; };
    m_busy = true;
    m_errorText.clear();
    m_recordError.clear();
    refresh();
    m_address = s->currentPath().toLower();
    if (m_address != QLatin1String("/") && m_address != QLatin1String("/load"))
        s->showLoadingToast();

    co_await runStep(Step::Chains, s.get());
    if (!ours())
        co_return;
    s->setSafePadding();
    s->setPageTopMargin(corvane::isWide(s->windowWidth()) ? 24 : 8);

    if (s->hasStoredWallets()) {
        const bool read = co_await runStep(Step::Wallets, s.get());
        if (!ours())
            co_return;
        if (!read) {
            // A wallet was set up but its list cannot be read: showing Home now would present an
            // empty wallet and invite a new one over the stored list. Stop and offer a retry.
            m_busy = false;
            m_errorText = m_recordError.isEmpty() ? walletsErrorText : recordErrorText(m_recordError);
            safeSetState();
            co_return;
        }
        safeSetState();
    }

    co_await runStep(Step::Prices, s.get());
    if (!ours())
        co_return;

    m_isMac = s->isMac();
    s->setIsMac(m_isMac);

    const RouteChoice choice = chooseRoute(m_address, corvane::isWide(s->windowWidth()));
    if (choice.action == RouteChoice::PopThenGo && s->canPop())
        s->pop();
    if (choice.action != RouteChoice::Stay) {
        qInfo().noquote() << "Load: showing" << choice.route;
        s->goNamed(choice.route);
    }
    m_finished = true;
    m_busy = false;
    refresh();
}

namespace {
QCoro::Task<void> nothing()
{
    co_return;
}
} // namespace

QCoro::QmlTask LoadModel::start()
{
    if (m_started)
        return nothing();
    m_started = true;
    return loadSequence();
}

QCoro::QmlTask LoadModel::retry()
{
    if (!m_started || m_busy || m_errorText.isEmpty())
        return nothing();
    return loadSequence();
}

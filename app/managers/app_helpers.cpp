#include "managers/app_helpers.h"

#include "app_state.h"
#include "payments/in_flight.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>

namespace pelko {

namespace {
std::function<QUrl()> &locationProvider()
{
    static std::function<QUrl()> provider;
    return provider;
}
} // namespace

WalletServiceHooks &WalletServiceHooks::current()
{
    static WalletServiceHooks hooks;
    return hooks;
}

QCoro::Task<> initChainsAndProviders()
{
    if (const auto &hook = WalletServiceHooks::current().initChainsAndProviders)
        co_await hook();
}

QCoro::Task<> getFiatPrice(QList<ChainDataStructPtr> chains)
{
    if (const auto &hook = WalletServiceHooks::current().getFiatPrice)
        co_await hook(std::move(chains));
}

bool isMac()
{
    return false;
}

void setCurrentLocationProvider(std::function<QUrl()> provider)
{
    locationProvider() = std::move(provider);
}

QString getCurrentPath()
{
    const auto &provider = locationProvider();
    const QUrl location = provider ? provider() : QUrl(QStringLiteral("/"));
    return location.toString().toLower();
}

void setSafePadding(CVAppState *state, double top, double bottom)
{
    state->setSafePaddingTop(top);
    state->setSafePaddingBottom(bottom);
}

QCoro::Task<QList<WalletStructPtr>> getWallets(CVAppState *state)
{
    auto *store = state->secureStorage();
    if (!store)
        throw std::runtime_error("The secure store is not open");
    const auto text = co_await store->read(CVAppState::walletListKey);
    QList<WalletStructPtr> wallets;
    if (!text) {
        state->setWalletsReadable(true);
        co_return wallets;
    }
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        throw StoredWalletsUnreadable("the wallet list is damaged");
    const QJsonArray items = doc.array();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonValue item = items.at(i);
        const QString position = QStringLiteral("the wallet number %1").arg(i + 1);
        QJsonObject object;
        if (item.isString()) {
            const auto inner = QJsonDocument::fromJson(item.toString().toUtf8(), &error);
            if (error.error != QJsonParseError::NoError || !inner.isObject())
                throw StoredWalletsUnreadable((position + QStringLiteral(" is damaged")).toStdString());
            object = inner.object();
        } else if (item.isObject()) {
            object = item.toObject();
        } else {
            throw StoredWalletsUnreadable((position + QStringLiteral(" is damaged")).toStdString());
        }
        const QJsonValue alias = object.value(QStringLiteral("alias"));
        const QString named = alias.isString() ? QStringLiteral("the wallet \"%1\"").arg(alias.toString()) : position;
        WalletStructPtr wallet;
        try {
            wallet = WalletStruct::fromSerializableMap(object);
        } catch (const std::exception &e) {
            // The reader names the part for keys, keystore and accounts.
            throw StoredWalletsUnreadable(
                QStringLiteral("%1 of %2 cannot be read").arg(QString::fromUtf8(e.what()), named).toStdString());
        }
        if (!wallet)
            throw StoredWalletsUnreadable((named + QStringLiteral(" is damaged")).toStdString());
        wallets.append(wallet);
    }
    state->setWalletsReadable(true);
    co_return wallets;
}

void clearAndLock(CVAppState *state)
{
    if (state->wallets().isEmpty() || state->scanInProgress())
        return;
    state->update([state] { state->setIsUnlocked(false); });
}

IdleDetector *idleDetector()
{
    static IdleDetector *detector = [] {
        auto *d = new IdleDetector();
        // Waiting on a send or swap the user started is activity: the wallet never locks under
        // its processing screen, and a full delay starts once its outcome is known.
        if (PaymentsInFlight::instance()->active())
            d->hold();
        QObject::connect(PaymentsInFlight::instance(), &PaymentsInFlight::changed, d,
                         [d](bool active) { active ? d->hold() : d->release(); });
        return d;
    }();
    return detector;
}

void idleDetectorInit(CVAppState *state)
{
    idleDetector()->initialize(std::chrono::seconds(qMax(0, state->idleSeconds())), [state] { clearAndLock(state); });
}

void idleDetectorUpdateDuration(int seconds)
{
    idleDetector()->updateIdleDuration(std::chrono::seconds(qMax(0, seconds)));
}

QString getVersionNumber()
{
    // The build's own version unless the entry point named another one.
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral(PELKO_VERSION) : version;
}

std::optional<QString> getClipboardData(const platform::Clipboard &clipboard)
{
    std::optional<QString> text = clipboard.text();
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

void printDebug(const QString &text)
{
    qDebug().noquote() << QStringLiteral("Debug print: ") + text;
}

} // namespace pelko

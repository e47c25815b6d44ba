#pragma once

#include "corvane/model/corvane_model.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

// What the Load page needs of the application state and the wallet services. Every step may
// throw; the page reports the failure and goes on.
class LoadServices
{
public:
    virtual ~LoadServices() = default;
    virtual QCoro::Task<void> initChainsAndProviders() = 0;
    virtual void setSafePadding() = 0;
    virtual void setPageTopMargin(int margin) = 0;
    // Whether a wallet list may be stored and must be read before the first screen.
    virtual bool hasStoredWallets() const = 0;
    // Reads the stored wallets, selects the current one and, when it lists its own chains,
    // makes them the offered chains. Throws when the stored list cannot be read.
    virtual QCoro::Task<void> loadWallets() = 0;
    virtual QCoro::Task<void> getFiatPrice() = 0;
    // Whether the outcome of the price step is to be shown: a failure that begins an episode
    // (one message until prices load again, whichever screen reloads them); a success ends it.
    virtual bool priceFailureBegins(bool failed) = 0;
    virtual bool isMac() = 0;
    virtual void setIsMac(bool isMac) = 0;
    virtual void showLoadingToast() = 0;
    virtual void showErrorToast(const QString &title, const QString &text) = 0;
    virtual qreal windowWidth() const = 0;
    virtual QString currentPath() const = 0;
    virtual bool canPop() const = 0;
    virtual void pop() = 0;
    virtual void goNamed(const QString &route) = 0;
};

// Prepares the application's data and picks the first screen by page address and window width.
class LoadModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by LoadWidget")
    Q_PROPERTY(bool finished READ finished NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    Q_INVOKABLE explicit LoadModel(QObject *parent = nullptr);

    struct RouteChoice
    {
        enum Action { Stay, Go, PopThenGo } action = Stay;
        QString route;
        bool operator==(const RouteChoice &o) const { return action == o.action && route == o.route; }
    };
    // The page for a lower-case address in a wide (> 767) or narrow window.
    static RouteChoice chooseRoute(const QString &address, bool wide);

    // The services the page uses; the application sets them once at start, tests set fakes.
    static void setServices(std::shared_ptr<LoadServices> services);
    static std::shared_ptr<LoadServices> services();

    QString address() const { return m_address; }
    bool isMacAnswer() const { return m_isMac; }
    bool finished() const { return m_finished; }
    QStringList failures() const { return m_failures; }
    // Set when the stored wallets could not be read: the sequence stops there, no page is chosen
    // and the page offers retry(). Empty otherwise.
    QString errorText() const { return m_errorText; }
    bool busy() const { return m_busy; }

    // The longest the start waits for prices. A market host that takes the connection and never
    // answers would otherwise hold the first page for the request's own deadline (20 s); the home
    // asks for prices again once it shows. On the application's clock, so tests move it.
    static constexpr int kPriceDeadlineMs = 3000;

    static inline const QString walletsErrorText = QStringLiteral(
        "Your wallets could not be read from the secure storage. Nothing has been changed; make sure the keyring is available and unlocked, then try again.");

    // The store answered but a wallet record does not read: the record is named, never the keyring.
    static QString recordErrorText(const QString &what)
    {
        return QStringLiteral("Your wallets could not be opened: %1. Nothing has been changed; the record is kept as "
                              "it is stored.")
            .arg(what);
    }

    QCoro::Task<void> loadSequence();
    Q_INVOKABLE QCoro::QmlTask start();
    // Runs the sequence again after the wallets could not be read.
    Q_INVOKABLE QCoro::QmlTask retry();

private:
    enum class Step { Chains, Wallets, Prices };
    // Coroutine parameters stay trivial: GCC 12 can destroy by-value class parameters twice. The
    // caller holds `s` for the step.
    QCoro::Task<bool> runStep(Step step, LoadServices *s);
    QString m_address;
    bool m_isMac = false;
    bool m_started = false;
    bool m_finished = false;
    bool m_busy = false;
    QString m_errorText;
    QString m_recordError;
    QStringList m_failures;
};

/*
 * Lets a test drive the wallet screens by object name while the backing services are fakes it can
 * inspect. SetUp builds a CVAppState over the in-memory store and points the process-wide service
 * tables at the fixture's fakes and counting hooks. A test usually stores wallets first, then
 * mounts a window, clicks or types, and moves the manual clock until the screen settles. Store and
 * hook counters outlive a restart(), which replaces only the state, so what the new state knows is
 * what was persisted.
 */
#pragma once
// The wallet screens through the real application over a memory secure store, fixture chains
// (derived offline) and counting price, sync and balance hooks.

#include "ui_harness.h"

#include "app_state.h"
#include "corvane/async/detached.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/timer/corvane_clock.h"
#include "corvane/toast/toast_overlay_model.h"
#include "custom_code/actions/account_derivation.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/wallet_list.h"
#include "managers/app_helpers.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/wallets/wallet_screens_services.h"
#include "platform/biometric_store.h"
#include "platform/clipboard.h"
#include "platform/deployment.h"
#include "platform/fakes/memory_file_saver.h"
#include "platform/fakes/memory_secure_store.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// A store whose writes of chosen keys fail (a count per key).
class FailingStore : public pelko::platform::MemorySecureStore
{
public:
    // Failures left per key: 2 makes the next two writes of that key throw and lets the third
    // through. Keys not listed count as 0.
    QMap<QString, int> failWrites;
    QCoro::Task<> write(QString key, QString value) override
    {
        if (failWrites.value(key) > 0) {
            --failWrites[key];
            // Since this is a coroutine, the error reaches whoever awaits the task, not the plain
            // call.
            throw pelko::platform::SecureStoreError(QStringLiteral("write of \"%1\" failed").arg(key));
        }
        co_await MemorySecureStore::write(key, value);
    }
};

// Runs a task to its end in the event loop (QCoro::waitFor stalls here on a second store write).
template<typename T>
T runTask(QCoro::Task<T> task)
{
    // std::optional<void> is not allowed, so a void task stores a bool instead. The optional also
    // spares T a default constructor.
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr error;
    bool done = false;
    // The lambda captures nothing: captures would die with the temporary lambda, while parameters
    // are kept in the coroutine frame. The pointers to locals hold because this function does not
    // return before done is set.
    corvane::async::runDetached([](QCoro::Task<T> t, auto *out, std::exception_ptr *err, bool *d) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                out->emplace(true);
            } else {
                out->emplace(co_await std::move(t));
            }
        } catch (...) {
            *err = std::current_exception();
        }
        *d = true;
    }(std::move(task), &result, &error, &done), corvane::async::logErrorSink({}));
    while (!done)
        QTest::qWait(2);
    // Comes before the result is read, as a failed task leaves it empty. The caller sees the
    // task's own exception.
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

inline ChainDataStructPtr fixtureChain(const char *factory, Chains id)
{
    auto c = std::make_shared<ChainDataStruct>();
    c->setFactoryName(QString::fromLatin1(factory));
    c->setId(id);
    return c;
}

// Well-known public BIP-39 test phrases with valid checksums. They differ, so each gives other
// accounts.
inline const QString kPhraseA = QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
inline const QString kPhraseB = QStringLiteral("zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong");
inline const QString kPhraseC = QStringLiteral("all all all all all all all all all all all all");
inline const QString kPasswordA = QStringLiteral("Abcdef1!");
inline const QString kPasswordB = QStringLiteral("Bcdefg2@");
inline const QString kPasswordC = QStringLiteral("Cdefgh3#");

class WalletsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const pelko::Deployment defaults;
        pelko::services::ChainGateway::configure(pelko::services::ChainGateway::settingsFromDeployment(defaults));
        // Filled before newState(), which hands this list to the state.
        chains = {fixtureChain("bitcoin", Chains::Bitcoin), fixtureChain("ethereum", Chains::Ethereum),
                  fixtureChain("solana", Chains::Solana)};
        newState();
        auto &services = OnboardingServices::current();
        // The tables are shared by the whole process, so a fresh value drops hooks from an earlier
        // test. It also wipes the state pointer newState() has just set, hence the next line.
        services = OnboardingServices{};
        services.state = state.get();
        services.clipboard = &clipboard;
        services.biometricStore = &biometrics;
        services.getFiatPrice = [this](QList<ChainDataStructPtr>) -> QCoro::Task<> {
            ++priceCalls;
            co_return;
        };
        services.syncWalletConfigs = [this](QString) -> QCoro::Task<> {
            ++syncCalls;
            if (syncChangesFiat)
                state->updateCurrentWalletStruct([](WalletStruct &w) {
                    // Edits a copy and swaps the pointer, so other holders of the old settings
                    // object do not see the change. The current wallet must have settings.
                    auto settings = std::make_shared<ConfigDataStruct>(*w.settings());
                    settings->setDefaultFiat(Fiats::EUR);
                    w.setSettings(settings);
                });
            co_return;
        };
        auto &screens = WalletScreensServices::current();
        screens = WalletScreensServices{};
        screens.fileSaver = &saver;
        screens.updateBalances = [this](CVAppState *) -> QCoro::Task<> {
            ++balanceCalls;
            co_return;
        };
    }

    void TearDown() override
    {
        // The window goes first, while the state and hooks it may call still exist. The tables are
        // cleared next because they hold raw pointers into this fixture.
        harness.reset();
        OnboardingServices::current() = OnboardingServices{};
        WalletScreensServices::current() = WalletScreensServices{};
        pelko::services::ChainGateway::configure({});
    }

    // A fresh state over the same store, as after a restart: persisted fields and the wallet list
    // read back, the stored current wallet current, locked.
    void newState()
    {
        state = std::make_unique<CVAppState>();
        state->applyDeployment(pelko::Deployment{});
        runTask(state->initializePersistedState(&store));
        state->setSupportedChains(chains);
        const auto wallets = runTask(pelko::getWallets(state.get()));
        state->setWallets(wallets);
        // An index outside the list falls back to the first wallet: with two wallets, a stored 5
        // selects wallet 0. An empty list leaves no current wallet set, and constFirst() must not
        // be called on it.
        if (!wallets.isEmpty())
            state->setCurrentWallet(wallets.value(state->currentWalletIndex(), wallets.constFirst()));
        // The table keeps a raw pointer, so it has to follow each replacement of the state.
        OnboardingServices::current().state = state.get();
    }
    void restart()
    {
        newState();
    }

    // Builds and stores a wallet from the phrase (made current and unlocked, as building does).
    void addWallet(const QString &alias, const QString &password, const QString &phrase)
    {
        const auto accounts = runTask(pelko::services::importWalletFromMnemonic(state.get(), phrase));
        auto wallet = std::make_shared<WalletStruct>();
        wallet->setAlias(alias).setAccounts(accounts).setCloudSynchronized(false);
        runTask(pelko::services::addWallet(state.get(), wallet, password, phrase));
        state->setHasSetupWallet(true);
        state->setIsUnlocked(true);
        settle();
    }
    // Lets queued store writes land (they resume from the event loop).
    void settle()
    {
        // One pass may resume a write that queues the next step, hence several. Each pass handles
        // only what is pending and does not wait for timers.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    // Created on first use, so a test can store wallets before any window exists.
    UiHarness &ui()
    {
        if (!harness)
            harness = std::make_unique<UiHarness>();
        return *harness;
    }
    // A failed ASSERT here, as in retype() and confirmWith(), returns from the helper only; the
    // test body runs on unless it checks for fatal failures.
    void mount(int width, int height = 844)
    {
        ASSERT_TRUE(ui().mountRoute(QStringLiteral("Home"), width, height));
        // Asks the window at each call, so a later resize is seen.
        WalletScreensServices::current().windowWidth = [this] { return ui().window()->width(); };
    }

    // A missing item and an empty text both give an empty string; use find() to tell them apart.
    QString text(const QString &objectName)
    {
        QQuickItem *item = ui().find(objectName);
        return item ? item->property("text").toString() : QString();
    }
    void retype(const QString &objectName, const QString &value)
    {
        QQuickItem *item = ui().find(objectName);
        ASSERT_NE(item, nullptr) << objectName.toStdString();
        // Key events go to the focused item, so focus comes before select-all and Backspace clear
        // the old value.
        item->forceActiveFocus();
        QTest::keyClick(ui().window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(ui().window(), Qt::Key_Backspace);
        // Sends single key clicks, so input handlers run per character. Values must stay within
        // Latin-1.
        for (QChar c : value)
            QTest::keyClick(ui().window(), c.toLatin1());
        ui().processEvents(10);
    }
    // Moves the pointer onto the item first, as a user does (hover handlers see it arrive).
    bool pointAndClick(const QString &objectName)
    {
        QQuickItem *item = ui().find(objectName);
        if (!item)
            return false;
        // A 100x40 item at scene position (20, 300) is clicked at (70, 320). The return value
        // tells only that the item was found, not that it reacted.
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseMove(ui().window(), centre);
        ui().processEvents(20);
        QTest::mouseClick(ui().window(), Qt::LeftButton, Qt::NoModifier, centre);
        ui().processEvents(20);
        return true;
    }
    // Also false when the item does not exist.
    bool buttonEnabled(const QString &objectName)
    {
        QQuickItem *item = ui().find(objectName);
        return item && item->property("actionEnabled").toBool();
    }
    // Moves the manual clock while real work (derivation, scrypt on workers) goes on.
    bool settleUntil(const std::function<bool()> &pred, int ms = 30000)
    {
        return ui().waitUntil([&] {
            // The clock moves before each check, so clock-driven steps progress between polls
            // while workers use real time.
            ui().advance(50);
            return pred();
        }, ms);
    }
    bool settleFor(const QString &objectName) { return settleUntil([&] { return ui().find(objectName) != nullptr; }); }
    // Holds at once for an item that never appeared, so wait for it to show first.
    bool settleGone(const QString &objectName) { return settleUntil([&] { return ui().find(objectName) == nullptr; }); }
    // Types into a confirmation or unlock field and presses its button once enabled.
    void confirmWith(const QString &password)
    {
        ASSERT_TRUE(settleFor(QStringLiteral("confirmPasswordFieldInput")));
        retype(QStringLiteral("confirmPasswordFieldInput"), password);
        ui().advance(500);
        ASSERT_TRUE(ui().click(QStringLiteral("confirmButton")));
    }
    // The title and text of the information dialog on top; closes it with "Ok".
    QString takeInfoDialog()
    {
        if (!settleFor(QStringLiteral("okButton")))
            return QStringLiteral("<no dialog>");
        QString message;
        // Climbs from the button to the nearest ancestor that declares a "message" property. The
        // text is read before the click, which may destroy the dialog.
        for (QQuickItem *it = ui().find(QStringLiteral("okButton")); it; it = it->parentItem())
            if (it->property("message").isValid()) {
                message = it->property("message").toString();
                break;
            }
        ui().click(QStringLiteral("okButton"));
        ui().advance(400);
        return message;
    }
    QStringList toastTitles() const
    {
        QStringList titles;
        auto *toasts = ToastOverlayModel::instance();
        // Entries read "title / description"; without a description they end in " / ".
        for (int i = 0; i < toasts->count(); ++i)
            if (const AlertToast *a = toasts->alertAt(i))
                titles << a->title + QStringLiteral(" / ") + a->description.value_or(QString());
        return titles;
    }
    // A pending result leaves with its router entry: watch it through a guard.
    static bool finished(const QPointer<CVPending> &pending) { return !pending || pending->isFinished(); }
    QStringList storedAliases()
    {
        QStringList out;
        // Runs getWallets() again instead of using the list held in the state.
        for (const auto &w : runTask(pelko::getWallets(state.get())))
            out << w->alias();
        return out;
    }

    // With PELKO_WALLETS_SHOTS set to a folder: pictures of the window in both themes at its size.
    void shot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("PELKO_WALLETS_SHOTS");
        if (dir.isEmpty())
            return;
        const QSize size = ui().window()->size();
        for (const auto mode : {CorvaneTheme::Light, CorvaneTheme::Dark}) {
            CorvaneTheme::instance()->setThemeMode(mode);
            ui().processEvents(250);
            // For example, "home" at 390x844 in dark mode becomes home-390x844-dark.png in that
            // folder.
            ui().grab(QStringLiteral("%1/%2-%3x%4-%5.png").arg(dir, name).arg(size.width()).arg(size.height())
                          .arg(mode == CorvaneTheme::Dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
        // Ends in light mode whatever the theme was before.
        CorvaneTheme::instance()->setThemeMode(CorvaneTheme::Light);
        ui().processEvents(100);
    }

    // Declared before the state, which receives its address, so it is destroyed after it.
    FailingStore store;
    std::unique_ptr<CVAppState> state;
    QList<ChainDataStructPtr> chains;
    pelko::platform::MemoryClipboard clipboard;
    pelko::platform::MemoryBiometricStore biometrics;
    pelko::platform::MemoryFileSaver saver;
    int priceCalls = 0;
    int syncCalls = 0;
    int balanceCalls = 0;
    // When true, the sync hook also sets the current wallet's fiat to EUR, as if the sync had
    // brought a change.
    bool syncChangesFiat = false;
    std::unique_ptr<UiHarness> harness;
};

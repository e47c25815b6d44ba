#pragma once
// The world the acceptance journeys walk in, and the road through its screens.
//
// World: the local backend (the gateway over a fresh database of the test cluster, with the
// project's schema and seed), anvil behind the token-checking proxy for Ethereum, ether on
// Arbitrum and BNB (one node per chain id), and one loopback server for what cannot run here (the
// Bitcoin indexer's balances, the maker's history API, the market data). Everything is named to
// the application through its deployment settings, as `./run` names a local node.
//
// Profiles: one secure store each, the real application state over it (the application's single
// state: many screens read it directly) and the real application mounted through the UI harness
// with the real wallet services; only the platform's file dialogs and clipboard are fakes here
// (the real ones run in the binary journeys).

#include "../test_support.h"
#include "loopback_services.h"
#include "fixture_store.h"
#include "ui_harness.h"

#include "../log_capture.h"

#include "app_state.h"
#include "backend/schema/structs/wallet_struct.h"
#include "backend/supabase/supabase.h"
#include "corvane/nav/router.h"
#include "corvane/shell/app_shell.h"
#include "corvane/toast/toast_overlay_model.h"
#include "corvane/util/corvane_util.h"
#include "custom_code/actions/account_derivation.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/cloud_sync.h"
#include "custom_code/actions/init_chains_and_providers.h"
#include "custom_code/actions/market_prices.h"
#include "custom_code/actions/wallet_keystore.h"
#include "custom_code/actions/wallet_list.h"
#include "managers/app_helpers.h"
#include "pages/history/history_services.h"
#include "pages/home/home_services.h"
#include "pages/load/state_load_services.h"
#include "pages/contacts/contact_flows.h"
#include "pages/sync/sync_flows.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/receive/receive_model.h"
#include "pages/send/send_services.h"
#include "pages/send/desktop/send_desktop_services.h"
#include "pages/send/entry/send_entry_services.h"
#include "pages/swap/swap_services.h"
#include "pages/swap/desktop/swap_desktop_services.h"
#include "pages/wallets/entry/wallet_entry.h"
#include "pages/wallets/wallet_screens_services.h"
#include "platform/clipboard.h"
#include "platform/deployment.h"
#include "platform/fakes/fake_file_picker.h"
#include "platform/fakes/memory_file_saver.h"

#include "evm_test_support.h"
#include "gateway.h"
#include "jwt.h"
#include "pg_test_support.h"

#include <chainlib/chains/evm/evm_types.h>

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace acceptance {

struct Layout
{
    const char *name;
    int width;
    int height;
    const char *home;
    const char *history;
};
inline const Layout kDesktop{"desktop", 1280, 800, "HomeDesktop", "TransactionsDesktop"};
inline const Layout kPhone{"phone", 390, 844, "Home", "Transactions"};

inline const QString kPassword = QStringLiteral("Abcdef1!");
inline const QString kExplorer = QStringLiteral("https://etherscan.io/tx/");
// The chains the journeys offer, out of the backend's list: the EVM ones run on anvil, Bitcoin
// (whose address keys the cloud copy) on the loopback indexer.
inline const QList<Chains> kOffered{Chains::Ethereum, Chains::ArbitrumEth, Chains::Binance, Chains::Bitcoin};

// Runs the event loop until the task ends; rethrows its error.
template<typename T>
T run(QCoro::Task<T> task, int ms = 60000)
{
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> out;
    std::exception_ptr error;
    bool done = false;
    [](QCoro::Task<T> t, auto *out, std::exception_ptr *error, bool *done) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await t;
                out->emplace(true);
            } else {
                out->emplace(co_await t);
            }
        } catch (...) {
            *error = std::current_exception();
        }
        *done = true;
    }(std::move(task), &out, &error, &done);
    if (!pelko::test::waitUntil([&] { return done; }, ms))
        throw std::runtime_error("task did not finish in time");
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*out);
}

inline chainlib::evm::U256 weiOf(const chainlib::test::AnvilNode &node, const QString &address)
{
    return chainlib::evm::fromQuantity(node.rpc("eth_getBalance", {address.toStdString(), "latest"}).get<std::string>());
}

// The local backend: the gateway over a fresh copy of the seeded database.
class LocalBackend
{
public:
    LocalBackend()
    {
        pelko::gateway::Options o;
        o.conninfo = "host=" + pelko::pgtest::socketDir() + " dbname=" + m_db.name() + " user=authenticator";
        o.jwtSecret = kSecret;
        m_gateway = std::make_unique<pelko::gateway::Gateway>(o);
        m_port = m_gateway->startInBackground(0);
        anonKey = QString::fromStdString(pelko::gateway::signJwt({{"role", "anon"}}, kSecret));
    }
    ~LocalBackend() { stop(); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    // The backend goes away: its port refuses every connection from now on.
    void stop()
    {
        if (m_gateway)
            m_gateway->stop();
        m_gateway.reset();
    }
    // One value of the wallet's cloud row, read beside the gateway; empty when there is no row.
    std::string cloudCopy(const QString &walletId)
    {
        const auto r = m_admin.exec("select data || iv || tag from wallet_configs where id = $1", {walletId.toStdString()});
        return r.ok && !r.rows.empty() ? r.at(0, 0).value_or("") : std::string();
    }
    // The wallet's cloud row as sealed columns; empty ones when there is no row.
    pelko::services::SealedCopy sealedCopy(const QString &walletId)
    {
        const auto r = m_admin.exec("select data, iv, tag from wallet_configs where id = $1", {walletId.toStdString()});
        if (!r.ok || r.rows.empty())
            return {};
        auto column = [&](int i) { return QString::fromStdString(r.at(0, i).value_or("")); };
        return {column(0), column(1), column(2)};
    }
    QString anonKey;

private:
    static constexpr const char *kSecret = "acceptance-journeys-secret-32-chars!";
    pelko::pgtest::TestDatabase m_db;
    pelko::pgtest::Connection m_admin{m_db.conninfo()};
    std::unique_ptr<pelko::gateway::Gateway> m_gateway;
    int m_port = 0;
};

// The deployment a person would write to run the application against this world.
inline pelko::Deployment worldDeployment(const LocalBackend &backend, const std::string &ethRpc,
                                         const std::string &arbRpc, const std::string &bscRpc,
                                         const LoopbackServices &services)
{
    pelko::Deployment d;
    d.set(QStringLiteral("supabaseUrl"), backend.url());
    d.set(QStringLiteral("supabaseAnonKey"), backend.anonKey);
    d.set(QStringLiteral("ethereumRpcUrl"), QString::fromStdString(ethRpc));
    d.set(QStringLiteral("arbitrumRpcUrl"), QString::fromStdString(arbRpc));
    d.set(QStringLiteral("bscRpcUrl"), QString::fromStdString(bscRpc));
    d.set(QStringLiteral("quickNodePrivate"), QString::fromStdString(chainlib::test::testKeys().privateKeyPem));
    d.set(QStringLiteral("bitcoinIndexerUrl"), services.bitcoinIndexerUrl());
    d.set(QStringLiteral("pelkoApiUrl"), services.url());
    d.set(QStringLiteral("pelkoApiToken"), QString::fromLatin1(LoopbackServices::kMakerToken));
    d.set(QStringLiteral("marketDataUrl"), services.url());
    d.set(QStringLiteral("forceOnline"), QStringLiteral("true"));
    return d;
}

// Points the chain library at the deployment's nodes, polling receipts briskly (anvil mines at once).
inline void configureChains(const pelko::Deployment &deployment)
{
    chainlib::ChainSettings s = pelko::services::ChainGateway::settingsFromDeployment(deployment);
    s.values["evm.receiptPollIntervalMs"] = "20";
    pelko::services::ChainGateway::configure(std::move(s));
}

class AcceptanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state = CVAppState::instance();
        corvane::setUrlOpener([this](const QUrl &url) {
            opened << url.toString(QUrl::FullyEncoded);
            return true;
        });
        toastWatch = QObject::connect(ToastOverlayModel::instance(), &ToastOverlayModel::shown, [this](int id) {
            auto *overlay = ToastOverlayModel::instance();
            if (const AlertToast *t = overlay->alertAt(overlay->indexOf(id)))
                toasts << t->title + QStringLiteral(": ") + t->description.value_or(QString());
        });
    }

    void TearDown() override
    {
        closeProfile();
        // Work the application left running (a cloud sync after an import) may still write: it
        // finds a store that lives as long as the process, not the profile's, which the test frees.
        static pelko::platform::MemorySecureStore parked;
        run(state->flushWrites());
        run(state->initializePersistedState(&parked));
        QObject::disconnect(toastWatch);
        corvane::setUrlOpener({});
        pelko::platform::FilePicker::install(nullptr);
        resetServices();
        pelko::services::ChainGateway::configure({});
        expectNoSecretLogged();
    }

    // The world with its backend, nodes and services; the application configured for it.
    void startWorld()
    {
        backend = std::make_unique<LocalBackend>();
        eth = std::make_unique<chainlib::test::EvmNetwork>(1);
        arb = std::make_unique<chainlib::test::EvmNetwork>(42161);
        bsc = std::make_unique<chainlib::test::EvmNetwork>(56);
        deployment = worldDeployment(*backend, eth->proxy.url(), arb->proxy.url(), bsc->proxy.url(), services);
        configureChains(deployment);
        installHostedBackend(QUrl(backend->url()), backend->anonKey);
        // The same client over a network the teardown can end requests on.
        SupaCorvane::initialize(QUrl(backend->url()), backend->anonKey, backendNetwork);
        pelko::services::installMarketData(services.url());
    }

    static void resetServices()
    {
        OnboardingServices::current() = OnboardingServices{};
        HomeServices::current() = HomeServices{};
        WalletEntryServices::current() = WalletEntryServices{};
        WalletScreensServices::current() = WalletScreensServices{};
        SendServices::current() = SendServices{};
        SendDesktopServices::current() = SendDesktopServices{};
        SendEntryServices::current() = SendEntryServices{};
        ReceiveServices::current() = ReceiveServices{};
        HistoryServices::current() = HistoryServices{};
        ContactFlowServices::current() = ContactFlowServices{};
        SyncFlowServices::current() = SyncFlowServices{};
        SwapServices::current() = SwapServices{};
        SwapDesktopServices::current() = SwapDesktopServices{};
    }

    // The real services over the application state, with the fakes of the platform's clipboard and
    // file dialogs; the first synchronisation of a new wallet as the application wires it.
    void installServices()
    {
        resetServices();
        auto &onboarding = OnboardingServices::current();
        onboarding.state = state;
        onboarding.clipboard = &clipboard;
        onboarding.syncWalletConfigs = [](QString phrase) -> QCoro::Task<> {
            using pelko::services::CloudSyncResult;
            const CloudSyncResult result = co_await pelko::services::syncWalletConfigs(
                OnboardingServices::current().appState(), std::move(phrase), false, false, false, false);
            if (result.status == CloudSyncResult::Status::Failed || result.status == CloudSyncResult::Status::OwnerConflict)
                throw std::runtime_error(result.message.toStdString());
        };
        HomeServices::current().state = state;
        HomeServices::current().clipboard = &clipboard;
        WalletScreensServices::current().fileSaver = &saver;
        WalletScreensServices::current().windowWidth = [this] { return ui().window()->width(); };
        SendServices::current().clipboard = &clipboard;
        SendDesktopServices::current().clipboard = &clipboard;
        SendEntryServices::current().clipboard = &clipboard;
        ReceiveServices::current().clipboard = &clipboard;
        ContactFlowServices::current().clipboard = &clipboard;
        SwapServices::current().clipboard = &clipboard;
        pelko::platform::FilePicker::install(&picker);
    }

    // The application state over `store` as a fresh start reads it: nothing of the last profile in
    // memory.
    void enterProfile(pelko::platform::SecureStore *store)
    {
        run(state->flushWrites());
        state->setWallets({});
        state->setCurrentWallet(nullptr);
        state->setIsUnlocked(false);
        state->clearTempPassword();
        state->clearTempMnemonic();
        state->setSelectedChain(nullptr);
        state->setLastTransaction(nullptr);
        state->setPendingRecipient(QString());
        state->setFiatTotal(0);
        state->setScannedQr(nullptr);
        state->setScanInProgress(false);
        state->setIsUpdatingBalances(false);
        state->setIsLoadingTransactions(false);
        state->setIsMac(false);
        state->applyDeployment(deployment);
        run(state->initializePersistedState(store));
    }

    // Starts the application over `store` in the layout: splash, the Load page reading the
    // backend's chains and the stored wallets, then the home.
    void openProfile(pelko::platform::SecureStore *store, const Layout &layout)
    {
        closeProfile();
        this->layout = layout;
        enterProfile(store);
        installServices();
        harness = std::make_unique<UiHarness>();
        harness->settleStepMs = 50;
        auto load = std::make_shared<StateLoadServices>(state);
        harness->services->initChainsAndProvidersFn = [this]() -> QCoro::Task<> {
            co_await pelko::initChainsAndProviders();
            QList<ChainDataStructPtr> offered;
            for (const auto &c : state->supportedChains())
                if (c->id() && offeredChains.contains(*c->id()))
                    offered << c;
            state->setSupportedChains(offered);
        };
        harness->services->hasStoredWalletsFn = [load] { return load->hasStoredWallets(); };
        harness->services->loadWalletsFn = [load]() -> QCoro::Task<> { co_await load->loadWallets(); };
        harness->services->getFiatPriceFn = [load]() -> QCoro::Task<> { co_await load->getFiatPrice(); };
        ASSERT_TRUE(ui().mountApp(layout.width, layout.height));
        shell = std::make_unique<AppShell>(AppShell::Services{});
        shell->start(ui().window());
        ui().advance(1000);
        ASSERT_TRUE(ui().settleUntil([&] { return topRoute() == QLatin1String(layout.home); }, 60000))
            << "the Load page did not reach the home: " << topRoute().toStdString();
        ASSERT_EQ(state->supportedChains().size(), offeredChains.size()) << "the backend's chains were not loaded";
        settle();
    }

    void closeProfile()
    {
        // Screens still open end while their views exist: a flow started from a view (a dialog's
        // pending result) resumes into that view, which must not be gone by then.
        if (harness) {
            endBackendRequests();
            CVRouter::instance()->reset();
            for (int i = 0; i < 5; ++i)
                ui().advance(200);
        }
        shell.reset();
        harness.reset();
        endBackendRequests();
    }

    // Backend requests still waiting end now, so the flows awaiting them (a new wallet's cloud
    // sync, a load the last screen started) finish with the profile instead of never; a flow may
    // issue one more request as it ends, hence the rounds.
    void endBackendRequests()
    {
        for (int round = 0; round < 5; ++round) {
            for (QNetworkReply *reply : backendNetwork->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly))
                if (reply->isRunning())
                    reply->abort();
            QTest::qWait(20);
        }
    }

    // A profile's store, kept until the fixture ends: the application's last writes, which end
    // during the teardown, still reach it.
    template<typename Store = pelko::platform::MemorySecureStore>
    Store &newStore()
    {
        m_stores.push_back(std::make_unique<Store>());
        return static_cast<Store &>(*m_stores.back());
    }

    // --- the road ---

    UiHarness &ui() { return *harness; }
    bool phone() const { return layout.width <= 767; }
    QString topRoute() { return CVRouter::instance()->topRouteName(); }
    bool shown(const QString &objectName) { return ui().find(objectName) != nullptr; }
    QString text(const QString &objectName) { return ui().text(objectName); }
    void settle()
    {
        ui().advance(400);
        ui().processEvents(30);
    }
    bool settleUntil(const std::function<bool()> &pred, int ms = 60000) { return ui().settleUntil(pred, ms); }
    void tap(const QString &objectName)
    {
        ASSERT_TRUE(ui().settleFor(objectName)) << objectName.toStdString();
        ASSERT_TRUE(ui().pointAndClick(objectName)) << objectName.toStdString();
    }
    // Presses the icon button inside a captioned circle (the homes' and pages' action circles).
    void pressCircle(const QString &objectName)
    {
        ASSERT_TRUE(ui().settleFor(objectName)) << objectName.toStdString();
        ASSERT_TRUE(ui().press(QStringLiteral("pinkButton"), ui().find(objectName))) << objectName.toStdString();
        settle();
    }
    void retype(const QString &objectName, const QString &value)
    {
        ASSERT_TRUE(ui().settleFor(objectName)) << objectName.toStdString();
        ASSERT_TRUE(ui().type(objectName, value)) << objectName.toStdString();
        ui().advance(600);
    }
    bool home()
    {
        return settleUntil([&] {
            return topRoute() == QLatin1String(layout.home) && CVRouter::instance()->topKind() == CVRouter::Page;
        });
    }
    void acceptPolicyIfAsked()
    {
        settle();
        if (shown(QStringLiteral("acceptButton"))) {
            tap(QStringLiteral("acceptButton"));
            settle();
        }
    }
    QString current() const { return state->currentWallet() ? state->currentWallet()->alias() : QString(); }

    // A new wallet from the first screen: the desktop pill's wizard, or the phone's password and
    // phrase pages.
    void createWallet(const QString &alias)
    {
        if (phone()) {
            CVRouter::instance()->go(QStringLiteral("/wallets"));
            ASSERT_TRUE(ui().settleFor(QStringLiteral("walletsPage")));
            tap(QStringLiteral("menuCreate"));
            acceptPolicyIfAsked();
            ASSERT_TRUE(settleUntil([&] { return topRoute() == QStringLiteral("SetupPassword"); }));
            retype(QStringLiteral("passwordFieldInput"), kPassword);
            tap(QStringLiteral("continueButton"));
            retype(QStringLiteral("confirmPasswordFieldInput"), kPassword);
            tap(QStringLiteral("continueButton"));
            ASSERT_TRUE(settleUntil([&] { return topRoute() == QStringLiteral("NewMnemonic"); }));
            ASSERT_TRUE(ui().settleFor(QStringLiteral("mnemonicInfoContinue")));
            ui().advance(10000);
            tap(QStringLiteral("mnemonicInfoContinue"));
            settle();
            retype(QStringLiteral("aliasFieldInput"), alias);
            tap(QStringLiteral("continueButton"));
        } else {
            tap(QStringLiteral("connectPill"));
            ASSERT_TRUE(ui().settleFor(QStringLiteral("welcomeView")));
            tap(QStringLiteral("createCard"));
            acceptPolicyIfAsked();
            ASSERT_TRUE(ui().settleFor(QStringLiteral("wizardPasswordFieldInput")));
            retype(QStringLiteral("wizardPasswordFieldInput"), kPassword);
            retype(QStringLiteral("wizardConfirmFieldInput"), kPassword);
            tap(QStringLiteral("wizardPasswordContinue"));
            ASSERT_TRUE(ui().settleFor(QStringLiteral("mnemonicInfoContinue")));
            ui().advance(10000);
            tap(QStringLiteral("mnemonicInfoContinue"));
            retype(QStringLiteral("wizardNewAliasFieldInput"), alias);
            tap(QStringLiteral("wizardPillsContinue"));
            tap(QStringLiteral("wizardTipsContinue"));
        }
        ASSERT_TRUE(settleUntil([&] { return current() == alias; })) << toasts.join(" | ").toStdString();
        ASSERT_TRUE(home());
    }

    // A keystore file from the first screen (the picker hands over `bytes`), opened with its password.
    void restoreKeystore(const QByteArray &bytes, const QString &alias, const QString &password = kPassword)
    {
        if (phone()) {
            CVRouter::instance()->go(QStringLiteral("/wallets"));
            ASSERT_TRUE(ui().settleFor(QStringLiteral("walletsPage")));
            tap(QStringLiteral("menuKeystore"));
        } else {
            tap(QStringLiteral("connectPill"));
            ASSERT_TRUE(ui().settleFor(QStringLiteral("welcomeView")));
            tap(QStringLiteral("keystoreCard"));
        }
        acceptPolicyIfAsked();
        fillKeystoreForm(bytes, alias, password);
        ASSERT_TRUE(settleUntil([&] { return current() == alias; })) << toasts.join(" | ").toStdString();
        ASSERT_TRUE(home());
    }
    void fillKeystoreForm(const QByteArray &bytes, const QString &alias, const QString &password)
    {
        picker.queue(pelko::platform::PickedFile{QStringLiteral("keystore.json"), bytes});
        const auto picks = picker.calls.size();
        tap(QStringLiteral("keystoreFileBox"));
        ASSERT_TRUE(settleUntil([&] { return picker.calls.size() > picks; }));
        retype(QStringLiteral("keystorePasswordFieldInput"), password);
        retype(QStringLiteral("keystoreAliasFieldInput"), alias);
        tap(QStringLiteral("keystoreValidateButton"));
    }

    // Wallets stored on the profile as the wallet services store them (alias, phrase), the first
    // current; the caller restarts the application to find them.
    void storeWallets(const QList<QPair<QString, QString>> &wallets)
    {
        for (const auto &[alias, phrase] : wallets) {
            const auto accounts = run(pelko::services::importWalletFromMnemonic(state, phrase));
            auto wallet = std::make_shared<WalletStruct>();
            wallet->setAlias(alias).setAccounts(accounts).setCloudSynchronized(false);
            run(pelko::services::addWallet(state, wallet, kPassword, phrase));
        }
        state->setHasSetupWallet(true);
        state->setHasAcceptedPrivacyPolicy(true);
        state->setCurrentWalletIndex(0);
        run(state->flushWrites());
    }

    // Answers the password question on top: the confirmation or the unlock sheet.
    void answerPassword(const QString &password)
    {
        ASSERT_TRUE(settleUntil([&] {
            return shown(QStringLiteral("confirmPasswordFieldInput")) || shown(QStringLiteral("unlockPasswordFieldInput"));
        }));
        if (shown(QStringLiteral("confirmPasswordFieldInput"))) {
            retype(QStringLiteral("confirmPasswordFieldInput"), password);
            ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("confirmButton")); }));
            tap(QStringLiteral("confirmButton"));
        } else {
            retype(QStringLiteral("unlockPasswordFieldInput"), password);
            tap(QStringLiteral("unlockButton"));
        }
    }

    // The locked home's way to the unlock sheet: the desktop pill or the phone's unlock pill.
    void unlock()
    {
        if (phone())
            tap(QStringLiteral("homeUnlockPill"));
        else
            tap(QStringLiteral("connectPill"));
        answerPassword(kPassword);
        ASSERT_TRUE(settleUntil([&] { return state->isUnlocked(); })) << toasts.join(" | ").toStdString();
        ASSERT_TRUE(home());
    }

    void openWalletList()
    {
        tap(QStringLiteral("currentWalletChevron"));
        ASSERT_TRUE(ui().settleFor(phone() ? QStringLiteral("walletsSheet") : QStringLiteral("walletListView")));
        settle();
    }
    void openWalletMenu()
    {
        if (!(phone() && shown(QStringLiteral("walletsSheet"))))
            openWalletList();
        tap(phone() ? QStringLiteral("currentWalletMore") : QStringLiteral("walletRowMore_%1").arg(state->currentWalletIndex()));
        ASSERT_TRUE(ui().settleFor(QStringLiteral("walletActions")));
    }

    // --- the stores ---

    AccountStructPtr account(Chains chain) const
    {
        for (const auto &a : state->currentWallet()->accounts())
            if (a->chain() == chain)
                return a;
        return nullptr;
    }
    // The current wallet's fiat currency changed in memory (its settings record replaced, as an
    // absent one reads as a fresh default).
    void setFiat(Fiats fiat)
    {
        auto settings = std::make_shared<ConfigDataStruct>(*state->currentWallet()->settings());
        settings->setDefaultFiat(fiat);
        state->currentWallet()->setSettings(settings);
    }
    // The wallets as the store holds them, read afresh.
    QList<WalletStructPtr> stored()
    {
        run(state->flushWrites());
        return run(pelko::getWallets(state));
    }
    // The balance the store holds for the first wallet's account on `chain`; -1 when there is none.
    double storedBalance(Chains chain)
    {
        const auto wallets = stored(); // held: the accounts below belong to it
        if (!wallets.isEmpty())
            for (const auto &a : wallets.at(0)->accounts())
                if (a->chain() == chain)
                    return a->balance();
        return -1;
    }
    QString phraseOf(const QString &password = kPassword)
    {
        const auto phrase = run(pelko::services::getMnemonicFromKeystore(state, password));
        return phrase.value_or(QString());
    }
    // Every text that must never reach a log: the phrase, the password, the chains' private keys.
    void watchSecretsOf(const QString &phrase)
    {
        secrets << phrase << kPassword;
        for (const auto &c : state->supportedChains()) {
            auto prep = pelko::services::ChainGateway::prepare(*state, *c);
            const std::string key = prep.build()->initMnemonic(phrase.toStdString());
            secrets << QString::fromStdString(key);
        }
        secrets << phrase.section(QLatin1Char(' '), 0, 5); // half of it is still a leak
    }
    // The last lines logged, for a failure's message.
    std::string recentLog(int n = 15) const
    {
        return log.lines().mid(std::max(0, int(log.lines().size()) - n)).join(QStringLiteral("\n")).toStdString();
    }
    void expectNoSecretLogged()
    {
        for (const QString &line : log.lines())
            for (const QString &secret : secrets)
                EXPECT_FALSE(!secret.isEmpty() && line.contains(secret, Qt::CaseInsensitive))
                    << "a secret reached the log: " << line.left(40).toStdString() << "...";
    }

    std::vector<std::unique_ptr<pelko::platform::SecureStore>> m_stores;
    std::shared_ptr<QNetworkAccessManager> backendNetwork = std::make_shared<QNetworkAccessManager>();
    LogCapture log;
    QStringList secrets;
    CVAppState *state = nullptr;
    std::unique_ptr<LocalBackend> backend;
    std::unique_ptr<chainlib::test::EvmNetwork> eth, arb, bsc;
    LoopbackServices services;
    pelko::Deployment deployment;
    Layout layout = kDesktop;
    pelko::platform::MemoryClipboard clipboard;
    pelko::platform::MemoryFileSaver saver;
    pelko::platform::FakeFilePicker picker;
    std::unique_ptr<UiHarness> harness;
    std::unique_ptr<AppShell> shell;
    QStringList opened;
    QStringList toasts;
    QMetaObject::Connection toastWatch;

    // --- sends from a coin, and the chains a journey offers ---

    // The chains the Load page keeps out of the backend's list; a journey may offer more (the
    // swap's tokens where their contracts are on the node).
    QList<Chains> offeredChains = kOffered;

    // The profile with `wallets` stored and the application restarted over it in the layout, locked.
    void openStored(pelko::platform::SecureStore *store, const QList<QPair<QString, QString>> &wallets,
                    const Layout &layout)
    {
        ASSERT_NO_FATAL_FAILURE(openProfile(store, layout));
        storeWallets(wallets);
        ASSERT_NO_FATAL_FAILURE(openProfile(store, layout));
        ASSERT_EQ(state->wallets().size(), wallets.size());
    }

    // From the home: the coin's details, its send circle, the layout's amount and recipient entry,
    // then the password; ends on the confirmation with the fee quoted.
    void startSend(Chains chain, const QString &amount, const QString &to)
    {
        ASSERT_TRUE(home());
        tap(QStringLiteral("homeRow_") + enumName(chain));
        pressCircle(QStringLiteral("coinSend"));
        if (phone()) {
            retype(QStringLiteral("amountField"), amount);
            ASSERT_TRUE(settleUntil([&] { return ui().actionEnabled(QStringLiteral("amountContinue")); }));
            tap(QStringLiteral("amountContinue"));
            retype(QStringLiteral("addressField"), to);
            ASSERT_TRUE(settleUntil([&] { return ui().actionEnabled(QStringLiteral("recipientContinue")); }));
            tap(QStringLiteral("recipientContinue"));
        } else {
            retype(QStringLiteral("sendAmountField"), amount);
            retype(QStringLiteral("sendAddressField"), to);
            ASSERT_TRUE(settleUntil([&] { return ui().actionEnabled(QStringLiteral("sendContinue")); }));
            tap(QStringLiteral("sendContinue"));
        }
        ASSERT_NO_FATAL_FAILURE(answerPassword(kPassword));
        ASSERT_TRUE(settleUntil([&] { return ui().actionEnabled(QStringLiteral("transactionConfirm")); }))
            << toasts.join(" | ").toStdString();
    }
};

} // namespace acceptance

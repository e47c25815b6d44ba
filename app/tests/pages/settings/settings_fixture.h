#pragma once
// The settings screens through the real application over the wallet screens' fixture (memory
// stores, fixture chains, a real wallet built from a phrase), with the cloud copy on the local
// gateway over the test PostgreSQL cluster when a test starts it.

#include "../wallets/wallets_fixture.h"

#include "backend/supabase/supabase.h"
#include "custom_code/actions/cloud_sync.h"
#include "gateway.h"
#include "jwt.h"
#include "pages/contacts/contact_flows.h"
#include "pages/sync/sync_flows.h"
#include "pages/home/home_services.h"
#include "corvane/shell/user_input.h"
#include "pages/settings/settings_model.h"
#include "pages/settings/settings_services.h"
#include "pages/wallets/unlock_bottom_sheet_model.h"
#include "pg_test_support.h"

#include <mutex>

class SettingsTest : public WalletsTest
{
protected:
    void SetUp() override
    {
        WalletsTest::SetUp();
        for (auto &chain : chains)
            chain->setAbbreviation(chain->id() == Chains::Bitcoin    ? QStringLiteral("BTC")
                                   : chain->id() == Chains::Ethereum ? QStringLiteral("ETH")
                                                                     : QStringLiteral("SOL"));
        state->setSupportedChains(chains);
        pointServicesAtState();
    }

    void TearDown() override
    {
        WalletsTest::TearDown();
        SettingsServices::current() = SettingsServices{};
        ContactFlowServices::current() = ContactFlowServices{};
        SyncFlowServices::current() = SyncFlowServices{};
        client.reset();
        QCoreApplication::processEvents();
        if (gateway)
            gateway->stop();
    }

    // The settings and contact flows work on the fixture's state (again after a restart).
    void pointServicesAtState()
    {
        auto &settings = SettingsServices::current();
        settings.state = state.get();
        settings.backend = client.get();
        settings.versionNumber = [] { return QStringLiteral("1.4.2"); };
        settings.windowWidth = [this] { return harness && ui().window() ? ui().window()->width() : 390; };
        auto &sync = SyncFlowServices::current();
        sync.state = state.get();
        sync.backend = client.get();
    }

    // A wallet of phrase A, current and unlocked, synchronising its cloud copy.
    void addSyncedWallet()
    {
        addWallet(QStringLiteral("Main"), kPasswordA, kPhraseA);
        state->currentWallet()->setCloudSynchronized(true);
        runTask(pelko::services::setWallets(state.get(), state->wallets()));
    }

    void mountPage(const QString &route, int width, int height = 844)
    {
        ASSERT_TRUE(ui().mountRoute(route, width, height));
        WalletScreensServices::current().windowWidth = [this] { return ui().window()->width(); };
        ASSERT_TRUE(settleFor(route == u"DeleteData" ? QStringLiteral("deleteDataPage") : QStringLiteral("settingsHub")));
    }

    // Opens the unlock sheet and unlocks with the wallet's password, as a user does.
    void unlock()
    {
        bool unlocked = false;
        // A named request: GCC 12 can destroy a braced temporary in a co_await expression twice,
        // which released the request's shared answer while the sheet still held it.
        corvane::async::runDetached([](bool *out) -> QCoro::Task<> {
            UnlockRequest request;
            *out = co_await UnlockBottomSheetModel::open(std::move(request));
        }(&unlocked), corvane::async::logErrorSink({}));
        ASSERT_TRUE(settleFor(QStringLiteral("unlockPasswordFieldInput")));
        retype(QStringLiteral("unlockPasswordFieldInput"), kPasswordA);
        ui().advance(250);
        ASSERT_TRUE(ui().click(QStringLiteral("unlockButton")));
        ASSERT_TRUE(settleUntil([&] { return unlocked; }));
    }

    // With PELKO_SETTINGS_SHOTS set to a folder: pictures of the window in both themes at its size.
    void settingsShot(const QString &name) { ui().shots("PELKO_SETTINGS_SHOTS", name, 250); }

    // Scrolls the hub until the row is in the window.
    bool scrollTo(const QString &objectName)
    {
        QQuickItem *item = ui().find(objectName);
        QQuickItem *scroller = ui().find(QStringLiteral("settingsScroll"));
        if (!item || !scroller)
            return false;
        auto *content = scroller->property("contentItem").value<QQuickItem *>();
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal room = scroller->property("contentHeight").toReal() - scroller->height();
        scroller->setProperty("contentY", qBound(0.0, top - 100, qMax(0.0, room)));
        ui().processEvents();
        return true;
    }
    // Scrolls the hub until the row is in the window, then taps it as a user does.
    bool tapRow(const QString &objectName) { return scrollTo(objectName) && ui().click(objectName); }

    SettingsComponentModel *hub()
    {
        QQuickItem *view = ui().find(QStringLiteral("settingsHub"));
        return view ? qobject_cast<SettingsComponentModel *>(view->property("hub").value<QObject *>()) : nullptr;
    }
    // The entries the hub shows once the search field's debounce has run.
    QStringList search(const QString &query)
    {
        EXPECT_TRUE(ui().type(QStringLiteral("searchField"), query));
        ui().advance(150);
        return hub()->shownEntries(ui().window()->width());
    }

    // The local gateway over a fresh database of the test cluster; its served calls are recorded.
    void startBackend()
    {
        db = std::make_unique<pelko::pgtest::TestDatabase>();
        admin = std::make_unique<pelko::pgtest::Connection>(db->conninfo());
        pelko::gateway::Options o;
        o.conninfo = "host=" + pelko::pgtest::socketDir() + " dbname=" + db->name() + " user=authenticator";
        o.jwtSecret = kSecret;
        o.log = [this](const std::string &line) {
            // "POST /rest/v1/rpc/name 200 ..." -> "name 200"
            const QStringList parts = QString::fromStdString(line).split(u' ');
            std::lock_guard lock(callsMutex);
            if (parts.size() >= 3)
                calls.append(parts[1].section(u'/', -1) + u' ' + parts[2]);
        };
        gateway = std::make_unique<pelko::gateway::Gateway>(o);
        port = gateway->startInBackground(0);
        connectClient(port);
    }
    void connectClient(int toPort)
    {
        const QString anonKey = QString::fromStdString(pelko::gateway::signJwt({{"role", "anon"}}, kSecret));
        client = std::make_shared<SupabaseClient>(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(toPort)), anonKey);
        pointServicesAtState();
    }
    QStringList takeCalls()
    {
        // The gateway logs after answering; let its last line arrive.
        QCoreApplication::processEvents();
        std::lock_guard lock(callsMutex);
        return std::exchange(calls, {});
    }
    pelko::services::CloudSyncResult syncNow(bool disableConfigs = false, bool disableContacts = false)
    {
        return runTask(pelko::services::syncWalletConfigs(state.get(), kPhraseA, false, disableConfigs, disableContacts,
                                                          false, client.get()));
    }
    // The stored wallet's three sync flags, unset ones as true.
    QString storedFlags()
    {
        const auto wallets = runTask(pelko::getWallets(state.get()));
        if (wallets.isEmpty())
            return QStringLiteral("<none>");
        const auto &w = wallets.first();
        return QStringLiteral("cloud %1 contacts %2 configs %3")
            .arg(w->cloudSynchronized())
            .arg(w->syncContacts())
            .arg(w->syncConfigs());
    }
    QString memoryFlags()
    {
        const auto &w = state->currentWallet();
        return QStringLiteral("cloud %1 contacts %2 configs %3")
            .arg(w->cloudSynchronized())
            .arg(w->syncContacts())
            .arg(w->syncConfigs());
    }

    static inline const std::string kSecret = "settings-test-secret-32-characters!";
    std::unique_ptr<pelko::pgtest::TestDatabase> db;
    std::unique_ptr<pelko::pgtest::Connection> admin;
    std::unique_ptr<pelko::gateway::Gateway> gateway;
    std::shared_ptr<SupabaseClient> client;
    int port = 0;
    std::mutex callsMutex;
    QStringList calls;
};

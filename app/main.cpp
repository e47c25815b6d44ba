#include "app_startup.h"
#include "app_state.h"
#include "backend/api_requests/api_manager.h"
#include "corvane/async/detached.h"
#include "corvane/media/camera_capture.h"
#include "corvane/nav/router.h"
#include "corvane/shell/app_shell.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/scene_graph.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/overlay_toast_service.h"
#include "corvane/util/corvane_util.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/cloud_sync.h"
#include "custom_code/actions/init_chains_and_providers.h"
#include "custom_code/actions/market_prices.h"
#include "custom_code/actions/password_records.h"
#include "managers/app_helpers.h"
#include "pages/load/start_refusal.h"
#include "pages/load/state_load_services.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/send/close_prompt.h"
#include "pages/send/held_way_forward.h"
#include "pages/wallets/entry/wallet_entry.h"
#include "pages/wallets/wallet_screens_services.h"
#include "payments/held_at_start.h"
#include "platform/file_picker.h"
#include "platform/file_saver.h"
#include "platform/share_sheet.h"
#include "platform/store_lock.h"

#include <QDebug>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

Q_IMPORT_QML_PLUGIN(PelkoPlugin)

namespace {
QCoro::Task<> done()
{
    co_return;
}

// glibc gives each thread that allocates an arena of its own, up to eight per core, and each keeps
// what it once held: after an unlock the loader, render, network and worker threads held 11 to
// 15 MB that way. Two arenas serve this application's few busy threads. A bound the user sets
// (MALLOC_ARENA_MAX, or the glibc.malloc.arena_max tunable) stands.
void boundMallocArenas()
{
#if defined(__GLIBC__)
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    if (std::getenv("MALLOC_ARENA_MAX") || (tunables && std::strstr(tunables, "arena_max")))
        return;
    mallopt(M_ARENA_MAX, 2);
#endif
}

// The synchronisation of a wallet just built or unlocked; a failure reaches the building dialog or
// the unlock sheet, which shows it and keeps the wallet.
QCoro::Task<> syncNewWallet(QString phrase)
{
    return pelko::services::syncWalletConfigsOrThrow(OnboardingServices::current().appState(), std::move(phrase));
}
} // namespace

int main(int argc, char *argv[])
{
    boundMallocArenas(); // before any thread starts
    QGuiApplication app(argc, argv);
    // Before any window: the start can be refused with one.
    corvane::applySceneGraphChoice();
    QGuiApplication::setApplicationName(QStringLiteral("Pelko App"));
    QGuiApplication::setOrganizationName(QStringLiteral("Pelko"));
    QGuiApplication::setApplicationVersion(QStringLiteral(PELKO_VERSION));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // One optional argument, a page address (`pelko /businessPage`): the application opens at that
    // page, as a link to it would.
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() > 1 || (arguments.size() == 1 && !arguments.first().startsWith(QLatin1Char('/')))) {
        std::fprintf(stderr, "Usage: pelko [PAGE_ADDRESS]\nA page address starts with '/', for example: pelko /businessPage\n");
        return 2;
    }
    const QString startAddress = arguments.value(0);
    if (const QString path = QUrl(startAddress).path().mid(1); !path.isEmpty() && !findRouteByPath(path))
        std::fprintf(stderr, "No page has the address %s; the application opens at its first page\n", qPrintable(startAddress));
    CorvaneTheme::loadFonts();

    pelko::Deployment deployment = pelko::Deployment::loadDefault();
    pelko::AppServices services = pelko::AppServices::createDefault(deployment);
    pelko::services::ChainGateway::configure(pelko::services::ChainGateway::settingsFromDeployment(deployment));
    pelko::services::installMarketData(deployment.marketDataUrl());
    pelko::platform::Preferences *prefs = services.preferences.get();
    // The theme is read before the window exists (see loadMainWindow), not as a start-up step.
    const CorvaneTheme::Store themeStore{[prefs](const QString &key) { return prefs->getBool(key); },
                                         [prefs](const QString &key, bool v) { prefs->setBool(key, v); },
                                         [prefs](const QString &key) { prefs->remove(key); }};
    // One application per store, taken before anything is read or written: a second one would
    // rewrite the store and the wallet list from its own copy and drop what the first one saved.
    pelko::platform::StoreLock storeLock(pelko::platform::StoreLock::pathFor(deployment.secureStoreFile()));
    if (const auto lock = storeLock.acquire(); lock != pelko::platform::StoreLock::Result::Held)
        return refuseStart(storeLock, lock == pelko::platform::StoreLock::Result::HeldElsewhere, themeStore);
    // Every change is written as a new file beside the old and renamed over it: in a folder that
    // takes no new file, each one would fail after a start that looked sound.
    if (const auto cause = pelko::platform::cannotWriteIn(storeLock.folder()))
        return refuseStartInFolder(storeLock.folder(), *cause, themeStore);
    qInfo().noquote() << "Store lock held:" << storeLock.path();
    pelko::AppStartup::Steps steps;
    steps.initBackend = [url = QUrl(deployment.supabaseUrl()), key = deployment.supabaseAnonKey()]() -> QCoro::Task<> {
        installHostedBackend(url, key);
        return done();
    };
    // Reversible password records from earlier versions become hash records before any screen.
    steps.upgradeStoredRecords = []() -> QCoro::Task<> {
        co_await pelko::services::upgradeLegacyPasswordRecords(CVAppState::instance());
    };
    pelko::AppContext context(std::move(deployment), std::move(services), std::move(steps));
    CVAppState *state = CVAppState::instance();

    static OverlayToastService toasts;
    pelko::ToastService::install(&toasts);
    // Held payments are looked up and listed once loaded, before anything posts them again.
    pelko::services::watchHeldPaymentsAtStart(state);
    // What the application cannot settle is offered its way forward on the screens.
    heldwayforward::install();
    pelko::setCurrentLocationProvider([] { return QUrl(CVRouter::instance()->currentAddress()); });
    // The onboarding screens' facilities. The price refresh goes through the wallet-service hooks.
    OnboardingServices::current().syncWalletConfigs = syncNewWallet;
    OnboardingServices::current().clipboard = context.services().clipboard.get();
    OnboardingServices::current().biometricStore = context.services().biometricStore.get();
    OnboardingServices::current().applyDeployment(context.deployment());
    // The other wallets' logos of the wallet menus: loaded only when the deployment names a host.
    WalletEntryServices::current().walletLogoBaseUrl = context.deployment().value(QStringLiteral("walletLogoBaseUrl"));
    auto load = std::make_shared<StateLoadServices>(state);
    LoadModel::setServices(load);

    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("appStartup"), context.startup());
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    pelko::platform::DialogFilePicker filePicker(&engine);
    filePicker.setCamera(takeCameraPicture);
    pelko::platform::FilePicker::install(&filePicker);
    // The keystore export's save dialog.
    pelko::platform::DialogFileSaver fileSaver(&engine);
    WalletScreensServices::current().fileSaver = &fileSaver;
    // Share: this platform's own panel, whose Copy uses the application clipboard.
    pelko::platform::PanelShareSheet shareSheet(&engine, context.services().clipboard.get());
    pelko::platform::ShareSheet::install(&shareSheet);
    QQuickWindow *window = loadMainWindow(engine, themeStore);
    if (!window)
        return 1;
    load->window = window;
    // Closing while a payment is being sent asks first.
    ClosePrompt::install(window);
    // The page the Load page most likely routes to is compiled and linked on the QML loader's
    // thread while the splash shows, so that routing to it only has to create it.
    QQmlComponent firstPage(&engine, cvQmlUrl(corvane::isWide(window->width()) ? QStringLiteral("pages/home/HomeDesktopWidget.qml")
                                                                                : QStringLiteral("pages/home/HomeWidget.qml")),
                            QQmlComponent::Asynchronous);

    // The shell starts once the persisted state is loaded; until then the splash shows, and a
    // store that cannot be read shows its error with a retry.
    AppShell shell(AppShell::Services{
        [&context] { context.startShellServices(); },
        [] { pelko::idleDetector()->startIdleTimer(); },
        {}});
    QObject::connect(
        context.startup(), &pelko::AppStartup::ready, &shell,
        [&shell, window, startAddress] {
            startHostedChainsAndProviders();
            // Over the root page, which the Load page replaces once loading ends; not before the
            // stores are read, so a start-up error is never hidden under it.
            if (!startAddress.isEmpty())
                CVRouter::instance()->go(startAddress);
            shell.start(window);
        },
        Qt::SingleShotConnection);
    // Requests still in flight at quit end as failures, so their callers finish instead of waiting.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { ApiManager::instance().abortAll(); });
    corvane::async::runDetached(context.startup()->run(),
                                corvane::async::logErrorSink(QStringLiteral("Start-up failed: ")));
    return app.exec();
}

#pragma once
// The real application binary on a virtual X display, driven from outside with real input events
// (xdotool), beside the same screens run in step inside this process (the UI harness, offscreen,
// the same size, the same stores, the same real dialogs): before each press the binary's screen
// around the target must look as the harness draws it, so every step waits for the screen it
// needs instead of for a fixed time. A journey derives from BinaryJourney and walks its steps
// with tap(), typeInto() and nameInFileDialog(). Every process it starts ends with the test
// process, even one killed by a time-out.

#include "../pages/wallets/wallets_fixture.h"
#include "../test_support.h"
#include "offline_services.h"

#include "app_startup.h"
#include "app_state.h"
#include "corvane/async/detached.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/shell/app_shell.h"
#include "custom_code/actions/account_derivation.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/wallet_list.h"
#include "pages/home/home_services.h"
#include "pages/load/state_load_services.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/wallets/entry/wallet_entry.h"
#include "pages/wallets/wallet_screens_services.h"
#include "platform/clipboard.h"
#include "platform/deployment.h"
#include "platform/fakes/memory_secure_store.h"
#include "platform/file_picker.h"
#include "platform/file_saver.h"
#include "platform/file_secure_store.h"
#include "platform/preferences.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QMap>

#include <functional>
#include <optional>

namespace binaryjourney {

inline const QString kPassword = QStringLiteral("Abcdef1!");
inline const QString kPhrase = QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
inline const QString kImportedAlias = QStringLiteral("Restored");

// The child ends when this process ends, however it ends (a crash, a time-out's kill): a failed
// journey left its application and its Xvfb running without anyone to end them.
inline void endWithThisProcess(QProcess &p)
{
    const pid_t parent = ::getpid();
    p.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) // the parent ended before the line above
            ::_exit(1);
    });
}

// Asks a child process to end, and ends it when it does not.
inline void endProcess(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(5000))
        p.kill();
    p.waitForFinished(2000);
}

// Xvfb with its screen kept in a file (XWD), on the first free display from :90.
class VirtualDisplay
{
public:
    ~VirtualDisplay() { stop(); }

    bool start(const QString &fbDir, QSize size)
    {
        m_fbFile = fbDir + QStringLiteral("/Xvfb_screen0");
        for (int n = 90 + int(QCoreApplication::applicationPid() % 50); n < 200; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            m_xvfb.setProgram(QStringLiteral("Xvfb"));
            m_xvfb.setArguments({QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                                 QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()), QStringLiteral("-fbdir"), fbDir,
                                 QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            m_xvfb.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            endWithThisProcess(m_xvfb);
            m_xvfb.start();
            if (!m_xvfb.waitForStarted(5000))
                return false;
            for (int polls = 0; m_xvfb.state() == QProcess::Running && polls < 200; ++polls) {
                if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) && QFile::exists(m_fbFile)) {
                    m_name = QStringLiteral(":%1").arg(n);
                    return true;
                }
                m_xvfb.waitForFinished(50);
            }
            stop(); // that number was taken meanwhile: try the next
        }
        return false;
    }
    void stop() { endProcess(m_xvfb); }
    QString name() const { return m_name; }

    // The screen as it is now.
    QImage grab() const
    {
        QFile f(m_fbFile);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray data = f.readAll();
        if (data.size() < 100)
            return {};
        const auto field = [&](int i) { return qFromBigEndian<quint32>(data.constData() + 4 * i); };
        const quint32 headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7),
                      bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
        const qsizetype offset = qsizetype(headerSize) + qsizetype(colours) * 12;
        if (bitsPerPixel != 32 || offset + qsizetype(bytesPerLine) * height > data.size())
            return {};
        QImage image(reinterpret_cast<const uchar *>(data.constData() + offset), int(width), int(height),
                     int(bytesPerLine), QImage::Format_RGB32);
        image = image.copy();
        if (byteOrder != 0) // most significant byte first: xRGB read backwards
            image = image.rgbSwapped();
        return image;
    }

private:
    QProcess m_xvfb;
    QString m_fbFile;
    QString m_name;
};

// Whether two pictures of the same size show the same: at most `allowed` pixels differ by more
// than a shade (both sides draw with the software renderer and the same fonts).
inline bool sameLook(const QImage &a, const QImage &b, int allowed, int *differing)
{
    *differing = -1;
    if (a.size() != b.size() || a.isNull())
        return false;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            if (std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col]))
                    + std::abs(qBlue(p[col]) - qBlue(q[col])) > 90)
                ++count;
    }
    *differing = count;
    return count <= allowed;
}

class BinaryJourney : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/install-deps brings both)";
        ASSERT_TRUE(dir.isValid());
        // The binary and the harness each have a home of their own, alike: the file dialogs start
        // in it (or in its Documents folder) and list the same files on both sides, and each
        // side's files stay its own.
        home = dir.filePath(QStringLiteral("b/home"));
        harnessHome = dir.filePath(QStringLiteral("h/home"));
        out = dir.filePath(QStringLiteral("out"));
        for (const QString &h : {home, harnessHome})
            ASSERT_TRUE(QDir().mkpath(withDocuments ? h + QStringLiteral("/Documents") : h));
        ASSERT_TRUE(QDir().mkpath(out));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("fb"))));
        // Each side's every per-user folder in its own home, the runtime one too: nothing an earlier
        // run or another journey left (the runtime folder was /tmp/runtime-root, shared by every run)
        // reaches this one.
        for (const QString &h : {home, harnessHome})
            ASSERT_TRUE(ownFolders(h));
        const auto harnessFolders = folderEnvironment(harnessHome);
        for (auto it = harnessFolders.cbegin(); it != harnessFolders.cend(); ++it) {
            const char *name = it.key().constData();
            m_oldEnv.insert(it.key(), qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
            qputenv(name, it.value().toLocal8Bit());
        }
        qunsetenv("XDG_DOCUMENTS_DIR");

        const pelko::Deployment defaults;
        pelko::services::ChainGateway::configure(pelko::services::ChainGateway::settingsFromDeployment(defaults));
        ASSERT_NO_FATAL_FAILURE(seedStores());
    }

    void TearDown() override
    {
        endProcess(app);
        display.stop();
        shell.reset();
        harness.reset();
        pelko::platform::FilePicker::install(nullptr);
        OnboardingServices::current() = OnboardingServices{};
        HomeServices::current() = HomeServices{};
        WalletEntryServices::current() = WalletEntryServices{};
        WalletScreensServices::current() = WalletScreensServices{};
        pelko::services::ChainGateway::configure({});
        for (auto it = m_oldEnv.cbegin(); it != m_oldEnv.cend(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
        if (HasFailure()) {
            dir.setAutoRemove(false);
            std::cerr << "Pictures and stores of the failed journey: " << dir.path().toStdString() << "\n";
        }
    }

    // HOME and the per-user folders under `h`: configuration, data, cache, state and runtime.
    static QMap<QByteArray, QString> folderEnvironment(const QString &h)
    {
        return {{"HOME", h},
                {"XDG_CONFIG_HOME", h + QStringLiteral("/.config")},
                {"XDG_DATA_HOME", h + QStringLiteral("/.local/share")},
                {"XDG_CACHE_HOME", h + QStringLiteral("/.cache")},
                {"XDG_STATE_HOME", h + QStringLiteral("/.local/state")},
                {"XDG_RUNTIME_DIR", h + QStringLiteral("/.run")}};
    }
    // Makes them; the runtime folder only its owner may enter, as the standard asks.
    static bool ownFolders(const QString &h)
    {
        const auto folders = folderEnvironment(h);
        for (const QString &folder : folders)
            if (!QDir().mkpath(folder))
                return false;
        return QFile::setPermissions(folders.value("XDG_RUNTIME_DIR"),
                                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // Deployment settings of the binary beyond its stores (a journey adds its services' hosts).
    virtual QJsonObject extraDeployment() const { return {}; }

    // One wallet, locked, in the file store the binary reads; the harness starts from a copy.
    void seedStores()
    {
        storeFile = dir.filePath(QStringLiteral("secure-store.json"));
        pelko::platform::FileSecureStore file(storeFile);
        CVAppState seed;
        seed.applyDeployment(pelko::Deployment{});
        runTask(seed.initializePersistedState(&file));
        seed.setSupportedChains({fixtureChain("bitcoin", Chains::Bitcoin), fixtureChain("ethereum", Chains::Ethereum)});
        const auto accounts = runTask(pelko::services::importWalletFromMnemonic(&seed, kPhrase));
        auto wallet = std::make_shared<WalletStruct>();
        wallet->setAlias(QStringLiteral("Main")).setAccounts(accounts).setCloudSynchronized(false);
        runTask(pelko::services::addWallet(&seed, wallet, kPassword, kPhrase));
        seed.setHasSetupWallet(true);
        seed.setHasAcceptedPrivacyPolicy(true);
        runTask(seed.flushWrites());
        keystore = wallet->keystore();
        ASSERT_FALSE(keystore.isEmpty());
        const QJsonObject entries = readJson(storeFile).object();
        ASSERT_TRUE(entries.contains(CVAppState::walletListKey)) << "the fixture wallet was not stored";
        for (auto it = entries.begin(); it != entries.end(); ++it)
            memoryStore.entries.insert(it.key(), it.value().toString());
        ASSERT_FALSE(memoryStore.entries.isEmpty());

        // Not the first start after an installation (that one clears the stores); the theme chosen.
        const QString preferences = dir.filePath(QStringLiteral("preferences.ini"));
        {
            pelko::platform::SettingsPreferences prefs(preferences);
            prefs.setBool(pelko::AppStartup::firstTimeKey, false);
            prefs.setBool(QStringLiteral("__theme_mode__"), dark);
        }
        QJsonObject deployment = extraDeployment();
        deployment.insert(QStringLiteral("secureStoreFile"), storeFile);
        deployment.insert(QStringLiteral("preferencesFile"), preferences);
        deployment.insert(QStringLiteral("forceOnline"), QStringLiteral("true"));
        QFile d(dir.filePath(QStringLiteral("deployment.json")));
        ASSERT_TRUE(d.open(QIODevice::WriteOnly));
        d.write(QJsonDocument(deployment).toJson());
    }

    static QJsonDocument readJson(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()) : QJsonDocument();
    }
    // The aliases of the wallet list the binary stored.
    QStringList binaryAliases() const
    {
        QStringList out;
        const QString list = readJson(storeFile).object().value(CVAppState::walletListKey).toString();
        // Each wallet is stored as its own JSON text.
        for (const QJsonValue &w : QJsonDocument::fromJson(list.toUtf8()).array())
            out << QJsonDocument::fromJson(w.toString().toUtf8()).object().value(QStringLiteral("alias")).toString();
        return out;
    }

    // The binary stored the imported wallet beside the first and still runs; the harness has
    // finished its own import.
    void expectTheBinaryImported()
    {
        const QStringList both{QStringLiteral("Main"), kImportedAlias};
        pelko::test::waitUntil([&] { return binaryAliases() == both; }, 60000, 100);
        EXPECT_EQ(binaryAliases(), both);
        EXPECT_EQ(app.state(), QProcess::Running) << "the application ended";
        EXPECT_TRUE(harness->settleUntil(
            [&] { return state.wallets().size() == 2 && CVRouter::instance()->topKind() == CVRouter::Page; }, 60000));
    }

    // The same screens in this process: the application over a copy of the stores, with the real
    // file dialogs; at its home, or at `address` as the binary started there.
    void startHarness(const QString &address = {})
    {
        state.applyDeployment(pelko::Deployment{});
        runTask(state.initializePersistedState(&memoryStore));
        state.setSupportedChains({fixtureChain("bitcoin", Chains::Bitcoin), fixtureChain("ethereum", Chains::Ethereum)});
        installOfflineServices(state, clipboard);

        harness = std::make_unique<UiHarness>();
        harness->settleStepMs = 50;
        harness->services->hasStoredWalletsFn = [this] { return StateLoadServices(&state).hasStoredWallets(); };
        harness->services->loadWalletsFn = [this]() -> QCoro::Task<> {
            StateLoadServices load(&state);
            co_await load.loadWallets();
        };
        // The paddings the binary's Load page sets.
        StateLoadServices(&state).setSafePadding();
        StateLoadServices(&state).setPageTopMargin(wide() ? 24 : 8);
        if (beforeMount)
            beforeMount();
        ASSERT_TRUE(harness->mountApp(width, height));
        CorvaneTheme::instance()->setThemeMode(dark ? CorvaneTheme::Dark : CorvaneTheme::Light);
        if (!address.isEmpty())
            CVRouter::instance()->go(address);
        saver = std::make_unique<pelko::platform::DialogFileSaver>(harness->engine());
        picker = std::make_unique<pelko::platform::DialogFilePicker>(harness->engine());
        WalletScreensServices::current().fileSaver = saver.get();
        WalletScreensServices::current().windowWidth = [this] { return harness->window()->width(); };
        pelko::platform::FilePicker::install(picker.get());
        shell = std::make_unique<AppShell>(AppShell::Services{});
        shell->start(harness->window());
        harness->advance(1000);
        if (!address.isEmpty())
            return;
        const QString homeRoute = wide() ? QStringLiteral("HomeDesktop") : QStringLiteral("Home");
        ASSERT_TRUE(harness->settleUntil([&] { return CVRouter::instance()->topRouteName() == homeRoute; }));
    }

    void startApp()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display.name());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Drawn as the harness draws, so the two pictures can be compared.
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        const auto folders = folderEnvironment(home);
        for (auto it = folders.cbegin(); it != folders.cend(); ++it)
            env.insert(QString::fromLatin1(it.key()), it.value());
        env.insert(QStringLiteral("PELKO_DEPLOYMENT_FILE"), dir.filePath(QStringLiteral("deployment.json")));
        // No backend: the coins step fails at once and start-up goes on.
        env.insert(QStringLiteral("PELKO_SUPABASE_URL"), QStringLiteral("http://127.0.0.1:9"));
        // libxkbcommon-x11 strndup()s X atom names, which are not NUL-terminated: strndup reads at
        // most n bytes, but AddressSanitizer's strict string checks read on to a NUL and flag it.
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":strict_string_checks=0"));
        // No desktop named: the application's own dialogs, unless a journey names one.
        env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        env.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
        env.remove(QStringLiteral("DESKTOP_SESSION"));
        for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it)
            env.insert(it.key(), it.value());
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.setStandardOutputFile(dir.filePath(QStringLiteral("app.log")));
        endWithThisProcess(app);
        app.start(QStringLiteral(PELKO_APP_BINARY), appArguments);
        ASSERT_TRUE(app.waitForStarted(10000));
        // The window, once it is mapped.
        const QString id = xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--name"), QStringLiteral("^Pelko App$")}, 60000).trimmed();
        ASSERT_FALSE(id.isEmpty()) << "the application's window did not appear";
        window = id.section(QLatin1Char('\n'), 0, 0);
        // The window takes the whole screen where it fits in it; a phone-sized screen is lower
        // than the window's first height, so it is brought to the screen's size.
        QRect geometry = windowGeometry();
        if (geometry.size() != QSize(width, height)) {
            xdotool({QStringLiteral("windowsize"), window, QString::number(width), QString::number(height)});
            pelko::test::waitUntil([&] { return (geometry = windowGeometry()).size() == QSize(width, height); }, 10000, 50);
        }
        ASSERT_EQ(geometry.size(), QSize(width, height)) << "the application's window";
        origin = geometry.topLeft();
    }
    QRect windowGeometry() { return geometryOf(window); }
    QRect geometryOf(const QString &id)
    {
        QRect r;
        for (const QString &line : xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("X=")))
                r.moveLeft(line.mid(2).toInt());
            if (line.startsWith(QLatin1String("Y=")))
                r.moveTop(line.mid(2).toInt());
            if (line.startsWith(QLatin1String("WIDTH=")))
                r.setWidth(line.mid(6).toInt());
            if (line.startsWith(QLatin1String("HEIGHT=")))
                r.setHeight(line.mid(7).toInt());
        }
        return r;
    }

    bool startDisplay() { return display.start(dir.filePath(QStringLiteral("fb")), QSize(width, height)); }

    // Both pointers over the empty lower middle of the page, away from the side menu that opens
    // under the pointer.
    void restPointers()
    {
        const QPoint at(width / 2, height * 3 / 4);
        xdotool({QStringLiteral("mousemove"), QString::number(at.x() + origin.x()), QString::number(at.y() + origin.y())});
        QTest::mouseMove(harness->window(), at);
        harness->advance(1000);
    }

    QString xdotool(const QStringList &args, int ms = 10000)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display.name());
        p.setProcessEnvironment(env);
        endWithThisProcess(p);
        p.start(QStringLiteral("xdotool"), args);
        if (!p.waitForFinished(ms)) {
            p.kill();
            p.waitForFinished();
            return {};
        }
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // Waits until the binary's screen in `rect` (window coordinates) looks as the harness draws it.
    // `allowed` leaves room for a text caret, which blinks on its own clock in the binary.
    bool waitForLook(const QRect &rect, const QString &what, int allowed = 4, int ms = 30000)
    {
        harness->advance(1000);
        harness->processEvents(50);
        const QImage expected = harness->window()->grabWindow().copy(rect);
        int differing = -1;
        for (int polls = ms / 100; polls > 0; --polls) {
            const QImage seen = display.grab().copy(rect.translated(origin));
            if (sameLook(seen, expected, allowed, &differing)) {
                // Kept with the failure's pictures: what each step waited for and found.
                expected.save(dir.filePath(what + QStringLiteral("-expected.png")));
                seen.save(dir.filePath(what + QStringLiteral("-found.png")));
                return true;
            }
            harness->processEvents(100);
        }
        expected.save(dir.filePath(what + QStringLiteral("-expected.png")));
        harness->window()->grabWindow().save(dir.filePath(what + QStringLiteral("-harness.png")));
        display.grab().save(dir.filePath(what + QStringLiteral("-screen.png")));
        ADD_FAILURE() << "the application never showed " << what.toStdString() << " (" << differing
                      << " pixels differ)";
        return false;
    }
    // The item's area (at most 80 x 40 around its centre) in window coordinates.
    QRect areaOf(QQuickItem *item)
    {
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        QRect area(0, 0, std::min(80, int(r.width())), std::min(40, int(r.height())));
        area.moveCenter(r.center().toPoint());
        return area.intersected(QRect(0, 0, width, height));
    }

    // A click at `at` (screen coordinates) in the binary. A user's clicks on two things come further
    // apart than a double click: a click within the interval of the one that opened a page, list or
    // dialog is the second press of a double click, which the application keeps from what opened.
    // So the pause is the user's pace, not a wait for an outcome.
    void clickOnScreen(const QPoint &at)
    {
        const qint64 apart = std::max(400, QGuiApplication::styleHints()->mouseDoubleClickInterval()) + 150;
        if (lastClick.isValid() && lastClick.elapsed() < apart)
            QThread::msleep(apart - lastClick.elapsed());
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
        lastClick.start();
    }

    // A click on the named item, first in the binary (once it shows that item), then in the harness.
    void tap(const QString &objectName)
    {
        ASSERT_TRUE(harness->settleFor(objectName)) << objectName.toStdString();
        QQuickItem *item = harness->find(objectName);
        ASSERT_TRUE(harness->waitStill(item));
        ASSERT_TRUE(waitForLook(areaOf(item), objectName));
        clickOnScreen(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint() + origin);
        ASSERT_TRUE(harness->pointAndClick(objectName));
    }
    // The same for an item without a name of its own (a button inside a named one).
    void tapItem(QQuickItem *target, const QString &what)
    {
        QPointer<QQuickItem> item(target);
        ASSERT_NE(item, nullptr) << what.toStdString();
        ASSERT_TRUE(harness->waitStill(item));
        ASSERT_TRUE(waitForLook(areaOf(item), what));
        // The harness ran on while the binary caught up: its item must still be the one compared.
        ASSERT_TRUE(item) << what.toStdString() << " was rebuilt while the binary caught up";
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        clickOnScreen(centre + origin);
        QTest::mouseMove(harness->window(), centre);
        harness->processEvents(20);
        ASSERT_TRUE(harness->waitStill(item));
        ASSERT_TRUE(harness->clickItem(item));
    }
    void typeInto(const QString &objectName, const QString &text)
    {
        ASSERT_NO_FATAL_FAILURE(tap(objectName));
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
        // Keys to the field the click focused, as in the binary (the harness's type() focuses the
        // field itself, which scrolls some forms).
        for (QChar c : text)
            QTest::keyClick(harness->window(), c.toLatin1());
        harness->advance(500);
    }
    // The file dialog on top, its button captioned `button`: the binary must show it as the
    // harness does; then both get the name typed into the dialog's name field (which has the
    // keys, its offered name's stem selected) and the dialog's own button.
    void nameInFileDialog(const QString &typed, const QString &button)
    {
        ASSERT_TRUE(harness->settleFor(QStringLiteral("fileDialogAccept")));
        EXPECT_EQ(harness->text(QStringLiteral("fileDialogAccept")), button);
        harness->advance(500); // the dialog's opening
        QQuickWindow *w = harness->window();
        QQuickItem *field = harness->find(QStringLiteral("fileDialogName"));
        ASSERT_TRUE(field);
        ASSERT_TRUE(harness->waitUntil([&] { return w->activeFocusItem() == field; }, 5000)) << "the name field has no keys";
        ASSERT_TRUE(waitForLook(areaOf(harness->find(QStringLiteral("fileDialogTitle"))), QStringLiteral("file-dialog")));
        ASSERT_TRUE(waitForLook(areaOf(field), QStringLiteral("file-name"), 40));
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), typed});
        for (QChar c : typed)
            QTest::keyClick(w, c.toLatin1());
        harness->advance(300);
        ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("fileDialogAccept")));
        ASSERT_TRUE(harness->settleUntil([&] { return !harness->find(QStringLiteral("fileDialogList")); }, 10000));
    }

    // Names the desktop in the binary's environment (GNOME, whose GTK chooser Qt's platform theme
    // opens); false when that theme is not installed.
    bool nameTheDesktop()
    {
        if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platformthemes/libqgtk3.so")))
            return false;
        extraEnv.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
        extraEnv.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
        extraEnv.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        extraEnv.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        return true;
    }

    // What another X client of the display finds: the clipboard's text, or with "primary" the text
    // selected in a field ("release-primary" leaves the selection without an owner).
    QString xSelection(const QStringList &args = {})
    {
        QProcess reader;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display.name());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        reader.setProcessEnvironment(env);
        endWithThisProcess(reader);
        reader.start(QStringLiteral(PELKO_CLIPBOARD_READER), args);
        if (!reader.waitForFinished(10000)) {
            endProcess(reader);
            return {};
        }
        return QString::fromUtf8(reader.readAllStandardOutput());
    }

    // The binary's desktop chooser, an X window of its own titled `title`: `whileOpen` runs once it
    // shows, then it gets the keys, `keys` (xdotool key names), the text typed and Enter. Enter
    // goes only once the chooser's field holds the text: the field's whole text is selected and
    // read back as any X client reads a selection, by polls, and typed again if keys went
    // astray while the chooser was still getting ready.
    void answerDesktopChooser(const QString &title, const QStringList &keys, const QString &typed,
                              const std::function<void()> &whileOpen = {})
    {
        const QString id = xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--name"), QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')},
                                   30000)
                               .trimmed()
                               .section(QLatin1Char('\n'), 0, 0);
        ASSERT_FALSE(id.isEmpty()) << "the desktop's chooser " << title.toStdString() << " did not open";
        ASSERT_NE(id, window) << "the chooser is the application's own window";
        // Inside the application's window, its buttons on the screen.
        const QRect inside(origin, QSize(width, height));
        QRect chooser;
        pelko::test::waitUntil([&] { return inside.contains(chooser = geometryOf(id)); }, 10000, 100);
        EXPECT_TRUE(inside.contains(chooser)) << "the chooser lies outside the window: " << chooser.x() << "," << chooser.y() << " "
                                              << chooser.width() << "x" << chooser.height();
        display.grab().save(dir.filePath(QStringLiteral("desktop-chooser.png")));
        if (whileOpen)
            whileOpen();
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
        EXPECT_TRUE(pelko::test::waitUntil(
            [&] { return xdotool({QStringLiteral("getwindowfocus")}).trimmed() == id; }, 10000, 100))
            << "the chooser never took the keyboard";
        // A selection left from an earlier field could read as this one's.
        xSelection({QStringLiteral("release-primary")});
        QString held;
        bool holds = false;
        for (int attempt = 0; attempt < 5 && !holds; ++attempt) {
            // Again after keys that went astray: they are sent anew, and what the field holds is
            // typed over.
            for (const QString &key : attempt == 0 ? keys : keys + QStringList{QStringLiteral("ctrl+a")})
                xdotool({QStringLiteral("key"), key});
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), typed});
            // The name may have gained the completion the chooser offers (an extension).
            holds = pelko::test::waitUntil(
                [&] {
                    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
                    held = xSelection({QStringLiteral("primary")});
                    return held.startsWith(typed);
                },
                5000, 100);
        }
        ASSERT_TRUE(holds) << "the chooser's field holds " << held.toStdString();
        // The chooser goes away once it has its answer. GTK's takes a typed path a moment after the
        // last key (its Open stays insensitive until then) and drops a Return that comes sooner:
        // Return again while it stays, its field still holding the path.
        const auto gone = [&] {
            return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                            QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')})
                .trimmed()
                .isEmpty();
        };
        bool closed = false;
        for (int attempt = 0; attempt < 4 && !closed && !gone(); ++attempt) {
            if (attempt > 0) {
                xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
                xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
                ASSERT_TRUE(xSelection({QStringLiteral("primary")}).startsWith(typed)) << "the chooser's field lost the path";
            }
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            closed = pelko::test::waitUntil(gone, attempt < 3 ? 3000 : 20000, 200);
        }
        EXPECT_TRUE(closed || gone()) << "the desktop's chooser stayed open";
    }
    // The harness's own dialog (it has no desktop): the name typed into its field and its button.
    void answerHarnessDialog(const QString &typed)
    {
        ASSERT_TRUE(harness->settleFor(QStringLiteral("fileDialogAccept")));
        QQuickWindow *w = harness->window();
        QQuickItem *field = harness->find(QStringLiteral("fileDialogName"));
        ASSERT_TRUE(field);
        ASSERT_TRUE(harness->waitUntil([&] { return w->activeFocusItem() == field; }, 5000)) << "the name field has no keys";
        for (QChar c : typed)
            QTest::keyClick(w, c.toLatin1());
        harness->advance(300);
        ASSERT_TRUE(harness->pointAndClick(QStringLiteral("fileDialogAccept")));
        ASSERT_TRUE(harness->settleUntil([&] { return !harness->find(QStringLiteral("fileDialogList")); }, 10000));
    }

    static bool waitForFile(const QString &path, int ms)
    {
        return pelko::test::waitUntil([&] { return QFile::exists(path); }, ms, 50);
    }

    // The binary's environment beyond the display, home and deployment file (set before startApp).
    QMap<QString, QString> extraEnv;
    // Runs after the harness's services are installed, before the application is mounted.
    std::function<void()> beforeMount;

    bool wide() const { return width > 767; }

    // The journey's window and theme, and whether the homes have a Documents folder; set before
    // SetUp.
    int width = 1280;
    int height = 800;
    QElapsedTimer lastClick;
    bool dark = false;
    bool withDocuments = true;
    // The binary's command line.
    QStringList appArguments;

    QTemporaryDir dir;
    QString home, harnessHome, out, storeFile, keystore;
    // The test program's own per-user folders, given back when the journey ends (null: unset).
    QMap<QByteArray, std::optional<QByteArray>> m_oldEnv;
    pelko::platform::MemorySecureStore memoryStore;
    // The application's own state: some screens read it directly.
    CVAppState &state = *CVAppState::instance();
    pelko::platform::MemoryClipboard clipboard;
    std::unique_ptr<pelko::platform::DialogFileSaver> saver;
    std::unique_ptr<pelko::platform::DialogFilePicker> picker;
    std::unique_ptr<UiHarness> harness;
    std::unique_ptr<AppShell> shell;
    VirtualDisplay display;
    QProcess app;
    QString window;
    QPoint origin;
};

} // namespace binaryjourney

// The real application, started with stores of its own in a temporary folder, on an Xvfb display
// when one can be started (as on a desktop whose only OpenGL is a software rasterizer; the
// application chooses its scene graph there as it would for a user), else offscreen
// (PELKO_BENCH_DISPLAY=offscreen asks for that). Figures, each beside its goal:
//   first_page_ms  process start (exec) to the first frame drawn after the Load page routed:
//                  within 150 ms of the 1 s splash. BM_StartToFirstPage asks prices of a closed
//                  port (the step fails at once); BM_FirstPageHangingMarket of a host that takes
//                  the connection and never answers, as a proxy or firewall does;
//   still_frames   frames drawn in 2 s while nothing changes on screen, from 0.5 s after the moment
//                  measured (below), with a price request still open on the hanging host: 0;
//   rss_MB, anon_MB  VmRSS and RssAnon, idle, 4 s (fresh) or 10 s (unlocked) after the moment
//                  measured: fresh at most 142 and 61 MB, unlocked at most 154 and 70 MB;
//   enter_to_home_s (unlocked) from the Enter that unlocks to the first frame of the unlocked home,
//                  the sheet fading out over it (the 300 ms fade every leaving page has is not
//                  counted): at most 0.222 s (0.8 of a peer desktop
//                  wallet's 0.278 s);
//   cpu_s          (unlocked) the application's CPU time from that Enter to 10 s after the home
//                  shows unlocked: at most 0.184 s (0.8 of the peer's 0.23 s).
// Every start has three chains from a stand-in backend in this process (PELKO_BENCH_BACKEND=local:
// the fresh starts have the local backend's list instead, bench/run-startup starts it). The fresh starts measure
// from their first page. BM_UnlockedHome starts over one stored wallet, with the hanging market
// host, and measures from the moment its home is unlocked: bench_startup_unlock, preloaded into the
// application, opens the unlock sheet and types the password as a user would (the benchmark sends
// no input from outside).
// The times come from the application's own log: the scene graph's render-loop timing lines and
// Qt's process-time message prefix. That clock starts at the first message, once the libraries are
// loaded and the application object is built; the first line's arrival here places it against the
// exec. PELKO_APP_BINARY names another build of the application to measure instead; PELKO_BENCH_LOG
// passes the application's log through (PELKO_BENCH_LOG_RULES: more logging rules for it).
#include "app_startup.h"
#include "app_state.h"
#include "custom_code/actions/account_derivation.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/wallet_list.h"
#include "fixture_store.h"
#include "xvfb_display.h"
#include "platform/deployment.h"
#include "platform/file_secure_store.h"
#include "platform/preferences.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>
#include <optional>

#include <unistd.h>

namespace {

const QString kPassword = QStringLiteral("Abcdef1!");
const QString kPhrase = QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");

struct Run
{
    double firstPageS = 0;
    int stillFrames = 0;
    double privateMB = 0, anonMB = 0, rssMB = 0;
    double cpuS = 0;
    double enterToHomeS = 0;
};

// The process time at the start of a log line ("   1.234 category: message").
std::optional<double> lineTime(const QByteArray &line)
{
    bool ok = false;
    const double t = line.trimmed().split(' ').value(0).toDouble(&ok);
    return ok ? std::optional(t) : std::nullopt;
}

// VmRSS and RssAnon of /proc/<pid>/status, and the private memory of /proc/<pid>/smaps_rollup,
// in MB.
void readMemory(qint64 pid, Run &run)
{
    const auto fields = [](const QString &path, const std::function<void(const QByteArray &, double)> &take) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2)
                take(parts[0], parts[1].toDouble() / 1024);
        }
    };
    fields(QStringLiteral("/proc/%1/status").arg(pid), [&](const QByteArray &name, double mb) {
        if (name == "VmRSS:")
            run.rssMB = mb;
        else if (name == "RssAnon:")
            run.anonMB = mb;
    });
    double privateMB = 0;
    fields(QStringLiteral("/proc/%1/smaps_rollup").arg(pid), [&](const QByteArray &name, double mb) {
        if (name == "Private_Clean:" || name == "Private_Dirty:")
            privateMB += mb;
    });
    run.privateMB = privateMB;
}

// The process's CPU time (user and system) in seconds, from /proc/<pid>/stat.
std::optional<double> cpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = f.readAll();
    // The fields after the command name, which may hold spaces: state is the first, utime the 12th.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// A loopback host on a thread of its own (the measuring loop blocks). `answer` gives the body for
// a request's first line, or nothing: that request stays unanswered, as on a host that hangs.
class StandInHost : public QThread
{
public:
    using Answer = std::function<std::optional<QByteArray>(const QByteArray &requestLine)>;
    std::atomic<quint16> port = 0;

    explicit StandInHost(Answer answer) : m_answer(std::move(answer))
    {
        start();
        // Until it listens, or could not.
        while (port == 0 && !isFinished())
            QThread::msleep(5);
    }
    ~StandInHost() override
    {
        quit();
        wait();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

protected:
    void run() override
    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost))
            return;
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
                    socket->setProperty("request", request);
                    if (!request.contains("\r\n\r\n"))
                        return;
                    socket->setProperty("request", QByteArray());
                    const std::optional<QByteArray> body = m_answer(request.left(request.indexOf("\r\n")));
                    if (body)
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                      + QByteArray::number(body->size()) + "\r\n\r\n" + *body);
                });
            }
        });
        port = server.serverPort();
        exec();
    }

private:
    const Answer m_answer;
};

// The backend's answers the start needs: three chains, no swap providers, and an empty answer to
// everything else.
std::optional<QByteArray> backendAnswer(const QByteArray &requestLine)
{
    if (!requestLine.contains("/rest/v1/app_token"))
        return QByteArray("[]");
    auto row = [](int id, const char *internal, const char *name, const char *abbreviation, const char *factory,
                  const char *colour, double conversion) {
        return QJsonObject{{QStringLiteral("id"), id},
                           {QStringLiteral("internal_id"), QString::fromLatin1(internal)},
                           {QStringLiteral("token_id"), id},
                           {QStringLiteral("name"), QString::fromLatin1(name)},
                           {QStringLiteral("logo"), QString::fromLatin1(factory) + QStringLiteral(".svg")},
                           {QStringLiteral("abbreviation"), QString::fromLatin1(abbreviation)},
                           {QStringLiteral("factory_name"), QString::fromLatin1(factory)},
                           {QStringLiteral("indexer_id"), QString::fromLatin1(factory)},
                           {QStringLiteral("share_url_id"), QString::fromLatin1(factory)},
                           {QStringLiteral("primaryChainColor"), QString::fromLatin1(colour)},
                           {QStringLiteral("parent"), QJsonValue()},
                           {QStringLiteral("fee_token"), QJsonValue()},
                           {QStringLiteral("tokens"), QJsonObject{{QStringLiteral("conversion"), conversion}}}};
    };
    return QJsonDocument(QJsonArray{row(1, "Ethereum", "Ethereum", "ETH", "ethereum", "#627EEA", 1e18),
                                    row(2, "Solana", "Solana", "SOL", "solana", "#9945FF", 1e9),
                                    row(3, "Bitcoin", "Bitcoin", "BTC", "bitcoin", "#F7931A", 1e8)})
        .toJson(QJsonDocument::Compact);
}

// One wallet in the file store the application reads, and the preference that marks this start as
// not the first after an installation (which would clear the store).
bool seedWallet(const QString &storeFile, const QString &prefsFile, std::string *error)
{
    try {
        pelko::platform::FileSecureStore file(storeFile);
        CVAppState seed;
        seed.applyDeployment(pelko::Deployment{});
        QCoro::waitFor(seed.initializePersistedState(&file));
        seed.setSupportedChains({fixtureChain("ethereum", Chains::Ethereum), fixtureChain("solana", Chains::Solana),
                                 fixtureChain("bitcoin", Chains::Bitcoin)});
        const auto accounts = QCoro::waitFor(pelko::services::importWalletFromMnemonic(&seed, kPhrase));
        auto wallet = std::make_shared<WalletStruct>();
        wallet->setAlias(QStringLiteral("Main")).setAccounts(accounts).setCloudSynchronized(false);
        QCoro::waitFor(pelko::services::addWallet(&seed, wallet, kPassword, kPhrase));
        seed.setHasSetupWallet(true);
        seed.setHasAcceptedPrivacyPolicy(true);
        QCoro::waitFor(seed.flushWrites());
    } catch (const std::exception &e) {
        *error = std::string("the wallet could not be stored: ") + e.what();
        return false;
    }
    pelko::platform::SettingsPreferences prefs(prefsFile);
    prefs.setBool(pelko::AppStartup::firstTimeKey, false);
    return true;
}

enum class Start { Fresh, UnlockedHome };
enum class Market { ClosedPort, Hanging };

// The display the applications run on: an Xvfb name, or empty for offscreen. Set once in main().
QString g_display;

std::optional<Run> runOnce(Start start, Market market, std::string *error)
{
    QTemporaryDir dir;
    const QString storeFile = dir.filePath(QStringLiteral("store.json"));
    const QString prefsFile = dir.filePath(QStringLiteral("prefs.ini"));
    std::unique_ptr<StandInHost> backend, hangingMarket;
    // The connectivity watch looks up a name that resolves here: no notice comes and goes with the
    // machine's network.
    QJsonObject config{{QStringLiteral("secureStoreFile"), storeFile},
                       {QStringLiteral("preferencesFile"), prefsFile},
                       {QStringLiteral("connectivityHost"), QStringLiteral("localhost")}};
    if (market == Market::Hanging) {
        hangingMarket = std::make_unique<StandInHost>([](const QByteArray &) { return std::nullopt; });
        if (hangingMarket->port == 0) {
            *error = "the hanging market host did not start";
            return std::nullopt;
        }
        config.insert(QStringLiteral("marketDataUrl"), hangingMarket->url());
    } else {
        config.insert(QStringLiteral("marketDataUrl"), QStringLiteral("http://127.0.0.1:9"));
    }
    if (start == Start::UnlockedHome && !seedWallet(storeFile, prefsFile, error))
        return std::nullopt;
    // PELKO_BENCH_BACKEND=local: the fresh starts ask the local backend (scripts/backend-start, its
    // address and key in PELKO_SUPABASE_URL and PELKO_SUPABASE_ANON_KEY) for its whole chain list,
    // as ./run does; the unlocked start keeps the stand-in, whose chains its stored wallet holds.
    const bool localBackend = start == Start::Fresh && qEnvironmentVariable("PELKO_BENCH_BACKEND") == QLatin1String("local");
    if (localBackend) {
        const QString url = qEnvironmentVariable("PELKO_SUPABASE_URL");
        if (url.isEmpty()) {
            *error = "PELKO_BENCH_BACKEND=local without PELKO_SUPABASE_URL";
            return std::nullopt;
        }
        config.insert(QStringLiteral("supabaseUrl"), url);
        config.insert(QStringLiteral("supabaseAnonKey"), qEnvironmentVariable("PELKO_SUPABASE_ANON_KEY"));
    } else {
        backend = std::make_unique<StandInHost>(backendAnswer);
        if (backend->port == 0) {
            *error = "the stand-in backend did not start";
            return std::nullopt;
        }
        config.insert(QStringLiteral("supabaseUrl"), backend->url());
        config.insert(QStringLiteral("supabaseAnonKey"), QStringLiteral("bench"));
    }
    QFile deployment(dir.filePath(QStringLiteral("deployment.json")));
    if (!deployment.open(QIODevice::WriteOnly)) {
        *error = "cannot write the deployment file";
        return std::nullopt;
    }
    deployment.write(QJsonDocument(config).toJson());
    deployment.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The application reads these over its deployment file: the backend is the one chosen above.
    env.remove(QStringLiteral("PELKO_SUPABASE_URL"));
    env.remove(QStringLiteral("PELKO_SUPABASE_ANON_KEY"));
    // A 1280 x 800 screen, so the window opens at its full size (the offscreen default is 800 x 600).
    QFile screens(dir.filePath(QStringLiteral("screens.json")));
    if (g_display.isEmpty()) {
        if (!screens.open(QIODevice::WriteOnly)) {
            *error = "cannot write the screen file";
            return std::nullopt;
        }
        screens.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        screens.close();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screens.fileName());
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), g_display);
    }
    env.insert(QStringLiteral("QSG_RENDER_TIMING"), QStringLiteral("1"));
    // PELKO_BENCH_LOG_RULES adds logging rules: with PELKO_BENCH_LOG, "qt.quick.dirty=true" names
    // the items that changed before each frame.
    const QString extraRules = qEnvironmentVariable("PELKO_BENCH_LOG_RULES");
    env.insert(QStringLiteral("QT_LOGGING_RULES"),
               QStringLiteral("qt.scenegraph.time.renderloop=true") + (extraRules.isEmpty() ? QString() : u';' + extraRules));
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{time process} %{category}: %{message}"));
    env.insert(QStringLiteral("PELKO_DEPLOYMENT_FILE"), deployment.fileName());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    if (start == Start::UnlockedHome) {
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PELKO_UNLOCK_DRIVER));
        env.insert(QStringLiteral("PELKO_BENCH_PASSWORD"), kPassword);
    }

    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    // PELKO_APP_BINARY runs another build side by side (a comparison before a change).
    const QString binary = qEnvironmentVariable("PELKO_APP_BINARY", QStringLiteral(PELKO_BINARY));
    QElapsedTimer sinceExec;
    sinceExec.start();
    app.start(binary, {});
    if (!app.waitForStarted(10000)) {
        *error = "the application did not start";
        return std::nullopt;
    }
    // Still frames are counted over [0.5 s, 2.5 s] after the moment measured, once what that moment
    // starts (a page's fade, a toast's slide) has ended; the memory and CPU are read at its end.
    const double stillFrom = 0.5, stillTo = 2.5;
    const double readAfter = start == Start::Fresh ? 4.0 : 10.0;
    Run run;
    bool routed = false;
    std::optional<double> firstPage, logClockAtExec, measureFrom, cpuAtPress, pressedAt;
    std::optional<qint64> measuredAtMs; // the moment measured, on this process's clock
    QByteArray pending;
    QByteArray log; // the whole of it, kept when the repetition fails
    while (app.state() == QProcess::Running && (!measuredAtMs || sinceExec.elapsed() < *measuredAtMs + readAfter * 1000)) {
        if (!measuredAtMs && sinceExec.elapsed() > 60000) {
            *error = start == Start::Fresh ? "no first page within 60 s" : "no unlocked home within 60 s";
            break;
        }
        if (!app.waitForReadyRead(100))
            continue;
        const double arrived = sinceExec.nsecsElapsed() / 1e9;
        const QByteArray read = app.readAll();
        log += read;
        pending += read;
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (qEnvironmentVariableIsSet("PELKO_BENCH_LOG"))
                qInfo().noquote() << line;
            const std::optional<double> t = lineTime(line);
            if (!t)
                continue;
            if (!logClockAtExec)
                logClockAtExec = *t - arrived;
            const bool frame = line.contains("qt.scenegraph.time.renderloop");
            if (line.contains("Load: showing"))
                routed = true;
            else if (frame && routed && !firstPage)
                firstPage = *t;
            else if (frame && measureFrom && *t >= *measureFrom + stillFrom && *t < *measureFrom + stillTo)
                ++run.stillFrames;
            // "Bench: pressed unlock (cpu 1.234 s)": the last press is the one that unlocked.
            if (line.contains("Bench: home shown") && pressedAt)
                run.enterToHomeS = *t - *pressedAt;
            if (const qsizetype at = line.indexOf("Bench: pressed unlock (cpu "); at >= 0) {
                cpuAtPress = line.mid(at + 27).split(' ').value(0).toDouble();
                pressedAt = *t;
            }
            const bool moment = start == Start::Fresh ? firstPage.has_value() : line.contains("Bench: unlocked");
            if (moment && !measureFrom) {
                measureFrom = start == Start::Fresh ? *firstPage : *t;
                measuredAtMs = qint64((*measureFrom - *logClockAtExec) * 1000);
            }
        }
    }
    if (measuredAtMs && app.state() == QProcess::Running) {
        readMemory(app.processId(), run);
        if (const std::optional<double> cpu = cpuSeconds(app.processId()); cpu && cpuAtPress)
            run.cpuS = *cpu - *cpuAtPress;
        run.firstPageS = *firstPage - *logClockAtExec;
    } else if (error->empty()) {
        *error = "the application ended before the page measured";
    }
    app.kill();
    app.waitForFinished(5000);
    if (!error->empty()) {
        log += app.readAll();
        // The application's log of the failed start, for whoever looks into it.
        QTemporaryFile kept(QDir::temp().filePath(QStringLiteral("pelko-bench-startup-XXXXXX.log")));
        kept.setAutoRemove(false);
        if (kept.open() && kept.write(log) == log.size())
            *error += " (its log: " + kept.fileName().toStdString() + ")";
        return std::nullopt;
    }
    return run;
}

void measure(benchmark::State &state, Start start, Market market)
{
    Run sum;
    int runs = 0;
    for (auto _ : state) {
        std::string error;
        const std::optional<Run> run = runOnce(start, market, &error);
        if (!run) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(run->firstPageS);
        sum.stillFrames += run->stillFrames;
        sum.privateMB += run->privateMB;
        sum.anonMB += run->anonMB;
        sum.rssMB += run->rssMB;
        sum.cpuS += run->cpuS;
        sum.enterToHomeS += run->enterToHomeS;
        ++runs;
    }
    if (runs == 0)
        return;
    state.counters["still_frames"] = double(sum.stillFrames) / runs;
    state.counters["rss_MB"] = sum.rssMB / runs;
    state.counters["anon_MB"] = sum.anonMB / runs;
    state.counters["private_MB"] = sum.privateMB / runs;
    if (start == Start::UnlockedHome) {
        state.counters["enter_to_home_s"] = sum.enterToHomeS / runs;
        state.counters["cpu_s"] = sum.cpuS / runs;
    }
    state.SetLabel(g_display.isEmpty() ? "offscreen" : "Xvfb");
}

// A fresh installation; the price step fails at once.
void BM_StartToFirstPage(benchmark::State &state)
{
    measure(state, Start::Fresh, Market::ClosedPort);
}
BENCHMARK(BM_StartToFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond);

// A fresh installation whose market host never answers: the first page, then the home with its
// price request open.
void BM_FirstPageHangingMarket(benchmark::State &state)
{
    measure(state, Start::Fresh, Market::Hanging);
}
BENCHMARK(BM_FirstPageHangingMarket)->UseManualTime()->Unit(benchmark::kMillisecond);

// One stored wallet unlocked, the market host never answering: the CPU the unlock costs and the
// memory of the unlocked home.
void BM_UnlockedHome(benchmark::State &state)
{
    measure(state, Start::UnlockedHome, Market::Hanging);
}
BENCHMARK(BM_UnlockedHome)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The wallet is stored through the application's own services, which run on an event loop.
    QCoreApplication app(argc, argv);
    const pelko::Deployment defaults;
    pelko::services::ChainGateway::configure(pelko::services::ChainGateway::settingsFromDeployment(defaults));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // One Xvfb for the whole run, unless asked not to or there is none.
    XvfbDisplay xvfb;
    if (qEnvironmentVariable("PELKO_BENCH_DISPLAY") != QLatin1String("offscreen") && xvfb.start(QSize(1280, 800)))
        g_display = xvfb.name();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

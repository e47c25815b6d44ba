// The real application, started offscreen with stores of its own in a temporary folder and prices
// from a closed local port (no network needed, the price step fails at once):
//   first_page_ms  process start (exec) to the first frame drawn after the Load page routed (goal:
//                  within 150 ms of the 1 s splash);
//   idle_frames    frames drawn in the 2 s after the moment measured (below) while nothing changes
//                  (goal: 0);
//   private_MB     private memory (clean and dirty) 4 s after the moment measured, with anon_MB and
//                  rss_MB beside it (goal: under 100 MB private).
// BM_StartToFirstPage starts a fresh installation and measures from its first page. BM_UnlockedHome
// starts over one stored wallet, with three chains from a stand-in backend in this process, and
// measures from the moment its home is unlocked: bench_startup_unlock, preloaded into the
// application, opens the unlock sheet and types the password as a user would (an offscreen window
// takes no input from outside).
// The times come from the application's own log: the scene graph's render-loop timing lines and
// Qt's process-time message prefix. That clock starts at the first message, once the libraries are
// loaded and the application object is built; the first line's arrival here places it against the
// exec. PELKO_APP_BINARY names another build of the application to measure instead; PELKO_BENCH_LOG
// passes the application's log through.
#include "app_startup.h"
#include "app_state.h"
#include "custom_code/actions/account_derivation.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/wallet_list.h"
#include "fixture_store.h"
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
#include <optional>

namespace {

const QString kPassword = QStringLiteral("Abcdef1!");
const QString kPhrase = QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");

struct Run
{
    double firstPageS = 0;
    int idleFrames = 0;
    double privateMB = 0, anonMB = 0, rssMB = 0;
};

// The process time at the start of a log line ("   1.234 category: message").
std::optional<double> lineTime(const QByteArray &line)
{
    bool ok = false;
    const double t = line.trimmed().split(' ').value(0).toDouble(&ok);
    return ok ? std::optional(t) : std::nullopt;
}

// Sums of /proc/<pid>/smaps_rollup, in MB.
void readMemory(qint64 pid, Run &run)
{
    QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return;
    double privateKb = 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        const double kb = parts[1].toDouble();
        if (parts[0] == "Rss:")
            run.rssMB = kb / 1024;
        else if (parts[0] == "Anonymous:")
            run.anonMB = kb / 1024;
        else if (parts[0] == "Private_Clean:" || parts[0] == "Private_Dirty:")
            privateKb += kb;
    }
    run.privateMB = privateKb / 1024;
}

// The backend's answers the start needs, on a thread of its own (the measuring loop blocks): three
// chains, no swap providers, and an empty answer to everything else.
class StandInBackend : public QThread
{
public:
    std::atomic<quint16> port = 0;

    StandInBackend()
    {
        start();
        // Until it listens, or could not.
        while (port == 0 && !isFinished())
            QThread::msleep(5);
    }
    ~StandInBackend() override
    {
        quit();
        wait();
    }

protected:
    void run() override
    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost))
            return;
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
                    socket->setProperty("request", request);
                    if (!request.contains("\r\n\r\n"))
                        return;
                    socket->setProperty("request", QByteArray());
                    const QByteArray path = request.left(request.indexOf("\r\n"));
                    const QByteArray body = path.contains("/rest/v1/app_token") ? chains() : QByteArray("[]");
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                });
            }
        });
        port = server.serverPort();
        exec();
    }

private:
    static QByteArray chains()
    {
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
};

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

std::optional<Run> runOnce(Start start, std::string *error)
{
    QTemporaryDir dir;
    const QString storeFile = dir.filePath(QStringLiteral("store.json"));
    const QString prefsFile = dir.filePath(QStringLiteral("prefs.ini"));
    std::unique_ptr<StandInBackend> backend;
    QJsonObject config{{QStringLiteral("secureStoreFile"), storeFile},
                       {QStringLiteral("preferencesFile"), prefsFile},
                       {QStringLiteral("marketDataUrl"), QStringLiteral("http://127.0.0.1:9")}};
    if (start == Start::UnlockedHome) {
        if (!seedWallet(storeFile, prefsFile, error))
            return std::nullopt;
        backend = std::make_unique<StandInBackend>();
        if (backend->port == 0) {
            *error = "the stand-in backend did not start";
            return std::nullopt;
        }
        config.insert(QStringLiteral("supabaseUrl"), QStringLiteral("http://127.0.0.1:%1").arg(backend->port));
        config.insert(QStringLiteral("supabaseAnonKey"), QStringLiteral("bench"));
    }
    QFile deployment(dir.filePath(QStringLiteral("deployment.json")));
    if (!deployment.open(QIODevice::WriteOnly)) {
        *error = "cannot write the deployment file";
        return std::nullopt;
    }
    deployment.write(QJsonDocument(config).toJson());
    deployment.close();

    // A 1280 x 800 screen, so the window opens at its full size (the offscreen default is 800 x 600).
    QFile screens(dir.filePath(QStringLiteral("screens.json")));
    if (!screens.open(QIODevice::WriteOnly)) {
        *error = "cannot write the screen file";
        return std::nullopt;
    }
    screens.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    screens.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screens.fileName());
    env.insert(QStringLiteral("QSG_RENDER_TIMING"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.scenegraph.time.renderloop=true"));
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
    Run run;
    bool routed = false;
    std::optional<double> firstPage, logClockAtExec, measureFrom;
    double lastSeen = 0;
    QByteArray pending;
    QByteArray log; // the whole of it, kept when the repetition fails
    // Reads log lines until 4 s after the moment measured from (or 60 s in all).
    while (app.state() == QProcess::Running && (!measureFrom || lastSeen < *measureFrom + 4.0)) {
        if (!measureFrom && sinceExec.elapsed() > 60000) {
            *error = start == Start::Fresh ? "no first page within 60 s" : "no unlocked home within 60 s";
            break;
        }
        if (!app.waitForReadyRead(measureFrom ? 250 : 60000)) {
            if (!measureFrom) {
                *error = start == Start::Fresh ? "no first page within 60 s" : "no unlocked home within 60 s";
                break;
            }
            // Quiet: the process clock has moved on all the same.
            lastSeen += 0.25;
            continue;
        }
        const double arrived = sinceExec.nsecsElapsed() / 1e9;
        const QByteArray read = app.readAll();
        log += read;
        pending += read;
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            const std::optional<double> t = lineTime(line);
            if (!t)
                continue;
            if (!logClockAtExec)
                logClockAtExec = *t - arrived;
            lastSeen = std::max(lastSeen, *t);
            const bool frame = line.contains("qt.scenegraph.time.renderloop");
            if (qEnvironmentVariableIsSet("PELKO_BENCH_LOG"))
                qInfo().noquote() << line;
            if (line.contains("Load: showing"))
                routed = true;
            else if (frame && routed && !firstPage)
                firstPage = *t;
            else if (frame && measureFrom && *t > *measureFrom && *t <= *measureFrom + 2.0)
                ++run.idleFrames;
            if (line.contains("Bench: unlocked"))
                measureFrom = *t;
            if (start == Start::Fresh && !measureFrom)
                measureFrom = firstPage;
        }
    }
    if (measureFrom) {
        readMemory(app.processId(), run);
        run.firstPageS = *firstPage - *logClockAtExec;
    }
    app.kill();
    app.waitForFinished(5000);
    if (!measureFrom) {
        if (error->empty())
            *error = "the application ended before the page measured";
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

void measure(benchmark::State &state, Start start)
{
    Run sum;
    int runs = 0;
    for (auto _ : state) {
        std::string error;
        const std::optional<Run> run = runOnce(start, &error);
        if (!run) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(run->firstPageS);
        sum.idleFrames += run->idleFrames;
        sum.privateMB += run->privateMB;
        sum.anonMB += run->anonMB;
        sum.rssMB += run->rssMB;
        ++runs;
    }
    if (runs == 0)
        return;
    state.counters["idle_frames"] = double(sum.idleFrames) / runs;
    state.counters["private_MB"] = sum.privateMB / runs;
    state.counters["anon_MB"] = sum.anonMB / runs;
    state.counters["rss_MB"] = sum.rssMB / runs;
}

void BM_StartToFirstPage(benchmark::State &state)
{
    measure(state, Start::Fresh);
}
BENCHMARK(BM_StartToFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond);

// The home's first page and then its memory, idle with one unlocked wallet.
void BM_UnlockedHome(benchmark::State &state)
{
    measure(state, Start::UnlockedHome);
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

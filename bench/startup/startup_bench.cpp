// The real application, started offscreen with stores of its own in a temporary folder and prices
// from a closed local port (no network needed, the price step fails at once):
//   first_page_ms  process start to the first frame drawn after the Load page routed (goal: within
//                  150 ms of the 1 s splash);
//   idle_frames    frames drawn in the 2 s after that while nothing changes (goal: 0);
//   private_MB     private memory (clean and dirty) 4 s after the first page, with anon_MB and
//                  rss_MB beside it (goal: under 100 MB private).
// The times come from the application's own log: Qt's process-time message prefix and the scene
// graph's render-loop timing lines. With PELKO_SUPABASE_URL set, the offered chains come from that
// backend; otherwise the chain step fails at once too. PELKO_APP_BINARY names another build of the
// application to measure instead.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <optional>

namespace {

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

std::optional<Run> runOnce(std::string *error)
{
    QTemporaryDir dir;
    QFile deployment(dir.filePath(QStringLiteral("deployment.json")));
    if (!deployment.open(QIODevice::WriteOnly)) {
        *error = "cannot write the deployment file";
        return std::nullopt;
    }
    deployment.write(QStringLiteral(R"({"secureStoreFile": "%1", "preferencesFile": "%2", "marketDataUrl": "http://127.0.0.1:9"})")
                         .arg(dir.filePath(QStringLiteral("store.json")), dir.filePath(QStringLiteral("prefs.ini")))
                         .toUtf8());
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

    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    // PELKO_APP_BINARY runs another build side by side (a comparison before a change).
    const QString binary = qEnvironmentVariable("PELKO_APP_BINARY", QStringLiteral(PELKO_BINARY));
    app.start(binary, {});
    if (!app.waitForStarted(10000)) {
        *error = "the application did not start";
        return std::nullopt;
    }
    Run run;
    bool routed = false;
    std::optional<double> firstPage;
    double lastSeen = 0;
    QByteArray pending;
    // Reads log lines until 4 s after the first page (or 60 s in all).
    while (app.state() == QProcess::Running && (!firstPage || lastSeen < *firstPage + 4.0)) {
        if (!app.waitForReadyRead(firstPage ? 250 : 60000)) {
            if (!firstPage) {
                *error = "no first page within 60 s";
                break;
            }
            // Quiet: the process clock has moved on all the same.
            lastSeen += 0.25;
            continue;
        }
        pending += app.readAll();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            const std::optional<double> t = lineTime(line);
            if (!t)
                continue;
            lastSeen = std::max(lastSeen, *t);
            const bool frame = line.contains("qt.scenegraph.time.renderloop");
            if (line.contains("Load: showing"))
                routed = true;
            else if (frame && routed && !firstPage)
                firstPage = *t;
            else if (frame && firstPage && *t <= *firstPage + 2.0)
                ++run.idleFrames;
        }
    }
    if (firstPage) {
        readMemory(app.processId(), run);
        run.firstPageS = *firstPage;
    }
    app.kill();
    app.waitForFinished(5000);
    if (!firstPage) {
        if (error->empty())
            *error = "the application ended before its first page";
        return std::nullopt;
    }
    return run;
}

void BM_StartToFirstPage(benchmark::State &state)
{
    Run sum;
    int runs = 0;
    for (auto _ : state) {
        std::string error;
        const std::optional<Run> run = runOnce(&error);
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
BENCHMARK(BM_StartToFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

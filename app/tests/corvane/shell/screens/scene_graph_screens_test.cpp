// Every route of the screenshot tool at both window sizes, drawn by Qt Quick's software scene graph
// and by OpenGL on one Xvfb display, compared picture by picture: where the only OpenGL is a
// software rasterizer the application draws with the software scene graph (corvane/shell/
// scene_graph.*), which is sound only while every screen looks the same under both.
//
// The tool makes its pictures repeat (PELKO_SCREENSHOT_STILL: the application's clock, the random
// colours, the Lottie animations on their last frame). What still moves on real time (spinners)
// is left out: it differs between each picture and the one the tool takes 250 ms later. Each
// renderer has its own way with what falls between pixels: glyphs (distance fields against
// FreeType's hinted glyphs), shapes at fractional places (blended against snapped to whole
// pixels), so single pixels differ along every edge. The pictures are compared as the averages of
// 16 x 16 windows, placed every 8 pixels: an 8 x 8 block differs when no window over it matches,
// so an edge drawn half a pixel away matches in the window that holds it whole, while a missing
// shadow, element or colour differs in all of them.
//
// A shot that differs is drawn once more by both, one process at a time (a loaded machine can
// leave a thread's drawing, a canvas, behind the picture); it fails when it differs again.
//
// PELKO_SCENE_GRAPH_SHOTS="name ..." compares those shots instead (any the tool takes);
// PELKO_SCENE_GRAPH_DIR=folder keeps the pictures.

#include "xvfb_display.h"

#include "corvane/nav/router.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <deque>
#include <memory>
#include <vector>

namespace {

constexpr int kBlock = 8;
// How far apart the averaged colours of a window may be (the sum over the three channels, of 765).
// Measured over every route: glyphs and edges drawn two ways differ by up to 30; a card's soft
// shadow that is not drawn differs by 54 to 63, a missing element or another colour by far more.
constexpr int kTolerance = 40;

struct Shot
{
    QString name;
    QSize size;
    // The tool's picture for that renderer, and beside it its later picture.
    QString file(const QString &dir, const QString &graphics, const QString &suffix = QStringLiteral(".png")) const
    {
        QString safe = name;
        safe.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('?'), QLatin1Char('_'));
        return QStringLiteral("%1/%2-%3x%4-%5%6").arg(dir, safe).arg(size.width()).arg(size.height()).arg(graphics, suffix);
    }
    QString label() const { return QStringLiteral("%1 at %2x%3").arg(name).arg(size.width()).arg(size.height()); }
};

const QString kSoftware = QStringLiteral("software"), kOpenGL = QStringLiteral("opengl");

struct Job
{
    Shot shot;
    QString graphics;
};

// Runs the tool for each job, `parallel` at a time; the jobs whose pictures could not be made,
// with the tool's words, and whether OpenGL was missing.
QStringList render(const QList<Job> &jobs, const QString &dir, const QString &display, int parallel, bool *noOpenGL)
{
    QStringList failures;
    std::deque<Job> waiting(jobs.cbegin(), jobs.cend());
    std::vector<std::pair<std::unique_ptr<QProcess>, Job>> running;
    while (!waiting.empty() || !running.empty()) {
        while (int(running.size()) < parallel && !waiting.empty()) {
            Job job = waiting.front();
            waiting.pop_front();
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("DISPLAY"), display);
            env.insert(QStringLiteral("PELKO_SCREENSHOT_GRAPHICS"), job.graphics);
            env.insert(QStringLiteral("PELKO_SCREENSHOT_STILL"), QStringLiteral("1"));
            env.remove(QStringLiteral("QT_QUICK_BACKEND"));
            p->setProcessEnvironment(env);
            p->setProcessChannelMode(QProcess::MergedChannels);
            p->start(QStringLiteral(PELKO_SCREENSHOT_BIN), {job.shot.name,
                                                            QStringLiteral("%1x%2").arg(job.shot.size.width()).arg(job.shot.size.height()),
                                                            job.shot.file(dir, job.graphics)});
            running.emplace_back(std::move(p), job);
        }
        for (auto it = running.begin(); it != running.end();) {
            QProcess &p = *it->first;
            if (p.state() != QProcess::NotRunning && !p.waitForFinished(20)) {
                ++it;
                continue;
            }
            if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
                if (p.exitCode() == 3)
                    *noOpenGL = true;
                failures << QStringLiteral("%1 (%2): %3").arg(it->second.shot.label(), it->second.graphics,
                                                              QString::fromUtf8(p.readAll().right(400)));
            }
            it = running.erase(it);
        }
    }
    return failures;
}

// The picture averaged over blocks of `size` x `size` pixels.
QImage blocks(const QImage &picture, int size)
{
    return picture.convertToFormat(QImage::Format_RGB32)
        .scaled(picture.width() / size, picture.height() / size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The blocks (their top left corners) where the two renderers' pictures of the shot differ; empty
// when they look the same, nullopt when a picture is missing.
std::optional<QList<QPoint>> differingBlocks(const Shot &shot, const QString &dir)
{
    const auto picture = [&](const QString &graphics, const QString &suffix) {
        return QImage(shot.file(dir, graphics, suffix));
    };
    const QImage software = picture(kSoftware, QStringLiteral(".png")), softwareLater = picture(kSoftware, QStringLiteral("-later.png")),
                 opengl = picture(kOpenGL, QStringLiteral(".png")), openglLater = picture(kOpenGL, QStringLiteral("-later.png"));
    if (software.isNull() || softwareLater.isNull() || opengl.isNull() || openglLater.isNull() || software.size() != opengl.size())
        return std::nullopt;
    const QImage x = blocks(software, kBlock), xLater = blocks(softwareLater, kBlock), y = blocks(opengl, kBlock),
                 yLater = blocks(openglLater, kBlock);
    const auto moves = [&](int col, int row) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint p(col + dx, row + dy);
                if (x.valid(p) && (x.pixel(p) != xLater.pixel(p) || y.pixel(p) != yLater.pixel(p)))
                    return true;
            }
        return false;
    };
    // The average of the 2 x 2 blocks from (col, row): a 16 x 16 window.
    const auto window = [](const QImage &b, int col, int row) {
        int red = 0, green = 0, blue = 0;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
                const QRgb p = b.pixel(col + dx, row + dy);
                red += qRed(p);
                green += qGreen(p);
                blue += qBlue(p);
            }
        return qRgb(red / 4, green / 4, blue / 4);
    };
    QList<QPoint> out;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            bool matched = false;
            for (int r = std::max(row - 1, 0); r <= std::min(row, x.height() - 2) && !matched; ++r)
                for (int c = std::max(col - 1, 0); c <= std::min(col, x.width() - 2) && !matched; ++c)
                    matched = distance(window(x, c, r), window(y, c, r)) <= kTolerance;
            if (!matched && !moves(col, row))
                out << QPoint(col * kBlock, row * kBlock);
        }
    }
    return out;
}

QList<Shot> shots()
{
    QStringList names;
    if (const QString asked = qEnvironmentVariable("PELKO_SCENE_GRAPH_SHOTS"); !asked.isEmpty()) {
        names = asked.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    } else {
        for (const CVRoute &route : cvRoutes())
            names << route.name;
        // Beside the routes, the shots that draw what the routes alone do not: every shared
        // component, the charts, the QR cards, toasts, dialogs and sheets over a page, the
        // unlocked homes and the splash.
        names << QStringLiteral("splash") << QStringLiteral("gallery") << QStringLiteral("components") << QStringLiteral("qr")
              << QStringLiteral("toast") << QStringLiteral("confirm") << QStringLiteral("home-unlocked")
              << QStringLiteral("coin-1w") << QStringLiteral("send-sheet-ready") << QStringLiteral("wallets-list");
    }
    QList<Shot> out;
    for (const QString &name : names)
        for (const QSize size : {QSize(1280, 800), QSize(390, 844)})
            out.append({name, size});
    return out;
}

QList<Job> jobsFor(const QList<Shot> &shots)
{
    QList<Job> jobs;
    for (const Shot &shot : shots)
        for (const QString &graphics : {kSoftware, kOpenGL})
            jobs.append({shot, graphics});
    return jobs;
}

} // namespace

TEST(SceneGraphScreens, EveryRouteLooksTheSameUnderTheSoftwareSceneGraphAndOpenGL)
{
    XvfbDisplay display;
    if (!display.start(QSize(1400, 1000)))
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps brings it)";
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QString kept = qEnvironmentVariable("PELKO_SCENE_GRAPH_DIR");
    const QString dir = kept.isEmpty() ? temporary.path() : kept;
    ASSERT_TRUE(QDir().mkpath(dir));

    const QList<Shot> all = shots();
    bool noOpenGL = false;
    const QStringList failures = render(jobsFor(all), dir, display.name(), 3, &noOpenGL);
    if (noOpenGL)
        GTEST_SKIP() << "the Xvfb display offers no OpenGL";
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();

    QList<Shot> again;
    for (const Shot &shot : all)
        if (const auto differing = differingBlocks(shot, dir); differing && !differing->isEmpty())
            again << shot;
    const QStringList againFailures = render(jobsFor(again), dir, display.name(), 1, &noOpenGL);
    EXPECT_TRUE(againFailures.isEmpty()) << againFailures.join(QLatin1Char('\n')).toStdString();

    // One line for each shot that differs, and the shots with a picture missing, named together.
    QStringList differs, missing;
    for (const Shot &shot : all) {
        const std::optional<QList<QPoint>> differing = differingBlocks(shot, dir);
        if (!differing) {
            missing << shot.label();
            continue;
        }
        if (differing->isEmpty())
            continue;
        QStringList where;
        for (const QPoint &p : differing->mid(0, 8))
            where << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
        differs << QStringLiteral("%1: %2 blocks of 8 x 8 differ, at %3").arg(shot.label()).arg(differing->size()).arg(where.join(' '));
    }
    EXPECT_TRUE(differs.isEmpty()) << differs.size() << " of " << all.size() << " shots differ between the renderers"
                                   << (kept.isEmpty() ? " (PELKO_SCENE_GRAPH_DIR keeps the pictures)" : "") << ":\n"
                                   << differs.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(missing.isEmpty()) << "no picture to compare for: " << missing.join(QStringLiteral(", ")).toStdString();
}

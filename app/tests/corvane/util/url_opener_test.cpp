// Links opened for real: corvane::launchURL through the platform's system launcher and
// QDesktopServices to the desktop's opener. The VNC platform uses the generic Unix services (the
// offscreen one opens nothing); a stand-in xdg-open first on PATH writes down what it was given.

#include "../../test_support.h"
#include "corvane/util/corvane_util.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {
QString g_openedFile;

QString opened()
{
    QFile f(g_openedFile);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace

TEST(UrlOpener, WebAddressesReachTheDesktopOpenerAndNothingElseDoes)
{
    corvane::setUrlOpener({});
    EXPECT_FALSE(corvane::launchURL(QStringLiteral("file:///etc/passwd")).isEmpty());
    EXPECT_FALSE(corvane::launchURL(QStringLiteral("javascript:alert(1)")).isEmpty());
    EXPECT_TRUE(corvane::launchURL(QStringLiteral("https://explorer.example/tx/ab%23cd")).isEmpty());
    // The opener runs detached: wait for its note.
    EXPECT_TRUE(pelko::test::waitUntil([] { return opened().contains(QLatin1Char('\n')); }, 20000, 20));
    EXPECT_EQ(opened(), QStringLiteral("https://explorer.example/tx/ab%23cd\n")) << "only the web address, once";
}

int main(int argc, char **argv)
{
    QTemporaryDir bin;
    const QString script = bin.filePath(QStringLiteral("xdg-open"));
    g_openedFile = bin.filePath(QStringLiteral("opened.txt"));
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\n").arg(g_openedFile).toUtf8());
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    qputenv("PATH", (bin.path() + QLatin1Char(':') + qEnvironmentVariable("PATH")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "vnc:size=64x64:port=0");
    // Not a desktop session the services would hand links to instead of xdg-open.
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("KDE_FULL_SESSION");
    qunsetenv("DESKTOP_SESSION");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

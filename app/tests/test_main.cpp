/*
 * Runs the tests under a Qt application, keeping every line Qt logs, and after the last test fails
 * the run if a watched secret appears in one.
 */
#include "test_support.h"

#include <QGuiApplication>

#include <cstdio>

namespace pelko::test {

namespace {
QStringList g_lines;
QStringList g_secrets;

void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_lines.append(message);
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

// After the run, no watched secret may appear in any line logged by any test.
class SecretLogCheck : public ::testing::Environment
{
public:
    void TearDown() override
    {
        for (const auto &line : g_lines) {
            for (const auto &secret : g_secrets)
                EXPECT_FALSE(line.contains(secret)) << "a watched secret reached the log";
        }
    }
};
} // namespace

QStringList &logLines()
{
    return g_lines;
}

void watchSecret(const QString &secret)
{
    // Every line contains the empty text, so watching it would fail the check on any output.
    if (!secret.isEmpty())
        g_secrets.append(secret);
}

} // namespace pelko::test

int main(int argc, char **argv)
{
    // Needs no display unless the caller chose a platform; it must be set before the application
    // is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Installed first so that messages from the application's start are captured too.
    qInstallMessageHandler(pelko::test::capture);
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("PelkoTest"));
    QCoreApplication::setApplicationName(QStringLiteral("pelko-state-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new pelko::test::SecretLogCheck);
    return RUN_ALL_TESTS();
}

#pragma once
// The committed fixtures of peers/ (written by peers/make-fixtures.mjs with independent libraries).

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <stdexcept>

namespace pelko::test {

inline QString servicesPeersDir()
{
    return QStringLiteral(PELKO_SERVICES_PEERS_DIR);
}

inline QJsonDocument servicesFixture(const QString &name)
{
    QFile file(servicesPeersDir() + QStringLiteral("/fixtures/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture " + name.toStdString());
    return QJsonDocument::fromJson(file.readAll());
}

inline QJsonDocument chainlibFixture(const QString &relative)
{
    QFile file(QStringLiteral(PELKO_CHAINLIB_PEERS_DIR "/") + relative);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture " + relative.toStdString());
    return QJsonDocument::fromJson(file.readAll());
}

// Node with the pinned peer libraries installed, or a reason to skip.
inline QString nodeSkipReason()
{
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
        return QStringLiteral("node is not installed");
    if (!QFile::exists(QStringLiteral(PELKO_CHAINLIB_PEERS_DIR "/node_modules/@scure/bip39")))
        return QStringLiteral("the peer libraries are not installed (npm ci in chainlib/tests/peers)");
    return {};
}

// Runs the peer script with arguments; its standard output.
inline QByteArray runPeerScript(const QStringList &args)
{
    QProcess node;
    node.start(QStringLiteral("node"), QStringList{servicesPeersDir() + QStringLiteral("/make-fixtures.mjs")} + args);
    if (!node.waitForFinished(60000) || node.exitCode() != 0)
        throw std::runtime_error("peer script failed: " + node.readAllStandardError().toStdString());
    return node.readAllStandardOutput();
}

} // namespace pelko::test

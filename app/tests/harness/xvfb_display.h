#pragma once
// An Xvfb display of its own for as long as this object lives: Xvfb picks a free display number
// itself (-displayfd) and says it once it takes clients. Its OpenGL is Mesa's software rasterizer.

#include <QProcess>
#include <QSize>
#include <QStandardPaths>
#include <QString>

class XvfbDisplay
{
public:
    // False when Xvfb is not installed or did not start.
    bool start(QSize screen)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return false;
        m_xvfb.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp")});
        QByteArray number;
        while (!number.contains('\n') && m_xvfb.waitForReadyRead(10000))
            number += m_xvfb.readAllStandardOutput();
        if (number.trimmed().isEmpty())
            return false;
        m_name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        return true;
    }
    ~XvfbDisplay()
    {
        if (m_xvfb.state() == QProcess::NotRunning)
            return;
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(3000))
            m_xvfb.kill();
        m_xvfb.waitForFinished(1000);
    }
    // ":N", empty until started.
    QString name() const { return m_name; }

private:
    QProcess m_xvfb;
    QString m_name;
};

#include "screenshot_still.h"

#include "running_animations.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

namespace still {

void stopLottieAnimations(QQuickWindow *window)
{
    unseen::forEachObject(window, [](QObject *o) {
        if (qstrcmp(o->metaObject()->className(), "LottieAnimation") == 0)
            QMetaObject::invokeMethod(o, "gotoAndStop", Q_ARG(int, o->property("endFrame").toInt()));
    });
}

bool writeLater(QQuickWindow *window, const QString &out, int laterMs)
{
    QTest::qWait(laterMs);
    return window->grabWindow().save(QString(out).replace(QRegularExpression(QStringLiteral("\\.png$")), QStringLiteral("-later.png")));
}

} // namespace still

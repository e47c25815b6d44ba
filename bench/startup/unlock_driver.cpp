// Preloaded (LD_PRELOAD) into the application by the start-up benchmark, never linked into it: once
// the home shows its connect pill, opens the unlock sheet, types the stored wallet's password
// (PELKO_BENCH_PASSWORD) and confirms, with input events sent to the window as a user's would
// arrive, then logs "Bench: unlocked" when the home shows its total. An offscreen window takes no
// input from outside, so this is how the benchmark reaches the unlocked home of the real binary.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace {

QQuickItem *findShown(QQuickItem *item, const QString &name)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findShown(child, name))
            return found;
    return nullptr;
}

QQuickWindow *mainWindow()
{
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (auto *quick = qobject_cast<QQuickWindow *>(w); quick && quick->objectName() == QLatin1String("mainWindow"))
            return quick;
    return nullptr;
}

void click(QQuickWindow *window, QQuickItem *item)
{
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const QPointF global = window->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
}

void type(QQuickWindow *window, const QString &text)
{
    for (const QChar c : text) {
        const int key = c.toUpper().unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(window, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(window, &release);
    }
}

void startDriver()
{
    const QString password = qEnvironmentVariable("PELKO_BENCH_PASSWORD");
    if (password.isEmpty())
        return;
    auto *timer = new QTimer(QCoreApplication::instance());
    // The step reached, and the ticks spent waiting in it: a press on the pill that opened no
    // sheet (the page was still settling) is made again.
    auto step = std::make_shared<int>(0);
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step, waited, password] {
        QQuickWindow *window = mainWindow();
        QQuickItem *root = window ? window->contentItem() : nullptr;
        if (!root)
            return;
        if (findShown(root, QStringLiteral("homeTotal")) && !findShown(root, QStringLiteral("unlockSheet"))) {
            qInfo("Bench: unlocked");
            timer->stop();
            timer->deleteLater();
            return;
        }
        const int before = *step;
        switch (*step) {
        case 0:
            if (QQuickItem *pill = findShown(root, QStringLiteral("connectPill")); pill && findShown(root, QStringLiteral("homeDesktopPage"))) {
                click(window, pill);
                *step = 1;
            }
            break;
        case 1:
            if (QQuickItem *field = findShown(root, QStringLiteral("unlockPasswordFieldInput"))) {
                field->forceActiveFocus();
                type(window, password);
                *step = 2;
            }
            break;
        case 2:
            if (QQuickItem *button = findShown(root, QStringLiteral("unlockButton"))) {
                click(window, button);
                *step = 3;
            }
            break;
        default:
            // The password is checked (slowly on a busy machine); the home shows its total next.
            break;
        }
        *waited = *step == before ? *waited + 1 : 0;
        if (*step == 1 && *waited > 30) {
            qInfo("Bench: no progress at step %d; starting again", *step);
            *step = 0;
            *waited = 0;
        }
    });
    timer->start(100);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)

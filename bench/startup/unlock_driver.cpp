// Preloaded (LD_PRELOAD) into the application by the start-up benchmark, never linked into it: once
// the home shows its connect pill, opens the unlock sheet, types the stored wallet's password
// (PELKO_BENCH_PASSWORD) and confirms with Enter, with input events sent to the window as a user's
// would arrive. Right after each frame it reads the screen: "Bench: home shown" once the home shows
// its total with the sheet leaving (its 300 ms fade, as every leaving page's, over it) or gone, and
// "Bench: unlocked" once the sheet has gone. An offscreen window takes no
// input from outside, so this is how the benchmark reaches the unlocked home of the real binary.
//
// Like a user, it acts only on what has been drawn: an item is pressed once it has stayed in place
// over a frame drawn since it was first seen. Positioners place their children at the next polish,
// so an item found before that lies where the first layout put it: the pill once sat there over the
// first coin row, one press reached both, and the coin page that opened over the unlock sheet took
// the password's keys. Each tick reads the screen afresh, so a step that did not take (a password
// not in the field, a refused one) is made again.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>
#include <ctime>
#include <memory>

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

QPointF centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

void click(QQuickWindow *window, QQuickItem *item)
{
    const QPointF at = centreOf(item);
    const QPointF global = window->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
}

void key(QQuickWindow *window, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
    QCoreApplication::sendEvent(window, &release);
}

// Replaces the field's text, as a user selecting all of it and typing.
void typeOver(QQuickWindow *window, const QString &text)
{
    key(window, Qt::Key_A, Qt::ControlModifier);
    key(window, Qt::Key_Backspace);
    for (const QChar c : text)
        key(window, c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

class Driver : public QObject
{
public:
    explicit Driver(QString password) : m_password(std::move(password))
    {
        connect(&m_timer, &QTimer::timeout, this, &Driver::tick);
        m_timer.start(100);
    }

private:
    // Whether the item has stayed where it was seen last, over a frame drawn since.
    bool settled(QQuickWindow *window, QQuickItem *item)
    {
        const QPointF at = centreOf(item);
        if (m_seen == item && m_seenAt == at && m_frames > m_seenFrame)
            return true;
        m_seen = item;
        m_seenAt = at;
        m_seenFrame = m_frames;
        window->update(); // a frame, polished, even on a screen that is still
        return false;
    }

    void tick()
    {
        QQuickWindow *window = mainWindow();
        QQuickItem *root = window ? window->contentItem() : nullptr;
        if (!root)
            return;
        if (m_window != window) {
            m_window = window;
            connect(window, &QQuickWindow::frameSwapped, this, [frames = &m_frames] { ++*frames; }, Qt::DirectConnection);
            // Read once each frame is out, so the moment is the frame's, not the next tick's.
            connect(window, &QQuickWindow::frameSwapped, this, [this] {
                if (m_confirmed && m_window)
                    unlockedIn(m_window->contentItem());
            }, Qt::QueuedConnection);
        }
        if (unlockedIn(root))
            return;
        // After a press, time for what it opens before the same press is made again.
        if (m_wait > 0) {
            --m_wait;
            return;
        }
        if (QQuickItem *sheet = findShown(root, QStringLiteral("unlockSheet"))) {
            // The password is being checked (slowly on a busy machine), or the sheet is on its way
            // out (it takes no input then).
            if (findShown(sheet, QStringLiteral("unlockBusy")) || !sheet->isEnabled())
                return;
            QQuickItem *field = findShown(sheet, QStringLiteral("unlockPasswordFieldInput"));
            QQuickItem *button = findShown(sheet, QStringLiteral("unlockButton"));
            if (!field || !button)
                return;
            if (field->property("text").toString() != m_password) {
                if (!settled(window, field))
                    return;
                field->forceActiveFocus();
                if (!field->hasActiveFocus())
                    return; // not taking keys yet
                typeOver(window, m_password);
                qInfo("Bench: typed the password (%d characters in the field)", int(field->property("text").toString().size()));
                return;
            }
            if (button->property("actionEnabled").toBool() && settled(window, button) && field->hasActiveFocus()) {
                key(window, Qt::Key_Return);
                m_confirmed = true;
                // The process's CPU time at the press: the benchmark counts the unlock's from here.
                timespec cpu{};
                clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
                qInfo("Bench: pressed unlock (cpu %.3f s)", double(cpu.tv_sec) + double(cpu.tv_nsec) / 1e9);
                pressed(10);
            }
            return;
        }
        // A toast of the start (the hanging market's failed price read) leaves on its own clock,
        // about 1 s after the unlock: the frames of its leaving would count as frames on a still
        // screen. The unlock waits until it has gone, as the moment measured must start still.
        if (QQuickItem *toasts = findShown(root, QStringLiteral("toastStack"))) {
            for (QQuickItem *toast : toasts->childItems())
                if (toast->isVisible() && toast->objectName().startsWith(QLatin1String("toast_")))
                    return;
        }
        QQuickItem *pill = findShown(root, QStringLiteral("connectPill"));
        if (pill && findShown(root, QStringLiteral("homeDesktopPage")) && settled(window, pill)) {
            click(window, pill);
            qInfo("Bench: pressed the pill");
            pressed(30);
        }
    }

    // Logs the unlocked home once it shows, and ends the driver once the sheet has gone.
    bool unlockedIn(QQuickItem *root)
    {
        if (m_done || !findShown(root, QStringLiteral("homeTotal")))
            return m_done;
        QQuickItem *sheet = findShown(root, QStringLiteral("unlockSheet"));
        if (m_confirmed && !m_homeShown && (!sheet || !sheet->isEnabled())) {
            m_homeShown = true;
            qInfo("Bench: home shown");
        }
        if (sheet)
            return false;
        m_done = true;
        qInfo("Bench: unlocked");
        m_timer.stop();
        deleteLater();
        return true;
    }

    void pressed(int ticks)
    {
        m_wait = ticks;
        m_seen = nullptr;
    }

    const QString m_password;
    QTimer m_timer;
    QPointer<QQuickWindow> m_window;
    std::atomic<int> m_frames = 0;
    QPointer<QQuickItem> m_seen;
    QPointF m_seenAt;
    int m_seenFrame = -1;
    int m_wait = 0;
    bool m_confirmed = false;
    bool m_done = false;
    bool m_homeShown = false;
};

void startDriver()
{
    const QString password = qEnvironmentVariable("PELKO_BENCH_PASSWORD");
    if (password.isEmpty())
        return;
    new Driver(password); // ends itself once the home is unlocked
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)

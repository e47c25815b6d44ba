#pragma once

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWindow>

// Whether a window is fully covered by other windows, as the X server reports it (VisibilityNotify,
// asked for on each watched window). A covered window shows nothing, as a minimised one: whatever
// animates in it only has the scene graph draw unseen frames. A compositing window manager draws
// every window off-screen and reports none covered; other platforms report nothing.
class CVWindowCover : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    static CVWindowCover *instance();

    // Asks the X server for the window's visibility changes, whenever its native window is made.
    void watch(QWindow *window);
    bool isCovered(const QWindow *window) const;

    // Reads the X server's visibility changes of the watched windows.
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void coverChanged(QWindow *window);

private:
    explicit CVWindowCover(QObject *parent = nullptr);
    void select(QWindow *window);
    void setCovered(QWindow *window, bool covered);

    QHash<WId, QPointer<QWindow>> m_watched;
    QSet<const QWindow *> m_windows, m_covered;
    bool m_filtering = false;
};

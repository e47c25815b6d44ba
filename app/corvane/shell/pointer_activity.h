#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QWindow;

// Reports user activity to the idle lock: every pointer press, every move while a button or
// finger is down, every release, every key press and every text input (an input method's commit
// or preedit, which reaches the focused field without a key press). Hovering is not activity.
// It watches the whole application: text input goes to the focused item, not to the window.
class PointerActivityFilter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int activityCount READ activityCount NOTIFY activity)

public:
    explicit PointerActivityFilter(std::function<void()> onActivity, QObject *parent = nullptr);
    void attach(QWindow *window);
    int activityCount() const { return m_count; }

signals:
    void activity();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_onActivity;
    QPointer<QWindow> m_window;
    bool m_installed = false;
    int m_count = 0;
};

#pragma once

#include <QObject>

#include <optional>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// Counts the presses and keys the user gives the application (taps, clicks, key presses, an input
// method's text), so that a view can tell whether the user has acted since a moment: an open
// dialog that has seen the user act keeps its place as its content changes (RouterView). It also
// tells the second press of a double press from a press of its own, by the events' own times.
class CVUserInput : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    static CVUserInput *instance();
    static CVUserInput *create(QQmlEngine *, QJSEngine *) { return instance(); }
    int count() const { return m_count; }
    // Whether the latest press came within the platform's double-click interval of the one before
    // it: the second press of a double press, which never undoes what the first one opened, nor
    // reaches what lies under a dialog the first one closed.
    Q_INVOKABLE bool secondOfDoublePress() const;

signals:
    void countChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit CVUserInput(QObject *parent = nullptr) : QObject(parent) {}
    int m_count = 0;
    // The event times (ms) of the latest press and the one before it.
    std::optional<quint64> m_lastPress, m_pressBefore;
};

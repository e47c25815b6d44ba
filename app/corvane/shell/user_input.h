#pragma once

#include <QObject>

#include <optional>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// Counts the presses and keys the user gives the application (taps, clicks, key presses, an input
// method's text), so that a view can tell whether the user has acted since a moment: an open
// dialog that has seen the user act keeps its place as its content changes (RouterView). It also
// tells the second press of a double press from a press of its own, by the events' own times, and
// keeps the second press of a double press from what the first one opened (noteOpened).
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
    // A page, dialog, sheet, list or a new view of one has just opened. When the latest input was a
    // press, a press that follows it within the double-click interval is the second press of the
    // same double press: it is delivered to nothing (with its moves and release), so that it never
    // acts on what opened under the pointer. The interval is measured on the press's own time and on
    // the app's clock (CorvaneClock). A press after the interval goes through as any other.
    Q_INVOKABLE void noteOpened();

signals:
    void countChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit CVUserInput(QObject *parent = nullptr) : QObject(parent) {}
    static int doubleClickInterval();
    // Whether a new press (its event time `timestamp`) comes within the interval of the press that
    // opened something.
    bool withinOpeningPress(quint64 timestamp) const;
    int m_count = 0;
    // The event times (ms) of the latest press and the one before it.
    std::optional<quint64> m_lastPress, m_pressBefore;
    // The app's clock (ms) at the latest press; whether the latest input was a press (not a key).
    qint64 m_lastPressClock = 0;
    bool m_lastInputWasPress = false;
    // The press that opened something: its event time and the app's clock then.
    struct OpeningPress
    {
        quint64 timestamp = 0;
        qint64 clock = 0;
    };
    std::optional<OpeningPress> m_openingPress;
    // A held-back press: its moves and release (or the touch's updates and end) go nowhere either.
    bool m_swallowingMouse = false;
    bool m_swallowingTouch = false;
};

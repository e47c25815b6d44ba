#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// Counts the presses and keys the user gives the application (taps, clicks, key presses, an input
// method's text), so that a view can tell whether the user has acted since a moment: an open
// dialog that has seen the user act keeps its place as its content changes (RouterView).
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

signals:
    void countChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit CVUserInput(QObject *parent = nullptr) : QObject(parent) {}
    int m_count = 0;
};

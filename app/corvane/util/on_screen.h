#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Whether an item is on screen: it and its ancestors visible and none fully transparent, and some
// of it inside the window and inside every ancestor that clips (a row scrolled out of its list is
// not). An animation bound to it runs only while the user can see it: one that runs unseen still
// has the window drawn every frame. A minimised window shows nothing, nor one other windows cover
// entirely. Read again after every frame the window draws (whatever moves an item draws one) and
// whenever the item's or the window's visibility, or its cover, changes.
//   CVOnScreen { id: onScreen; item: root }
//   Loader { active: busy && onScreen.value; ... }
class CVOnScreen : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(bool value READ value NOTIFY valueChanged)

public:
    using QObject::QObject;

    QQuickItem *item() const { return m_item; }
    void setItem(QQuickItem *item);
    bool value() const { return m_value; }

signals:
    void itemChanged();
    void valueChanged();

private:
    void watchWindow(QQuickWindow *window);
    void update();

    QPointer<QQuickItem> m_item;
    QList<QMetaObject::Connection> m_itemWatch, m_windowWatch;
    bool m_value = false;
};

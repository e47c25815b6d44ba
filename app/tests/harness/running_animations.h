#pragma once
// The animations running in a window whose item the user cannot see. An animation that runs
// unseen still makes the scene graph draw the window every frame: a hidden refresh control once
// kept 2.5 cores busy for as long as a price request hung.
//
// Running: a QML animation or animator at the top of its group with `running` set, or a Lottie
// animation whose frame timer is active. Its item: the animation's target, else the item it is
// declared in. Seen: the window is not minimised, the item and its ancestors are visible, none is
// fully transparent, and some of it lies inside the window and inside every ancestor that clips.

#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace unseen {

inline QQuickItem *itemOf(QObject *animation)
{
    if (auto *target = qobject_cast<QQuickItem *>(animation->property("target").value<QObject *>()))
        return target;
    for (QObject *o = animation->parent(); o; o = o->parent())
        if (auto *item = qobject_cast<QQuickItem *>(o))
            return item;
    return nullptr;
}

inline bool isRunning(QObject *o)
{
    if (o->inherits("QQuickAbstractAnimation"))
        return !(o->parent() && o->parent()->inherits("QQuickAbstractAnimation")) && o->property("running").toBool();
    if (qstrcmp(o->metaObject()->className(), "LottieAnimation") == 0) {
        for (QTimer *frames : o->findChildren<QTimer *>(Qt::FindDirectChildrenOnly))
            if (frames->isActive())
                return true;
    }
    return false;
}

inline bool isSeen(QQuickItem *item, QQuickWindow *window)
{
    if (!item || !item->isVisible() || item->window() != window || window->visibility() == QWindow::Minimized)
        return false;
    QRectF shown = item->mapRectToScene(item->boundingRect()) & QRectF(QPointF(0, 0), window->size());
    for (QQuickItem *i = item; i; i = i->parentItem()) {
        if (i->opacity() <= 0)
            return false;
        if (i != item && i->clip())
            shown &= i->mapRectToScene(i->boundingRect());
    }
    return !shown.isEmpty();
}

// Every object under the window's content: the items and the objects they hold.
inline void forEachObject(QQuickWindow *window, const std::function<void(QObject *)> &visit)
{
    QSet<QObject *> seen;
    std::function<void(QObject *)> walk = [&](QObject *o) {
        if (!o || seen.contains(o))
            return;
        seen.insert(o);
        visit(o);
        for (QObject *child : o->children())
            walk(child);
        if (auto *item = qobject_cast<QQuickItem *>(o))
            for (QQuickItem *child : item->childItems())
                walk(child);
    };
    walk(window->contentItem());
}

// The animations running in the window: how many, and one line for each the user cannot see (its
// kind, and the names of its item and of the named items around it). A count of none proves
// nothing where one was expected to run.
struct Census
{
    int running = 0;
    QStringList unseen;
};

inline Census census(QQuickWindow *window)
{
    Census out;
    forEachObject(window, [&](QObject *o) {
        if (!isRunning(o))
            return;
        ++out.running;
        QQuickItem *item = itemOf(o);
        if (isSeen(item, window))
            return;
        QStringList names;
        for (QQuickItem *i = item; i; i = i->parentItem())
            if (!i->objectName().isEmpty())
                names.prepend(i->objectName());
        out.unseen << QString::fromLatin1(o->metaObject()->className()) + QStringLiteral(" in ") + names.join(QLatin1Char('/'));
    });
    return out;
}

} // namespace unseen

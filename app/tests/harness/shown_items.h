/*
 * Walks the visual tree depth first from the root, which may itself match, then sorts by scene
 * position.
 */
#pragma once
// The shown items of one name under a root, top to bottom.

#include <QQuickItem>

#include <algorithm>
#include <functional>

inline QList<QQuickItem *> shownItems(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> out;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        // A hidden item ends its whole branch.
        if (!item || !item->isVisible())
            return;
        if (item->objectName() == name)
            out << item;
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(root);
    // Stable, so items at the same height keep their tree order.
    std::stable_sort(out.begin(), out.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
    });
    return out;
}

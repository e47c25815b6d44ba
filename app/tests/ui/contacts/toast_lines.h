#pragma once
// The alert toasts on screen, each as "title / description", oldest first.

#include "corvane/toast/toast_overlay_model.h"

#include <QStringList>

inline QStringList shownToasts()
{
    QStringList out;
    auto *t = ToastOverlayModel::instance();
    for (int i = 0; i < t->count(); ++i)
        if (const AlertToast *a = t->alertAt(i))
            out << a->title + QStringLiteral(" / ") + a->description.value_or(QString());
    return out;
}

#pragma once
// The alert toasts on screen, each as title, separator and description, oldest first.

#include "corvane/toast/toast_overlay_model.h"

#include <QStringList>

inline QStringList shownToasts(const QString &separator = QStringLiteral(" / "))
{
    QStringList out;
    auto *t = ToastOverlayModel::instance();
    for (int i = 0; i < t->count(); ++i)
        if (const AlertToast *a = t->alertAt(i))
            out << a->title + separator + a->description.value_or(QString());
    return out;
}

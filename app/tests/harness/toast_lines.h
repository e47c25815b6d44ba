#pragma once
// What the toasts on screen say, for tests to read.

#include "corvane/toast/toast_overlay_model.h"

#include <QStringList>

// The alert toasts on screen, each as title, separator and description, oldest first.
inline QStringList shownToasts(const QString &separator = QStringLiteral(" / "))
{
    QStringList out;
    auto *t = ToastOverlayModel::instance();
    for (int i = 0; i < t->count(); ++i)
        if (const AlertToast *a = t->alertAt(i))
            out << a->title + separator + a->description.value_or(QString());
    return out;
}

// The newest toast of any kind; empty when none is shown.
struct ToastSeen
{
    QString title;
    QString description;
};

inline ToastSeen lastToast()
{
    auto *toasts = ToastOverlayModel::instance();
    const int n = toasts->rowCount();
    if (n == 0)
        return {};
    const QModelIndex i = toasts->index(n - 1);
    return {toasts->data(i, ToastOverlayModel::TitleRole).toString(),
            toasts->data(i, ToastOverlayModel::DescriptionRole).toString()};
}

#pragma once

#include "toast_service.h"

#include <QHash>
#include <QString>

namespace pelko {

// Keeps at most one no-internet notice on screen.
class NotificationManager
{
public:
    static inline const QString noInternet = QStringLiteral("no_internet");
    // The notice the overlay shows with the NoInternetNotification view.
    static inline const QString noInternetContent = QStringLiteral("no_internet");

    // `toasts` null: use the installed ToastService at call time.
    explicit NotificationManager(ToastService *toasts = nullptr) : m_toasts(toasts) {}

    void showCustomToast();
    void dismissToast();
    bool isShown() const { return m_ids.contains(noInternet); }

private:
    ToastService *toasts() const { return m_toasts ? m_toasts : ToastService::current(); }

    ToastService *m_toasts;
    QHash<QString, ToastService::ToastId> m_ids;
};

} // namespace pelko

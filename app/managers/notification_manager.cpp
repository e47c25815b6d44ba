#include "notification_manager.h"

namespace pelko {

void NotificationManager::showCustomToast()
{
    if (m_ids.contains(noInternet))
        return;
    auto *service = toasts();
    if (!service)
        return;
    m_ids.insert(noInternet, service->showNotice(noInternetContent));
}

void NotificationManager::dismissToast()
{
    const auto it = m_ids.constFind(noInternet);
    if (it == m_ids.constEnd())
        return;
    const auto id = *it;
    m_ids.erase(it);
    if (auto *service = toasts())
        service->dismiss(id);
}

} // namespace pelko

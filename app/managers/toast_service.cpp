#include "toast_service.h"

namespace pelko {

namespace {
ToastService *g_service = nullptr;
}

ToastService *ToastService::current()
{
    return g_service;
}

void ToastService::install(ToastService *service)
{
    g_service = service;
}

QCoro::Task<> showCustomToast(QString title, QString description, QColor color, bool showCopy,
                              ToastAction copyAction, ToastAction shareAction, bool showViewDetails,
                              ToastAction viewDetailsAction, bool showErrorIcon, bool showSuccessIcon,
                              int durationSeconds)
{
    auto *service = ToastService::current();
    if (!service)
        co_return;
    CustomToast toast;
    toast.title = std::move(title);
    toast.description = std::move(description);
    toast.color = color;
    toast.showCopy = showCopy;
    toast.copyAction = std::move(copyAction);
    toast.shareAction = std::move(shareAction);
    toast.showViewDetails = showViewDetails;
    toast.viewDetailsAction = std::move(viewDetailsAction);
    toast.showErrorIcon = showErrorIcon;
    toast.showSuccessIcon = showSuccessIcon;
    toast.durationSeconds = durationSeconds;
    co_await service->showCustomToast(std::move(toast));
}

QCoro::Task<> showLoadingToast()
{
    if (auto *service = ToastService::current())
        co_await service->showLoadingToast();
}

} // namespace pelko

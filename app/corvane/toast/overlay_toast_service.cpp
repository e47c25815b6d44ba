#include "corvane/toast/overlay_toast_service.h"

#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/toast_overlay_model.h"

namespace {
QCoro::Task<pelko::ToastService::ToastId> shown(pelko::ToastService::ToastId id)
{
    co_return id;
}
} // namespace

// Not coroutines themselves: the toast is on screen when they return.
QCoro::Task<pelko::ToastService::ToastId> OverlayToastService::showCustomToast(pelko::CustomToast toast)
{
    AlertToast t;
    t.title = toast.title;
    t.description = toast.description;
    // Services that know no theme leave an error toast's colour unset.
    t.color = toast.color.isValid() || !toast.showErrorIcon ? toast.color : CorvaneTheme::instance()->error();
    t.showCopy = toast.showCopy;
    t.copyAction = toast.copyAction;
    t.shareAction = toast.shareAction;
    t.showViewDetails = toast.showViewDetails;
    t.viewDetailsAction = toast.viewDetailsAction;
    t.showErrorIcon = toast.showErrorIcon;
    t.showSuccessIcon = toast.showSuccessIcon;
    return shown(ToastId(ToastOverlayModel::instance()->showCustomToast(std::move(t), toast.durationSeconds)));
}

QCoro::Task<pelko::ToastService::ToastId> OverlayToastService::showLoadingToast()
{
    return shown(ToastId(ToastOverlayModel::instance()->showLoadingToast()));
}

pelko::ToastService::ToastId OverlayToastService::showNotice(QString content)
{
    return ToastId(ToastOverlayModel::instance()->showNotice(content));
}

void OverlayToastService::showMessage(QString text)
{
    ToastOverlayModel::instance()->showMessage(text);
}

void OverlayToastService::dismiss(ToastId id)
{
    ToastOverlayModel::instance()->dismiss(int(id));
}

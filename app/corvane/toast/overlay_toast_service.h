#pragma once

#include "managers/toast_service.h"

// The application's toasts shown on the shell's toast overlay.
class OverlayToastService : public pelko::ToastService
{
public:
    QCoro::Task<ToastId> showCustomToast(pelko::CustomToast toast) override;
    QCoro::Task<ToastId> showLoadingToast() override;
    ToastId showNotice(QString content) override;
    void showMessage(QString text) override;
    void dismiss(ToastId id) override;
};

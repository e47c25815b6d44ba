#pragma once
// The application's side of the swap services: the theme's error colour, the window's width,
// the shared information and confirmation dialogs over the router, and route pushes. One
// instance serves every screen that offers a swap (the send pages and dialog, the homes, the swap
// screens).

#include "custom_code/actions/swap_ui_context.h"

#include <functional>

class AppSwapUi : public pelko::services::SwapUiContext
{
public:
    QColor errorColor() const override;
    // The application window's width; `windowWidthOverride` when set (tests).
    int windowWidth() const override;
    QCoro::Task<> showInfoDialog(QString title, QString message) override;
    // The confirmation dialog: true for its primary (confirm) button, false for the other one,
    // nothing when it was tapped away.
    QCoro::Task<std::optional<bool>> showConfirmDialog(QString title, QString message, QString confirmCaption,
                                                       QString cancelCaption) override;
    // Pushes the route with the parameter texts as they stand (already serialised).
    void pushRoute(QString name, QueryParams params) override;

    std::function<int()> windowWidthOverride;
};

// The one instance the application uses.
AppSwapUi &appSwapUi();

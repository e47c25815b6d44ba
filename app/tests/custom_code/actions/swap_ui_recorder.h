/*
 * Lets tests run the swap flow without a screen. Dialog texts and routes are appended in call
 * order to public lists, which a test compares and clears itself. Neither dialog waits for input,
 * so an awaiting flow runs straight on.
 */
#pragma once
// A SwapUiContext that records what the services asked of the screen and answers the
// confirmation dialog as scripted.

#include "custom_code/actions/swap_ui_context.h"

#include <QStringList>

namespace pelko::test {

class RecordingSwapUi : public pelko::services::SwapUiContext
{
public:
    QColor errorColor() const override { return QColor(0xd3, 0x2f, 0x2f); }
    int windowWidth() const override { return width; }
    QCoro::Task<> showInfoDialog(QString title, QString message) override
    {
        dialogs.append(title + QStringLiteral(": ") + message);
        co_return;
    }
    QCoro::Task<std::optional<bool>> showConfirmDialog(QString title, QString message, QString confirmCaption,
                                                       QString cancelCaption) override
    {
        // The captions follow in brackets, as in "[Go to swap|Cancel]", which tells a confirmation
        // from an info dialog.
        dialogs.append(title + QStringLiteral(": ") + message + QStringLiteral(" [") + confirmCaption
                       + QStringLiteral("|") + cancelCaption + QStringLiteral("]"));
        co_return confirmAnswer;
    }
    void pushRoute(QString name, QueryParams params) override { pushed.append({name, std::move(params)}); }

    int width = 390;
    // An empty value plays a dismissed dialog, as distinct from false for a pressed cancel.
    std::optional<bool> confirmAnswer = true;
    QStringList dialogs;
    QList<std::pair<QString, QueryParams>> pushed;
};

} // namespace pelko::test

/*
 * Reads and writes plain text on the application's clipboard through Qt, and copes with there
 * being no clipboard.
 */
#include "clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace pelko::platform {

std::optional<QString> SystemClipboard::text() const
{
    auto *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return std::nullopt;
    const QMimeData *data = clipboard->mimeData();
    // An image alone, for example, answers none rather than an empty text.
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

void SystemClipboard::setText(const QString &text)
{
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

} // namespace pelko::platform

#include "corvane/components/button_models.h"

#include "corvane/util/corvane_util.h"

void PinkBtnWTextModel::pointerInside(bool inside, bool enabled)
{
    // A disabled button takes no hover, but the pointer leaving always counts: the leave arrives
    // while a dialog covers the button (and disables it), and the highlight must not come back
    // when the dialog closes.
    if (enabled || !inside)
        m_hovered = inside;
    refresh();
}

QString PinkBtnWTextModel::caption(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("text") : text;
}

QString TabBarSelectorModel::caption(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("Opcion") : text;
}

qreal TabBarSelectorModel::fontSize(qreal windowWidth)
{
    return corvane::isWide(windowWidth) ? 18 : 16;
}

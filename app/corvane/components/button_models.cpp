#include "corvane/components/button_models.h"

#include "corvane/util/corvane_util.h"

void PinkBtnWTextModel::pointerInside(bool inside, bool enabled)
{
    if (enabled)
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

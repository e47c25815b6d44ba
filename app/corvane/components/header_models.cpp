#include "corvane/components/header_models.h"

#include "corvane/util/corvane_util.h"

void TopBarModel::setLeftHovered(bool v)
{
    m_leftHovered = v;
    refresh();
}

void TopBarModel::setRightHovered(bool v)
{
    m_rightHovered = v;
    refresh();
}

qreal TopBarModel::sidePadding(qreal windowWidth)
{
    return corvane::isWide(windowWidth) ? 24 : 16;
}

qreal TopBarModel::bottomPadding(qreal windowWidth)
{
    return corvane::isWide(windowWidth) ? 32 : 24;
}

qreal TopBarModel::titleFontSize(qreal windowWidth)
{
    return corvane::isWide(windowWidth) ? 18 : 16;
}

QString TopBarModel::caption(const QString &title)
{
    return title.isEmpty() ? QStringLiteral("Pelko") : title;
}

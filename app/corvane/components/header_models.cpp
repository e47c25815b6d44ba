/*
 * Works out header layout, caption fallback and hover state, and reads the current wallet's alias
 * for the phone home bar. The alias is fetched from the application state on each read, so
 * TopUserModel holds no copy and needs just a refresh when that state changes.
 */
#include "corvane/components/header_models.h"

#include "app_state.h"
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

TopUserModel::TopUserModel(QObject *parent) : CorvaneModel(parent)
{
    // The stand-in for the current-wallet button follows the application state, as the button does.
    connect(CVAppState::instance(), &CVAppState::changed, this, [this] {
        // The connection lasts until this object is destroyed, so a state change can still arrive
        // after disposal; the check drops it.
        if (!isDisposed())
            refresh();
    });
}

QString TopUserModel::currentWalletAlias() const
{
    const auto &wallet = CVAppState::instance()->currentWallet();
    return wallet ? wallet->alias() : QString();
}

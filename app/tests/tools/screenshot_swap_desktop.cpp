/*
 * Opens the desktop swap page on fixture data and brings it to the state that a named picture
 * needs. The fixture world has to be prepared before the page opens, and the page has to be up
 * before a control in it can be found and pressed. The pumps between these steps let pending
 * events run.
 */
#include "screenshot_swap_desktop.h"
#include "screenshot_swap.h"
#include "screenshot_components.h"
#include "screenshot_home.h"
#include "screenshot_still.h"

#include "corvane/nav/router.h"
#include "pages/swap/swap_services.h"

#include <QJSValue>
#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>

namespace {
const QStringList kShots = {QStringLiteral("swap-quoted"), QStringLiteral("swap-details"),
                            QStringLiteral("swap-nowallet"), QStringLiteral("swap-locked"),
                            QStringLiteral("swap-fee-short"), QStringLiteral("swap-token")};

void press(QQuickWindow *window, const QString &name)
{
    // A name that matches no item presses nothing and reports nothing.
    if (QQuickItem *item = findItem(window->contentItem(), name))
        QMetaObject::invokeMethod(item, "press");
}
} // namespace

bool isSwapDesktopShot(const QString &what)
{
    return kShots.contains(what);
}

void showSwapDesktopShot(const QString &what, QQuickWindow *window)
{
    prepareSwapShotWorld(what, true);
    still::pump(300);
    CVRouter::instance()->goNamed(QStringLiteral("SwapDesktop"),
                                  {{QStringLiteral("initialAsset"), QVariant::fromValue(Chains::Bitcoin)},
                                   {QStringLiteral("initialTokenAmount"), 0.25}});
    still::pump(900);
    // swap-nowallet and swap-locked match no branch here: no control is pressed, and what sets
    // them apart is the world prepared from `what`.
    if (what == QLatin1String("swap-quoted"))
        press(window, QStringLiteral("swapFeesToggle"));
    else if (what == QLatin1String("swap-details"))
        press(window, QStringLiteral("swapViewDetails"));
    else if (what == QLatin1String("swap-fee-short"))
        press(window, QStringLiteral("swapShare100"));
    else if (what == QLatin1String("swap-token"))
        if (QQuickItem *selector = findItem(window->contentItem(), QStringLiteral("swapFromSelector")))
            selector->property("action").value<QJSValue>().call();
}

/*
 * Answers the load sequence's calls by passing them on to replaceable functions, the router, the
 * toast overlay or the window. A function that is not set turns its step into a no-op or a fixed
 * answer, so a caller fills in only those it needs.
 */
#include "pages/load/load_services.h"

#include "corvane/nav/router.h"
#include "corvane/toast/toast_overlay_model.h"

namespace {
// Stands in for a data step whose function is not set: the caller awaits whatever the step
// returns, so it needs a real task.
QCoro::Task<void> done()
{
    co_return;
}
} // namespace

QCoro::Task<void> FunctionLoadServices::initChainsAndProviders()
{
    return initChainsAndProvidersFn ? initChainsAndProvidersFn() : done();
}

void FunctionLoadServices::setSafePadding()
{
    if (setSafePaddingFn)
        setSafePaddingFn();
}

void FunctionLoadServices::setPageTopMargin(int margin)
{
    if (setPageTopMarginFn)
        setPageTopMarginFn(margin);
}

bool FunctionLoadServices::hasStoredWallets() const
{
    // Unset reads as "no stored wallets", and the load sequence then skips its wallet step.
    return hasStoredWalletsFn && hasStoredWalletsFn();
}

QCoro::Task<void> FunctionLoadServices::loadWallets()
{
    return loadWalletsFn ? loadWalletsFn() : done();
}

QCoro::Task<void> FunctionLoadServices::getFiatPrice()
{
    return getFiatPriceFn ? getFiatPriceFn() : done();
}

bool FunctionLoadServices::priceFailureBegins(bool failed)
{
    return priceFailureBeginsFn ? priceFailureBeginsFn(failed) : failed;
}

void FunctionLoadServices::setIsMac(bool v)
{
    if (setIsMacFn)
        setIsMacFn(v);
}

void FunctionLoadServices::showLoadingToast()
{
    ToastOverlayModel::instance()->showLoadingToast();
}

void FunctionLoadServices::showErrorToast(const QString &title, const QString &text)
{
    ::showErrorToast(title, text);
}

qreal FunctionLoadServices::windowWidth() const
{
    if (windowWidthFn)
        return windowWidthFn();
    // The QPointer is null once the window is destroyed; the width 0 then counts as narrow and
    // selects the phone routes.
    return window ? window->width() : 0;
}

QString FunctionLoadServices::currentPath() const
{
    return CVRouter::instance()->currentPath();
}

bool FunctionLoadServices::canPop() const
{
    return CVRouter::instance()->canPop();
}

void FunctionLoadServices::pop()
{
    CVRouter::instance()->popWith(std::nullopt);
}

void FunctionLoadServices::goNamed(const QString &route)
{
    CVRouter::instance()->goNamed(route);
}

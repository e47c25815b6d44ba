#pragma once

#include "pages/load/load_model.h"

#include <QPointer>
#include <QQuickWindow>

// LoadServices built from functions. Navigation, toasts and the window width go to the router,
// the toast overlay and the given window; each data step can be replaced (the application wires
// them to the state and the wallet services, tests to fakes).
class FunctionLoadServices : public LoadServices
{
public:
    std::function<QCoro::Task<void>()> initChainsAndProvidersFn;
    std::function<void()> setSafePaddingFn;
    std::function<void(int)> setPageTopMarginFn;
    std::function<bool()> hasStoredWalletsFn;
    std::function<QCoro::Task<void>()> loadWalletsFn;
    std::function<QCoro::Task<void>()> getFiatPriceFn;
    // Without it every price failure is shown.
    std::function<bool(bool)> priceFailureBeginsFn;
    std::function<void(bool)> setIsMacFn;
    std::function<qreal()> windowWidthFn;
    QPointer<QQuickWindow> window;

    QCoro::Task<void> initChainsAndProviders() override;
    void setSafePadding() override;
    void setPageTopMargin(int margin) override;
    bool hasStoredWallets() const override;
    QCoro::Task<void> loadWallets() override;
    QCoro::Task<void> getFiatPrice() override;
    bool priceFailureBegins(bool failed) override;
    bool isMac() override { return false; }
    void setIsMac(bool v) override;
    void showLoadingToast() override;
    void showErrorToast(const QString &title, const QString &text) override;
    qreal windowWidth() const override;
    QString currentPath() const override;
    bool canPop() const override;
    void pop() override;
    void goNamed(const QString &route) override;
};

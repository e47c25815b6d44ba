#pragma once

#include "pages/load/load_services.h"

class CVAppState;

// The Load page's steps over the application state and the wallet services.
class StateLoadServices : public FunctionLoadServices
{
public:
    explicit StateLoadServices(CVAppState *state) : m_state(state) {}

    QCoro::Task<void> initChainsAndProviders() override;
    void setSafePadding() override;
    void setPageTopMargin(int margin) override;
    bool hasStoredWallets() const override;
    // Reads the stored wallets and selects the current one. A list that cannot be read throws
    // and leaves the wallets in memory as they were: it is never taken as "no wallets".
    QCoro::Task<void> loadWallets() override;
    QCoro::Task<void> getFiatPrice() override;
    // The episode the balance refresh and the wallet building share: a failure the Load page
    // showed is not shown again by the home's first refresh.
    bool priceFailureBegins(bool failed) override;
    bool isMac() override;
    void setIsMac(bool isMac) override;

private:
    CVAppState *m_state;
};

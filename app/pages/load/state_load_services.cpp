#include "pages/load/state_load_services.h"

#include "app_state.h"
#include "corvane/custom_functions/lookups.h"
#include "custom_code/actions/cloud_sync.h"
#include "custom_code/actions/update_balances.h"
#include "managers/app_helpers.h"
#include "pages/sync/sync_flows.h"

#include <QDebug>

QCoro::Task<void> StateLoadServices::initChainsAndProviders()
{
    co_await pelko::initChainsAndProviders();
}

void StateLoadServices::setSafePadding()
{
    // Desktop windows have no safe-area insets.
    pelko::setSafePadding(m_state, 0, 0);
}

void StateLoadServices::setPageTopMargin(int margin)
{
    m_state->update([this, margin] { m_state->setPageTopMargin(margin); });
}

bool StateLoadServices::hasStoredWallets() const
{
    // The flag is written after the first wallet's list; a list found without it counts too.
    return m_state->hasSetupWallet() || !m_state->walletsReadable();
}

QCoro::Task<void> StateLoadServices::loadWallets()
{
    QList<WalletStructPtr> wallets = co_await pelko::getWallets(m_state);
    QList<ChainDataStructPtr> chains = m_state->supportedChains();
    updateWalletsDefaultCryptos(wallets, chains);
    // Older versions could leave two contacts under one id (the screens find a contact by its id)
    // and kept no record of which addresses came from the cloud copy; a sync mark that does not
    // read counts as set, kept as stored and told below as a kept part.
    for (const WalletStructPtr &wallet : wallets)
        if (wallet)
            pelko::services::readStoredSyncState(*wallet);
    m_state->setWallets(wallets);
    if (!wallets.isEmpty() && !m_state->hasSetupWallet()) {
        // The start before stopped between the list write and the flag write.
        qWarning().noquote() << "Load: wallets are stored but the set-up flag is not; setting it";
        m_state->setHasSetupWallet(true);
    }
    const int index = m_state->currentWalletIndex();
    if (wallets.isEmpty()) {
        m_state->setCurrentWallet(nullptr);
    } else if (index < 0 || index >= wallets.size()) {
        // A stored index outside the list: show the first wallet rather than none.
        qWarning().noquote() << "Load: the current wallet index" << index << "is outside the wallet list";
        m_state->setCurrentWallet(wallets.first());
    } else {
        m_state->setCurrentWallet(wallets.at(index));
    }
    const QList<ChainDataStructPtr> own = m_state->currentWallet()->settings()->supportedChains();
    if (!own.isEmpty())
        m_state->setSupportedChains(own);
    m_state->update();
    // A part or sync mark that does not read is kept as stored and told once, by wallet and part.
    co_await flows::reportKeptStoredParts(m_state);
}

QCoro::Task<void> StateLoadServices::getFiatPrice()
{
    QList<ChainDataStructPtr> chains = m_state->supportedChains();
    co_await pelko::getFiatPrice(chains);
}

bool StateLoadServices::priceFailureBegins(bool failed)
{
    return pelko::services::pricesFailureBegins(m_state, failed);
}

bool StateLoadServices::isMac()
{
    return pelko::isMac();
}

void StateLoadServices::setIsMac(bool isMac)
{
    m_state->update([this, isMac] { m_state->setIsMac(isMac); });
}

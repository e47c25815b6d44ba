#include "corvane/custom_functions/lookups.h"

#include "corvane/custom_functions/addresses.h"

#include <QSet>

namespace {

Chains requiredChain(const std::optional<Chains> &value)
{
    if (!value)
        throw HelperError(QStringLiteral("Null check operator used on a null value"));
    return *value;
}

ContactStructPtr contactOrThrow(const QList<ContactStructPtr> &contacts, const QString &internalId)
{
    for (const auto &contact : contacts)
        if (contact->internalId() == internalId)
            return contact;
    throw HelperError(QStringLiteral("no element"));
}

} // namespace

ChainDataStructPtr getSupportedChainfromId(Chains asset, const QList<ChainDataStructPtr> &chains)
{
    for (const auto &chain : chains)
        if (chain->id() == asset)
            return chain;
    return nullptr;
}

QString getChainNameFromSupported(Chains asset, const QList<ChainDataStructPtr> &chains)
{
    const auto chain = getSupportedChainfromId(asset, chains);
    return chain ? chain->name() : QString();
}

std::optional<QString> getAbbreviationFromChainId(std::optional<Chains> asset, const QList<ChainDataStructPtr> &chains)
{
    if (!asset)
        return std::nullopt;
    const auto chain = getSupportedChainfromId(*asset, chains);
    return chain ? std::optional<QString>(chain->abbreviation()) : std::nullopt;
}

AccountStructPtr getAccountFromCurrentWallet(Chains asset, const WalletStructPtr &wallet)
{
    if (!wallet)
        return nullptr;
    for (const auto &account : wallet->accounts())
        if (account->chain() == asset)
            return account;
    return nullptr;
}

ContactStructPtr returnContactWithAddress(const QList<ContactStructPtr> &contacts, const QString &address)
{
    const QString wanted = comparableAddress(address);
    for (const auto &contact : contacts)
        for (const auto &entry : contact->addresses())
            if (!entry->deleted() && comparableAddress(entry->address()) == wanted)
                return contact;
    return nullptr;
}

QList<ChainDataStructPtr> supportedChainsMissingInWallet(const QList<ChainDataStructPtr> &chains,
                                                         const QList<AccountStructPtr> &accounts)
{
    QSet<int> held;
    for (const auto &account : accounts)
        held.insert(int(requiredChain(account->chain())));
    QList<ChainDataStructPtr> missing;
    for (const auto &chain : chains)
        if (!held.contains(int(requiredChain(chain->id()))))
            missing.append(chain);
    return missing;
}

QList<ChainDataStructPtr> getSupportedChainsWithBalance(const QList<AccountStructPtr> &accounts,
                                                        const QList<ChainDataStructPtr> &chains)
{
    QSet<int> funded;
    for (const auto &account : accounts) {
        const Chains chain = requiredChain(account->chain());
        if (account->balance() > 0)
            funded.insert(int(chain));
    }
    QList<ChainDataStructPtr> result;
    for (const auto &chain : chains)
        if (funded.contains(int(requiredChain(chain->id()))))
            result.append(chain);
    return result;
}

QList<ChainDataStructPtr> getChainsThatCanSwap(const QList<ChainDataStructPtr> &chains, const ChainDataStruct &chain)
{
    auto availableProviders = [](const ChainDataStruct &entry) {
        QSet<int> providers;
        for (const auto &provider : entry.swapProviders())
            if (provider->isAvailable()) {
                if (!provider->swapProvider())
                    throw HelperError(QStringLiteral("Null check operator used on a null value"));
                providers.insert(int(*provider->swapProvider()));
            }
        return providers;
    };
    const QSet<int> own = availableProviders(chain);
    const Chains ownId = requiredChain(chain.id());
    QList<ChainDataStructPtr> result;
    for (const auto &other : chains) {
        if (requiredChain(other->id()) == ownId)
            continue;
        if (availableProviders(*other).intersects(own))
            result.append(other);
    }
    return result;
}

bool isChainSwapAvailable(const QList<SwapQuoteStructPtr> &quotes, SwapProviders provider)
{
    for (const auto &quote : quotes)
        if (quote->swapProvider() == provider)
            return true;
    return false;
}

bool walletsBiometricStatusCheck(const QList<bool> &flags, int walletIndex)
{
    return walletIndex >= 0 && walletIndex < flags.size() && flags.at(walletIndex);
}

QList<WalletStructPtr> &updateWalletsDefaultCryptos(QList<WalletStructPtr> &wallets, const QList<ChainDataStructPtr> &chains)
{
    for (const auto &wallet : wallets) {
        if (!wallet->hasSettings())
            continue;
        const auto settings = wallet->settings();
        if (settings->hasDefaultInputCrypto())
            if (const auto chain = getSupportedChainfromId(settings->defaultInputCrypto(), chains); chain && chain->id())
                settings->setDefaultInputCrypto(*chain->id());
        if (settings->hasDefaultOutputCrypto())
            if (const auto chain = getSupportedChainfromId(settings->defaultOutputCrypto(), chains); chain && chain->id())
                settings->setDefaultOutputCrypto(*chain->id());
    }
    return wallets;
}

ContactStructPtr createContact(const QString &alias, const QString &address, const ChainDataStruct &chain,
                               const QString &internalId)
{
    auto entry = std::make_shared<ContactAddressStruct>();
    entry->setChain(chain.id()).setAddress(address);
    auto contact = std::make_shared<ContactStruct>();
    contact->setAddresses(QList<ContactAddressStructPtr>{entry}).setInternalId(internalId).setAlias(alias);
    return contact;
}

QList<ContactStructPtr> &updateContactsAddAddress(QList<ContactStructPtr> &contacts, const QString &internalId,
                                                  const ContactAddressStructPtr &address)
{
    const auto contact = contactOrThrow(contacts, internalId);
    QList<ContactAddressStructPtr> addresses = contact->addresses();
    addresses.append(address);
    contact->setAddresses(addresses);
    return contacts;
}

QList<ContactStructPtr> &updateContactsDeleteAddress(QList<ContactStructPtr> &contacts, const QString &internalId,
                                                     const ContactAddressStruct &address)
{
    const auto contact = contactOrThrow(contacts, internalId);
    for (const auto &entry : contact->addresses())
        if (*entry == address) {
            entry->setDeleted(true);
            return contacts;
        }
    throw HelperError(QStringLiteral("no element"));
}

QList<ContactStructPtr> &updateContactsDeleteContact(QList<ContactStructPtr> &contacts, const QString &internalId)
{
    contactOrThrow(contacts, internalId)->setDeleted(true);
    return contacts;
}

QList<bool> &updateBiometricStatus(QList<bool> &flags, int walletIndex)
{
    if (walletIndex < 0)
        return flags;
    while (flags.size() < walletIndex)
        flags.append(false);
    if (walletIndex == flags.size())
        flags.append(true);
    else
        flags[walletIndex] = true;
    return flags;
}

QList<bool> handleWalletsBiometricStatusCreate(int walletIndex, QList<bool> flags)
{
    // Any index grows the list as needed, so the new wallet always gets its flag.
    updateBiometricStatus(flags, walletIndex);
    return flags;
}

#pragma once
// Lookups in the lists the application state holds (chains, accounts, contacts, quotes) and the
// few in-place updates of contact lists, wallet defaults and per-wallet biometric flags.

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/contact_address_struct.h"
#include "backend/schema/structs/contact_struct.h"
#include "backend/schema/structs/swap_quote_struct.h"
#include "backend/schema/structs/wallet_struct.h"
#include "corvane/custom_functions/helper_error.h"

#include <QList>
#include <QString>

#include <optional>

// First entry whose id is the asset, or null.
ChainDataStructPtr getSupportedChainfromId(Chains asset, const QList<ChainDataStructPtr> &chains);
// That entry's name; "" when there is none.
QString getChainNameFromSupported(Chains asset, const QList<ChainDataStructPtr> &chains);
// The matching entry's abbreviation; no value for an absent asset or no entry.
std::optional<QString> getAbbreviationFromChainId(std::optional<Chains> asset, const QList<ChainDataStructPtr> &chains);
// First account of the wallet on that asset, or null.
AccountStructPtr getAccountFromCurrentWallet(Chains asset, const WalletStructPtr &wallet);
// First contact with a non-deleted address entry equal to the text as its chain compares it
// (comparableAddress; the contact's own deleted flag is not looked at), or null.
ContactStructPtr returnContactWithAddress(const QList<ContactStructPtr> &contacts, const QString &address);
// Chain entries whose id is the chain of no account. Throws HelperError for unset ids.
QList<ChainDataStructPtr> supportedChainsMissingInWallet(const QList<ChainDataStructPtr> &chains,
                                                         const QList<AccountStructPtr> &accounts);
// Chain entries (chain-list order) with an account balance above 0.
QList<ChainDataStructPtr> getSupportedChainsWithBalance(const QList<AccountStructPtr> &accounts,
                                                        const QList<ChainDataStructPtr> &chains);
// The other entries that share an available swap provider with the given one.
QList<ChainDataStructPtr> getChainsThatCanSwap(const QList<ChainDataStructPtr> &chains, const ChainDataStruct &chain);
bool isChainSwapAvailable(const QList<SwapQuoteStructPtr> &quotes, SwapProviders provider);
bool walletsBiometricStatusCheck(const QList<bool> &flags, int walletIndex);

// Re-reads each wallet's default swap assets from the chain list; a default without an entry is
// kept as it is.
QList<WalletStructPtr> &updateWalletsDefaultCryptos(QList<WalletStructPtr> &wallets, const QList<ChainDataStructPtr> &chains);
ContactStructPtr createContact(const QString &alias, const QString &address, const ChainDataStruct &chain,
                               const QString &internalId);
// The three throw HelperError("no element") when no contact (or, for deleting an address, no
// equal address) is found; the list is then unchanged.
QList<ContactStructPtr> &updateContactsAddAddress(QList<ContactStructPtr> &contacts, const QString &internalId,
                                                  const ContactAddressStructPtr &address);
QList<ContactStructPtr> &updateContactsDeleteAddress(QList<ContactStructPtr> &contacts, const QString &internalId,
                                                     const ContactAddressStruct &address);
QList<ContactStructPtr> &updateContactsDeleteContact(QList<ContactStructPtr> &contacts, const QString &internalId);
// Sets flag i, growing the list with false entries as needed; a negative index changes nothing.
QList<bool> &updateBiometricStatus(QList<bool> &flags, int walletIndex);
// The flag list after creating wallet i with biometric unlock: flag i is true.
QList<bool> handleWalletsBiometricStatusCreate(int walletIndex, QList<bool> flags);

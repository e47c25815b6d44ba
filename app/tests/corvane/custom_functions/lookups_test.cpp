/*
 * These tests cover finding chains, accounts and contacts in lists, comparing addresses, choosing
 * swap partners, and updating contacts, default coins and biometric flags. The three small
 * builders make records that the tests hold by shared pointer, so a lookup can be checked for
 * returning the very same object and an update for changing it in place. Nothing found is an
 * ordinary result for the lookups, while an update aimed at an unknown contact throws. Deleting
 * marks a contact or address and leaves it in its list.
 */
#include "corvane/custom_functions/lookups.h"

#include "corvane/custom_functions/addresses.h"

#include "fixtures.h"

#include <gtest/gtest.h>

namespace {

// Both fields are optional so that a test can build an account without a chain, which
// getSupportedChainsWithBalance must reject, or one whose balance was never read.
AccountStructPtr account(std::optional<Chains> chain, std::optional<double> balance = {})
{
    auto a = std::make_shared<AccountStruct>();
    a->setChain(chain).setBalance(balance);
    return a;
}

// deleted has three states; the default leaves the flag unset, which the lookups treat as not
// deleted.
ContactAddressStructPtr address(const QString &text, Chains chain = Chains::Bitcoin, std::optional<bool> deleted = {})
{
    auto a = std::make_shared<ContactAddressStruct>();
    a->setAddress(text).setChain(chain).setDeleted(deleted);
    return a;
}

// The contact's flag, unlike an address's, is set even when it is false.
ContactStructPtr contact(const QString &id, QList<ContactAddressStructPtr> addresses, bool deleted = false)
{
    auto c = std::make_shared<ContactStruct>();
    c->setInternalId(id).setAddresses(addresses).setDeleted(deleted);
    return c;
}

TEST(Lookups, ChainsByIdNameAndAbbreviation)
{
    const auto btc = chainEntry(Chains::Bitcoin, 1e8);
    btc->setAbbreviation(QStringLiteral("BTC"));
    // A second Bitcoin entry without an abbreviation: the lookups must return the first match,
    // which the pointer comparison below can tell apart.
    const auto btc2 = chainEntry(Chains::Bitcoin, 1e8);
    const QList<ChainDataStructPtr> chains{btc, btc2};
    EXPECT_EQ(getSupportedChainfromId(Chains::Bitcoin, chains), btc);
    EXPECT_EQ(getSupportedChainfromId(Chains::Dash, chains), nullptr);
    EXPECT_EQ(getChainNameFromSupported(Chains::Bitcoin, chains), QStringLiteral("Bitcoin"));
    // A miss looks different in each lookup: nullptr for the chain, an empty string for the name
    // and nullopt for the abbreviation.
    EXPECT_EQ(getChainNameFromSupported(Chains::Dash, chains), QString());
    EXPECT_EQ(getAbbreviationFromChainId(Chains::Bitcoin, chains), QStringLiteral("BTC"));
    EXPECT_EQ(getAbbreviationFromChainId(Chains::Dash, chains), std::nullopt);
    EXPECT_EQ(getAbbreviationFromChainId(std::nullopt, chains), std::nullopt);
}

TEST(Lookups, AccountsOfTheWallet)
{
    auto wallet = std::make_shared<WalletStruct>();
    const auto sol = account(Chains::Solana, 1);
    // Two Solana accounts, of which the first in the list must be returned.
    wallet->setAccounts(QList<AccountStructPtr>{account(Chains::Bitcoin), sol, account(Chains::Solana, 2)});
    EXPECT_EQ(getAccountFromCurrentWallet(Chains::Solana, wallet), sol);
    EXPECT_EQ(getAccountFromCurrentWallet(Chains::Dash, wallet), nullptr);
    // No wallet at all is treated like a wallet without the account.
    EXPECT_EQ(getAccountFromCurrentWallet(Chains::Dash, nullptr), nullptr);

    // Dash comes first here but has no account in the wallet, so it is the one missing; the second
    // list of accounts below then shows which order the results follow.
    const QList<ChainDataStructPtr> chains{chainEntry(Chains::Dash, 1), chainEntry(Chains::Bitcoin, 1), chainEntry(Chains::Solana, 1)};
    const auto missing = supportedChainsMissingInWallet(chains, wallet->accounts());
    ASSERT_EQ(missing.size(), 1);
    EXPECT_EQ(missing[0]->id(), Chains::Dash);

    const QList<AccountStructPtr> accounts{account(Chains::Solana, 3), account(Chains::Bitcoin, 0), account(Chains::Dash, 0.1),
                                           account(Chains::Ethereum)};
    // A chain needs a balance above 0 to be returned. Bitcoin has 0 and Ethereum has none, so Dash
    // and Solana remain, in the order of chains although Solana's account comes first.
    const auto funded = getSupportedChainsWithBalance(accounts, chains);
    ASSERT_EQ(funded.size(), 2);
    EXPECT_EQ(funded[0]->id(), Chains::Dash); // chain-list order
    EXPECT_EQ(funded[1]->id(), Chains::Solana);
    // An account without a chain is an error and is not skipped, even when it holds a balance.
    EXPECT_THROW(getSupportedChainsWithBalance({account(std::nullopt, 1)}, chains), HelperError);
}

// The flag that counts is the one on the address. The first contact's address is marked deleted
// and is passed over, while the second contact is itself deleted but its address is not, so it is
// still found.
TEST(Lookups, ContactByAddressSkipsDeletedEntriesOnly)
{
    const auto gone = contact(QStringLiteral("1"), {address(QStringLiteral("X"), Chains::Bitcoin, true)});
    const auto deletedContact = contact(QStringLiteral("2"), {address(QStringLiteral("X"))}, true);
    EXPECT_EQ(returnContactWithAddress({gone, deletedContact}, QStringLiteral("X")), deletedContact);
    EXPECT_EQ(returnContactWithAddress({gone}, QStringLiteral("X")), nullptr);
    EXPECT_EQ(returnContactWithAddress({gone}, QStringLiteral("x")), nullptr);
}

// Two spellings are the same address when comparableAddress gives them equal text. Folding case
// for every format would merge different Base58 addresses, where upper and lower case letters are
// different digits, so folding depends on the form recognised.
TEST(Lookups, AddressesCompareAsTheirChainsCompareThem)
{
    struct Case
    {
        const char *a, *b;
        bool same;
    };
    // The last rows look like a known form but are not: "o" is outside the Bech32 data alphabet,
    // and "0xab" is far shorter than the 40 hex digits of an EVM address. Both are therefore
    // compared letter for letter.
    const Case cases[] = {
        // EVM hex: the letters' case is only the EIP-55 checksum.
        {"0x52908400098527886E0F7030069857D2E4169EE7", "0x52908400098527886e0f7030069857d2e4169ee7", true},
        {"0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed", "0X5AAEB6053F3E94C9B9A09F33669435E7EF1BEAED", true},
        {"0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed", "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAee", false},
        // Bech32 and Bech32m: one case throughout, either one.
        {"bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq", "BC1QAR0SRRR7XFKVY5L643LYDNW9RE59GTZZWF5MDQ", true},
        {"bc1p0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vqzk5jj0", "BC1P0XLXVLHEMJA6C4DQV22UAPCTQUPFHLXM9H8Z3K2E72Q4K9HCZ7VQZK5JJ0", true},
        {"thor1dheycdevq39qlkxs2a6wuuzyn4aqxhve4qxtxt", "THOR1DHEYCDEVQ39QLKXS2A6WUUZYN4AQXHVE4QXTXT", true},
        {"bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq", "bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdx", false},
        // Base58, and anything that is not one of the forms above, exactly.
        {"1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2", "1bvbmseystwetqtfn5au4m4gfg7xjanvn2", false},
        {"4Nd1mBQtrMJVYVfKf2PJy9NZUZdTAsp7D4xWLs4gDB4T", "4nd1mbqtrmjvyvfkf2pjy9nzuzdtasp7d4xwls4gdb4t", false},
        {"bc1qjose0000000000000", "BC1QJOSE0000000000000", false},
        {"0xab", "0xAB", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a);
        // Comparing the two results, and not a fixed spelling, leaves the function free to choose
        // its normal form.
        EXPECT_EQ(comparableAddress(QString::fromLatin1(c.a)) == comparableAddress(QString::fromLatin1(c.b)), c.same) << c.b;
    }

    // A contact is found whatever the spelling of its address, a deleted entry still not.
    const auto ann = contact(QStringLiteral("1"), {address(QStringLiteral("0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed"), Chains::Ethereum)});
    // The contact stores the checksummed spelling and is found by the lower-case one, so the
    // lookup compares normalised addresses and not raw text.
    EXPECT_EQ(returnContactWithAddress({ann}, QStringLiteral("0x5aaeb6053f3e94c9b9a09f33669435e7ef1beaed")), ann);
    const auto gone = contact(QStringLiteral("2"), {address(QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"), Chains::Bitcoin, true)});
    EXPECT_EQ(returnContactWithAddress({gone}, QStringLiteral("BC1QAR0SRRR7XFKVY5L643LYDNW9RE59GTZZWF5MDQ")), nullptr);
}

// A partner must share a provider that is available on both sides, and the source chain itself is
// left out. Ethereum shares Thor with Bitcoin. Dash has Maya alone, which is unavailable on
// Bitcoin; Rune's Thor entry is unavailable; Solana lists no provider.
TEST(Lookups, ChainsThatCanSwap)
{
    const auto btc = chainEntry(Chains::Bitcoin, 1, {}, 0, {providerEntry(SwapProviders::Thor, 1), providerEntry(SwapProviders::Maya, 1, false)});
    const auto eth = chainEntry(Chains::Ethereum, 1, {}, 0, {providerEntry(SwapProviders::Thor, 1)});
    const auto dash = chainEntry(Chains::Dash, 1, {}, 0, {providerEntry(SwapProviders::Maya, 1)});
    const auto rune = chainEntry(Chains::Rune, 1, {}, 0, {providerEntry(SwapProviders::Thor, 1, false)});
    const auto none = chainEntry(Chains::Solana, 1);
    const auto result = getChainsThatCanSwap({btc, eth, dash, rune, none}, *btc);
    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(result[0], eth);

    // Here availability means that some quote in the list came from the provider asked about.
    auto quote = std::make_shared<SwapQuoteStruct>();
    quote->setSwapProvider(SwapProviders::Maya);
    EXPECT_TRUE(isChainSwapAvailable({quote}, SwapProviders::Maya));
    EXPECT_FALSE(isChainSwapAvailable({quote}, SwapProviders::Thor));
}

// The list holds Dash but not Kuji, so one default can be looked up and the other cannot. A
// default without an entry must be kept and not cleared, and a wallet without settings must not be
// given any.
TEST(Updates, WalletDefaultsAreReadFromTheChainList)
{
    auto withDefaults = std::make_shared<WalletStruct>();
    withDefaults->updateSettings([](ConfigDataStruct &s) { s.setDefaultInputCrypto(Chains::Dash).setDefaultOutputCrypto(Chains::Kuji); });
    auto bare = std::make_shared<WalletStruct>();
    QList<WalletStructPtr> wallets{withDefaults, bare};
    updateWalletsDefaultCryptos(wallets, {chainEntry(Chains::Dash, 1)});
    EXPECT_EQ(withDefaults->settings()->defaultInputCrypto(), Chains::Dash);
    EXPECT_EQ(withDefaults->settings()->defaultOutputCrypto(), Chains::Kuji); // no entry: kept
    EXPECT_FALSE(bare->hasSettings());
}

// The list holds the same objects as created and bare, so each change is checked through those
// pointers and not by reading the list again.
TEST(Updates, ContactsChangeInPlace)
{
    const auto chain = chainEntry(Chains::Rune, 1);
    const auto created = createContact(QStringLiteral("Ann"), QStringLiteral("thor1"), *chain, QStringLiteral("id1"));
    EXPECT_EQ(created->alias(), QStringLiteral("Ann"));
    EXPECT_EQ(created->internalId(), QStringLiteral("id1"));
    ASSERT_EQ(created->addresses().size(), 1);
    EXPECT_EQ(created->addresses()[0]->chain(), Chains::Rune);
    // A new contact leaves its photo and deleted fields unset, which is different from storing
    // empty or false.
    EXPECT_FALSE(created->hasPhotoUrl());
    EXPECT_FALSE(created->hasDeleted());

    auto bare = std::make_shared<ContactStruct>();
    bare->setInternalId(QStringLiteral("id2"));
    QList<ContactStructPtr> contacts{created, bare};
    // The contact had no addresses set, and adding the first one must create the list.
    updateContactsAddAddress(contacts, QStringLiteral("id2"), address(QStringLiteral("new")));
    ASSERT_EQ(bare->addresses().size(), 1);
    EXPECT_EQ(bare->addresses()[0]->address(), QStringLiteral("new"));

    // The address passed is a new object, so the match is made on its contents and not on
    // identity. The entry stays in the list, marked as deleted.
    updateContactsDeleteAddress(contacts, QStringLiteral("id1"), *address(QStringLiteral("thor1"), Chains::Rune));
    EXPECT_TRUE(created->addresses()[0]->deleted());
    EXPECT_EQ(created->addresses().size(), 1);
    // The contact is marked as well, and the list keeps its size of 2.
    updateContactsDeleteContact(contacts, QStringLiteral("id2"));
    EXPECT_TRUE(bare->deleted());
    EXPECT_EQ(contacts.size(), 2);

    // An id that matches no contact, or an address the contact does not have, throws and is not
    // ignored.
    EXPECT_THROW(updateContactsDeleteContact(contacts, QStringLiteral("nope")), HelperError);
    EXPECT_THROW(updateContactsAddAddress(contacts, QStringLiteral("nope"), address(QStringLiteral("z"))), HelperError);
    EXPECT_THROW(updateContactsDeleteAddress(contacts, QStringLiteral("id2"), *address(QStringLiteral("absent"))), HelperError);
    // The failed calls above must leave the existing address list as it was.
    EXPECT_EQ(bare->addresses().size(), 1);
}

// A flag's position is the index of its wallet, so the list must be long enough before an index
// can be set.
TEST(Updates, BiometricFlags)
{
    QList<bool> flags{true};
    // Index 3 in a list of one: positions 1 and 2 are filled with false, then position 3 is set to
    // true, and the existing flag is kept.
    EXPECT_EQ(updateBiometricStatus(flags, 3), (QList<bool>{true, false, false, true}));
    QList<bool> one{false};
    EXPECT_EQ(updateBiometricStatus(one, 0), QList<bool>{true});
    QList<bool> unchanged{false};
    // A negative index stands for no wallet and changes nothing.
    EXPECT_EQ(updateBiometricStatus(unchanged, -1), QList<bool>{false});
    // Creating a wallet pads in the same way: index 2 on an empty list gives two false flags
    // before the true one.
    EXPECT_EQ(handleWalletsBiometricStatusCreate(2, {}), (QList<bool>{false, false, true}));
    EXPECT_EQ(handleWalletsBiometricStatusCreate(1, {true}), (QList<bool>{true, true}));
    EXPECT_EQ(handleWalletsBiometricStatusCreate(3, {true}), (QList<bool>{true, false, false, true}));
    // An index past the end or below zero reads as false, so a wallet without a recorded flag
    // counts as not enabled.
    EXPECT_FALSE(walletsBiometricStatusCheck({true}, 1));
    EXPECT_FALSE(walletsBiometricStatusCheck({true}, -1));
    EXPECT_TRUE(walletsBiometricStatusCheck({false, true}, 1));
}

} // namespace

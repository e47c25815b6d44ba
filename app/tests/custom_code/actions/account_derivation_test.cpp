// Account derivation through the chain gateway against the independent libraries' addresses.

#include "../../test_support.h"
#include "services_fixtures.h"

#include "app_state.h"
#include "custom_code/actions/account_derivation.h"
#include "custom_code/actions/chain_gateway.h"
#include "platform/deployment.h"

#include <chainlib/errors.h>

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace pelko::services;
using pelko::test::await;

namespace {

// The factory name selects the chain, not the id: further down, an unknown name fails even with a
// valid id. Some chains have no id at all, hence the optional.
ChainDataStructPtr chain(const char *factory, std::optional<Chains> id)
{
    auto c = std::make_shared<ChainDataStruct>();
    c->setFactoryName(QString::fromLatin1(factory));
    c->setId(id);
    return c;
}

// Keeping chain and address in one row means that the list handed to the code and the expected
// results cannot get out of order.
struct Expected
{
    ChainDataStructPtr chain;
    QString address;
};

class AccountDerivationTest : public ::testing::Test
{
protected:
    // A fresh machine: the default deployment, no credentials at all.
    void SetUp() override
    {
        // State and gateway are set up from the same deployment, so they agree on it when a test
        // starts.
        const pelko::Deployment defaults;
        state.applyDeployment(defaults);
        ChainGateway::configure(ChainGateway::settingsFromDeployment(defaults));
    }
    // The gateway is configured through a static call, so its settings would otherwise outlive the
    // fixture.
    void TearDown() override { ChainGateway::configure({}); }
    CVAppState state;
};

TEST_F(AccountDerivationTest, EveryChainDerivesThePeersAddressInOrder)
{
    using pelko::test::chainlibFixture;
    // This entry supplies the phrase for the whole test. The other fixtures are searched for the
    // same phrase or checked against it, since addresses from different phrases could not be
    // compared.
    const auto btc = chainlibFixture(QStringLiteral("bitcoin/fixtures/bitcoin.json")).object()[QStringLiteral("keys")].toArray()[0].toObject();
    const QString phrase = btc[QStringLiteral("phrase")].toString();
    const auto cosmos = chainlibFixture(QStringLiteral("cosmos/fixtures/cosmos.json")).object()[QStringLiteral("accounts")].toArray();
    // Both chain and phrase must match. A miss gives an empty string, which the loop over the
    // accounts reports as a failure.
    auto cosmosAddress = [&](const QString &name) {
        for (const auto &a : cosmos)
            if (a[QStringLiteral("chain")] == name && a[QStringLiteral("mnemonic")] == phrase)
                return a[QStringLiteral("address")].toString();
        return QString();
    };
    QString evm;
    for (const auto &k : chainlibFixture(QStringLiteral("evm/fixtures/fixtures.json")).object()[QStringLiteral("keys")].toArray())
        if (k[QStringLiteral("phrase")] == phrase)
            evm = k[QStringLiteral("address")].toString();
    const auto sol = chainlibFixture(QStringLiteral("solana/fixtures/solana.json")).object()[QStringLiteral("keys")].toArray()[0].toObject();
    const auto xrd = chainlibFixture(QStringLiteral("solana/fixtures/radix.json")).object()[QStringLiteral("keys")].toArray()[0].toObject();
    // These two entries were taken by position, not searched for, so it must be confirmed that
    // they belong to the phrase.
    ASSERT_EQ(sol[QStringLiteral("phrase")].toString(), phrase);
    ASSERT_EQ(xrd[QStringLiteral("phrase")].toString(), phrase);
    ASSERT_FALSE(evm.isEmpty());

    // All the EVM chains and tokens expect one and the same address, because they derive the same
    // key. The Maya and Kujira tokens are looked up under names of their own.
    const QList<Expected> expected = {
        {chain("bitcoin", Chains::Bitcoin), btc[QStringLiteral("bitcoin")][QStringLiteral("address")].toString()},
        {chain("ethereum", Chains::Ethereum), evm},
        {chain("litecoin", Chains::Litecoin), btc[QStringLiteral("litecoin")][QStringLiteral("address")].toString()},
        {chain("dash", Chains::Dash), btc[QStringLiteral("dash")][QStringLiteral("address")].toString()},
        {chain("solana", Chains::Solana), sol[QStringLiteral("address")].toString()},
        {chain("binance", Chains::Binance), evm},
        {chain("maya", Chains::Cacao), cosmosAddress(QStringLiteral("cacao"))},
        {chain("maya_token", Chains::Maya), cosmosAddress(QStringLiteral("maya"))},
        {chain("thor", Chains::Rune), cosmosAddress(QStringLiteral("rune"))},
        {chain("kujira", Chains::Kuji), cosmosAddress(QStringLiteral("kuji"))},
        {chain("usk", Chains::USK), cosmosAddress(QStringLiteral("usk"))},
        {chain("arbitrum_eth", Chains::ArbitrumEth), evm},
        {chain("arbitrum", Chains::Arbitrum), evm},
        {chain("usdc", Chains::USDC), evm},
        {chain("usdt", Chains::USDT), evm},
        {chain("pelko", std::nullopt), evm},
        {chain("pelko_bsc", std::nullopt), evm},
        {chain("radix", std::nullopt), xrd[QStringLiteral("address")].toString()},
    };
    QList<ChainDataStructPtr> chains;
    for (const auto &e : expected)
        chains << e.chain;
    // The import is given no list of chains, only the state, so they must be set there first.
    // Accounts come back in this order.
    state.setSupportedChains(chains);
    const auto accounts = await(importWalletFromMnemonic(&state, phrase), 30000);
    // The loop indexes both lists, so it may not start when their sizes differ.
    ASSERT_EQ(accounts.size(), expected.size());
    for (int i = 0; i < accounts.size(); ++i) {
        SCOPED_TRACE(expected[i].chain->factoryName().toStdString());
        // Without this, a fixture entry that was not found would match an address that was not
        // derived.
        EXPECT_FALSE(expected[i].address.isEmpty());
        EXPECT_EQ(accounts[i]->address(), expected[i].address);
        EXPECT_EQ(accounts[i]->chain(), expected[i].chain->id());
        EXPECT_EQ(accounts[i]->balance(), 0.0);
        // The balance is a zero that has been set, not one left unset, whereas the transactions
        // below are left unset.
        EXPECT_TRUE(accounts[i]->hasBalance());
        EXPECT_FALSE(accounts[i]->publicKey().isEmpty());
        EXPECT_FALSE(accounts[i]->hasTransactions());
    }
    // The same phrase twice gives the same accounts.
    const auto again = await(importWalletFromMnemonic(&state, phrase), 30000);
    // The accounts are compared by content; the pointers themselves come from separate imports.
    for (int i = 0; i < accounts.size(); ++i)
        EXPECT_EQ(*again[i], *accounts[i]);

    // The PELKO SPL token needs its mint configured before its chain object can be built (the local
    // backend does not offer it); its owner address is the Solana account's.
    pelko::Deployment withMint;
    withMint.set(QStringLiteral("pelkoSolanaMint"), sol[QStringLiteral("address")].toString());
    // The mint reaches the gateway through its settings, so it is configured again here. The state
    // keeps the default deployment.
    ChainGateway::configure(ChainGateway::settingsFromDeployment(withMint));
    const auto spl = await(importSingleDataFromMnemonic(&state, phrase, chain("pelko_spl", std::nullopt)), 30000);
    EXPECT_EQ(spl->address(), sol[QStringLiteral("address")].toString());

    // Cardano (the twentieth) from its own 24-word peer wallet.
    const auto adaFixtures = chainlibFixture(QStringLiteral("cardano/fixtures/cardano.json")).object();
    const auto ada = adaFixtures[QStringLiteral("wallets")].toArray()[0].toObject();
    // This phrase is not the one used above, so the address is compared with the wallet in
    // Cardano's own fixture.
    const auto account = await(importSingleDataFromMnemonic(&state, ada[QStringLiteral("mnemonic")].toString(), chain("cardano", Chains::Cardano)), 30000);
    EXPECT_EQ(account->address(), ada[QStringLiteral("address")].toString());
    // A 12-word Cardano phrase is a Byron-legacy wallet; its key text says so on its own.
    const auto byron = adaFixtures[QStringLiteral("legacy")].toArray()[0].toObject();
    // The chain is described exactly as for the 24-word wallet, so the phrase alone has to lead to
    // the legacy kind.
    const auto legacy = await(importSingleDataFromMnemonic(&state, byron[QStringLiteral("mnemonic")].toString(), chain("cardano", Chains::Cardano)), 30000);
    EXPECT_EQ(legacy->address(), byron[QStringLiteral("address")].toString());
}

TEST_F(AccountDerivationTest, AnAccentedSpanishPhraseDerivesWhatThePeerDerives)
{
    // BIP-39 derives the seed from the NFKD form of the phrase, so an accented letter must give
    // the same key whether it is typed as one character or as a letter plus a mark. The public key
    // is compared, and a failure names the word list.
    for (const auto &v : pelko::test::servicesFixture(QStringLiteral("accented.json")).array()) {
        const auto o = v.toObject();
        const auto account = await(importSingleDataFromMnemonic(&state, o[QStringLiteral("typed")].toString(), chain("ethereum", Chains::Ethereum)), 30000);
        EXPECT_EQ(account->publicKey(), o[QStringLiteral("ethereumPublicKey")].toString()) << o[QStringLiteral("list")].toString().toStdString();
    }
}

TEST_F(AccountDerivationTest, OneBadChainFailsTheWholeDerivation)
{
    // The phrase is valid and Bitcoin comes first, so an account could be derived before the bad
    // name is reached. No partial list may come back; the whole call has to throw.
    const QString phrase = QStringLiteral("legal winner thank year wave sausage worth useful legal winner thank yellow");
    for (const char *bad : {"dogecoin", ""}) {
        // Built anew on each pass, because the call below takes the parameters by move.
        DerivateParams params({chain("bitcoin", Chains::Bitcoin), chain(bad, Chains::Solana)}, phrase.toStdString());
        try {
            await(derivate(&state, std::move(params)), 30000);
            FAIL() << "derived with factory name " << bad;
        } catch (const chainlib::ChainError &e) {
            EXPECT_STREQ(e.what(), "Unknown chain name");
        }
    }
    // Here the chain is good and the phrase is at fault: four words are fewer than the twelve that
    // BIP-39 needs at least.
    DerivateParams invalid({chain("bitcoin", Chains::Bitcoin)}, "legal winner thank year");
    EXPECT_THROW(await(derivate(&state, std::move(invalid)), 30000), chainlib::ChainError);
}

TEST_F(AccountDerivationTest, ValidateAddressTable)
{
    const auto btc = chain("bitcoin", Chains::Bitcoin);
    EXPECT_TRUE(await(validateAddress(&state, QStringLiteral("bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu"), btc)));
    // An address of another chain, or an empty text, is an ordinary false and not an error.
    EXPECT_FALSE(await(validateAddress(&state, QStringLiteral("0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266"), btc)));
    EXPECT_FALSE(await(validateAddress(&state, QString(), btc)));
    // The EIP-55 checksum lies in the mix of upper and lower case, so an address all in lower case
    // carries none and is accepted.
    EXPECT_TRUE(await(validateAddress(&state, QStringLiteral("0xf39fd6e51aad88f6f4ce6ab8827279cfffb92266"), chain("ethereum", Chains::Ethereum))));
    // An unknown chain name throws even though the id is valid. A false answer therefore speaks
    // about the address, not about the chain.
    EXPECT_THROW(await(validateAddress(&state, QStringLiteral("x"), chain("dogecoin", Chains::Bitcoin))), chainlib::ChainError);
}

} // namespace

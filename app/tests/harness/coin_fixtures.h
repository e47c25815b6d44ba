/*
 * Builds chain, account and wallet records in memory from fixed values, so the fiat amounts worked
 * out from them stay the same from run to run. The coin list comes first: walletFixture() takes
 * such a list, reads the id of each coin and hands it to accountFixture() with the balance at the
 * same position. Records are held by shared pointer, so a copied list still points at the same
 * coins, while a new call builds new ones.
 */
#pragma once
// The offered coins as the local backend seeds them, and a wallet holding balances on them; for
// the component tests, the screenshots and the benchmark.

#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/wallet_struct.h"

#include <QList>
#include <optional>

inline ChainDataStructPtr coinFixture(Chains id, const QString &name, const QString &abbreviation, const QString &logo,
                                      double fiatRate, std::optional<Chains> parent = std::nullopt)
{
    auto c = std::make_shared<ChainDataStruct>();
    c->setId(id).setName(name).setAbbreviation(abbreviation).setLogo(logo).setFiatRate(fiatRate);
    // Without a parent the setter is not called, so the field stays as a new record has it.
    if (parent)
        c->setParent(*parent);
    return c;
}

// Callers pair balances with these coins by position, so a coin inserted in the middle shifts
// every balance after it. Arbitrum and ArbitrumEth name each other as parent: code that climbs
// parents cannot count on reaching a coin without one.
inline QList<ChainDataStructPtr> offeredCoins()
{
    return {
        coinFixture(Chains::Ethereum, QStringLiteral("Ethereum"), QStringLiteral("ETH"), QStringLiteral("ethereum.svg"), 3120.55),
        coinFixture(Chains::Solana, QStringLiteral("Solana"), QStringLiteral("SOL"), QStringLiteral("solana.svg"), 142.1),
        coinFixture(Chains::Bitcoin, QStringLiteral("Bitcoin"), QStringLiteral("BTC"), QStringLiteral("bitcoin.svg"), 64250),
        coinFixture(Chains::Binance, QStringLiteral("BNB Chain"), QStringLiteral("BNB"), QStringLiteral("binance.svg"), 580.2),
        coinFixture(Chains::Cacao, QStringLiteral("Maya Protocol"), QStringLiteral("CACAO"), QStringLiteral("cacao.svg"), 0.61),
        coinFixture(Chains::Rune, QStringLiteral("THORChain"), QStringLiteral("RUNE"), QStringLiteral("rune.svg"), 4.8),
        coinFixture(Chains::Litecoin, QStringLiteral("Litecoin"), QStringLiteral("LTC"), QStringLiteral("litecoin.svg"), 71.3),
        coinFixture(Chains::Kuji, QStringLiteral("Kujira"), QStringLiteral("KUJI"), QStringLiteral("kujira.svg"), 0.52),
        coinFixture(Chains::Arbitrum, QStringLiteral("Arbitrum"), QStringLiteral("ARB"), QStringLiteral("arbitrum.svg"), 0.74, Chains::ArbitrumEth),
        coinFixture(Chains::Dash, QStringLiteral("Dash"), QStringLiteral("DASH"), QStringLiteral("dash.svg"), 27.9),
        coinFixture(Chains::ArbitrumEth, QStringLiteral("Ethereum (Arbitrum)"), QStringLiteral("ETH"), QStringLiteral("arbitrum_eth.svg"), 3120.55, Chains::Arbitrum),
        coinFixture(Chains::USDC, QStringLiteral("USD Coin"), QStringLiteral("USDC"), QStringLiteral("usdc.svg"), 1.0, Chains::Arbitrum),
        coinFixture(Chains::USDT, QStringLiteral("Tether"), QStringLiteral("USDT"), QStringLiteral("usdt.svg"), 1.0, Chains::Ethereum),
        coinFixture(Chains::Cardano, QStringLiteral("Cardano"), QStringLiteral("ADA"), QStringLiteral("cardano.svg"), 0.45),
        coinFixture(Chains::USK, QStringLiteral("USK"), QStringLiteral("USK"), QStringLiteral("usk.svg"), 0.99, Chains::Kuji),
        coinFixture(Chains::Maya, QStringLiteral("Maya"), QStringLiteral("MAYA"), QStringLiteral("maya.svg"), 0.3, Chains::Cacao),
    };
}

inline AccountStructPtr accountFixture(Chains chain, std::optional<double> balance)
{
    auto a = std::make_shared<AccountStruct>();
    a->setChain(chain);
    if (balance)
        a->setBalance(*balance);
    return a;
}

// A wallet with an account on every coin of `coins`, balances from `balances` in order (missing
// entries have no balance).
inline WalletStructPtr walletFixture(const QList<ChainDataStructPtr> &coins, const QList<std::optional<double>> &balances)
{
    auto w = std::make_shared<WalletStruct>();
    QList<AccountStructPtr> accounts;
    // Each coin must have its id set, since it is dereferenced unchecked. With three coins and
    // balances {0.5, nullopt}, the first account gets 0.5 and the other two get none; balances
    // beyond the last coin are ignored.
    for (qsizetype i = 0; i < coins.size(); ++i)
        accounts.append(accountFixture(*coins[i]->id(), i < balances.size() ? balances[i] : std::nullopt));
    w->setAccounts(accounts);
    return w;
}

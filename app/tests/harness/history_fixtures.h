#pragma once
// Transactions for the history screens: a small history over a few days for the tests and the
// pictures, and a long one for the benchmark.

#include "backend/schema/structs/transaction_struct.h"
#include "backend/schema/structs/wallet_struct.h"

#include <QDateTime>
#include <QList>

inline TransactionStructPtr txFixture(const QString &id, Chains chain, double amount, std::optional<QDateTime> date,
                                      const QString &counterparty = QStringLiteral("bc1qcounterpartyaddress0001"))
{
    auto tx = std::make_shared<TransactionStruct>();
    tx->setId(id).setChain(chain).setAmount(amount).setDate(date);
    if (amount > 0)
        tx->setFrom(QStringList{counterparty}).setTo(QStringList{QStringLiteral("own-address")});
    else
        tx->setFrom(QStringList{QStringLiteral("own-address")}).setTo(QStringList{counterparty});
    return tx;
}

// Puts each transaction into the wallet's first account of its chain.
inline void storeTransactions(const WalletStructPtr &wallet, const QList<TransactionStructPtr> &transactions)
{
    for (const auto &account : wallet->accounts()) {
        QList<TransactionStructPtr> own;
        for (const auto &tx : transactions)
            if (tx->chain() == account->chain())
                own << tx;
        account->setTransactions(own);
    }
}

// Today, yesterday, one dated day (5 March 2024, with one hash twice) and one undated entry.
inline QList<TransactionStructPtr> smallHistory(const QDateTime &now = QDateTime::currentDateTime())
{
    const QDateTime march5(QDate(2024, 3, 5), QTime(14, 30), Qt::LocalTime);
    return {
        txFixture(QStringLiteral("tx-today-btc"), Chains::Bitcoin, 0.02, now),
        txFixture(QStringLiteral("tx-today-eth"), Chains::Ethereum, -0.5, now.addSecs(-60)),
        txFixture(QStringLiteral("tx-yesterday-sol"), Chains::Solana, 12.345678, now.addDays(-1)),
        txFixture(QStringLiteral("tx-march-eth"), Chains::Ethereum, -1.25, march5),
        txFixture(QStringLiteral("tx-march-eth"), Chains::Ethereum, -1.25, march5),
        txFixture(QStringLiteral("tx-march-usdt"), Chains::USDT, 250, march5.addSecs(-3600)),
        txFixture(QStringLiteral("tx-undated-btc"), Chains::Bitcoin, 0.002, std::nullopt),
    };
}

// `count` transactions over the chains given, a few hours apart, alternating in direction.
inline QList<TransactionStructPtr> longHistory(int count, const QList<Chains> &chains,
                                               const QDateTime &now = QDateTime::currentDateTime())
{
    QList<TransactionStructPtr> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out << txFixture(QStringLiteral("tx-%1").arg(i), chains[i % chains.size()], (i % 2 ? -1 : 1) * (0.001 * (i % 97 + 1)),
                         now.addSecs(-qint64(i) * 5 * 3600));
    return out;
}

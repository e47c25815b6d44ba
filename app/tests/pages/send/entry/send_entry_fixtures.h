#pragma once
// The send entry components on a page of their own, over a fixture wallet: for the tests and the
// screenshot tool.

#include "coin_fixtures.h"
#include "app_state.h"
#include "backend/schema/structs/contact_struct.h"
#include "corvane/components/record_handles.h"
#include "corvane/nav/router.h"

#include <QUrl>

namespace sendentryfixtures {

// The page the components are shown on (a route whose page the tests replace).
inline const QString kHostRoute = QStringLiteral("displayPage");

inline QUrl hostUrl(const QString &fileName)
{
    return QUrl::fromLocalFile(QStringLiteral(PELKO_SEND_ENTRY_QML_DIR "/") + fileName);
}

// A wallet with an account on every offered coin (addresses "addr-<Chain>"), Bitcoin at
// `btcBalance`, in `fiat` (unset: none stored) with `contacts`.
inline WalletStructPtr sendWallet(const QList<ChainDataStructPtr> &coins, double btcBalance,
                                  std::optional<Fiats> fiat = std::nullopt, QList<ContactStructPtr> contacts = {})
{
    QList<std::optional<double>> balances(coins.size(), 0.0);
    for (int i = 0; i < coins.size(); ++i)
        if (coins[i]->id() == Chains::Bitcoin)
            balances[i] = btcBalance;
    auto wallet = walletFixture(coins, balances);
    wallet->setAlias(QStringLiteral("Main"));
    for (const auto &a : wallet->accounts())
        a->setAddress(QStringLiteral("addr-") + enumName(*a->chain()));
    auto settings = std::make_shared<ConfigDataStruct>();
    if (fiat)
        settings->setDefaultFiat(*fiat);
    wallet->setSettings(settings);
    wallet->setContacts(contacts);
    return wallet;
}

inline ContactStructPtr contact(const QString &alias, QList<std::pair<Chains, QString>> addresses,
                                QList<int> deletedAddresses = {}, bool deleted = false)
{
    auto c = std::make_shared<ContactStruct>();
    c->setAlias(alias).setInternalId(alias.toLower());
    QList<ContactAddressStructPtr> list;
    for (int i = 0; i < addresses.size(); ++i) {
        auto a = std::make_shared<ContactAddressStruct>();
        a->setChain(addresses[i].first).setAddress(addresses[i].second);
        if (deletedAddresses.contains(i))
            a->setDeleted(true);
        list << a;
    }
    c->setAddresses(list);
    if (deleted)
        c->setDeleted(true);
    return c;
}

} // namespace sendentryfixtures

#pragma once
// The coin rows of the pickers and tick lists: their texts as pure functions, and the row models
// (no fields of their own) that hand those texts to the views.

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "corvane/model/corvane_model.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace coinrows {
// The abbreviation, or "BNB" when it is empty.
QString abbreviationText(const ChainDataStruct &chain);
// The name, or "Binance" when it is empty.
QString nameText(const ChainDataStruct &chain);
// Balance rounded to 5 decimals (halves away from zero), shortest text, ".0" for whole values.
QString balanceText(double balance);
// fiatRate × balance rounded to 5 decimals, "#,##0.###" after the currency symbol.
QString valueText(double fiatRate, double balance, const QString &currencySymbol);
} // namespace coinrows

class CVAppState;

// The symbol shown before fiat amounts of a currency ("$" for USD and when none is set).
QString fiatCurrencySymbol(std::optional<Fiats> currency);
// The wallet's fiat currency: its own setting while wallets exist, else the application's.
Fiats walletFiatCurrency(const CVAppState &state);

class CoinItemModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
public:
    Q_INVOKABLE explicit CoinItemModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    Q_INVOKABLE QString abbreviationText(const QVariant &chain) const;
    Q_INVOKABLE QString nameText(const QVariant &chain) const;
    Q_INVOKABLE QString balanceText(const QVariant &account) const;
    // The value in the wallet's fiat currency.
    Q_INVOKABLE QString valueText(const QVariant &chain, const QVariant &account) const;
    Q_INVOKABLE bool hasAccount(const QVariant &account) const;
};

class SelectCoinItemModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
public:
    Q_INVOKABLE explicit SelectCoinItemModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    Q_INVOKABLE QString abbreviationText(const QVariant &chain) const;
    Q_INVOKABLE QString nameText(const QVariant &chain) const;
};

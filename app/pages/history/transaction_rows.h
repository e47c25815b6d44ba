#pragma once
// The two views of one transaction: the phone row (TransactionItemWidget) and the desktop row
// (TxInListDesktopWidget), with their texts and the explorer link. Each row model holds the
// contact found for the counterparty.

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/contact_struct.h"
#include "backend/schema/structs/transaction_struct.h"
#include "corvane/model/corvane_model.h"

#include <QVariant>

class CVAppState;

namespace history {
// Received for an amount above 0, sent otherwise (a missing amount counts as 0).
TransactionCategories categoryOf(const TransactionStruct &tx);
// The first sender of a received transaction, the first recipient of a sent one; "" when none.
QString counterpartyAddress(const TransactionStruct &tx, TransactionCategories category);
// "+" for received, then the amount rounded to 5 decimals in the standard number text.
QString amountText(const TransactionStruct &tx, TransactionCategories category);
// The value at the chain's current rate, rounded to cents, and the fiat name ("12.5 USD"); the
// desktop puts "+" before a received value. "" without a chain record (a chain not offered).
QString fiatText(const TransactionStruct &tx, const ChainDataStruct *chain, const QString &fiatName, bool desktop);
// A payment the network proved gone: nothing of it left, so its amount and value read without a
// sign ("0.015", "964.5 USD").
QString notSentAmountText(const TransactionStruct &tx);
QString notSentFiatText(const TransactionStruct &tx, const ChainDataStruct *chain, const QString &fiatName);
// The name of the wallet's fiat currency, USD when its settings hold none.
QString fiatName(const CVAppState &state);
// The first contact with a live address equal to `address` among the contacts not deleted.
ContactStructPtr contactFor(const CVAppState &state, const QString &address);
// Opens the transaction in the chain's explorer; nothing without a usable prefix or hash. A
// launcher failure is logged, never shown. Answers the address opened ("" for none).
QString openExplorer(const TransactionStruct &tx, const ChainDataStruct *chain);
} // namespace history

// What both rows share: the contact lookup after the first frame and the texts.
class TransactionRowModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Base of the transaction row models")

public:
    explicit TransactionRowModel(QObject *parent = nullptr);
    ContactStructPtr contact() const { return m_contact; }

    // The row category of a payment the network proved gone: a sent one that never arrived.
    static constexpr int kNotSent = 2;
    // The row category of a payment whose counter was used with no answer proving which payment
    // took it: it may have gone through, so its explorer link stays.
    static constexpr int kOutcomeUnknown = 3;
    // The row category of a payment the network took but that failed there: listed as not sent,
    // with the fee it paid, and its explorer link (it is on chain).
    static constexpr int kFailedOnNetwork = 4;
    // A failed payment's fee line: "Fee 0.00042 ETH" in the network's asset; "Fee paid" when the
    // fee shown was not kept.
    static QString failedFeeText(const TransactionStruct &tx);

    // The lookup of the counterparty in the current wallet's contacts.
    Q_INVOKABLE void lookupContact(const QVariant &transaction, int category);

    // "Received", "Sent", "Not sent" or "Outcome unknown".
    Q_INVOKABLE static QString categoryText(int category);
    Q_INVOKABLE static QString amountText(const QVariant &transaction, int category);
    Q_INVOKABLE static QString fiatText(const QVariant &transaction, int category, const QVariant &chain, bool desktop);
    // Amount colour role: "success" for received, "error" for a sent amount other than 0, else "grey"
    // (a payment not sent or of unknown outcome too).
    Q_INVOKABLE static QString amountTone(const QVariant &transaction, int category, bool desktop);
    Q_INVOKABLE static QString abbreviationText(const QVariant &transaction, const QVariant &chain);
    Q_INVOKABLE static bool canOpen(const QVariant &transaction, const QVariant &chain);
    // A payment not sent offers no explorer: its hash was never on chain (a failed one's is).
    Q_INVOKABLE static bool offersExplorer(int category) { return category != kNotSent; }
    Q_INVOKABLE static void openExplorer(const QVariant &transaction, int category, const QVariant &chain);

    // Phone second line: the contact's alias ("-" when empty) or the short counterparty address
    // ("address" when there is none); without the counterparty, the date and time.
    Q_INVOKABLE QString secondLine(const QVariant &transaction, int category, bool showCounterparty) const;
    // Desktop address column: the short counterparty address, "-" when there is none.
    Q_INVOKABLE static QString addressText(const QVariant &transaction, int category);
    // Desktop contact line: the alias ("-" when empty) or "Unkown User".
    Q_INVOKABLE QString contactLine() const;

private:
    ContactStructPtr m_contact;
};

class TransactionItemModel : public TransactionRowModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view or the history page")

public:
    Q_INVOKABLE explicit TransactionItemModel(QObject *parent = nullptr) : TransactionRowModel(parent) {}
};

class TxInListDesktopModel : public TransactionRowModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view or the history page")

public:
    Q_INVOKABLE explicit TxInListDesktopModel(QObject *parent = nullptr) : TransactionRowModel(parent) {}
};

#pragma once
// One movement of the coin-details lists: direction, signed amount, the other party (a contact's
// alias or a short address) and the date.

#include "backend/schema/structs/contact_struct.h"
#include "backend/schema/structs/transaction_struct.h"
#include "corvane/components/record_handles.h"
#include "corvane/model/corvane_model.h"

class CoinTransactionItemModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(bool isReceived READ isReceived NOTIFY changed)

public:
    Q_INVOKABLE explicit CoinTransactionItemModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    bool isReceived() const { return m_isReceived; }
    ContactStructPtr contact() const { return m_contact; }

    // Works out the direction and the contact of the transaction the row now shows: once per
    // transaction, and again when the row is handed another one (rows are kept by position).
    Q_INVOKABLE void show(const QVariant &transaction);

    // "+0.5" received, "-0.12346" sent.
    Q_INVOKABLE QString amountText(const QVariant &transaction) const;
    // "From: Alice", "To: 0x12345...def".
    Q_INVOKABLE QString partyText(const QVariant &transaction) const;
    // "5/3/2024 9:7"; the current time for an undated transaction.
    Q_INVOKABLE static QString dateText(const QVariant &transaction);

private:
    QString partyAddress(const TransactionStruct &transaction) const;
    TransactionStructPtr m_shown;
    ContactStructPtr m_contact;
    bool m_isReceived = false;
};

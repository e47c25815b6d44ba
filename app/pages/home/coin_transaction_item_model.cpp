/*
 * Turns one transaction into the texts of a list row. show() has to run first: it stores the
 * direction and the matching contact, which the amount and party texts then combine with the
 * transaction passed to them, so both must get the same one. The date text uses no stored state.
 */
#include "pages/home/coin_transaction_item_model.h"

#include "app_state.h"
#include "corvane/custom_functions/amounts.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/custom_functions/payment_codes.h"
#include "corvane/util/corvane_util.h"
#include "corvane/values/number_text.h"
#include "pages/home/home_services.h"

#include <QDateTime>

void CoinTransactionItemModel::show(const QVariant &transaction)
{
    const auto tx = cvhandle::transaction(transaction);
    // No transaction, or the one already shown, keeps the direction and contact found earlier.
    if (!tx || tx == m_shown)
        return;
    m_shown = tx;
    // Must precede partyAddress() below, which picks senders or recipients by it; an amount of 0
    // counts as sent.
    m_isReceived = tx->amount() > 0;
    QList<ContactStructPtr> candidates;
    if (const auto wallet = HomeServices::current().appState()->currentWallet())
        for (const auto &c : wallet->contacts())
            if (c && !c->deleted())
                candidates.append(c);
    m_contact = returnContactWithAddress(candidates, partyAddress(*tx));
    refresh();
}

QString CoinTransactionItemModel::partyAddress(const TransactionStruct &transaction) const
{
    const QStringList &party = m_isReceived ? transaction.from() : transaction.to();
    return party.isEmpty() ? QString() : party.first();
}

QString CoinTransactionItemModel::amountText(const QVariant &transaction) const
{
    const auto tx = cvhandle::transaction(transaction);
    const double amount = tx ? tx->amount() : 0;
    // Only the plus is added here; a negative amount carries its own minus.
    return (m_isReceived ? QStringLiteral("+") : QString()) + cv::standardNumberText(*roundToDecimal(amount, 5));
}

QString CoinTransactionItemModel::partyText(const QVariant &transaction) const
{
    const auto tx = cvhandle::transaction(transaction);
    QString party;
    // A contact with an empty alias shows "-", not the address.
    if (m_contact)
        party = m_contact->alias().isEmpty() ? QStringLiteral("-") : m_contact->alias();
    else if (tx)
        party = shortFormatAddress(partyAddress(*tx));
    return (m_isReceived ? QStringLiteral("From") : QStringLiteral("To")) + QStringLiteral(": ") + party;
}

QString CoinTransactionItemModel::dateText(const QVariant &transaction)
{
    const auto tx = cvhandle::transaction(transaction);
    const auto date = tx ? tx->date() : std::nullopt;
    return corvane::dateTimeFormat(QStringLiteral("d/M/y H:m"), date.value_or(QDateTime::currentDateTime()));
}

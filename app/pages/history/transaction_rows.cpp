/*
 * Turns one transaction and its row category into the texts, colour role and explorer link of a
 * history row. The functions in namespace history work on plain records; the static methods of
 * TransactionRowModel unwrap the QVariant handles, pick the wording by category and pass the rest
 * on. The categories 2 to 4 must be tested before toCategory(), which folds them into sent. The
 * one piece of row state is the contact: lookupContact() stores it, and secondLine() and
 * contactLine() read it.
 */
#include "pages/history/transaction_rows.h"

#include "app_state.h"
#include "corvane/components/record_handles.h"
#include "corvane/custom_functions/amount_text.h"
#include "corvane/custom_functions/links.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/custom_functions/payment_codes.h"
#include "corvane/util/corvane_util.h"
#include "corvane/values/number_text.h"
#include "pages/history/history_services.h"

#include <QDebug>

#include <cmath>

namespace {
CVAppState *appState() { return HistoryServices::current().appState(); }

// Anything but the number of received becomes sent, so kNotSent, kOutcomeUnknown and
// kFailedOnNetwork use the recipient as counterparty. This relies on received not sharing a number
// with those three.
TransactionCategories toCategory(int category)
{
    return category == int(TransactionCategories::received) ? TransactionCategories::received : TransactionCategories::sent;
}

// The scale is a power of ten, one zero per decimal kept: 1.23456 with 100 becomes 123.456, then
// 123, then 1.23. Halves round away from zero, so -0.125 with 100 gives -0.13.
QString rounded(double value, double scale)
{
    return cv::standardNumberText(std::round(value * scale) / scale);
}
} // namespace

namespace history {

TransactionCategories categoryOf(const TransactionStruct &tx)
{
    return tx.amount() > 0 ? TransactionCategories::received : TransactionCategories::sent;
}

QString counterpartyAddress(const TransactionStruct &tx, TransactionCategories category)
{
    const QStringList &list = category == TransactionCategories::received ? tx.from() : tx.to();
    return list.isEmpty() ? QString() : list.first();
}

QString amountText(const TransactionStruct &tx, TransactionCategories category)
{
    // The plus follows the category passed in, not the sign of the amount. No minus is added here;
    // a sent amount is negative already.
    return (category == TransactionCategories::received ? QStringLiteral("+") : QString()) + rounded(tx.amount(), 100000);
}

QString fiatText(const TransactionStruct &tx, const ChainDataStruct *chain, const QString &fiatName, bool desktop)
{
    if (!chain)
        return QString();
    // Here the direction comes from the amount itself, as no category is passed. An amount of 0.01
    // at a rate of 1250 reads "+12.5 USD" on the desktop and "12.5 USD" on the phone.
    const QString sign = desktop && categoryOf(tx) == TransactionCategories::received ? QStringLiteral("+") : QString();
    return sign + rounded(tx.amount() * chain->fiatRate(), 100) + QLatin1Char(' ') + fiatName;
}

QString notSentAmountText(const TransactionStruct &tx)
{
    // The stored amount of an outgoing payment is negative, so the sign is dropped before
    // rounding: -0.0150004 gives 0.015.
    return rounded(std::abs(tx.amount()), 100000);
}

QString notSentFiatText(const TransactionStruct &tx, const ChainDataStruct *chain, const QString &fiatName)
{
    return chain ? rounded(std::abs(tx.amount()) * chain->fiatRate(), 100) + QLatin1Char(' ') + fiatName : QString();
}

QString fiatName(const CVAppState &state)
{
    const auto wallet = state.currentWallet();
    // A missing wallet and a wallet without settings both end at USD.
    const auto settings = wallet ? wallet->settings() : nullptr;
    return enumName(settings ? settings->defaultFiat() : Fiats::USD);
}

ContactStructPtr contactFor(const CVAppState &state, const QString &address)
{
    const auto wallet = state.currentWallet();
    if (!wallet)
        return nullptr;
    // Null and deleted entries are left out before the search, so a deleted contact with the same
    // address cannot be the match.
    QList<ContactStructPtr> live;
    for (const auto &c : wallet->contacts())
        if (c && !c->deleted())
            live << c;
    return returnContactWithAddress(live, address);
}

QString openExplorer(const TransactionStruct &tx, const ChainDataStruct *chain)
{
    // Without a chain record the link stays empty and nothing is launched.
    const QString url = chain ? explorerUrl(chain->scannerPrefix(), tx.id()) : QString();
    if (url.isEmpty())
        return QString();
    // launchURL() answers the failure as text; an empty text means the link was opened.
    const QString failure = corvane::launchURL(url);
    if (!failure.isEmpty()) {
        qWarning().noquote() << "Explorer link:" << failure;
        return QString();
    }
    return url;
}

} // namespace history

TransactionRowModel::TransactionRowModel(QObject *parent) : CorvaneModel(parent) {}

void TransactionRowModel::lookupContact(const QVariant &transaction, int category)
{
    const auto tx = cvhandle::transaction(transaction);
    // A handle that unwraps to no transaction clears the contact, so the row does not keep the
    // name from an earlier lookup.
    m_contact = tx ? history::contactFor(*appState(), history::counterpartyAddress(*tx, toCategory(category))) : nullptr;
    safeSetState();
}

QString TransactionRowModel::failedFeeText(const TransactionStruct &tx)
{
    // Without a stored fee or a chain there is no figure or asset to name, so the line only says
    // that a fee was paid.
    if (!tx.hasFee() || !tx.chain())
        return QStringLiteral("Fee paid");
    // The fee may be paid in another asset than the one sent. A token whose record has ETH as fee
    // token shows the abbreviation of the ETH record; a record without a fee token uses the chain
    // itself. The enum name stands in when a record or its abbreviation is missing.
    QString abbreviation = enumName(*tx.chain());
    if (const auto record = getSupportedChainfromId(*tx.chain(), appState()->supportedChains())) {
        const Chains feeAsset = record->feeToken().value_or(*tx.chain());
        const auto fee = getSupportedChainfromId(feeAsset, appState()->supportedChains());
        abbreviation = fee && !fee->abbreviation().isEmpty() ? fee->abbreviation() : enumName(feeAsset);
    }
    // Plain decimals, however small (never an exponent).
    return QStringLiteral("Fee ") + amounttext::rounded(QString::number(tx.fee(), 'f', 18), 12) + QLatin1Char(' ')
           + abbreviation;
}

QString TransactionRowModel::categoryText(int category)
{
    // Tested before toCategory(), which would label these rows "Sent".
    if (category == kNotSent || category == kFailedOnNetwork)
        return QStringLiteral("Not sent");
    if (category == kOutcomeUnknown)
        return QStringLiteral("Outcome unknown");
    return toCategory(category) == TransactionCategories::received ? QStringLiteral("Received") : QStringLiteral("Sent");
}

QString TransactionRowModel::amountText(const QVariant &transaction, int category)
{
    const auto tx = cvhandle::transaction(transaction);
    if (!tx)
        return QString();
    return category == kNotSent || category == kOutcomeUnknown || category == kFailedOnNetwork
               ? history::notSentAmountText(*tx)
                                                               : history::amountText(*tx, toCategory(category));
}

QString TransactionRowModel::fiatText(const QVariant &transaction, int category, const QVariant &chain, bool desktop)
{
    const auto tx = cvhandle::transaction(transaction);
    if (!tx)
        return QString();
    // The value did not move but the fee was spent, so the fee line takes the place of the fiat
    // value.
    if (category == kFailedOnNetwork)
        return failedFeeText(*tx);
    const auto c = cvhandle::chain(chain);
    const QString fiat = history::fiatName(*appState());
    return category == kNotSent || category == kOutcomeUnknown ? history::notSentFiatText(*tx, c.get(), fiat)
                                                               : history::fiatText(*tx, c.get(), fiat, desktop);
}

QString TransactionRowModel::amountTone(const QVariant &transaction, int category, bool desktop)
{
    // The three extra categories fold into sent here, so they fall through to the grey test below.
    if (toCategory(category) == TransactionCategories::received)
        return QStringLiteral("success");
    if (category == kNotSent || category == kOutcomeUnknown || category == kFailedOnNetwork)
        return QStringLiteral("grey");
    const auto tx = cvhandle::transaction(transaction);
    // The phone shows sent amounts in grey; the desktop uses the error colour unless the amount is
    // 0 or the transaction is missing.
    return desktop && tx && tx->amount() != 0 ? QStringLiteral("error") : QStringLiteral("grey");
}

QString TransactionRowModel::abbreviationText(const QVariant &transaction, const QVariant &chain)
{
    // The record's abbreviation comes first, then the enum name of the transaction's own chain,
    // then "-".
    if (const auto c = cvhandle::chain(chain); c && !c->abbreviation().isEmpty())
        return c->abbreviation();
    const auto tx = cvhandle::transaction(transaction);
    return tx && tx->chain() ? enumName(*tx->chain()) : QStringLiteral("-");
}

bool TransactionRowModel::canOpen(const QVariant &transaction, const QVariant &chain)
{
    const auto tx = cvhandle::transaction(transaction);
    const auto c = cvhandle::chain(chain);
    // Builds the link the same way as history::openExplorer(), so both must change together. The
    // category is not looked at here; offersExplorer() answers for that.
    return tx && c && !explorerUrl(c->scannerPrefix(), tx->id()).isEmpty();
}

void TransactionRowModel::openExplorer(const QVariant &transaction, int category, const QVariant &chain)
{
    const auto tx = cvhandle::transaction(transaction);
    const auto c = cvhandle::chain(chain);
    // The chain may be null at this point; history::openExplorer() then opens nothing.
    if (tx && offersExplorer(category))
        history::openExplorer(*tx, c.get());
}

QString TransactionRowModel::secondLine(const QVariant &transaction, int category, bool showCounterparty) const
{
    const auto tx = cvhandle::transaction(transaction);
    if (!tx)
        return QString();
    // Tested before the contact, so a row without the counterparty shows the date even when a
    // contact was found.
    if (!showCounterparty) {
        const QString when = corvane::dateTimeFormat(QStringLiteral("d/M/y h:m a"), tx->date());
        return when.isEmpty() ? QStringLiteral("-") : when;
    }
    if (m_contact)
        return m_contact->alias().isEmpty() ? QStringLiteral("-") : m_contact->alias();
    const QString address = history::counterpartyAddress(*tx, toCategory(category));
    return address.isEmpty() ? QStringLiteral("address") : shortFormatAddress(address);
}

QString TransactionRowModel::addressText(const QVariant &transaction, int category)
{
    const auto tx = cvhandle::transaction(transaction);
    const QString address = tx ? history::counterpartyAddress(*tx, toCategory(category)) : QString();
    return address.isEmpty() ? QStringLiteral("-") : shortFormatAddress(address);
}

QString TransactionRowModel::contactLine() const
{
    // Also the text before lookupContact() has run, since the contact starts out empty.
    if (!m_contact)
        return QStringLiteral("Unkown User");
    return m_contact->alias().isEmpty() ? QStringLiteral("-") : m_contact->alias();
}

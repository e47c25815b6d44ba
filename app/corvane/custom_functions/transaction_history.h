#pragma once
// The transaction history pipeline of the history, coin-details and contact screens: collect,
// filter, find the local days, title them, pick a day's transactions, and a contact's movements.
// Days are local calendar days; the undated transactions share the day of local 1970-01-01.

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/contact_struct.h"
#include "backend/schema/structs/transaction_struct.h"
#include "backend/schema/structs/transactions_filter_struct.h"
#include "corvane/custom_functions/helper_error.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

QList<TransactionStructPtr> getTransactionsFromAccounts(const QList<AccountStructPtr> &accounts);
// A filtered copy: tokens (when not empty), then categories (received drops amounts below 0,
// sent drops amounts above 0; both or none keep all).
QList<TransactionStructPtr> filterTransactions(const QList<TransactionStructPtr> &transactions,
                                               const TransactionsFilterStruct &filter);
QStringList transactionCategoriesToString(const QList<TransactionCategories> &categories);
QList<TransactionCategories> categoriesStringToEnum(const QStringList &texts);

// Local midnight of each distinct day, in the order of its first transaction.
QList<QDateTime> getDatesFromTransactions(const QList<TransactionStructPtr> &transactions);
QList<QDateTime> &sortDates(QList<QDateTime> &dates);
QList<QDateTime> emptyDatesList();
// The day's transactions in order, the first of each id only; the 1970 day gives the undated.
QList<TransactionStructPtr> getTransactionsFromDate(const QList<TransactionStructPtr> &transactions, const QDateTime &day);
// Oldest first when the flag is true, else latest first; undated counts as local 1970-01-01.
QList<TransactionStructPtr> &sortTransactionsByDate(QList<TransactionStructPtr> &transactions, std::optional<bool> oldestFirst);
QList<TransactionStructPtr> emptyTransactionList();
// "Unknown" (1970), "Today", "Yesterday" (the previous calendar day) or "Dec 13, 2026".
QString formatDateTransactionsList(const QDateTime &day, const QDateTime &now = QDateTime::currentDateTime());
// Transactions with a sender or recipient among the contact's addresses (deleted ones too).
QList<TransactionStructPtr> getContactTransactions(const QList<TransactionStructPtr> &transactions, const ContactStruct &contact);
// That instant in local time; throws HelperError beyond ±8.64e15 ms.
QDateTime getDateFromMillis(qint64 millis);

// One heading of the history list with its transactions, latest first.
struct TransactionDayGroup
{
    QDateTime day;
    QString title;
    QList<TransactionStructPtr> transactions;
};

// The whole history list in one pass: the same days, titles and transactions as running
// getDatesFromTransactions, sortDates, formatDateTransactionsList, getTransactionsFromDate and
// sortTransactionsByDate(false) day by day, without rescanning the list for every day.
QList<TransactionDayGroup> groupTransactionsByDay(const QList<TransactionStructPtr> &transactions,
                                                  const QDateTime &now = QDateTime::currentDateTime());

/*
 * Turns account transactions into the dated sections of a history list, through functions that
 * keep no state between calls. Lists are collected and filtered first, then split by local
 * calendar day, titled relative to a given moment and sorted within the day. The step-by-step
 * functions and groupTransactionsByDay share the same helpers for day, midnight and sort key, so a
 * change to one of those affects both routes. Undated transactions travel under a placeholder day
 * that later steps recognise by its year.
 */
#include "corvane/custom_functions/transaction_history.h"

#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace {

// Placeholder day for transactions without a date. Later checks compare the year 1970, not this
// exact date, so a different placeholder must still fall in the year they test.
const QDate kUndatedDay(1970, 1, 1);

// Days must be taken after conversion to local time: 23:30 UTC on 13 December belongs to 14
// December in a zone two hours ahead. Values already in local time skip the conversion.
QDate localDate(const QDateTime &dt)
{
    return dt.timeSpec() == Qt::LocalTime ? dt.date() : dt.toLocalTime().date();
}

// startOfDay gives the first moment that exists on that day, which is later than 00:00 where a
// clock change skips midnight.
QDateTime midnight(const QDate &date)
{
    return date.startOfDay(Qt::LocalTime);
}

QDateTime undatedDay()
{
    return midnight(kUndatedDay);
}

qint64 sortKey(const TransactionStructPtr &tx)
{
    // Local-time conversions are costly, so each key is computed once per sort.
    return tx->date() ? tx->date()->toMSecsSinceEpoch() : undatedDay().toMSecsSinceEpoch();
}

void sortByDate(QList<TransactionStructPtr> &transactions, bool ascending)
{
    QList<std::pair<qint64, TransactionStructPtr>> keyed;
    keyed.reserve(transactions.size());
    for (const auto &tx : transactions)
        keyed.append({sortKey(tx), tx});
    // The comparator is swapped for the descending case instead of reversing the result, so
    // transactions with equal times keep their input order in both directions.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
        return ascending ? a.first < b.first : a.first > b.first;
    });
    for (qsizetype i = 0; i < keyed.size(); ++i)
        transactions[i] = keyed[i].second;
}

} // namespace

// Joins the lists in account order and keeps duplicates. A transaction listed by two accounts is
// in the result twice until a per-day step drops the repeated id.
QList<TransactionStructPtr> getTransactionsFromAccounts(const QList<AccountStructPtr> &accounts)
{
    QList<TransactionStructPtr> all;
    for (const auto &account : accounts)
        all += account->transactions();
    return all;
}

QList<TransactionStructPtr> filterTransactions(const QList<TransactionStructPtr> &transactions,
                                               const TransactionsFilterStruct &filter)
{
    QList<TransactionStructPtr> result = transactions;
    const auto &tokens = filter.tokens();
    // A transaction without a chain cannot match a token, so it goes as soon as a token filter is
    // set.
    if (!tokens.isEmpty())
        result.removeIf([&](const TransactionStructPtr &tx) { return !tx->chain() || !tokens.contains(*tx->chain()); });
    const auto &categories = filter.categories();
    if (!categories.isEmpty()) {
        const bool received = categories.contains(TransactionCategories::received);
        const bool sent = categories.contains(TransactionCategories::sent);
        // The comparisons are strict, so zero amounts survive either choice: from -5, 0 and 3,
        // received alone leaves 0 and 3, and sent alone leaves -5 and 0.
        if (received && !sent)
            result.removeIf([](const TransactionStructPtr &tx) { return tx->amount() < 0; });
        else if (!received)
            result.removeIf([](const TransactionStructPtr &tx) { return tx->amount() > 0; });
    }
    return result;
}

QStringList transactionCategoriesToString(const QList<TransactionCategories> &categories)
{
    QStringList texts;
    for (const auto c : categories)
        texts << (c == TransactionCategories::received ? QStringLiteral("Received") : QStringLiteral("Sent"));
    return texts;
}

// Texts other than the two exact words are skipped. If none is recognised the list comes back
// empty, which filterTransactions reads as no category filter.
QList<TransactionCategories> categoriesStringToEnum(const QStringList &texts)
{
    QList<TransactionCategories> categories;
    for (const QString &t : texts) {
        if (t == QLatin1String("Received"))
            categories << TransactionCategories::received;
        else if (t == QLatin1String("Sent"))
            categories << TransactionCategories::sent;
    }
    return categories;
}

QList<QDateTime> getDatesFromTransactions(const QList<TransactionStructPtr> &transactions)
{
    QList<QDateTime> days;
    // The set answers whether a day was met before; the list alone keeps the order of first
    // appearance.
    QSet<QDate> seen;
    for (const auto &tx : transactions) {
        const QDate date = tx->date() ? localDate(*tx->date()) : kUndatedDay;
        if (!seen.contains(date)) {
            seen.insert(date);
            days << midnight(date);
        }
    }
    return days;
}

// Sorts the caller's list in place, latest day first, and returns that same list for chaining.
QList<QDateTime> &sortDates(QList<QDateTime> &dates)
{
    std::stable_sort(dates.begin(), dates.end(), [](const QDateTime &a, const QDateTime &b) { return a > b; });
    return dates;
}

QList<QDateTime> emptyDatesList()
{
    return {};
}

QList<TransactionStructPtr> getTransactionsFromDate(const QList<TransactionStructPtr> &transactions, const QDateTime &day)
{
    QList<TransactionStructPtr> result;
    const QDate date = localDate(day);
    // A day anywhere in 1970 selects the undated transactions, and this branch keeps repeated ids.
    // A transaction really dated in 1970 is therefore not listed.
    if (date.year() == 1970) {
        for (const auto &tx : transactions)
            if (!tx->date())
                result << tx;
        return result;
    }
    QSet<QString> ids;
    for (const auto &tx : transactions) {
        if (!tx->date() || localDate(*tx->date()) != date)
            continue;
        // The first occurrence in input order wins, so callers that care which copy survives must
        // order the list beforehand.
        if (ids.contains(tx->id()))
            continue;
        ids.insert(tx->id());
        result << tx;
    }
    return result;
}

QList<TransactionStructPtr> &sortTransactionsByDate(QList<TransactionStructPtr> &transactions, std::optional<bool> oldestFirst)
{
    sortByDate(transactions, oldestFirst.value_or(false));
    return transactions;
}

QList<TransactionStructPtr> emptyTransactionList()
{
    return {};
}

QString formatDateTransactionsList(const QDateTime &day, const QDateTime &now)
{
    const QDate date = localDate(day);
    if (date.year() == 1970)
        return QStringLiteral("Unknown");
    const QDate today = localDate(now);
    if (date == today)
        return QStringLiteral("Today");
    // The previous calendar day, also when a daylight-saving change makes it 23 or 25 hours long.
    if (date == today.addDays(-1))
        return QStringLiteral("Yesterday");
    // The locale is fixed, so month names stay English whatever the system language.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("MMM d, yyyy"));
}

QList<TransactionStructPtr> getContactTransactions(const QList<TransactionStructPtr> &transactions, const ContactStruct &contact)
{
    QSet<QString> addresses;
    for (const auto &entry : contact.addresses())
        addresses.insert(entry->address());
    QList<TransactionStructPtr> result;
    for (const auto &tx : transactions) {
        const auto involved = [&](const QStringList &list) {
            return std::any_of(list.begin(), list.end(), [&](const QString &a) { return addresses.contains(a); });
        };
        // Both sides are tested in one condition, so a transfer between two of the contact's own
        // addresses is added once.
        if (involved(tx->to()) || involved(tx->from()))
            result << tx;
    }
    return result;
}

QDateTime getDateFromMillis(qint64 millis)
{
    constexpr qint64 limit = 8640000000000000LL;
    // Both limits are accepted themselves: 8640000000000000 passes and 8640000000000001 throws.
    if (millis > limit || millis < -limit)
        throw HelperError(QStringLiteral("Date out of range: ") + QString::number(millis));
    return QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime);
}

QList<TransactionDayGroup> groupTransactionsByDay(const QList<TransactionStructPtr> &transactions, const QDateTime &now)
{
    // Maps a day to its position in both `groups` and `ids`, which grow together and must stay
    // parallel.
    QHash<QDate, qsizetype> index;
    QList<TransactionDayGroup> groups;
    QList<QSet<QString>> ids;
    QList<TransactionStructPtr> undated;
    for (const auto &tx : transactions) {
        const QDate date = tx->date() ? localDate(*tx->date()) : kUndatedDay;
        auto it = index.constFind(date);
        if (it == index.constEnd()) {
            // The size is read before the append, so it is the new group's position: the third
            // distinct day gets 2.
            it = index.insert(date, groups.size());
            groups.append(TransactionDayGroup{midnight(date), QString(), {}});
            ids.append(QSet<QString>());
        }
        if (!tx->date()) {
            // Set aside without an id check, matching the undated branch of
            // getTransactionsFromDate. The group created above still makes the day appear.
            undated << tx;
            continue;
        }
        if (date.year() == 1970)
            continue; // a 1970 day lists the undated transactions only
        QSet<QString> &seen = ids[*it];
        if (seen.contains(tx->id()))
            continue;
        seen.insert(tx->id());
        groups[*it].transactions << tx;
    }
    // Reordering makes the positions in `index` and `ids` stale, so neither may be used from here
    // on.
    std::stable_sort(groups.begin(), groups.end(), [](const auto &a, const auto &b) { return a.day > b.day; });
    for (auto &group : groups) {
        if (group.day.date().year() == 1970)
            group.transactions = undated;
        // Using one `now` for the whole list keeps two days from both being titled Today when
        // midnight passes during the loop.
        group.title = formatDateTransactionsList(group.day, now);
        sortByDate(group.transactions, false);
    }
    return groups;
}

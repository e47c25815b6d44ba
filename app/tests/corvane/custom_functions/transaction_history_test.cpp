// Runs with TZ=Europe/Berlin (set by the test registration) so local days and the
// daylight-saving changes are fixed.

#include "corvane/custom_functions/transaction_history.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

QDateTime berlin(int y, int m, int d, int h = 12, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

TransactionStructPtr tx(const QString &id, std::optional<QDateTime> date, std::optional<double> amount = {},
                        std::optional<Chains> chain = {}, QStringList to = {}, QStringList from = {})
{
    auto t = std::make_shared<TransactionStruct>();
    t->setId(id).setDate(date).setAmount(amount).setChain(chain);
    if (!to.isEmpty())
        t->setTo(to);
    if (!from.isEmpty())
        t->setFrom(from);
    return t;
}

QStringList idsOf(const QList<TransactionStructPtr> &list)
{
    QStringList out;
    for (const auto &t : list)
        out << t->id();
    return out;
}

TEST(History, RunsInBerlinTime)
{
    ASSERT_EQ(QDateTime::currentDateTime().timeZone().id(), QByteArray("Europe/Berlin"));
}

TEST(History, CollectAndFilter)
{
    auto a = std::make_shared<AccountStruct>();
    a->setTransactions(QList<TransactionStructPtr>{tx("1", {}), tx("2", {})});
    auto b = std::make_shared<AccountStruct>();
    auto c = std::make_shared<AccountStruct>();
    c->setTransactions(QList<TransactionStructPtr>{tx("3", {})});
    EXPECT_EQ(idsOf(getTransactionsFromAccounts({a, b, c})), (QStringList{"1", "2", "3"}));

    const QList<TransactionStructPtr> list{tx("sent", {}, -3, Chains::Bitcoin), tx("zero", {}, 0, Chains::Ethereum),
                                           tx("received", {}, 2, Chains::Bitcoin), tx("nochain", {}, 1)};
    EXPECT_EQ(idsOf(filterTransactions(list, TransactionsFilterStruct())), idsOf(list));

    auto categories = [&](QList<TransactionCategories> cats) {
        TransactionsFilterStruct f;
        f.setCategories(cats);
        return idsOf(filterTransactions(list, f));
    };
    EXPECT_EQ(categories({TransactionCategories::sent}), (QStringList{"sent", "zero"}));
    EXPECT_EQ(categories({TransactionCategories::received}), (QStringList{"zero", "received", "nochain"}));
    EXPECT_EQ(categories({TransactionCategories::sent, TransactionCategories::received}), idsOf(list));

    TransactionsFilterStruct tokens;
    tokens.setTokens(QList<Chains>{Chains::Bitcoin});
    EXPECT_EQ(idsOf(filterTransactions(list, tokens)), (QStringList{"sent", "received"}));
    EXPECT_EQ(list.size(), 4);
}

TEST(History, CategoryTexts)
{
    EXPECT_EQ(transactionCategoriesToString({TransactionCategories::received, TransactionCategories::sent}),
              (QStringList{"Received", "Sent"}));
    EXPECT_EQ(categoriesStringToEnum({"Sent", "sent", "Other"}), QList<TransactionCategories>{TransactionCategories::sent});
}

TEST(History, DaysAndTheirTransactions)
{
    const QList<TransactionStructPtr> sameDay{tx("a", berlin(2026, 5, 4, 9, 0)), tx("b", berlin(2026, 5, 4, 23, 59))};
    ASSERT_EQ(getDatesFromTransactions(sameDay).size(), 1);
    EXPECT_EQ(getDatesFromTransactions(sameDay)[0], berlin(2026, 5, 4, 0, 0));

    // 23:30 UTC on 4 May is already 5 May in Berlin.
    const auto utcLate = QDateTime(QDate(2026, 5, 4), QTime(23, 30), Qt::UTC);
    EXPECT_EQ(getDatesFromTransactions({tx("u", utcLate)})[0], berlin(2026, 5, 5, 0, 0));

    const QList<TransactionStructPtr> mixed{tx("dated", berlin(2026, 5, 4)), tx("undated", {}), tx("dated2", berlin(2026, 5, 3))};
    auto days = getDatesFromTransactions(mixed);
    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(days[1], berlin(1970, 1, 1, 0, 0));
    sortDates(days);
    EXPECT_EQ(days.first(), berlin(2026, 5, 4, 0, 0));
    EXPECT_EQ(days.last().date().year(), 1970);

    const QList<TransactionStructPtr> dup{tx("x", berlin(2026, 5, 4, 8)), tx("x", berlin(2026, 5, 4, 9)), tx("", berlin(2026, 5, 4, 10)),
                                          tx("", berlin(2026, 5, 4, 11)), tx("y", berlin(2026, 5, 5)), tx("n", {})};
    EXPECT_EQ(idsOf(getTransactionsFromDate(dup, berlin(2026, 5, 4, 0, 0))), (QStringList{"x", ""}));
    EXPECT_EQ(getTransactionsFromDate(dup, berlin(2026, 5, 4, 0, 0))[0]->date(), berlin(2026, 5, 4, 8));
    EXPECT_EQ(idsOf(getTransactionsFromDate(dup, berlin(1970, 1, 1, 0, 0))), QStringList{"n"});

    QList<TransactionStructPtr> toSort{tx("mid", berlin(2026, 5, 4)), tx("none", {}), tx("new", berlin(2026, 6, 1))};
    EXPECT_EQ(idsOf(sortTransactionsByDate(toSort, true)), (QStringList{"none", "mid", "new"}));
    EXPECT_EQ(idsOf(sortTransactionsByDate(toSort, std::nullopt)), (QStringList{"new", "mid", "none"}));
    EXPECT_TRUE(emptyTransactionList().isEmpty());
    EXPECT_TRUE(emptyDatesList().isEmpty());
}

TEST(History, DayTitlesWithAnInjectedClock)
{
    const QDateTime now = berlin(2026, 12, 14, 10);
    EXPECT_EQ(formatDateTransactionsList(berlin(1970, 1, 1, 0, 0), now), QStringLiteral("Unknown"));
    EXPECT_EQ(formatDateTransactionsList(berlin(2026, 12, 14, 0, 0), now), QStringLiteral("Today"));
    EXPECT_EQ(formatDateTransactionsList(berlin(2026, 12, 13, 0, 0), now), QStringLiteral("Yesterday"));
    EXPECT_EQ(formatDateTransactionsList(berlin(2026, 12, 12, 0, 0), now), QStringLiteral("Dec 12, 2026"));
    EXPECT_EQ(formatDateTransactionsList(berlin(2025, 1, 3, 0, 0), now), QStringLiteral("Jan 3, 2025"));
}

TEST(History, YesterdayIsThePreviousCalendarDayAcrossDaylightSaving)
{
    // Clocks went forward on 29 March 2026: 00:30 on the 30th is only 23.5 hours after
    // midnight of the 29th, and 24 hours earlier is still the 28th.
    EXPECT_EQ(formatDateTransactionsList(berlin(2026, 3, 29, 0, 0), berlin(2026, 3, 30, 0, 30)), QStringLiteral("Yesterday"));
    EXPECT_EQ(formatDateTransactionsList(berlin(2026, 3, 28, 0, 0), berlin(2026, 3, 30, 0, 30)), QStringLiteral("Mar 28, 2026"));
    // Clocks went back on 25 October 2026: 23:30 on the 26th is 48.5 hours after midnight of the 25th.
    EXPECT_EQ(formatDateTransactionsList(berlin(2026, 10, 25, 0, 0), berlin(2026, 10, 26, 23, 30)), QStringLiteral("Yesterday"));
    EXPECT_EQ(formatDateTransactionsList(berlin(2026, 10, 25, 0, 0), berlin(2026, 10, 25, 23, 30)), QStringLiteral("Today"));
}

TEST(History, ContactTransactionsIncludeDeletedAddresses)
{
    auto kept = std::make_shared<ContactAddressStruct>();
    kept->setAddress(QStringLiteral("A"));
    auto deleted = std::make_shared<ContactAddressStruct>();
    deleted->setAddress(QStringLiteral("B")).setDeleted(true);
    ContactStruct contact;
    contact.setAddresses(QList<ContactAddressStructPtr>{kept, deleted});
    const QList<TransactionStructPtr> list{tx("to", {}, {}, {}, {"A"}), tx("from-deleted", {}, {}, {}, {}, {"B"}),
                                           tx("both", {}, {}, {}, {"A"}, {"B"}), tx("other", {}, {}, {}, {"C"}, {"D"})};
    EXPECT_EQ(idsOf(getContactTransactions(list, contact)), (QStringList{"to", "from-deleted", "both"}));
}

TEST(History, MillisecondsInRange)
{
    EXPECT_EQ(getDateFromMillis(0).toMSecsSinceEpoch(), 0);
    EXPECT_EQ(getDateFromMillis(-8640000000000000LL).toMSecsSinceEpoch(), -8640000000000000LL);
    EXPECT_THROW(getDateFromMillis(8640000000000001LL), HelperError);
}

TEST(History, GroupingMatchesTheStepByStepPipeline)
{
    QList<TransactionStructPtr> list;
    for (int i = 0; i < 200; ++i) {
        std::optional<QDateTime> date;
        if (i % 17 != 0)
            date = QDateTime::fromMSecsSinceEpoch(1774000000000LL + qint64(i) * 7919LL * 60000LL, Qt::LocalTime);
        list << tx(QString::number(i % 150), date);
    }
    const QDateTime now = berlin(2026, 3, 30, 0, 30);
    const auto groups = groupTransactionsByDay(list, now);
    auto days = getDatesFromTransactions(list);
    sortDates(days);
    ASSERT_EQ(groups.size(), days.size());
    for (qsizetype i = 0; i < days.size(); ++i) {
        EXPECT_EQ(groups[i].day, days[i]);
        EXPECT_EQ(groups[i].title, formatDateTransactionsList(days[i], now));
        auto expected = getTransactionsFromDate(list, days[i]);
        sortTransactionsByDate(expected, false);
        EXPECT_EQ(idsOf(groups[i].transactions), idsOf(expected)) << days[i].toString().toStdString();
    }
}

} // namespace

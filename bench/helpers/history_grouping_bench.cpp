// Grouping a wallet's history into days, as the history screens show it. Target: 10,000
// entries under 20 ms.

#include "corvane/custom_functions/transaction_history.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>

namespace {

// Builds a repeatable random history and groups it by day in two ways: with one call, and with
// separate steps for days, titles, lists and sorting. Both benchmarks make the list before their
// loop from the same seed and use the same fixed current time, so their 10,000-entry figures
// compare like with like.
QList<TransactionStructPtr> history(int count)
{
    QRandomGenerator rng(42);
    const qint64 start = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
    // 63,072,000,000 ms, too large for a 32-bit int; the 2LL makes the whole product 64-bit.
    const qint64 span = 2LL * 365 * 24 * 3600 * 1000; // two years
    QList<TransactionStructPtr> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto tx = std::make_shared<TransactionStruct>();
        tx->setId(QStringLiteral("0x%1").arg(rng.generate64(), 16, 16, QLatin1Char('0')));
        tx->setAmount((rng.bounded(2) ? 1 : -1) * rng.bounded(100.0)).setChain(Chains(rng.bounded(16)));
        // Entries 0, 100, 200 and so on get no date: 100 of 10,000.
        if (i % 100 != 0) // a few undated entries, as some indexers deliver them
            tx->setDate(QDateTime::fromMSecsSinceEpoch(start + qint64(rng.bounded(double(span))), Qt::LocalTime));
        list << tx;
    }
    return list;
}

void BM_GroupTransactionsByDay(benchmark::State &state)
{
    const auto list = history(int(state.range(0)));
    // Fixed, so day titles do not depend on when the benchmark runs. The dates reach to the end of
    // 2026, so some may lie after it.
    const QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::LocalTime);
    for (auto _ : state) {
        auto groups = groupTransactionsByDay(list, now);
        benchmark::DoNotOptimize(groups);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GroupTransactionsByDay)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same list built step by step (days, then each day's transactions), for comparison.
void BM_GroupStepByStep(benchmark::State &state)
{
    const auto list = history(int(state.range(0)));
    const QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::LocalTime);
    for (auto _ : state) {
        auto days = getDatesFromTransactions(list);
        sortDates(days);
        qsizetype total = 0;
        for (const auto &day : days) {
            auto title = formatDateTransactionsList(day, now);
            // The whole list is passed again for every day, up to about 730 times for two years of
            // dates, where the other benchmark passes it once.
            auto dayList = getTransactionsFromDate(list, day);
            sortTransactionsByDate(dayList, false);
            // Adding both sizes into one total gives the title and the day's list a use the
            // compiler must keep.
            total += dayList.size() + title.size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GroupStepByStep)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

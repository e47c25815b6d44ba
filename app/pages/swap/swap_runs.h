#pragma once
// Swaps that outlive their pages. A confirmed swap runs here, not in its page: it reports its
// outcome (the toast with hash and link, "Swap sent" or the failure) from the values captured
// when the user confirmed, whether or not the page is still there, and then reads the input's and
// the output's balance again. Until both are read, the funds it spent are held: no swap screen,
// a new one included, offers them again.

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/swap_quote_struct.h"
#include "backend/schema/structs/swap_result_struct.h"
#include "corvane/async/async_result.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

// The refusal of a new payment while an earlier one is pending, said of a swap.
QString swapWorded(QString refusal);
// The title of a swap that an earlier payment of its account keeps waiting.
inline const QString kSwapHoldTitle = QStringLiteral("Swap on hold");

class SwapRuns : public QObject
{
    Q_OBJECT

public:
    // Everything a swap needs, captured when the user confirmed.
    struct Order
    {
        AccountStruct source;
        Chains target = Chains::Rune;
        SwapQuoteStruct quote;
        QString amount;
        QString phrase; // wiped once the swap has used it
        SwapProviders provider = SwapProviders::Maya;
        QString destination;
        ChainDataStruct input;
        ChainDataStruct output;
        std::optional<bool> affiliate; // as the quote was asked, when known
    };

    // The application's one instance.
    static SwapRuns *instance();

    // Starts the swap of the order. The result also reaches whoever awaits the returned value; the
    // outcome is reported and the balances are read again in any case.
    corvane::async::AsyncResult<SwapResultStruct> start(Order order);

    // Why the account's funds on the chain are not offered for a swap: "" when they are free.
    QString heldReason(Chains chain, const QString &address) const;
    bool hasRuns() const { return !m_held.isEmpty(); }

    static const QString &runningText();
    static const QString &refreshingText();

signals:
    void changed();

private:
    struct Held
    {
        quint64 id = 0;
        Chains chain = Chains::Rune;
        QString address;
        bool outcomeKnown = false;
    };

    static QCoro::Task<> drive(QPointer<SwapRuns> self, quint64 id, Order order,
                               corvane::async::AsyncResult<SwapResultStruct> result);
    static void report(const Order &order, const SwapResultStruct &result);
    void markOutcomeKnown(quint64 id);
    void release(quint64 id);

    QList<Held> m_held;
    quint64 m_next = 0;
};

#pragma once
// A held payment past its depth whose proof the family has not finished (its cursor moved at the
// last look-up) is looked up again in the background, a bounded number of times a minute, so that
// the next send or swap from its account meets its outcome, not the hold again. Nothing is posted:
// it only asks, and what it finds is applied and told as any check's is, for the wallet that was
// current when it was asked for (another one's, nothing is written).

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/wallet_struct.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class CVAppState;

namespace pelko::services {

// A child of the state, found by its object name (it declares no signals or properties).
class ProofSearch : public QObject
{
public:
    // One look-up of an account at most this often: each asks the family once per held payment.
    static constexpr std::chrono::milliseconds kInterval{15000};
    // Steps of one account in one run at most: a family whose cursor keeps moving is not asked for ever.
    static constexpr int kMaxSteps = 240;

    // The state's own, made with it on first use (UI thread only).
    static ProofSearch &of(CVAppState &state);
    // Goes on with the account's search after kInterval; nothing when it is already scheduled or
    // running, or has run kMaxSteps times.
    void continueFor(Chains network, const QString &address);
    bool isSearching(Chains network, const QString &address) const;

    // How a step is scheduled: a timer of kInterval by default. Tests run the steps themselves; an
    // empty one restores the timer.
    using Scheduler = std::function<void(std::chrono::milliseconds, std::function<void()>)>;
    static void setScheduler(Scheduler scheduler);

private:
    explicit ProofSearch(CVAppState *state);
    // The wallet that was current when the search was asked for: a step for it writes nothing once
    // another is.
    struct ForWallet
    {
        std::weak_ptr<WalletStruct> wallet;
        bool any = false; // a wallet was current
        bool stillCurrent(const CVAppState &state) const;
    };
    static QCoro::Task<> step(QPointer<ProofSearch> self, Chains network, QString address, ForWallet forWallet);

    CVAppState *m_state;
    QHash<QString, int> m_steps;     // by account: steps taken this run
    QHash<QString, bool> m_scheduled; // by account: a step is scheduled or running
};

} // namespace pelko::services

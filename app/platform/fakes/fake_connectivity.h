#pragma once

#include "corvane/async/async_result.h"
#include "platform/connectivity.h"

#include <QList>

#include <optional>

namespace pelko::platform {

// Connectivity double: the test sets the state, emits reports and answers each lookup when it
// chooses, in any order.
class FakeConnectivity : public Connectivity
{
    Q_OBJECT
public:
    using Connectivity::Connectivity;

    ConnectionKinds kinds{ConnectionKind::Wifi};
    // When set, every lookup answers this at once; otherwise lookups wait for answerLookup().
    std::optional<bool> autoAnswer;
    QStringList lookedUp;
    QList<corvane::async::AsyncResult<bool>> pending;

    QCoro::Task<ConnectionKinds> checkConnectivity() override { co_return kinds; }

    QCoro::Task<bool> lookupHost(QString host) override
    {
        lookedUp.append(host);
        if (autoAnswer)
            co_return *autoAnswer;
        corvane::async::AsyncResult<bool> answer;
        pending.append(answer);
        co_return co_await answer;
    }

    void report(const ConnectionKinds &newKinds)
    {
        kinds = newKinds;
        emit connectivityChanged(newKinds);
    }

    void answerLookup(int index, bool resolves) { pending[index].setValue(resolves); }
    void failLookup(int index, std::exception_ptr error) { pending[index].setError(error); }
};

} // namespace pelko::platform

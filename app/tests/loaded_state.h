#pragma once
// An application state loaded from a memory store, for the tests of what the state persists.

#include "test_support.h"

#include "app_state.h"
#include "platform/fakes/memory_secure_store.h"

#include <QMap>
#include <QString>

namespace pelko::test {

inline void settle(CVAppState &state)
{
    try {
        await(state.flushWrites());
    } catch (...) {
        ADD_FAILURE() << "queued writes did not settle";
    }
}

struct Loaded
{
    pelko::platform::MemorySecureStore store;
    CVAppState state;

    explicit Loaded(QMap<QString, QString> entries = {})
    {
        store.entries = std::move(entries);
        await(state.initializePersistedState(&store));
    }
    // Queued writes must land before the store they point at goes away.
    ~Loaded() { settle(state); }
};

// How many times the log says a stored value did not read.
inline int decodeLines()
{
    int n = 0;
    for (const auto &line : logLines())
        n += line == CVAppState::decodeFailureLine;
    return n;
}

} // namespace pelko::test

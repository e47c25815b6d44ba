/*
 * Links callback code to coroutines through one shared State: copies of an AsyncResult and its
 * awaiters point to the same one, so a callback can complete its own copy while a coroutine waits
 * on another. Nothing here locks, so completing and awaiting belong on one thread.
 */
#pragma once

#include "resume.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace corvane::async {

// A value or an error that arrives later, awaitable by coroutines. Callback-style APIs (a name
// lookup, a timer) complete it; the first completion wins and later ones are ignored.
template<typename T>
class AsyncResult
{
    struct State
    {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    AsyncResult() : m_state(std::make_shared<State>()) {}

    bool isDone() const { return m_state->done; }

    bool setValue(T value)
    {
        if (m_state->done)
            return false;
        m_state->value.emplace(std::move(value));
        finish();
        return true;
    }

    bool setError(std::exception_ptr error)
    {
        if (m_state->done)
            return false;
        m_state->error = std::move(error);
        finish();
        return true;
    }

    class Awaiter
    {
    public:
        explicit Awaiter(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        bool await_ready() const noexcept { return m_state->done; }
        void await_suspend(std::coroutine_handle<> handle) { m_state->waiters.push_back(handle); }
        T await_resume()
        {
            if (m_state->error)
                std::rethrow_exception(m_state->error);
            // Copied, not moved out, because several waiters may read the same value.
            return *m_state->value;
        }

    private:
        std::shared_ptr<State> m_state;
    };

    Awaiter operator co_await() const { return Awaiter(m_state); }

private:
    void finish()
    {
        // Set before any waiter is woken, so a coroutine that awaits from now on takes the ready
        // path and does not join a list already emptied.
        m_state->done = true;
        auto waiters = std::exchange(m_state->waiters, {});
        for (auto handle : waiters)
            detail::postResume(handle);
    }

    std::shared_ptr<State> m_state;
};

} // namespace corvane::async

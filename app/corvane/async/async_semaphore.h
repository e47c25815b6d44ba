#pragma once

#include "resume.h"

#include <coroutine>
#include <deque>
#include <utility>

namespace corvane::async {

// Counting semaphore for coroutines on one thread. Waiters get permits strictly in arrival order:
// a release hands its permit to the oldest waiter instead of returning it to the pool, so a late
// caller can never overtake one that is already queued.
class AsyncSemaphore
{
public:
    class Permit
    {
    public:
        Permit() = default;
        explicit Permit(AsyncSemaphore *owner) : m_owner(owner) {}
        Permit(Permit &&other) noexcept : m_owner(std::exchange(other.m_owner, nullptr)) {}
        Permit &operator=(Permit &&other) noexcept
        {
            if (this != &other) {
                release();
                m_owner = std::exchange(other.m_owner, nullptr);
            }
            return *this;
        }
        Permit(const Permit &) = delete;
        Permit &operator=(const Permit &) = delete;
        ~Permit() { release(); }

        void release()
        {
            if (auto *owner = std::exchange(m_owner, nullptr))
                owner->releaseOne();
        }
        explicit operator bool() const { return m_owner != nullptr; }

    private:
        AsyncSemaphore *m_owner = nullptr;
    };

    explicit AsyncSemaphore(int permits) : m_available(permits) {}
    AsyncSemaphore(const AsyncSemaphore &) = delete;
    AsyncSemaphore &operator=(const AsyncSemaphore &) = delete;

    class Awaiter
    {
    public:
        explicit Awaiter(AsyncSemaphore *owner) : m_owner(owner) {}
        bool await_ready() noexcept
        {
            if (m_owner->m_waiters.empty() && m_owner->m_available > 0) {
                --m_owner->m_available;
                return true;
            }
            return false;
        }
        void await_suspend(std::coroutine_handle<> handle) { m_owner->m_waiters.push_back(handle); }
        Permit await_resume() noexcept { return Permit(m_owner); }

    private:
        AsyncSemaphore *m_owner;
    };

    // co_await acquire() gives a Permit that releases on destruction.
    [[nodiscard]] Awaiter acquire() { return Awaiter(this); }

    int available() const { return m_available; }
    int waiting() const { return int(m_waiters.size()); }

private:
    void releaseOne()
    {
        if (!m_waiters.empty()) {
            auto next = m_waiters.front();
            m_waiters.pop_front();
            detail::postResume(next); // the permit passes straight to it
        } else {
            ++m_available;
        }
    }

    int m_available;
    std::deque<std::coroutine_handle<>> m_waiters;
};

// Non-reentrant FIFO lock: a one-permit semaphore.
class AsyncMutex
{
public:
    using Guard = AsyncSemaphore::Permit;

    AsyncMutex() = default;
    [[nodiscard]] AsyncSemaphore::Awaiter lock() { return m_sem.acquire(); }
    bool isLocked() const { return m_sem.available() == 0; }
    int waiting() const { return m_sem.waiting(); }

private:
    AsyncSemaphore m_sem{1};
};

} // namespace corvane::async

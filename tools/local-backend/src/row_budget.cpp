#include "row_budget.h"

namespace pelko::gateway {

bool RowBudget::take(const std::string& client, long long rows, Clock::time_point now) {
    if (rows < 0) return false;
    std::lock_guard g(mutex_);
    // Forget what left the minute, and clients with nothing in it, so the map stays small.
    long long inMinute = 0;
    for (auto it = recent_.begin(); it != recent_.end();) {
        auto& entries = it->second;
        while (!entries.empty() && now - entries.front().first >= std::chrono::minutes(1)) entries.pop_front();
        if (entries.empty() && it->first != client) {
            it = recent_.erase(it);
            continue;
        }
        if (it->first == client)
            for (const auto& [at, n] : entries) inMinute += n;
        ++it;
    }
    if (rows > perMinute_ - inMinute) return false;
    recent_[client].emplace_back(now, rows);
    return true;
}

}  // namespace pelko::gateway

#pragma once
// How many new rows the anonymous role may still create in a sliding minute per client address.
// Anyone who can reach the gateway holds the public key, so without a bound one page or script
// could fill the disk (the gateway bounds the total in the database as well).

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace pelko::gateway {

class RowBudget {
public:
    using Clock = std::chrono::steady_clock;
    explicit RowBudget(int perMinute) : perMinute_(perMinute) {}

    // Takes `rows` from the client's minute, or nothing when that would exceed it (or `rows` is
    // unknown, below 0).
    bool take(const std::string& client, long long rows, Clock::time_point now);

private:
    std::mutex mutex_;
    const long long perMinute_;
    std::map<std::string, std::deque<std::pair<Clock::time_point, long long>>> recent_;
};

}  // namespace pelko::gateway

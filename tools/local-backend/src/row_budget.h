#pragma once
// How many new rows the anonymous role may still create: a sliding minute per client address and
// a total since the gateway started. Anyone who can reach the gateway holds the public key, so
// without a bound one page or script could fill the disk.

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
    RowBudget(int perMinute, long long total) : perMinute_(perMinute), total_(total) {}

    // Takes `rows` from the client's minute and from the total, or nothing when either would be
    // exceeded (or `rows` is unknown, below 0).
    bool take(const std::string& client, long long rows, Clock::time_point now);

private:
    std::mutex mutex_;
    const long long perMinute_;
    const long long total_;
    long long used_ = 0;
    std::map<std::string, std::deque<std::pair<Clock::time_point, long long>>> recent_;
};

}  // namespace pelko::gateway

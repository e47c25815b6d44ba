#pragma once
// Waiting on the network: a duration read from the settings, and a look-up repeated until it
// finds what it looks for or its time is up.

#include <chainlib/chain_settings.h>
#include <chainlib/errors.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>

namespace chainlib {

// The setting `key` in whole milliseconds; `fallback` when unset. Anything but a non-negative
// whole number is a ChainError naming the key.
inline std::chrono::milliseconds durationSetting(const ChainSettings& settings, const std::string& key,
                                                 std::chrono::milliseconds fallback) {
    const std::string text = settings.value(key);
    if (text.empty()) return fallback;
    if (text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos)
        throw ChainError("Invalid setting " + key);
    return std::chrono::milliseconds(std::stoll(text));
}

// The setting `key` as a depth of at least one block (or slot), at most `maxDigits` digits long;
// `fallback` when unset. Anything else is a ChainError naming the key.
inline std::uint64_t depthSetting(const ChainSettings& settings, const std::string& key, std::uint64_t fallback,
                                  std::size_t maxDigits = 6) {
    const std::string text = settings.value(key);
    if (text.empty()) return fallback;
    if (text.size() > maxDigits || text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoull(text) < 1)
        throw ChainError("Invalid setting " + key);
    return std::stoull(text);
}

// "30 seconds", or "1500 milliseconds" for a time that is no whole number of seconds.
inline std::string waitText(std::chrono::milliseconds d) {
    if (d.count() % 1000 == 0) return std::to_string(d.count() / 1000) + " seconds";
    return std::to_string(d.count()) + " milliseconds";
}

// How many look-ups a wait of `limit` makes at one every `interval`: the first at once, then one
// after each interval that fits in the limit.
inline long long pollCount(std::chrono::milliseconds interval, std::chrono::milliseconds limit) {
    if (limit.count() <= 0) return 1;
    if (interval.count() <= 0) return 1 + limit.count();
    return 1 + (limit.count() + interval.count() - 1) / interval.count();
}

// Calls `found` at once and then every `interval` until it answers true (true) or it has been
// called pollCount(interval, limit) times (false). The wait counts look-ups, not time: a slow
// machine or network makes it longer, never shorter, so no answer is missed for being late. A
// call that throws counts as "not found": a look-up that fails is no answer.
template <typename Probe>
bool pollUntil(std::chrono::milliseconds interval, std::chrono::milliseconds limit, Probe&& found) {
    const long long polls = pollCount(interval, limit);
    for (long long i = 0;; ++i) {
        try {
            if (found()) return true;
        } catch (const std::exception&) {
        }
        if (i + 1 >= polls) return false;
        std::this_thread::sleep_for(interval);
    }
}

}  // namespace chainlib

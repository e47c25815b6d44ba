#pragma once

#include <ctime>

namespace pelko::test {

// The processor time this thread has used, in milliseconds: the work a call did, which a loaded
// machine does not stretch as it stretches the wall clock.
inline long long threadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace pelko::test

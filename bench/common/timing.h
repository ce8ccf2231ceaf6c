// SPDX-License-Identifier: MIT
// Clock, waiting and summary helpers shared by the latency benchmarks.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace bench {

inline std::int64_t nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The value at fraction p (0..1) of the sorted samples, nearest rank; 0 when there are none.
inline double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

struct Stats {
    double p50 = 0, p99 = 0, max = 0;
    int missed = 0;
};

inline Stats summarise(std::vector<double> ms, int missed)
{
    Stats s;
    s.missed = missed;
    if (ms.empty())
        return s;
    std::sort(ms.begin(), ms.end());
    s.p50 = ms[ms.size() / 2];
    s.p99 = ms[std::min(ms.size() - 1, (ms.size() * 99 + 99) / 100 - 1)];
    s.max = ms.back();
    return s;
}

// Waits a random part of a period so that play calls land anywhere in the device cycle.
inline void jitter(std::mt19937& rng) { std::this_thread::sleep_for(std::chrono::microseconds(5000 + rng() % 15000)); }

// Polls `probe` every millisecond for up to a second until it gives a non-zero time; false when it never does.
inline bool waitFor(const std::function<std::int64_t()>& probe, std::int64_t& when)
{
    const std::int64_t deadline = nowNs() + 1'000'000'000;
    while ((when = probe()) == 0) {
        if (nowNs() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace bench

// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <chrono>

namespace playback {

// How a write of one of the program's own files ended. Busy: another program (a virus scanner, an indexer, a backup
// tool) holds the file or a range of it for a moment; the write is tried again.
enum class WriteResult { Written, Busy, ReadOnly, Denied, Failed };

// The pauses between tries while a file is busy: about two seconds in all, as long as a scanner commonly holds a
// freshly written file, and short enough for the click that caused the write to wait for it.
inline constexpr std::array<std::chrono::milliseconds, 8> kBusyPauses{
    std::chrono::milliseconds(20),  std::chrono::milliseconds(40),  std::chrono::milliseconds(80),
    std::chrono::milliseconds(160), std::chrono::milliseconds(300), std::chrono::milliseconds(400),
    std::chrono::milliseconds(500), std::chrono::milliseconds(500)};

// Calls attempt until it gives anything but WriteResult::Busy or the pauses are used up, pausing with pause(duration)
// in between; returns what the last try gave.
template <typename Attempt, typename Pause> WriteResult retryWhileBusy(Attempt&& attempt, Pause&& pause)
{
    WriteResult result = attempt();
    for (const auto wait : kBusyPauses) {
        if (result != WriteResult::Busy)
            break;
        pause(wait);
        result = attempt();
    }
    return result;
}

} // namespace playback

// SPDX-License-Identifier: MIT
#pragma once

#include "button_sounds.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace app {

struct SoundBoard;

// What a sound button's tooltip says of its own sound, for either window. A button's file is asked for (to play it or
// to check it) and its answer awaited; each wait is numbered and only the answer to the latest is shown. A file that
// keeps the latest wait longer than the player's patience is shown as one whose disk does not answer. GUI thread only.
class OwnSoundStatus {
public:
    // What the window provides.
    struct Hooks {
        // Sets button's tooltip to text (plain, lines split by '\n'; empty: no tooltip).
        std::function<void(int button, const std::string& text)> showTooltip;
        // Runs then on the GUI thread once delay has passed, unless the window has gone by then.
        std::function<void(int button, std::chrono::milliseconds delay, std::function<void()> then)> startTimer;
        // Hands work to the GUI thread from any thread; dropped once the window has gone.
        std::function<void(std::function<void()> work)> postToGuiThread;
        // Checks file on a thread of its own, answering there; a test puts its own answers here.
        std::function<void(const std::filesystem::path& file, std::function<void(playback::SoundFileProblem)> answer)>
            checkAside = playback::checkSoundFileAside;
    };

    // The window that owns this outlives it: the hooks drop what comes after the window has gone.
    OwnSoundStatus(const SoundBoard& board, Hooks hooks);

    // Updates button's tooltip; played says whether its own sound just played (nullopt: not known, the file is
    // checked aside, so that a disk that hangs cannot hold up the window, and the tooltip follows when it answers).
    void refresh(int button, std::optional<bool> played = std::nullopt);

    // The button's own sound was asked to play: unless it answers (refresh) within the player's patience, the tooltip
    // says that its disk does not.
    void await(int button);

private:
    int awaitAnswer(int button);
    bool answered(int button, int wait);
    void sayWhenSilent(int button, int wait);
    void show(int button, const std::optional<std::filesystem::path>& own, playback::SoundFileProblem problem);

    const SoundBoard& m_board;
    Hooks m_hooks;
    std::map<int, int> m_waits; // by button: the number of its latest wait
};

} // namespace app

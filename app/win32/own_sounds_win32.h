// SPDX-License-Identifier: MIT
#pragma once

#include "button_sounds.h"
#include "own_sound_status.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

namespace app::win32 {

struct Program;

// The user's own sounds on the sound buttons, as the window shows them: each button's tooltip (the file's name, and
// why the button is silent when the file cannot be played), the dialog that picks a file, a file dropped on a
// button, and the message that refuses a file. What is stored and played is the board's; GUI thread only.
class OwnSoundButtons {
public:
    // Reads the stored sounds, gives every sound button its tooltip and lets it take a dropped file.
    explicit OwnSoundButtons(Program& program);
    ~OwnSoundButtons();
    OwnSoundButtons(const OwnSoundButtons&) = delete;
    OwnSoundButtons& operator=(const OwnSoundButtons&) = delete;

    // "更换音效…": the file dialog, starting in the folder of the button's own sound; a file picked goes to apply.
    void choose(int button);
    // Puts file on button: refused with a message box when it is not a sound that can be played, else stored.
    void apply(int button, const std::filesystem::path& file);
    // "恢复默认音效".
    void restore(int button);
    // Updates button's tooltip; played says whether its own sound just played (nullopt: not known, the file is
    // checked on a thread of its own and the tooltip follows when it answers).
    void refresh(int button, std::optional<bool> played = std::nullopt);
    // The button's own sound was asked to play: unless it answers within the player's patience, the tooltip says
    // that its disk does not.
    void await(int button);

private:
    static LRESULT CALLBACK buttonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                            DWORD_PTR self);
    void dropped(int button, HDROP drop);
    void refuse(const std::string& text);
    void showTooltip(int button, const std::string& text);
    void startTimer(int button, std::chrono::milliseconds delay, std::function<void()> then);
    OwnSoundStatus::Hooks hooks();

    Program& m_program;
    HWND m_window;
    HWND m_tooltip = nullptr;
    std::map<int, std::function<void()>> m_timerDone; // by button: what its one-shot timer runs
    OwnSoundStatus m_status;
};

} // namespace app::win32

// SPDX-License-Identifier: MIT
#pragma once

#include "combo_device_list_win32.h"
#include "decorations_win32.h"
#include "links_win32.h"
#include "main_window_win32.h"
#include "own_sounds_win32.h"
#include "sound_board.h"
#include "tray_icon_win32.h"

#include <memory>

namespace app::win32 {

// What the Win32 program is made of: the board and the window's helpers. main makes it once, for the process's life.
struct Program : SoundBoard {
    AddressOpener* opener = nullptr;
    MainWindow* window = nullptr;
    std::unique_ptr<Decorations> decorations;
    std::unique_ptr<ComboDeviceList> outputList;
    std::unique_ptr<TrayIcon> trayIcon;
    std::unique_ptr<OwnSoundButtons> ownSounds;
};

} // namespace app::win32

// SPDX-License-Identifier: MIT
#pragma once

#include "keyboard_backend.h"

#include <filesystem>

namespace app {

// The offer of GNOME custom shortcuts, for GNOME before its global-shortcuts portal: asked once in a small dialog
// that says what is added and where to change it, the answer kept in the settings file; the board's X11 fallback
// serves a user who says no. Each registration's refusals (a key GNOME already uses, and by what) go to stderr, and
// those not told before to a small message. GUI thread only.
hotkeys::GnomeOffer gnomeOffer(const std::filesystem::path& settingsFile);

} // namespace app

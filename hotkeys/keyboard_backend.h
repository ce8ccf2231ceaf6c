// SPDX-License-Identifier: MIT
#pragma once

#include "gnome_shortcut_rules.h"
#include "hotkey_table.h"
#include "shortcut_service.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace hotkeys {

// The keyboard of this platform, or nullptr (after one line on stderr saying why) when it cannot be observed:
// the program then runs without global shortcuts. Each platform's backend file defines it.
std::unique_ptr<KeyboardState> createKeyboardState();

// The user's pick of the way global shortcuts reach the program (--shortcuts=...).
enum class ShortcutMode { Auto, X11, Portal, None };

// "auto", "x11", "portal" or "none"; nothing for any other text.
std::optional<ShortcutMode> parseShortcutMode(std::string_view text);

// What the environment says about the session.
struct SessionFacts {
    std::string sessionType;     // XDG_SESSION_TYPE
    bool waylandDisplay = false; // WAYLAND_DISPLAY is set
    bool x11Display = false;     // DISPLAY is set
    bool gnomeDesktop = false;   // XDG_CURRENT_DESKTOP names GNOME
};

SessionFacts sessionFactsFromEnvironment();

enum class ShortcutBackend { X11, Portal, Gnome, None };

struct BackendChoice {
    ShortcutBackend backend = ShortcutBackend::None;
    std::string notice; // the one line for stderr, "" when there is nothing to say
};

// Which backend serves this session. portalAnswers is asked only when the answer matters: in a Wayland session
// under auto, or when the portal was asked for. gnomeWanted (the user's answer to the offer of GNOME custom
// shortcuts) is asked only on GNOME under Wayland with no portal, under auto.
BackendChoice chooseShortcutBackend(ShortcutMode mode, const SessionFacts& session,
                                    const std::function<bool()>& portalAnswers,
                                    const std::function<bool()>& gnomeWanted = {});

// The shortcut service for this run, chosen as above from the real environment; any notice goes to stderr once.
// nullptr when the run has no global shortcuts. Needs a QCoreApplication for the portal. GNOME custom shortcuts are
// written for the command line at program, and each registration's outcome goes to gnomeReport.
struct GnomeOffer {
    std::function<bool()> wanted;
    std::string program;
    std::function<void(const gnome::Registration&)> report;
};
std::unique_ptr<ShortcutService> createShortcutService(ShortcutMode mode, PollTimerFactory& timers,
                                                       const GnomeOffer& gnome = {});

} // namespace hotkeys

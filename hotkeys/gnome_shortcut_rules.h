// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The board's global shortcuts as GNOME's own custom shortcuts, for GNOME before the global-shortcuts portal: GNOME
// Shell grabs each key and gnome-settings-daemon runs the program's command line with the action. Plain C++: the
// program's front end registers them without loading the board.
namespace hotkeys::gnome {

// Where GNOME keeps its custom shortcuts, and the folder name every entry of ours starts with.
inline constexpr std::string_view kCustomFolder = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";
inline constexpr std::string_view kOwnPrefix = "qinglan-sfx-";

// One custom shortcut as GNOME stores it.
struct CustomShortcut {
    std::string name;
    std::string command;
    std::string binding; // GNOME accelerator syntax: "F5", "<Control><Alt>k"
    bool operator==(const CustomShortcut&) const = default;
};

// A key the desktop itself holds (window manager, shell, media keys): its accelerator and what it does.
struct DesktopBinding {
    std::string binding;
    std::string owner; // the setting's summary, or its key name: "Switch applications"
};

// GNOME's settings as far as the registration needs them. One backend file speaks GSettings; tests use a fake.
class ShortcutSettings {
public:
    virtual ~ShortcutSettings() = default;
    // Empty when GNOME's settings cannot be reached, else "": the reason, one line.
    virtual std::string unavailableReason() = 0;
    virtual std::vector<std::string> customPaths() = 0; // the custom-keybindings list, in order
    virtual void setCustomPaths(const std::vector<std::string>& paths) = 0;
    virtual CustomShortcut custom(const std::string& path) = 0;
    virtual void setCustom(const std::string& path, const CustomShortcut& shortcut) = 0;
    virtual void resetCustom(const std::string& path) = 0; // back to the defaults: the entry is gone
    virtual std::vector<DesktopBinding> desktopBindings() = 0;
    virtual void sync() = 0; // every write has reached the store before the process ends
};

// GNOME's settings through GIO (gnome_settings_gio.cpp).
std::unique_ptr<ShortcutSettings> createGioShortcutSettings();

// One action of the board to register: id as the shortcut service uses it ("play-clip-1", "stop", "toggle-window",
// "play-button-7"), the description the user sees, the key as the hotkey table takes it.
struct BoardShortcut {
    std::string id;
    std::string description;
    std::int32_t keyCode = 0;
    std::int32_t modifiers = 0;
};

// GNOME's accelerator for a virtual key and modifier mask ("<Control><Alt>k"), or "" for a key it has no name for.
std::string acceleratorFor(std::int32_t keyCode, std::int32_t modifiers);

// The same key in two spellings ("<Primary>F5" and "<Ctrl>f5") compares equal after this; "" for no key.
std::string normalizedAccelerator(std::string_view accelerator);

// The command line's arguments for a shortcut id ("--play 1"); "" for an id the command line cannot run.
std::string commandArguments(const std::string& id);

// What a registration did: the ids written, and one line per shortcut left out saying which key and why.
struct Registration {
    std::vector<std::string> written;
    std::vector<std::string> refused;
};

// Makes our entries exactly the shortcuts given: writes each whose key nobody else in GNOME uses (under
// kCustomFolder + kOwnPrefix + id), refuses the others naming their holder, removes our entries not given, and
// appends new paths to the custom list leaving every other entry where it was. program is the command line's path.
// earlier: the ids this process wrote last time, removed too when not given again, even if the list as read here
// does not show them yet (a store may answer a read with what it held before this process's last write).
Registration registerShortcuts(ShortcutSettings& settings, const std::vector<BoardShortcut>& shortcuts,
                               const std::string& program, const std::vector<std::string>& earlier = {});

// Removes every entry of ours and nothing else; how many went.
int unregisterShortcuts(ShortcutSettings& settings);

// The board's shortcuts as the command line knows them: the seven fixed keys, then each sound button's own from the
// settings file's section (按钮N=Ctrl+Alt+K), with the descriptions the board gives them, then the microphone's mute
// when the user gave it a combination.
std::vector<BoardShortcut> boardShortcuts(const std::map<int, std::string>& ownCombinations,
                                          const std::string& muteCombination = {});

// Whether the desktop named in XDG_CURRENT_DESKTOP ("ubuntu:GNOME") is GNOME.
bool isGnomeDesktop(std::string_view currentDesktop);

} // namespace hotkeys::gnome

// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

// Plain C++ on purpose: the program's front end parses its command line before it loads any toolkit.
namespace remote {

// Exit statuses of the command line.
inline constexpr int kExitDone = 0;
inline constexpr int kExitNoBoard = 1;
inline constexpr int kExitUsage = 2;

enum class Command {
    StartBoard, // no action given: run the board itself
    Play,
    Stop,
    Toggle,
    Show,
    List,
    Help,
    Version,
    Microphone, // --mic=on|off: micOn says which
    Mute,
    Unmute,
    ToggleMute,          // --toggle-mute: mutes when unmuted and the other way round (a desktop shortcut's command)
    RegisterShortcuts,   // the board's shortcuts as the desktop's own custom shortcuts (GNOME), no board needed
    UnregisterShortcuts, // removes exactly those
    Invalid,             // bad arguments: error says why
};

struct CommandLine {
    Command command = Command::StartBoard;
    int button = 0;        // Play by number: 1 to 90
    std::string caption;   // Play by caption (UTF-8): resolved against the running board's buttons
    std::string shortcuts; // --shortcuts=VALUE as given, for the board; empty when absent
    bool micOn = false;    // Microphone: on or off
    std::string error;
};

// The rules of the command line, without touching the bus: arguments as main receives them, program name first.
// Options are long, with one dash or two; a value follows after '=' or as the next argument; "--" ends the options.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// Which board the usage describes: the Windows board has no microphone of its own, no GNOME shortcuts and one way to
// watch the keys, so its text leaves those out.
enum class Platform { Linux, Windows };

// The usage text printed by --help and after a bad argument.
std::string usageText(Platform platform = Platform::Linux);

// The line on stderr when no board runs in the session, without the program's prefix.
std::string noBoardText();

// The line on stderr when --play CAPTION names no button.
std::string noCaptionText(const std::string& caption);

// The message that names the valid button range, for the bus error and the command line alike.
std::string invalidButtonText(int button);

struct ButtonCaption {
    int number = 0;
    std::string caption; // UTF-8, as the board shows it
};

// The button that --play CAPTION names: the first whose caption is caption, else the first whose caption is caption
// followed by the key that plays it ("段子笑声" names "段子笑声F5"); 0 when none does.
int buttonWithCaption(const std::vector<ButtonCaption>& buttons, const std::string& caption);

struct ListedButton {
    int number = 0;
    std::string caption;
    std::string ownFile;                   // the user's own sound file, UTF-8; empty for the built-in effect
    std::optional<std::string> desktopKey; // where the desktop has the last word on the keys: the key it gave
};

// What --list prints: a line per button, number and caption tab-separated, the own file in a third column where there
// is one, and the desktop's key in a fourth where there is one (the third then present, if empty).
std::string buttonListText(const std::vector<ListedButton>& buttons);

} // namespace remote

// SPDX-License-Identifier: MIT
#pragma once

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

// The usage text printed by --help and after a bad argument.
std::string usageText();

// The message that names the valid button range, for the bus error and the command line alike.
std::string invalidButtonText(int button);

struct ButtonCaption {
    int number = 0;
    std::string caption; // UTF-8, as the board shows it
};

// The button that --play CAPTION names: the first whose caption is caption, else the first whose caption is caption
// followed by the key that plays it ("段子笑声" names "段子笑声F5"); 0 when none does.
int buttonWithCaption(const std::vector<ButtonCaption>& buttons, const std::string& caption);

} // namespace remote

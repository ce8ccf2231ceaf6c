// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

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
    Invalid, // bad arguments: error says why
};

struct CommandLine {
    Command command = Command::StartBoard;
    int button = 0;    // Play by number: 1 to 90
    QString caption;   // Play by caption: resolved against the running board's buttons
    QString shortcuts; // --shortcuts=VALUE as given, for the board; empty when absent
    QString error;
};

// The rules of the command line, without touching the bus: arguments as main receives them, program name first.
CommandLine parseCommandLine(const QStringList& arguments);

// The usage text printed by --help and after a bad argument.
QString usageText();

} // namespace remote

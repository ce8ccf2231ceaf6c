// SPDX-License-Identifier: MIT
#pragma once

#include "board_link.h"
#include "command_line.h"

#include <string>

// The command line and the second start over a BoardLink: what is asked of the board, what is printed and the exit
// status, as the Linux build's client gives them over the bus.
namespace remote {

struct LinkTimes {
    int callMs = 5000;      // one request: as long as the Linux client waits for the bus
    int startingMs = 10000; // a board that holds the session but still starts: as long as a second start waits
    int retryMs = 50;       // between two tries while it starts
};

// What an action prints and its exit status.
struct ActionResult {
    int status = kExitDone;
    std::string out; // UTF-8
    std::string err;
};

// Carries out one parsed action on the session's board. Help, version and bad arguments are answered without it;
// a request that finds the board still starting waits for it.
ActionResult runLinkAction(BoardLink& link, const CommandLine& line, const LinkTimes& times = {});

enum class SessionStart {
    OwnBoard,   // this process is the session's board now
    HandedOver, // a board runs: its window has been shown and brought to the front
    NoAnswer,   // a board holds the session but did not answer
};

// A start without an action: claims the session, or asks the board that has it to show its window. A board still
// starting is asked again until it serves; one that ended meanwhile leaves the session to this process, so two starts
// at the same instant leave one board.
SessionStart claimSessionOrShowBoard(BoardLink& link, const LinkTimes& times = {});

} // namespace remote

// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QString>

namespace remote {

// How a start of the board ends up, decided by who owns the bus name before anything else is set up.
enum class StartOutcome {
    OwnBoard,     // this process owns io.github.qinglan.sfx and becomes the session's board
    HandedOver,   // a board was already running; its window has been shown and raised
    NoAnswer,     // a board owns the name but does not answer
    NoSessionBus, // no session bus: the board runs without remote control
};

struct StartDecision {
    StartOutcome outcome = StartOutcome::NoSessionBus;
    QString detail; // why, for the one line on stderr
};

// Takes the board's bus name without queueing. When another process has it, asks that board to show its window;
// a board that is still starting (its object not published yet) is asked again until timeoutMs has passed, and a
// board that went away in between lets this process take the name after all. Two starts at the same instant
// therefore leave exactly one board.
StartDecision claimBoardOrShowRunning(QDBusConnection bus, int timeoutMs = 10000);

} // namespace remote

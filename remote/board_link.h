// SPDX-License-Identifier: MIT
#pragma once

#include "command_line.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// One board per session, and the way to it from another process of the session, where there is no session bus
// (Windows): the rules in link_client.h, the operating system's part behind BoardLink.
namespace remote {

// What another process asks of the running board.
enum class Request { Play, Stop, ToggleWindow, ShowWindow, Buttons, Mute, Unmute, ToggleMute };

// How a request ended.
enum class Delivery {
    Done,          // the board did it
    InvalidButton, // Play of a number the board has no button for: nothing played
    NotServing,    // no board takes requests: none runs, or the one that holds the session is still starting
    NoAnswer,      // the board did not answer in the time allowed (it hangs, or it is ending)
};

// What the board does for each request, on the thread that serves them: the routines its controls run.
struct BoardRequests {
    std::function<bool(int button)> play; // false: the board has no such button
    std::function<void()> stop;
    std::function<void()> toggleWindow;
    std::function<void()> showWindow; // shown, restored when minimised, and brought to the front
    std::function<std::vector<ListedButton>()> buttons;
    std::function<void(bool muted)> setMuted; // the real microphone passed through into the picked output
    std::function<void()> toggleMuted;
};

// The buttons as they cross between processes: a line per button, number, caption and own file tab-separated.
std::string encodeButtons(const std::vector<ListedButton>& buttons);
std::vector<ListedButton> decodeButtons(const std::string& text);

// The session's one board and the way to it. Mandatory, all of them; the Windows backend is a named mutex and a
// message-only window of the board's, the tests' a fake.
class BoardLink {
public:
    virtual ~BoardLink() = default;
    // Makes this process the session's board when no other process is (one that ended, even by a crash, is not).
    // The claim lasts as long as the process. True also where the rule cannot be kept: the board then runs anyway.
    virtual bool claimBoard() = 0;
    // Whether another process is the session's board, running or still starting.
    virtual bool boardClaimed() = 0;
    // Carries one request to the board (button: Play's number) and waits at most timeoutMs, never on a board that
    // hangs; *reply gets the Buttons' list. ShowWindow first lets the board's process take the foreground, a right a
    // process the user just started has and the board lacks.
    virtual Delivery send(Request request, int button, std::string* reply, int timeoutMs) = 0;
    // The board's side: requests are served from now on, on the calling thread, which runs a message loop. False when
    // they cannot be.
    virtual bool serve(BoardRequests requests) = 0;
};

// The operating system's link (board_link_win32.cpp).
std::unique_ptr<BoardLink> makeSessionLink();

} // namespace remote

// SPDX-License-Identifier: MIT
#include "link_client.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace remote {

namespace {

using Clock = std::chrono::steady_clock;

// Every usage error prints the program prefix, the reason, a blank line and then the Windows usage
// text on err. It leaves out empty and returns status 2.
ActionResult badArguments(const std::string& why)
{
    return {kExitUsage, {}, "qinglan-sfx: " + why + "\n\n" + usageText(Platform::Windows)};
}

ActionResult noBoard() { return {kExitNoBoard, {}, "qinglan-sfx: " + noBoardText() + "\n"}; }

// Sends one request; while the board holds the session but does not serve yet (it starts), tries again. A board
// that ended meanwhile is NotServing at once.
Delivery deliver(BoardLink& link, Request request, int button, std::string* reply, const LinkTimes& times)
{
    // The deadline is fixed once, before the first try, so the wait ends after about startingMs
    // whatever the number of tries. Only NotServing while the session is still claimed is tried
    // again; every other delivery returns at once.
    const auto giveUp = Clock::now() + std::chrono::milliseconds(times.startingMs);
    while (true) {
        const Delivery delivery = link.send(request, button, reply, times.callMs);
        if (delivery != Delivery::NotServing || !link.boardClaimed() || Clock::now() >= giveUp)
            return delivery;
        std::this_thread::sleep_for(std::chrono::milliseconds(times.retryMs));
    }
}

// The outcome of a request that did not end Done.
ActionResult failed(Delivery delivery, int button, BoardLink& link)
{
    // NotServing is split by whether the session is still claimed. Unclaimed means the board
    // ended; claimed means it did not begin serving within the wait. Any other failure is reported
    // as no answer, with status 1.
    switch (delivery) {
    case Delivery::InvalidButton:
        return badArguments(invalidButtonText(button));
    case Delivery::NotServing:
        if (!link.boardClaimed())
            return noBoard();
        return {kExitNoBoard, {}, "qinglan-sfx: the sound board of this session is still starting; try again.\n"};
    default:
        return {kExitNoBoard, {}, "qinglan-sfx: the running board did not answer.\n"};
    }
}

} // namespace

ActionResult runLinkAction(BoardLink& link, const CommandLine& line, const LinkTimes& times)
{
    // Play by number sends Play with line.button. Play by caption first asks for Buttons to find
    // the number. Help, version and invalid lines return from the switch without touching link.
    Request request = Request::Play;
    switch (line.command) {
    case Command::Invalid:
        return badArguments(line.error);
    case Command::Help:
        return {kExitDone, usageText(Platform::Windows), {}};
    case Command::Version:
        return {kExitDone, "qinglan-sfx " QL_VERSION "\n", {}};
    case Command::Play:
        request = line.caption.empty() ? Request::Play : Request::Buttons;
        break;
    case Command::Stop:
        request = Request::Stop;
        break;
    case Command::Toggle:
        request = Request::ToggleWindow;
        break;
    case Command::Show:
        request = Request::ShowWindow;
        break;
    case Command::List:
        request = Request::Buttons;
        break;
    case Command::Mute:
        request = Request::Mute;
        break;
    case Command::Unmute:
        request = Request::Unmute;
        break;
    case Command::ToggleMute:
        request = Request::ToggleMute;
        break;
    case Command::StartBoard: // not an action: the program starts the board itself, with no way of watching keys to
                              // pick
        if (!line.shortcuts.empty())
            return badArguments("--shortcuts is the Linux board's: the Windows board has one way to watch the keys.");
        return {kExitUsage, {}, {}};
    // This covers Microphone and the two shortcut registrations, which have no Windows request.
    default:
        return badArguments("That action is the Linux board's: the Windows board has no microphone of its own to "
                            "switch and no GNOME shortcuts.");
    }

    // Checked before any send, so an unclaimed session reports no board at once, without the
    // starting wait.
    if (!link.boardClaimed())
        return noBoard();
    std::string reply;
    Delivery delivery = deliver(link, request, line.button, &reply, times);
    if (delivery != Delivery::Done)
        return failed(delivery, line.button, link);
    // List decodes the reply and prints it. Any other request that ended Done, apart from a
    // caption lookup, prints nothing and exits 0.
    if (line.command == Command::List)
        return {kExitDone, buttonListText(decodeButtons(reply)), {}};
    if (request != Request::Buttons)
        return {};

    // --play CAPTION: the number of the button that has it, then that button played.
    std::vector<ButtonCaption> captions;
    for (const ListedButton& button : decodeButtons(reply))
        captions.push_back({button.number, button.caption});
    // The reply carries the captions as the board shows them. The number found goes out in a
    // second request, which may again wait while the board starts; if it fails, the message names
    // the found number.
    const int button = buttonWithCaption(captions, line.caption);
    if (button == 0)
        return badArguments(noCaptionText(line.caption));
    delivery = deliver(link, Request::Play, button, &reply, times);
    return delivery == Delivery::Done ? ActionResult{} : failed(delivery, button, link);
}

SessionStart claimSessionOrShowBoard(BoardLink& link, const LinkTimes& times)
{
    // Each round tries to claim first, so if the holder ended between two rounds, this process
    // takes the session instead of waiting out the deadline.
    const auto giveUp = Clock::now() + std::chrono::milliseconds(times.startingMs);
    while (true) {
        if (link.claimBoard())
            return SessionStart::OwnBoard;
        std::string reply;
        const Delivery delivery = link.send(Request::ShowWindow, 0, &reply, times.callMs);
        if (delivery == Delivery::Done)
            return SessionStart::HandedOver;
        // NoAnswer stops at once. NotServing, or any other delivery short of Done, is retried
        // until startingMs is spent.
        if (delivery == Delivery::NoAnswer || Clock::now() >= giveUp)
            return SessionStart::NoAnswer;
        // Still starting, or it ended since: the next claim tells which.
        std::this_thread::sleep_for(std::chrono::milliseconds(times.retryMs));
    }
}

// Always three columns, with the own file possibly empty; no desktop key is ever written.
std::string encodeButtons(const std::vector<ListedButton>& buttons)
{
    std::string text;
    for (const ListedButton& button : buttons)
        text += std::to_string(button.number) + "\t" + button.caption + "\t" + button.ownFile + "\n";
    return text;
}

// Reads what encodeButtons writes, one button per line; the last line may lack its newline. Lines
// with fewer than two tabs are skipped. The number is atoi of the line start, so a line not
// starting with digits gives 0. Everything after the second tab is the own file, and desktopKey
// stays empty.
std::vector<ListedButton> decodeButtons(const std::string& text)
{
    std::vector<ListedButton> buttons;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t first = line.find('\t');
        const std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second == std::string::npos)
            continue; // not a line of the board's
        ListedButton button;
        button.number = std::atoi(line.c_str());
        button.caption = line.substr(first + 1, second - first - 1);
        button.ownFile = line.substr(second + 1);
        buttons.push_back(std::move(button));
    }
    return buttons;
}

} // namespace remote

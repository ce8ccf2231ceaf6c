// SPDX-License-Identifier: MIT
// The command line and the second start over a link to the board (Windows' way), against a scripted board.
#include "link_client.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using remote::Delivery;
using remote::Request;
using remote::SessionStart;

// Another process of the session, as the link sees it.
class FakeBoard : public remote::BoardLink {
public:
    // When false, the session has no board, so claimBoard succeeds and every send answers
    // NotServing without recording anything.
    bool claimed = true;            // another process is the session's board
    // Each send while this is above zero counts it down and answers NotServing, the way a board
    // that has not begun serving would answer.
    int startingSends = 0;          // sends it answers NotServing, still starting, before it serves
    // With startingSends at 3, sends one and two answer NotServing; the third brings it to zero,
    // clears claimed and still answers NotServing, so later sends find no board.
    bool endsWhileStarting = false; // and then it ends instead
    // A hung board answers NoAnswer to every claimed send and records nothing.
    bool hangs = false;
    // Only sends the board served are recorded, in order; waits records every send, served or not.
    std::vector<std::pair<Request, int>> received;
    // The timeout of each send, so a test can check how often the client sent and how long each
    // send was allowed to wait.
    std::vector<int> waits; // the time each send was allowed
    // Only button 2 has its own file, so a listing shows a path on that line alone.
    std::vector<remote::ListedButton> buttons = {
        {1, "段子笑声F5", "", {}}, {2, "激烈掌声F6", "C:\\音效\\掌声.wav", {}}, {3, "倒水", "", {}}};

    bool claimBoard() override { return !claimed; }
    bool boardClaimed() override { return claimed; }
    // The checks run in order: no board, then still starting, then hung, so a starting board
    // answers NotServing even when hangs is set.
    Delivery send(Request request, int button, std::string* reply, int timeoutMs) override
    {
        waits.push_back(timeoutMs);
        if (!claimed)
            return Delivery::NotServing;
        if (startingSends > 0) {
            claimed = !(--startingSends == 0 && endsWhileStarting);
            return Delivery::NotServing;
        }
        if (hangs)
            return Delivery::NoAnswer;
        received.emplace_back(request, button);
        // Only a Buttons request fills the reply, with the list encoded the way the real board
        // sends it.
        if (request == Request::Buttons)
            *reply = remote::encodeButtons(buttons);
        return Delivery::Done;
    }
    bool serve(remote::BoardRequests) override { return true; }
};

// A one-millisecond retry step and a short starting time keep the tests that retry against a
// starting board quick.
constexpr remote::LinkTimes kQuick{.callMs = 5000, .startingMs = 300, .retryMs = 1};

remote::ActionResult run(FakeBoard& board, std::vector<std::string> arguments)
{
    // The program name is put first because parseCommandLine reads the whole argument list.
    arguments.insert(arguments.begin(), "qinglan-sfx.exe");
    return remote::runLinkAction(board, remote::parseCommandLine(arguments), kQuick);
}

// status is the exit status expected: 0 done, 1 no board, 2 a bad request; an out of "*" skips
// comparing the printed text.
struct ActionCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::pair<Request, int>> sent;
    int status;
    std::string out; // exactly, where the action prints
    const char* errMentions = "";
};

void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

class ActionOverLink : public testing::TestWithParam<ActionCase> {};

TEST_P(ActionOverLink, AgainstARunningBoard)
{
    const ActionCase& c = GetParam();
    FakeBoard board;
    const remote::ActionResult result = run(board, c.arguments);
    EXPECT_EQ(board.received, c.sent);
    EXPECT_EQ(result.status, c.status) << result.err;
    // Help is marked "*" because its text is checked by UsageNamesOnlyWhatTheWindowsBoardDoes.
    if (c.out != "*") {
        EXPECT_EQ(result.out, c.out);
    }
    EXPECT_NE(result.err.find(c.errMentions), std::string::npos) << result.err;
    // Together with the find, this demands that err is empty exactly when the case expects no
    // error.
    EXPECT_EQ(result.err.empty(), *c.errMentions == '\0') << result.err;
}

// A caption costs two requests: Buttons first, then Play with the number found, so "段子笑声" plays 1
// with its F5 removed; a number out of range, an empty value and the Linux-only options fail with
// status 2 and send nothing; the listing prints a number and a caption, plus a tab and the file
// only for a button with its own file.
const ActionCase kActions[] = {
    {"PlayByNumber", {"--play", "3"}, {{Request::Play, 3}}, 0, ""},
    {"PlayByCaptionWithoutItsKey", {"--play=段子笑声"}, {{Request::Buttons, 0}, {Request::Play, 1}}, 0, ""},
    {"PlayByWholeCaption", {"--play", "激烈掌声F6"}, {{Request::Buttons, 0}, {Request::Play, 2}}, 0, ""},
    {"PlayCaptionNoButtonHas", {"--play", "没有"}, {{Request::Buttons, 0}}, 2, "", "No sound button has the caption"},
    {"PlayOutOfRangeNeverReachesTheBoard", {"--play", "99"}, {}, 2, "", "There is no sound button 99"},
    {"PlayNothing", {"--play", " "}, {}, 2, "", "--play needs"},
    {"Stop", {"--stop"}, {{Request::Stop, 0}}, 0, ""},
    {"Toggle", {"--toggle"}, {{Request::ToggleWindow, 0}}, 0, ""},
    {"Show", {"-show"}, {{Request::ShowWindow, 0}}, 0, ""},
    {"ListWithOwnFiles",
     {"--list"},
     {{Request::Buttons, 0}},
     0,
     "1\t段子笑声F5\n2\t激烈掌声F6\tC:\\音效\\掌声.wav\n3\t倒水\n"},
    {"HelpOnWindowsLeavesOutTheLinuxActions", {"--help"}, {}, 0, "*"},
    {"Version", {"--version"}, {}, 0, "qinglan-sfx " QL_VERSION "\n"},
    {"MicrophoneIsTheLinuxBoards", {"--mic=on"}, {}, 2, "", "Linux board"},
    {"Mute", {"--mute"}, {{Request::Mute, 0}}, 0, ""},
    {"Unmute", {"--unmute"}, {{Request::Unmute, 0}}, 0, ""},
    {"ToggleMute", {"--toggle-mute"}, {{Request::ToggleMute, 0}}, 0, ""},
    {"ShortcutsModeIsTheLinuxBoards", {"--shortcuts=x11"}, {}, 2, "", "Linux board"},
    {"UnknownOption", {"--bogus"}, {}, 2, "", "Unknown option 'bogus'"},
    {"TwoActions", {"--stop", "--show"}, {}, 2, "", "one action at a time"},
};

INSTANTIATE_TEST_SUITE_P(Table, ActionOverLink, testing::ValuesIn(kActions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ActionOverLink, UsageNamesOnlyWhatTheWindowsBoardDoes)
{
    FakeBoard board;
    const std::string usage = run(board, {"--help"}).out;
    EXPECT_NE(usage.find("--play N|CAPTION"), std::string::npos);
    EXPECT_NE(usage.find("Exit status: 0 done, 1 no board"), std::string::npos);
    EXPECT_NE(usage.find("--toggle-mute"), std::string::npos);
    // The Linux-only options must not appear in the Windows usage; "--shortcuts=" is searched with
    // its equals sign.
    for (const char* linuxOnly : {"--mic", "--register-shortcuts", "--shortcuts="})
        EXPECT_EQ(usage.find(linuxOnly), std::string::npos) << linuxOnly;
    // A bad argument prints the same usage after its reason.
    EXPECT_NE(run(board, {"--bogus"}).err.find(usage), std::string::npos);
}

TEST(ActionOverLink, NoBoardRunningIsStatusOneForEveryAction)
{
    // With no board claimed, every action, a caption lookup included, fails before its first send.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--play", "1"},
                                                      {"--play", "倒水"},
                                                      {"--stop"},
                                                      {"--toggle"},
                                                      {"--show"},
                                                      {"--list"}}) {
        FakeBoard board;
        board.claimed = false;
        const remote::ActionResult result = run(board, arguments);
        EXPECT_EQ(result.status, 1) << arguments.front();
        EXPECT_NE(result.err.find("no sound board is running in this session"), std::string::npos) << result.err;
        // An empty waits shows that the client asked boardClaimed and sent nothing.
        EXPECT_TRUE(board.waits.empty()) << "nothing is sent when no board holds the session";
    }
    FakeBoard none;
    none.claimed = false;
    // Help needs no board: it exits 0 even when the session has none.
    EXPECT_EQ(run(none, {"--help"}).status, 0) << "help and version need no board";
}

TEST(ActionOverLink, HungBoardIsGivenUpOnAfterTheCallTime)
{
    FakeBoard board;
    board.hangs = true;
    const remote::ActionResult result = run(board, {"--play", "1"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("did not answer"), std::string::npos) << result.err;
    // A NoAnswer is not retried: there is one send, and it is given callMs.
    EXPECT_EQ(board.waits, std::vector<int>{kQuick.callMs}) << "one send, no longer than the call time";
}

TEST(ActionOverLink, PlayWhileTheBoardStartsWaitsForIt)
{
    FakeBoard board;
    // Five NotServing answers come first; they are never recorded, so the only request received is
    // the Play that followed them.
    board.startingSends = 5;
    const remote::ActionResult result = run(board, {"--play", "2"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(board.received, (std::vector<std::pair<Request, int>>{{Request::Play, 2}}));
}

TEST(ActionOverLink, BoardThatNeverServesOrEndsWhileStarting)
{
    FakeBoard stuck;
    // 1 << 30 starting sends is more than the client ever makes before it gives up, so it ends
    // with "still starting".
    stuck.startingSends = 1 << 30;
    remote::ActionResult result = run(stuck, {"--stop"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("still starting"), std::string::npos) << result.err;

    FakeBoard ended;
    // After three NotServing answers this board gives up the session, so the client reports that
    // no board is running.
    ended.startingSends = 3;
    ended.endsWhileStarting = true;
    result = run(ended, {"--stop"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("no sound board is running"), std::string::npos) << result.err;
}

// showsAsked is how many requests must reach the running board; the test checks that each of them
// is ShowWindow.
struct StartCase {
    const char* name;
    bool claimed;
    int startingSends;
    bool endsWhileStarting;
    bool hangs;
    SessionStart outcome;
    std::size_t showsAsked;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class SecondStart : public testing::TestWithParam<StartCase> {};

TEST_P(SecondStart, ClaimsOrShowsTheRunningBoard)
{
    const StartCase& c = GetParam();
    FakeBoard board;
    board.claimed = c.claimed;
    board.startingSends = c.startingSends;
    board.endsWhileStarting = c.endsWhileStarting;
    board.hangs = c.hangs;
    EXPECT_EQ(remote::claimSessionOrShowBoard(board, kQuick), c.outcome);
    EXPECT_EQ(board.received.size(), c.showsAsked);
    for (const auto& [request, button] : board.received)
        EXPECT_EQ(request, Request::ShowWindow);
}

// A free session, or one whose board ended while starting, is claimed as OwnBoard with nothing
// sent; a running board, or a starting one once it serves, gets one ShowWindow and becomes
// HandedOver; a hung board, or one that never serves, gives NoAnswer.
const StartCase kStarts[] = {
    {"FreeSessionIsOurs", false, 0, false, false, SessionStart::OwnBoard, 0},
    {"RunningBoardIsShown", true, 0, false, false, SessionStart::HandedOver, 1},
    {"StartingBoardIsShownOnceItServes", true, 4, false, false, SessionStart::HandedOver, 1},
    {"BoardThatEndedWhileStartingLeavesTheSession", true, 4, true, false, SessionStart::OwnBoard, 0},
    {"HungBoard", true, 0, false, true, SessionStart::NoAnswer, 0},
    {"BoardThatNeverServes", true, 1 << 30, false, false, SessionStart::NoAnswer, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, SecondStart, testing::ValuesIn(kStarts),
                         [](const auto& info) { return std::string(info.param.name); });

// The round trip must keep an empty caption and a path holding spaces and non-ASCII characters,
// and keep the order of the buttons.
TEST(ButtonsAcrossTheLink, SurviveTheTrip)
{
    const std::vector<remote::ListedButton> buttons = {
        {1, "段子笑声F5", "", {}}, {47, "", "D:\\我的 音效\\a b.mp3", {}}, {90, "倒水", "", {}}};
    const std::vector<remote::ListedButton> back = remote::decodeButtons(remote::encodeButtons(buttons));
    ASSERT_EQ(back.size(), buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(back[i].number, buttons[i].number);
        EXPECT_EQ(back[i].caption, buttons[i].caption);
        EXPECT_EQ(back[i].ownFile, buttons[i].ownFile);
    }
    // Input with no board-encoded line decodes to an empty list.
    EXPECT_TRUE(remote::decodeButtons("garbage\nmore").empty()) << "lines not of the board's are skipped";
}

} // namespace

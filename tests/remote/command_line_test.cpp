// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using remote::Command;

// One parse case holds the arguments that follow the program name and the command, button, caption
// and shortcuts mode the parser must give back; fields left out mean no button and empty strings.
struct Case {
    const char* name;
    std::vector<std::string> arguments; // after the program name
    Command command;
    int button = 0;
    std::string caption = {};
    std::string shortcuts = {};
    // For an Invalid case, a piece the error message must contain; the empty default is found in
    // any message, so it checks nothing.
    const char* errorMentions = ""; // Invalid: a piece of the message
};

// Google Test calls this to show a failing parameter, so a failure names the case instead of
// dumping the whole struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CommandLineRules : public testing::TestWithParam<Case> {};

TEST_P(CommandLineRules, Parse)
{
    const Case& c = GetParam();
    // parseCommandLine takes the whole argument list, program name first, so each case's arguments
    // are appended after one.
    std::vector<std::string> arguments{"qinglan-sfx"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const remote::CommandLine line = remote::parseCommandLine(arguments);
    // The parser's error is streamed on a mismatch, so a wrongly chosen command shows the reason
    // the parser gave.
    EXPECT_EQ(line.command, c.command) << line.error;
    EXPECT_EQ(line.button, c.button);
    EXPECT_EQ(line.caption, c.caption);
    EXPECT_EQ(line.shortcuts, c.shortcuts);
    // An Invalid result must mention errorMentions, and every other result must leave the error
    // empty.
    if (c.command == Command::Invalid)
        EXPECT_NE(line.error.find(c.errorMentions), std::string::npos) << line.error;
    else
        EXPECT_TRUE(line.error.empty());
}

// The table fixes the edges: " 7 " is button 7 once trimmed, 0, 91 and -3 fail with "1 to 90", but
// "99999999999" and "AK47开枪" are taken as captions; after "--", "--stop" is a stray argument;
// "-stop" works like "--stop"; --shortcuts is allowed only when the board is started, and only
// once, with a value that is not empty.
const Case kCases[] = {
    {"NothingStartsTheBoard", {}, Command::StartBoard},
    {"ShortcutsModeIsCarriedToTheBoard", {"--shortcuts=portal"}, Command::StartBoard, 0, {}, "portal"},
    {"ShortcutsModeAsNextArgument", {"--shortcuts", "none"}, Command::StartBoard, 0, {}, "none"},
    {"PlayFirst", {"--play", "1"}, Command::Play, 1},
    {"PlayLastWithEquals", {"--play=90"}, Command::Play, 90},
    {"PlayNumberWithSpaces", {"--play", " 7 "}, Command::Play, 7},
    {"PlayByCaption", {"--play", "激烈掌声"}, Command::Play, 0, "激烈掌声"},
    {"PlayCaptionWithDigits", {"--play", "AK47开枪"}, Command::Play, 0, "AK47开枪"},
    {"PlayCaptionTrimsIdeographicSpace", {"--play", "\u3000倒水 "}, Command::Play, 0, "倒水"},
    {"PlayHugeNumberIsACaption", {"--play", "99999999999"}, Command::Play, 0, "99999999999"},
    {"EndOfOptions", {"--", "--stop"}, Command::Invalid, 0, {}, {}, "--stop"},
    {"Stop", {"--stop"}, Command::Stop},
    {"Toggle", {"--toggle"}, Command::Toggle},
    {"Show", {"--show"}, Command::Show},
    {"List", {"--list"}, Command::List},
    {"Help", {"--help"}, Command::Help},
    {"HelpShort", {"-h"}, Command::Help},
    {"Version", {"--version"}, Command::Version},
    {"SingleDashLongName", {"-stop"}, Command::Stop},
    {"ZeroIsNoButton", {"--play", "0"}, Command::Invalid, 0, {}, {}, "1 to 90"},
    {"NinetyOneIsNoButton", {"--play", "91"}, Command::Invalid, 0, {}, {}, "1 to 90"},
    {"NegativeIsNoButton", {"--play", "-3"}, Command::Invalid, 0, {}, {}, "1 to 90"},
    {"PlayWithoutValue", {"--play"}, Command::Invalid, 0, {}, {}, "Missing value after '--play'"},
    {"PlayEmptyValue", {"--play", "  "}, Command::Invalid, 0, {}, {}, "--play needs"},
    {"UnknownOption", {"--bogus"}, Command::Invalid, 0, {}, {}, "Unknown option 'bogus'"},
    {"ValueOnAFlag", {"--stop=now"}, Command::Invalid, 0, {}, {}, "Unexpected value after '--stop'"},
    {"StrayArgument", {"extra"}, Command::Invalid, 0, {}, {}, "extra"},
    {"TwoActions", {"--stop", "--toggle"}, Command::Invalid, 0, {}, {}, "one action"},
    {"PlayTwice", {"--play", "1", "--play", "2"}, Command::Invalid, 0, {}, {}, "one action"},
    {"ShortcutsWithAnAction", {"--shortcuts=x11", "--play", "1"}, Command::Invalid, 0, {}, {}, "--shortcuts"},
    {"ShortcutsEmpty", {"--shortcuts="}, Command::Invalid, 0, {}, {}, "--shortcuts"},
    {"ShortcutsTwice", {"--shortcuts=x11", "--shortcuts=none"}, Command::Invalid, 0, {}, {}, "--shortcuts"},
    // GNOME custom shortcuts
    {"RegisterShortcuts", {"--register-shortcuts"}, Command::RegisterShortcuts},
    {"UnregisterShortcuts", {"--unregister-shortcuts"}, Command::UnregisterShortcuts},
    {"RegisterIsAnAction", {"--register-shortcuts", "--stop"}, Command::Invalid, 0, {}, {}, "one action"},
    {"RegisterTakesNoValue", {"--register-shortcuts=yes"}, Command::Invalid, 0, {}, {}, "Unexpected value"},
};

// The empty prefix and the name lambda make each test read CommandLineRules.Parse/<case name>, so
// every name in kCases must be unique and a valid test name.
INSTANTIATE_TEST_SUITE_P(, CommandLineRules, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The board's microphone from the command line.
struct MicCase {
    // A microphone case: the arguments after the program name, the command expected, and the
    // microphone state that matters only for Microphone.
    const char* name;
    std::vector<std::string> arguments;
    Command command;
    bool micOn = false;
};

void PrintTo(const MicCase& c, std::ostream* os) { *os << c.name; }

class MicrophoneCommandLine : public testing::TestWithParam<MicCase> {};

TEST_P(MicrophoneCommandLine, Parse)
{
    const MicCase& c = GetParam();
    std::vector<std::string> arguments{"qinglan-sfx"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const remote::CommandLine line = remote::parseCommandLine(arguments);
    EXPECT_EQ(line.command, c.command) << line.error;
    // micOn is compared only for a Microphone result, and an Invalid result needs some error of
    // any wording.
    if (c.command == Command::Microphone) {
        EXPECT_EQ(line.micOn, c.micOn);
    }
    if (c.command == Command::Invalid) {
        EXPECT_FALSE(line.error.empty());
    }
}

// --mic takes only "on" or "off", given as --mic=on or as the next argument; the mute flags take
// no value, and a mute together with a play is two actions.
const MicCase kMicCases[] = {
    {"MicOn", {"--mic=on"}, Command::Microphone, true},
    {"MicOffAsNextArgument", {"--mic", "off"}, Command::Microphone, false},
    {"MicOtherValue", {"--mic=yes"}, Command::Invalid},
    {"MicWithoutValue", {"--mic"}, Command::Invalid},
    {"Mute", {"--mute"}, Command::Mute},
    {"Unmute", {"--unmute"}, Command::Unmute},
    {"ToggleMute", {"--toggle-mute"}, Command::ToggleMute},
    {"ToggleMuteTakesNoValue", {"--toggle-mute=1"}, Command::Invalid},
    {"MuteAndPlayAreTwoActions", {"--mute", "--play=1"}, Command::Invalid},
};

INSTANTIATE_TEST_SUITE_P(, MicrophoneCommandLine, testing::ValuesIn(kMicCases),
                         [](const testing::TestParamInfo<MicCase>& info) { return std::string(info.param.name); });

// --play CAPTION against the board's buttons: the caption as shown, or the effect's name without its key. A caption
// that is whole wins over one without its key; "F5" alone, digits alone and "F" alone are no key; the command line
// trims blanks before it asks.
TEST(CaptionRules, ButtonWithCaption)
{
    // Buttons 1 and 7 share the caption 段子笑声, 1 followed by its F5 key, 7 without a key; 10 is
    // "F5" alone and 12 ends in F with no digit.
    const std::vector<remote::ButtonCaption> buttons = {
        {1, "段子笑声F5"}, {2, "宝宝笑声F6"}, {5, "暴笑声F9"}, {6, "欢呼掌声"}, {7, "段子笑声"},
        {8, "AK47"},       {10, "F5"},        {11, "警笛F12"}, {12, "回声F"},
    };
    // "段子笑声" gives 7, because a whole caption beats 1 with its key removed; "回声" gives 0, because
    // a bare F is no key; "AK" and "AK4" give 0, because AK47's digits are no key; "宝宝笑声F6 " gives
    // 0, because trimming is left to the command line.
    const std::pair<std::string, int> cases[] = {
        {"段子笑声F5", 1}, {"段子笑声", 7}, {"宝宝笑声", 2},  {"暴笑声", 5},      {"欢呼掌声", 6},
        {"警笛", 11},      {"F5", 10},      {"", 0},          {"AK", 0},          {"AK4", 0},
        {"回声", 0},       {"回声F", 12},   {"段子笑声F", 0}, {"宝宝笑声F6 ", 0}, {"没有这个", 0},
    };
    for (const auto& [caption, button] : cases) {
        // The trace names the caption in any failure inside the loop.
        SCOPED_TRACE(caption);
        EXPECT_EQ(remote::buttonWithCaption(buttons, caption), button);
    }
}

} // namespace

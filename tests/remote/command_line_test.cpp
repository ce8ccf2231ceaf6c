// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <gtest/gtest.h>

namespace {

using remote::Command;

struct Case {
    const char* name;
    QStringList arguments; // after the program name
    Command command;
    int button = 0;
    QString caption = {};
    QString shortcuts = {};
    const char* errorMentions = ""; // Invalid: a piece of the message
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CommandLineRules : public testing::TestWithParam<Case> {};

TEST_P(CommandLineRules, Parse)
{
    const Case& c = GetParam();
    const remote::CommandLine line = remote::parseCommandLine(QStringList{QStringLiteral("qinglan-sfx")} + c.arguments);
    EXPECT_EQ(line.command, c.command) << line.error.toStdString();
    EXPECT_EQ(line.button, c.button);
    EXPECT_EQ(line.caption, c.caption);
    EXPECT_EQ(line.shortcuts, c.shortcuts);
    if (c.command == Command::Invalid)
        EXPECT_TRUE(line.error.contains(QString::fromUtf8(c.errorMentions))) << line.error.toStdString();
    else
        EXPECT_TRUE(line.error.isEmpty());
}

const Case kCases[] = {
    {"NothingStartsTheBoard", {}, Command::StartBoard},
    {"ShortcutsModeIsCarriedToTheBoard", {"--shortcuts=portal"}, Command::StartBoard, 0, {}, "portal"},
    {"ShortcutsModeAsNextArgument", {"--shortcuts", "none"}, Command::StartBoard, 0, {}, "none"},
    {"PlayFirst", {"--play", "1"}, Command::Play, 1},
    {"PlayLastWithEquals", {"--play=90"}, Command::Play, 90},
    {"PlayNumberWithSpaces", {"--play", " 7 "}, Command::Play, 7},
    {"PlayByCaption", {"--play", "激烈掌声"}, Command::Play, 0, "激烈掌声"},
    {"PlayCaptionWithDigits", {"--play", "AK47开枪"}, Command::Play, 0, "AK47开枪"},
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
    {"PlayWithoutValue", {"--play"}, Command::Invalid, 0, {}, {}, "play"},
    {"PlayEmptyValue", {"--play", "  "}, Command::Invalid, 0, {}, {}, "--play needs"},
    {"UnknownOption", {"--bogus"}, Command::Invalid, 0, {}, {}, "bogus"},
    {"StrayArgument", {"extra"}, Command::Invalid, 0, {}, {}, "extra"},
    {"TwoActions", {"--stop", "--toggle"}, Command::Invalid, 0, {}, {}, "one action"},
    {"PlayTwice", {"--play", "1", "--play", "2"}, Command::Invalid, 0, {}, {}, "one action"},
    {"ShortcutsWithAnAction", {"--shortcuts=x11", "--play", "1"}, Command::Invalid, 0, {}, {}, "--shortcuts"},
    {"ShortcutsEmpty", {"--shortcuts="}, Command::Invalid, 0, {}, {}, "--shortcuts"},
    {"ShortcutsTwice", {"--shortcuts=x11", "--shortcuts=none"}, Command::Invalid, 0, {}, {}, "--shortcuts"},
};

INSTANTIATE_TEST_SUITE_P(, CommandLineRules, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace

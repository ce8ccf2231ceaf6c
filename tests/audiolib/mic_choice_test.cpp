// SPDX-License-Identifier: MIT
// Which real microphone the board's microphone passes through.
#include "microphone.h"

#include <gtest/gtest.h>

namespace {

using qlaudio::RealSource;

// One row per case: the real sources, the user's picked name, the server's default, the remembered
// last real default, and the name chooseRealSource must return ("" for none).
struct ChoiceCase {
    const char* name;
    std::vector<RealSource> sources; // real sources only, in the server's order
    std::string picked;
    std::string defaultSource;
    std::string lastRealDefault;
    std::string expected;
};

// Lets gtest name a failing case instead of dumping its bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

// builtin's third value, 2000, outranks the headset's 1000 when the highest-ranking source is
// taken.
const std::vector<RealSource> kTwo = {{"usb-headset", "USB Headset", 1000}, {"builtin", "Built-in", 2000}};

// An absent picked name gives none, not a fallback; when the default is the board's own source,
// the last real default stands in, else the highest-ranking source.
const ChoiceCase kCases[] = {
    {"DefaultSourceWhenNothingPicked", kTwo, "", "usb-headset", "", "usb-headset"},
    {"PickByNameBeatsTheDefault", kTwo, "builtin", "usb-headset", "", "builtin"},
    {"PickByNameIndependentOfOrder", {kTwo[1], kTwo[0]}, "usb-headset", "builtin", "", "usb-headset"},
    {"PickedButAwayGivesNone", kTwo, "gone-mic", "usb-headset", "", ""},
    {"BoardsOwnDefaultFallsBackToLastRealDefault", kTwo, "", "qinglan-sfx-mic", "usb-headset", "usb-headset"},
    {"BoardsOwnDefaultWithNoHistoryTakesHighestPriority", kTwo, "", "qinglan-sfx-mic", "", "builtin"},
    {"LastRealDefaultThatWentAwayIsSkipped", kTwo, "", "qinglan-sfx-mic", "unplugged", "builtin"},
    {"NoSourcesAtAll", {}, "", "qinglan-sfx-mic", "usb-headset", ""},
};

class RealSourceChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(RealSourceChoice, Choose)
{
    const ChoiceCase& c = GetParam();
    EXPECT_EQ(qlaudio::chooseRealSource(c.sources, c.picked, c.defaultSource, c.lastRealDefault), c.expected);
}

// The name generator gives each case its own test name.
INSTANTIATE_TEST_SUITE_P(, RealSourceChoice, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

} // namespace

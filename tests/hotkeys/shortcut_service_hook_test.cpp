// SPDX-License-Identifier: MIT
// The Windows keyboard hook's rules, run natively and under Wine: which key events fire which shortcut, and when the
// shortcuts are claimed as hotkeys because a program running as administrator is in front.
#include "shortcut_service_hook.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace hotkeys;

namespace {

constexpr int kF5 = 0x74, kF10 = 0x79, kLeftShift = 0xA0, kLeftCtrl = 0xA2, kRightAlt = 0xA5, kRightWin = 0x5C;

// The fixed bindings' order with one own shortcut after them: F10, F5, F4, Ctrl+Alt+K, Ctrl+F5, F9 on release.
const std::vector<std::pair<std::int32_t, std::int32_t>> kShortcuts{
    {kF10, 0}, {kF5, 0}, {0x73, 0}, {'K', kModCtrl | kModAlt}, {kF5, kModCtrl}, {-0x78, 0}};

struct KeyEvent {
    bool down;
    int virtualKey;
    std::uint32_t timeMs = 1000;
};
KeyEvent down(int key, std::uint32_t timeMs = 1000) { return {true, key, timeMs}; }
KeyEvent up(int key, std::uint32_t timeMs = 1000) { return {false, key, timeMs}; }

struct RuleCase {
    std::string name;
    std::vector<KeyEvent> events;
    std::vector<std::size_t> fired; // shortcut indices, in order
    std::int32_t keyboardHolds = 0; // what the system's key state says of the modifiers it is asked about
};

class KeyEventRules : public testing::TestWithParam<RuleCase> {};

TEST_P(KeyEventRules, FireAsTheTableDoes)
{
    const RuleCase& c = GetParam();
    KeyEventRule rule;
    rule.setShortcuts(kShortcuts);
    const auto stillDown = [&c](std::int32_t asked) { return asked & c.keyboardHolds; };
    std::vector<std::size_t> fired;
    for (const KeyEvent& e : c.events) {
        const auto index =
            e.down ? rule.keyDown(e.virtualKey, e.timeMs, stillDown) : rule.keyUp(e.virtualKey, e.timeMs, stillDown);
        if (index)
            fired.push_back(*index);
    }
    EXPECT_EQ(fired, c.fired);
}

INSTANTIATE_TEST_SUITE_P(
    Hook, KeyEventRules,
    testing::Values(RuleCase{"TapFiresOnTheWayDown", {down(kF5), up(kF5)}, {1}},
                    RuleCase{"AutoRepeatFiresOnce", {down(kF5), down(kF5), down(kF5), up(kF5), down(kF5)}, {1, 1}},
                    RuleCase{"ShiftHeldFiresNothing", {down(kLeftShift), down(kF5), up(kF5)}, {}},
                    RuleCase{"PressFailingItsModifiersIsUsedUp",
                             {down(kLeftShift), down(kF5), up(kLeftShift), down(kF5), up(kF5), down(kF5)},
                             {1}},
                    RuleCase{"RightWinDoesNotCount", {down(kRightWin), down(kF5)}, {1}},
                    RuleCase{"ExactModifiers",
                             {down(kLeftCtrl), down('K'), up('K'), down(kLeftShift), down('K'), up('K'), up(kLeftShift),
                              down(kRightAlt), down('K')},
                             {3}},
                    RuleCase{"CtrlF5IsItsOwnShortcut", {down(kLeftCtrl), down(kF5)}, {4}},
                    RuleCase{"NegativeCodeFiresOnRelease", {down(0x78), up(0x78)}, {5}},
                    RuleCase{"ReleaseWithoutPressFiresNothing", {up(0x78), up(kF5)}, {}},
                    // Injected in one call: the modifier is not in the system's key state yet when the key comes.
                    RuleCase{"FreshModifierTrusted", {down(kLeftCtrl, 5000), down(kF5, 5000)}, {4}},
                    RuleCase{"OldModifierStillHeld", {down(kLeftCtrl, 1000), down(kF5, 9000)}, {4}, kModCtrl},
                    // Win+L: Win comes up on the lock screen, unseen; after unlocking the keyboard says it is up.
                    RuleCase{"ModifierWhoseReleaseWasLost",
                             {down(0x5B, 1000), down('L', 1000), down(kF10, 60000), up(kF10, 60000), down(kF5, 60100)},
                             {0, 1}},
                    RuleCase{"KeysOutsideTheRangeAreIgnored", {down(0), down(256), up(300)}, {}}),
    [](const testing::TestParamInfo<RuleCase>& info) { return info.param.name; });

TEST(KeyEventRule, NewListTakesEffectAndLaterEqualShortcutWins)
{
    KeyEventRule rule;
    rule.setShortcuts(kShortcuts);
    rule.setShortcuts({{kF5, 0}, {kF10, 0}, {kF5, 0}});
    EXPECT_EQ(rule.keyDown(kF5, 0), 2u);
    EXPECT_EQ(rule.keyDown('K', 0), std::nullopt);
}

class FakeForeground final : public ForegroundElevation {
public:
    bool foregroundElevated() override { return elevated; }
    bool elevated = false;
};

class FakeRegistrar final : public HotkeyRegistrar {
public:
    bool claim(int id, std::int32_t virtualKey, std::int32_t modifiers) override
    {
        if (taken.count({virtualKey, modifiers}))
            return false;
        EXPECT_FALSE(claimed.count(id)) << "hotkey " << id << " claimed twice";
        claimed[id] = {virtualKey, modifiers};
        return true;
    }
    void release(int id) override { EXPECT_EQ(claimed.erase(id), 1u) << "hotkey " << id << " was not claimed"; }

    std::map<int, std::pair<std::int32_t, std::int32_t>> claimed;
    std::set<std::pair<std::int32_t, std::int32_t>> taken; // held by another program
};

class ElevatedFront : public testing::Test {
protected:
    FakeForeground foreground;
    FakeRegistrar registrar;
    int notices = 0;
    ElevatedFrontRule rule{foreground, registrar, [this] { ++notices; }};

    void front(bool elevated)
    {
        foreground.elevated = elevated;
        rule.foregroundChanged();
    }
};

TEST_F(ElevatedFront, ClaimsTheShortcutsWhileItIsInFrontAndTellsOncePerRun)
{
    rule.setShortcuts(kShortcuts);
    front(false);
    EXPECT_TRUE(registrar.claimed.empty());
    EXPECT_EQ(notices, 0);

    front(true);
    // Every shortcut that fires on the way down, by id, with its key and modifiers; a release has no hotkey.
    const std::map<int, std::pair<std::int32_t, std::int32_t>> expected{
        {1, {kF10, 0}}, {2, {kF5, 0}}, {3, {0x73, 0}}, {4, {'K', kModCtrl | kModAlt}}, {5, {kF5, kModCtrl}}};
    EXPECT_EQ(registrar.claimed, expected);
    EXPECT_TRUE(rule.claimed(1));
    EXPECT_FALSE(rule.claimed(5));
    EXPECT_EQ(ElevatedFrontRule::shortcutIndex(ElevatedFrontRule::hotkeyId(4)), 4u);
    front(true); // another elevated window
    EXPECT_EQ(registrar.claimed, expected);

    front(false);
    EXPECT_TRUE(registrar.claimed.empty());
    EXPECT_FALSE(rule.claimed(1));
    front(true);
    EXPECT_EQ(registrar.claimed, expected);
    EXPECT_EQ(notices, 1);
}

TEST_F(ElevatedFront, NewListWhileInFrontIsClaimedInsteadOfTheOld)
{
    rule.setShortcuts(kShortcuts);
    front(true);
    rule.setShortcuts({{kF5, 0}, {'J', kModAlt}});
    const std::map<int, std::pair<std::int32_t, std::int32_t>> expected{{1, {kF5, 0}}, {2, {'J', kModAlt}}};
    EXPECT_EQ(registrar.claimed, expected);
}

TEST_F(ElevatedFront, CombinationHeldElsewhereStaysWithTheHook)
{
    registrar.taken.insert({kF5, 0});
    rule.setShortcuts(kShortcuts);
    front(true);
    EXPECT_FALSE(rule.claimed(1));
    EXPECT_TRUE(rule.claimed(0));
}

TEST(ElevatedFrontRule, ReleasesWhatItClaimedWhenItGoes)
{
    FakeForeground foreground;
    FakeRegistrar registrar;
    {
        ElevatedFrontRule rule(foreground, registrar, {});
        rule.setShortcuts(kShortcuts);
        foreground.elevated = true;
        rule.foregroundChanged();
        ASSERT_FALSE(registrar.claimed.empty());
    }
    EXPECT_TRUE(registrar.claimed.empty());
}

} // namespace

// SPDX-License-Identifier: MIT
#include "keyboard_backend.h"
#include "shortcut_service.h"
#include "shortcut_service_poll.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace hotkeys;

namespace {

// The three kinds of notice a row can expect; noticeKind maps the returned text onto one of them,
// so rows check the kind and not the exact wording.
enum class Notice { None, XWayland, Off };

// One row of kChoiceCases: the mode and session facts passed to chooseShortcutBackend, what the
// portal probe answers, and the expected backend, notice kind and whether the probe ran at all.
struct ChoiceCase {
    const char* name;
    ShortcutMode mode;
    const char* sessionType;
    bool waylandDisplay;
    bool x11Display;
    // Returned by the probe callback; for rows where portalAsked is false the callback must not
    // run, so this value is never seen.
    bool portalAnswers;
    ShortcutBackend backend;
    Notice notice;
    bool portalAsked;
};

// Sorts notice text by substring: empty is None, otherwise one of two phrases must appear. Any
// other text records a failure and returns None, so the test fails even when the row itself
// expects None.
Notice noticeKind(const std::string& notice)
{
    if (notice.empty())
        return Notice::None;
    if (notice.find("only while an X11 program has the focus") != std::string::npos)
        return Notice::XWayland;
    if (notice.find("global shortcuts are off") != std::string::npos)
        return Notice::Off;
    ADD_FAILURE() << "unexpected notice: " << notice;
    return Notice::None;
}

class BackendChoiceTest : public testing::TestWithParam<ChoiceCase> {};

// The probe lambda sets asked when it runs, which lets each row prove the portal is asked only
// when the mode and session call for it.
TEST_P(BackendChoiceTest, PicksTheBackendAndSaysAtMostOneLine)
{
    const ChoiceCase& c = GetParam();
    bool asked = false;
    // The brace list is the session in ChoiceCase order: session type, whether a Wayland display
    // is set, whether an X11 display is set.
    const BackendChoice choice = chooseShortcutBackend(c.mode, {c.sessionType, c.waylandDisplay, c.x11Display}, [&] {
        asked = true;
        return c.portalAnswers;
    });
    EXPECT_EQ(choice.backend, c.backend);
    EXPECT_EQ(noticeKind(choice.notice), c.notice) << choice.notice;
    // Every notice must fit on one line; an empty notice passes too, since find gives npos.
    EXPECT_EQ(choice.notice.find('\n'), std::string::npos);
    EXPECT_EQ(asked, c.portalAsked);
}

constexpr auto X11 = ShortcutBackend::X11;
constexpr auto Portal = ShortcutBackend::Portal;
constexpr auto NoBackend = ShortcutBackend::None;

// clang-format off
const ChoiceCase kChoiceCases[] = {
    // name                            mode                  type       wl     x11    portal  backend    notice             asked
    {"X11SessionKeepsTheKeyPoll",      ShortcutMode::Auto,   "x11",     false, true,  true,   X11,       Notice::None,      false},
    {"DisplayAloneIsAnX11Session",     ShortcutMode::Auto,   "",        false, true,  true,   X11,       Notice::None,      false},
    {"SessionTypeBeatsANestedSocket",  ShortcutMode::Auto,   "x11",     true,  true,  true,   X11,       Notice::None,      false},
    {"TtyWithNothingTriesX11",         ShortcutMode::Auto,   "tty",     false, false, true,   X11,       Notice::None,      false},
    {"WaylandUsesThePortal",           ShortcutMode::Auto,   "wayland", true,  true,  true,   Portal,    Notice::None,      true},
    {"WaylandSocketAloneUsesPortal",   ShortcutMode::Auto,   "",        true,  true,  true,   Portal,    Notice::None,      true},
    {"WaylandTypeWithoutSocket",       ShortcutMode::Auto,   "wayland", false, true,  true,   Portal,    Notice::None,      true},
    {"SilentPortalFallsToXWayland",    ShortcutMode::Auto,   "wayland", true,  true,  false,  X11,       Notice::XWayland,  true},
    {"SilentPortalNoXMeansNone",       ShortcutMode::Auto,   "wayland", true,  false, false,  NoBackend, Notice::Off,       true},
    {"ForcedX11OnWaylandWarns",        ShortcutMode::X11,    "wayland", true,  true,  true,   X11,       Notice::XWayland,  false},
    {"ForcedX11OnX11IsQuiet",          ShortcutMode::X11,    "x11",     false, true,  true,   X11,       Notice::None,      false},
    {"ForcedPortalOnX11",              ShortcutMode::Portal, "x11",     false, true,  true,   Portal,    Notice::None,      true},
    {"ForcedPortalSilentIsNone",       ShortcutMode::Portal, "wayland", true,  true,  false,  NoBackend, Notice::Off,       true},
    {"NoneIsQuietAndAsksNobody",       ShortcutMode::None,   "wayland", true,  true,  true,   NoBackend, Notice::None,      false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Sessions, BackendChoiceTest, testing::ValuesIn(kChoiceCases),
                         [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// Matching is exact and case-sensitive: capitals, a trailing space, extra text or an empty string
// all give a falsy result.
TEST(ShortcutModeTest, ParsesTheFourModesAndNothingElse)
{
    EXPECT_EQ(parseShortcutMode("auto"), ShortcutMode::Auto);
    EXPECT_EQ(parseShortcutMode("x11"), ShortcutMode::X11);
    EXPECT_EQ(parseShortcutMode("portal"), ShortcutMode::Portal);
    EXPECT_EQ(parseShortcutMode("none"), ShortcutMode::None);
    for (const char* bad : {"", "X11", "Auto", "wayland", "portal ", "none=1"})
        EXPECT_FALSE(parseShortcutMode(bad)) << '"' << bad << '"';
}

// Each row maps a key code and modifier bits to the portal's trigger text: modifiers in capitals
// before the key, joined by plus signs, with an empty string where the key has no name.
TEST(PortalTriggerTest, NamesKeysTheWayThePortalConventionDoes)
{
    struct Row {
        std::int32_t keyCode, modifiers;
        const char* trigger;
    };
    const Row rows[] = {
        {115, 0, "F4"},
        {121, 0, "F10"},
        {0x87, 0, "F24"},
        {-116, 0, "F5"}, // a release code names the same key
        {'A', kModCtrl | kModShift, "CTRL+SHIFT+a"},
        {'7', kModAlt | kModWin, "ALT+LOGO+7"},
        {0x2E, 0, ""}, // Delete: no name here, the desktop asks the user
    };
    // The key code is streamed so a failure names the row.
    for (const Row& row : rows)
        EXPECT_EQ(portalTrigger(row.keyCode, row.modifiers), row.trigger) << row.keyCode;
}

// Ignores the callback it is given, so a PollShortcutService built over it never polls the
// keyboard and each test sees only what bind writes into the table.
class NoTimer final : public PollTimer {
public:
    void start(int, std::function<void()>) override {}
};
// Hands out a fresh NoTimer whatever argument is asked for.
class NoTimers final : public PollTimerFactory {
public:
    std::unique_ptr<PollTimer> createPollTimer(int) override { return std::make_unique<NoTimer>(); }
};

// The second list repeats key 116 under a new id, repeats 115 and adds Ctrl+K: each key keeps one
// slot in first-bound order and new keys go at the end.
TEST(PollShortcutServiceTest, BindingAgainAddsNewKeysAndRebindsKnownOnes)
{
    NoTimers timers;
    PollShortcutService service(nullptr, timers);
    std::vector<std::string> ran;
    // Each action captures its id and appends it to ran, so calling every entry shows which
    // binding each slot now runs.
    auto shortcut = [&ran](const char* id, std::int32_t key, std::int32_t modifiers) {
        return GlobalShortcut{id, id, key, modifiers, [&ran, id] { ran.push_back(id); }};
    };
    service.bind({shortcut("play", 116, 0), shortcut("stop", 115, 0)});
    service.bind({shortcut("play-again", 116, 0), shortcut("stop", 115, 0), shortcut("mine", 'K', kModCtrl)});

    const std::vector<HotkeyEntry>& entries = service.table().entries();
    // Three, not five: the repeated keys 116 and 115 reuse their slots.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].keyCode, 'K');
    EXPECT_EQ(entries[2].modifiers, kModCtrl);
    for (const HotkeyEntry& entry : entries)
        entry.action(entry.id);
    // play-again sits in the first slot, so binding a known key swaps its action instead of adding
    // a row.
    EXPECT_EQ(ran, (std::vector<std::string>{"play-again", "stop", "mine"}));
}

// A key left out of a later list keeps its slot with an empty action, and a list naming it again
// fills the action back in; slots are not removed, so three keys leave three entries.
TEST(PollShortcutServiceTest, KeyLeftOutOfANewListIsSilencedUntilBoundAgain)
{
    NoTimers timers;
    PollShortcutService service(nullptr, timers);
    auto shortcut = [](std::int32_t key, std::int32_t modifiers) {
        return GlobalShortcut{"id", "description", key, modifiers, [] {}};
    };
    // Key codes of the entries with no action, in table order.
    const auto silenced = [&service] {
        std::vector<std::int32_t> keys;
        for (const HotkeyEntry& entry : service.table().entries())
            if (!entry.action)
                keys.push_back(entry.keyCode);
        return keys;
    };
    service.bind({shortcut(116, 0), shortcut('K', kModCtrl)});
    service.bind({shortcut(116, 0), shortcut('L', kModCtrl)});
    EXPECT_EQ(silenced(), std::vector<std::int32_t>{'K'});
    service.bind({shortcut(116, 0), shortcut('K', kModCtrl)});
    // Binding K again revives it and silences L, which the third list leaves out.
    EXPECT_EQ(silenced(), std::vector<std::int32_t>{'L'});
    EXPECT_EQ(service.table().entries().size(), 3u);
}

} // namespace

// SPDX-License-Identifier: MIT
#include "gnome_shortcut_rules.h"
#include "hotkey_table.h"
#include "keyboard_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace hotkeys;
using namespace hotkeys::gnome;

// GNOME's settings in memory: the custom list, each entry by path (absent = defaults), and GNOME's own keys.
class FakeSettings final : public ShortcutSettings {
public:
    // An empty reason makes the fake store always usable, so every test reaches the registration
    // logic.
    std::string unavailableReason() override { return {}; }
    std::vector<std::string> customPaths() override { return paths; }
    void setCustomPaths(const std::vector<std::string>& list) override { paths = list; }
    // A path with no stored entry reads back as a default-constructed CustomShortcut, like an
    // unwritten entry in GNOME's store.
    CustomShortcut custom(const std::string& path) override
    {
        const auto it = entries.find(path);
        return it == entries.end() ? CustomShortcut{} : it->second;
    }
    void setCustom(const std::string& path, const CustomShortcut& shortcut) override { entries[path] = shortcut; }
    void resetCustom(const std::string& path) override { entries.erase(path); }
    std::vector<DesktopBinding> desktopBindings() override { return desktop; }
    void sync() override {}

    // Puts a shortcut of the user's at the end of the list under the kCustomFolder + slug + "/"
    // path, as if it existed before ours.
    void addUser(const std::string& slug, const CustomShortcut& shortcut)
    {
        const std::string path = std::string(kCustomFolder) + slug + "/";
        paths.push_back(path);
        entries[path] = shortcut;
    }

    std::vector<std::string> paths;
    std::map<std::string, CustomShortcut> entries;
    std::vector<DesktopBinding> desktop;
};

// The path the registration is expected to give one of its own ids; the "qinglan-sfx-" prefix
// keeps it apart from user slugs like custom0.
std::string ownPath(const std::string& id) { return std::string(kCustomFolder) + "qinglan-sfx-" + id + "/"; }

const char* kProgram = "/opt/qinglan-sfx/qinglan-sfx";

struct AcceleratorCase {
    const char* name;
    std::int32_t keyCode;
    std::int32_t modifiers;
    const char* accelerator;
};

class Accelerators : public testing::TestWithParam<AcceleratorCase> {};

TEST_P(Accelerators, FromVirtualKey)
{
    EXPECT_EQ(acceleratorFor(GetParam().keyCode, GetParam().modifiers), GetParam().accelerator);
}

// Modifiers come out in one fixed order, Control, Alt, Shift, Super, however the mask was built.
// Letters are lower-cased, keypad and punctuation keys get their own names, and a code without a
// name gives "".
const AcceleratorCase kAccelerators[] = {
    {"FunctionKey", 0x74, 0, "F5"},
    {"F24", 0x87, 0, "F24"},
    {"CtrlAltLetterIsLowerCase", 'K', kModCtrl | kModAlt, "<Control><Alt>k"},
    {"EveryModifierInOneOrder", '7', kModWin | kModShift | kModAlt | kModCtrl, "<Control><Alt><Shift><Super>7"},
    {"KeypadDigit", 0x61, kModShift, "<Shift>KP_1"},
    {"KeypadOperator", 0x6B, 0, "KP_Add"},
    {"Punctuation", 0xBA, kModCtrl, "<Control>semicolon"},
    {"NamedKey", 0x21, kModAlt, "<Alt>Page_Up"},
    {"UnknownKeyHasNoName", 0xFF, kModCtrl, ""},
};

INSTANTIATE_TEST_SUITE_P(, Accelerators, testing::ValuesIn(kAccelerators),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GnomeAccelerators, SpellingsOfOneKeyCompareEqual)
{
    // Primary counts as Control and Mod4 as Super, and neither modifier order nor letter case
    // changes the result.
    EXPECT_EQ(normalizedAccelerator("<Primary><Alt>K"), normalizedAccelerator("<Alt><Control>k"));
    EXPECT_EQ(normalizedAccelerator("<Mod4>a"), normalizedAccelerator("<Super>a"));
    EXPECT_NE(normalizedAccelerator("<Control>F5"), normalizedAccelerator("F5"));
    // Both an empty accelerator and one that is only a modifier normalize to "".
    EXPECT_EQ(normalizedAccelerator(""), "");
    EXPECT_EQ(normalizedAccelerator("<Control>"), "");
}

TEST(GnomeCommand, ArgumentsByShortcutId)
{
    // play-clip-N and play-button-N both map to "--play N". A missing or non-numeric suffix gives
    // "", which means no command.
    EXPECT_EQ(commandArguments("play-clip-1"), "--play 1");
    EXPECT_EQ(commandArguments("play-button-17"), "--play 17");
    EXPECT_EQ(commandArguments("stop"), "--stop");
    EXPECT_EQ(commandArguments("toggle-window"), "--toggle");
    EXPECT_EQ(commandArguments("mute-microphone"), "--toggle-mute");
    EXPECT_EQ(commandArguments("play-clip-x"), "");
    EXPECT_EQ(commandArguments("play-button-"), "");
}

TEST(GnomeBoardShortcuts, FixedKeysThenOwnButtonsWithTheBoardsNames)
{
    // Takes button number to key text, plus a mute key. Text that names no key is dropped. The
    // order is toggle-window, five play-clip entries and stop, then the buttons, then mute last.
    const auto list = boardShortcuts({{7, "Ctrl+Alt+K"}, {9, "not a key"}}, "Ctrl+Alt+M");
    ASSERT_EQ(list.size(), 9u); // the seven fixed, button 7 (button 9's text names no key), the mute
    EXPECT_EQ(list[8].id, "mute-microphone");
    EXPECT_EQ(list[8].description, "麦克风静音/取消静音");
    EXPECT_EQ(acceleratorFor(list[8].keyCode, list[8].modifiers), "<Control><Alt>m");
    EXPECT_EQ(list[0].description, "隐藏/显示窗口");
    EXPECT_EQ(acceleratorFor(list[0].keyCode, 0), "F10");
    EXPECT_EQ(list[1].id, "play-clip-1");
    EXPECT_EQ(list[1].description, "播放 段子笑声");
    EXPECT_EQ(list[6].description, "停止播放");
    EXPECT_EQ(list[7].id, "play-button-7");
    EXPECT_EQ(list[7].description, "播放 按钮7 激烈掌声");
    EXPECT_EQ(acceleratorFor(list[7].keyCode, list[7].modifiers), "<Control><Alt>k");
}

TEST(GnomeRegistration, AppendsOwnEntriesAndLeavesTheUsersAlone)
{
    FakeSettings settings;
    settings.addUser("custom0", {"Terminal", "gnome-terminal", "<Super>t"});
    settings.addUser("custom1", {"Mail", "thunderbird", "<Super>m"});
    // A snapshot of the user's entries, compared at the end to show that unregistering restores
    // them exactly.
    const auto users = settings.entries;

    // Our eight paths are appended after the user's two, which keep their places. Written lists
    // every id that was stored.
    const Registration result = registerShortcuts(settings, boardShortcuts({{7, "Ctrl+Alt+K"}}), kProgram);
    EXPECT_TRUE(result.refused.empty());
    EXPECT_EQ(result.written.size(), 8u);
    ASSERT_EQ(settings.paths.size(), 10u);
    EXPECT_EQ(settings.paths[0], std::string(kCustomFolder) + "custom0/");
    EXPECT_EQ(settings.paths[1], std::string(kCustomFolder) + "custom1/");
    EXPECT_EQ(settings.paths[2], ownPath("toggle-window"));
    // Each entry holds the description, the program path plus the id's arguments, and the binding
    // in GNOME accelerator spelling.
    EXPECT_EQ(settings.custom(ownPath("play-clip-1")),
              (CustomShortcut{"播放 段子笑声", std::string(kProgram) + " --play 1", "F5"}));
    EXPECT_EQ(settings.custom(ownPath("play-button-7")),
              (CustomShortcut{"播放 按钮7 激烈掌声", std::string(kProgram) + " --play 7", "<Control><Alt>k"}));
    EXPECT_EQ(settings.custom(ownPath("stop")).command, std::string(kProgram) + " --stop");

    // Again with the own shortcut cleared: its entry goes, nothing else moves; then everything of ours goes.
    const auto before = settings.paths;
    // Button 7 was the last path appended, so dropping it shortens the list by exactly one tail
    // element and removes its entry.
    registerShortcuts(settings, boardShortcuts({}), kProgram);
    EXPECT_EQ(settings.paths, std::vector<std::string>(before.begin(), before.end() - 1));
    EXPECT_EQ(settings.entries.count(ownPath("play-button-7")), 0u);

    // Returns how many of our entries it removed: the seven fixed ones still registered. Only the
    // user's two paths and entries remain.
    EXPECT_EQ(unregisterShortcuts(settings), 7);
    EXPECT_EQ(settings.paths, std::vector<std::string>(before.begin(), before.begin() + 2));
    EXPECT_EQ(settings.entries, users);
}

struct ConflictCase {
    const char* name;
    // An empty binding in user or desktop leaves that side out, so a case can test one source of
    // conflict at a time.
    CustomShortcut user;            // a custom shortcut of the user's, unless its binding is empty
    DesktopBinding desktop;         // one of GNOME's own keys, unless its binding is empty
    std::map<int, std::string> own; // the sound buttons' own shortcuts
    const char* refusedId;          // "" when everything is written
    const char* refusalMentions;
};

class Conflicts : public testing::TestWithParam<ConflictCase> {};

TEST_P(Conflicts, KeyHeldElsewhereIsNotTaken)
{
    const ConflictCase& c = GetParam();
    FakeSettings settings;
    if (!c.user.binding.empty())
        settings.addUser("custom0", c.user);
    if (!c.desktop.binding.empty())
        settings.desktop.push_back(c.desktop);
    const auto users = settings.entries;

    const auto shortcuts = boardShortcuts(c.own);
    const Registration result = registerShortcuts(settings, shortcuts, kProgram);
    const std::string refused = c.refusedId;
    // Every shortcut ends up either written or refused, never both and never neither.
    EXPECT_EQ(result.written.size() + result.refused.size(), shortcuts.size());
    if (refused.empty()) {
        EXPECT_TRUE(result.refused.empty()) << result.refused.front();
    } else {
        ASSERT_EQ(result.refused.size(), 1u);
        // The refusal text names the holder: the user shortcut's name, the key in Ctrl+Alt+K
        // spelling, or the GNOME binding's description.
        EXPECT_NE(result.refused.front().find(c.refusalMentions), std::string::npos) << result.refused.front();
        // A refused id gets neither a stored entry nor a path in the list.
        EXPECT_EQ(settings.entries.count(ownPath(refused)), 0u);
        EXPECT_EQ(std::count(settings.paths.begin(), settings.paths.end(), ownPath(refused)), 0);
    }
    // Whatever was refused, the user's entries read back unchanged.
    for (const auto& [path, entry] : users)
        EXPECT_EQ(settings.custom(path), entry);
}

// F5 is play-clip-1's key and F4 is stop's. In the last case, <Control>F5 and <Shift>F10 are
// different keys from F5 and F10, so nothing is refused.
const ConflictCase kConflicts[] = {
    {"UserCustomShortcutNamed", {"截图", "flameshot gui", "F5"}, {}, {}, "play-clip-1", "自定义快捷键“截图”"},
    {"OtherSpellingOfTheSameKey",
     {"Notes", "gedit", "<Primary><Alt>K"},
     {},
     {{7, "Alt+Ctrl+K"}},
     "play-button-7",
     "Ctrl+Alt+K"},
    {"WindowManagerKey",
     {},
     {"<Super>a", "Show all applications"},
     {{7, "Win+A"}},
     "play-button-7",
     "GNOME 快捷键“Show all applications”"},
    {"MediaKey", {}, {"F4", "Volume mute"}, {}, "stop", "Volume mute"},
    {"ModifiersMakeAnotherKey", {"Other", "x", "<Control>F5"}, {"<Shift>F10", "Menu"}, {}, "", ""},
};

INSTANTIATE_TEST_SUITE_P(, Conflicts, testing::ValuesIn(kConflicts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GnomeRegistration, OwnEarlierEntryGoesEvenWhenTheListReadsStale)
{
    FakeSettings settings;
    const Registration first = registerShortcuts(settings, boardShortcuts({{7, "Ctrl+Alt+K"}}), kProgram);
    // Dropping the last path simulates a store that answers with a list read before button 7's
    // path was added.
    settings.paths.pop_back(); // the store still answers with the list from before button 7 was written
    // Passing the earlier result's written ids lets the cleanup find button 7's entry even though
    // the list no longer shows it.
    registerShortcuts(settings, boardShortcuts({}), kProgram, first.written);
    EXPECT_EQ(settings.entries.count(ownPath("play-button-7")), 0u);
    EXPECT_EQ(settings.paths.size(), 7u);

    // The other way round: an entry read back as already there is written all the same.
    settings.entries[ownPath("play-button-7")] = {"播放 按钮7 激烈掌声", "old", "<Control><Alt>k"};
    // An entry that already exists under our path is not trusted: the stale command is overwritten
    // with the current one.
    registerShortcuts(settings, boardShortcuts({{7, "Ctrl+Alt+K"}}), kProgram);
    EXPECT_EQ(settings.custom(ownPath("play-button-7")).command, std::string(kProgram) + " --play 7");
}

TEST(GnomeRegistration, ProgramPathIsOneWordOfTheCommand)
{
    // The path is single-quoted only when it needs it, for example when it contains a space. An
    // embedded quote becomes '\'' (close, escaped quote, reopen), the usual POSIX shell form.
    const std::pair<const char*, const char*> rows[] = {
        {"/opt/qinglan-sfx/qinglan-sfx", "/opt/qinglan-sfx/qinglan-sfx --stop"},
        {"/home/王/音效 板/qinglan-sfx", "'/home/王/音效 板/qinglan-sfx' --stop"},
        {"/tmp/it's/qinglan-sfx", "'/tmp/it'\\''s/qinglan-sfx' --stop"},
    };
    for (const auto& [program, command] : rows) {
        FakeSettings settings;
        registerShortcuts(settings, boardShortcuts({}), program);
        EXPECT_EQ(settings.custom(ownPath("stop")).command, command) << program;
    }
}

TEST(GnomeRegistration, ReRegisteringRewritesNothingAndMovesNothing)
{
    FakeSettings settings;
    registerShortcuts(settings, boardShortcuts({}), kProgram);
    settings.addUser("custom9", {"Later", "x", "<Super>l"}); // the user adds one after ours
    const auto paths = settings.paths;
    // The same set again must not remove and re-append our paths, or the user's later entry would
    // stop being last.
    registerShortcuts(settings, boardShortcuts({}), kProgram);
    EXPECT_EQ(settings.paths, paths);
}

TEST(GnomeBackendChoice, OfferedOnlyOnGnomeUnderWaylandWithoutPortal)
{
    struct Row {
        const char* name;
        SessionFacts session;
        bool portal;
        bool wanted;
        ShortcutBackend expected;
        bool asked;
    };
    const Row rows[] = {
        {"GnomeWaylandAgreed", {"wayland", true, true, true}, false, true, ShortcutBackend::Gnome, true},
        {"GnomeWaylandDeclinedFallsBackToX11", {"wayland", true, true, true}, false, false, ShortcutBackend::X11, true},
        {"PortalWins", {"wayland", true, true, true}, true, true, ShortcutBackend::Portal, false},
        {"OtherDesktop", {"wayland", true, true, false}, false, true, ShortcutBackend::X11, false},
        {"GnomeOnX11", {"x11", false, true, true}, false, true, ShortcutBackend::X11, false},
    };
    for (const Row& row : rows) {
        bool asked = false;
        // Both callbacks are lazy: the portal probe and the question to the user. The user is
        // asked only on a GNOME Wayland session with no portal, and declining falls back to X11.
        const BackendChoice choice = chooseShortcutBackend(
            ShortcutMode::Auto, row.session, [&row] { return row.portal; },
            [&] {
                asked = true;
                return row.wanted;
            });
        EXPECT_EQ(choice.backend, row.expected) << row.name;
        EXPECT_EQ(asked, row.asked) << row.name;
    }
    bool asked = false;
    // An explicit X11 mode skips the question even on a session where Auto would have asked.
    chooseShortcutBackend(
        ShortcutMode::X11, {"wayland", true, true, true}, [] { return false; },
        [&] {
            asked = true;
            return true;
        });
    EXPECT_FALSE(asked) << "--shortcuts=x11 is the user's own choice";
}

TEST(GnomeDesktop, NamedInTheDesktopList)
{
    // The value is a colon-separated list that must contain exactly "GNOME" as one element, so
    // "GNOME-Flashback" alone fails while "GNOME-Classic:GNOME" matches on its second element.
    EXPECT_TRUE(isGnomeDesktop("GNOME"));
    EXPECT_TRUE(isGnomeDesktop("ubuntu:GNOME"));
    EXPECT_TRUE(isGnomeDesktop("GNOME-Classic:GNOME"));
    EXPECT_FALSE(isGnomeDesktop("KDE"));
    EXPECT_FALSE(isGnomeDesktop("GNOME-Flashback"));
    EXPECT_FALSE(isGnomeDesktop(""));
}

} // namespace

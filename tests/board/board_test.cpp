// SPDX-License-Identifier: MIT
// The board on its own, without a window: the start-up sequence and its flag, the press routine, and the rules of the
// shortcut list, over the recording audio fake and a shortcut service that records what it is given.
#include "../playback/fake_audio_api.h"
#include "board_startup.h"
#include "button_shortcuts.h"
#include "button_sound.h"
#include "ini_file.h"
#include "own_sound_status.h"
#include "player.h"
#include "sound_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Keeps every list it is bound with and whether it was paused while a dialog asked.
class RecordingShortcuts final : public hotkeys::ShortcutService {
public:
    // Every bind call appends here, so lists.size() counts binds. boundIds and bound read only the
    // latest list, so call them only after at least one bind.
    std::vector<std::vector<hotkeys::GlobalShortcut>> lists;
    bool paused = false;
    void bind(const std::vector<hotkeys::GlobalShortcut>& shortcuts) override { lists.push_back(shortcuts); }
    void setPaused(bool value) override { paused = value; }

    // Returns the ids in bind order, which is what the comparisons with kFixedIds depend on.
    std::vector<std::string> boundIds() const
    {
        std::vector<std::string> ids;
        for (const auto& shortcut : lists.back())
            ids.push_back(shortcut.id);
        return ids;
    }
    // Returns a pointer into the latest list, or nullptr when that list has no such id.
    const hotkeys::GlobalShortcut* bound(const std::string& id) const
    {
        for (const auto& shortcut : lists.back())
            if (shortcut.id == id)
                return &shortcut;
        return nullptr;
    }
};

// A device list that is only data.
class PlainList final : public playback::DeviceListView {
public:
    std::vector<std::pair<std::string, std::int32_t>> items;
    // Stays -1 until the board calls setCurrentIndex.
    int current = -1;
    // Inserts at index and shifts later items up. The index must lie in [0, items.size()].
    void insertItem(int index, const std::string& text, std::int32_t value) override
    {
        items.insert(items.begin() + index, {text, value});
    }
    void removeItem(int index) override { items.erase(items.begin() + index); }
    int count() const override { return static_cast<int>(items.size()); }
    void setCurrentIndex(int index) override { current = index; }
    int currentIndex() const override { return current; }
    std::int32_t itemValue(int index) const override { return items[index].second; }
    std::string itemText(int index) const override { return items[index].first; }
    void setMissingOutput(const std::string&) override {}
};

class Board : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The random seed and the test name keep each test's folder apart. A parameterised test's
        // name contains a slash, so create_directories makes a nested folder.
        folder = fs::temp_directory_path() /
                 ("ql-board-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left by an earlier run with the same seed and name, so each test starts
        // from an empty folder.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // One output device, which is also the default, so the board has exactly one output to
        // list and open.
        audio.devices = {{1, "Speakers"}};
        audio.defaultDevice = 1;
        board.audio = &audio;
        board.player = &player;
        board.libraryFile = folder / "bass.dll";
        // Puts a non-ASCII name on the settings file, so every INI read and write in these tests
        // goes through a non-ASCII path.
        board.settingsFile = folder / "配置.ini";
        // Counts how many services the board asks for and keeps a raw pointer to the newest one.
        // The unique_ptr hands that object to the board, and the tests then inspect it through
        // shortcuts.
        board.makeShortcuts = [this] {
            ++servicesMade;
            return std::unique_ptr<hotkeys::ShortcutService>(shortcuts = new RecordingShortcuts);
        };
    }
    void TearDown() override
    {
        delete shortcuts;
        fs::remove_all(folder);
    }

    // Every step records its name; the last steps' output list is the plain one.
    app::StartupSteps recordingSteps()
    {
        // Every step captures this. outputList hands the board the fixture's PlainList, so the
        // device list the board fills is plain data here.
        app::StartupSteps steps;
        steps.showFirstView = [this] { log.push_back("first view"); };
        steps.installTray = [this] { log.push_back("tray"); };
        steps.shortcutsMade = [this](hotkeys::ShortcutService&) { log.push_back("shortcut service"); };
        steps.outputList = [this] {
            log.push_back("output list");
            return &list;
        };
        steps.outputOpened = [this] { log.push_back("output open"); };
        steps.showVolume = [this](int position) { log.push_back("volume " + std::to_string(position)); };
        steps.showOwnSounds = [this] { log.push_back("own sounds"); };
        steps.focusWindow = [this] { log.push_back("focus"); };
        return steps;
    }
    // Matches by prefix, so "init(" matches an init call with any arguments.
    bool called(const std::string& prefix) const
    {
        return std::any_of(audio.calls.begin(), audio.calls.end(),
                           [&](const auto& c) { return c.starts_with(prefix); });
    }
    // Returns the index of the first call with this prefix, or calls.size() when there is none. So
    // EXPECT_LT(firstCall(a), firstCall(b)) fails when a never happened. For example, calls
    // {"info(…)", "init(…)"} give 0 and 1.
    std::ptrdiff_t firstCall(const std::string& prefix) const
    {
        return std::find_if(audio.calls.begin(), audio.calls.end(),
                            [&](const auto& c) { return c.starts_with(prefix); }) -
               audio.calls.begin();
    }

    fs::path folder;
    // audio is declared before player because player takes it in its constructor. Members are
    // built in declaration order, so moving audio below player would hand player an unbuilt
    // object.
    RecordingAudio audio;
    playback::Player player{audio};
    RecordingShortcuts* shortcuts = nullptr; // made by the board, kept here for the test's life
    int servicesMade = 0;
    PlainList list;
    std::vector<std::string> log;
    // board is declared last, so it is destroyed first, before the player, audio and list it
    // points to.
    app::SoundBoard board;
};

// These are the steps that run inside startBoard with LastSteps::Now, or once at the first caller
// with LastSteps::Later, always in this order.
const std::vector<std::string> kLastSteps = {"tray", "shortcut service", "output list", "output open"};
// These are the shortcuts bound when no button has its own combination stored, in bind order.
const std::vector<std::string> kFixedIds = {"toggle-window", "play-clip-1", "play-clip-2", "play-clip-3",
                                            "play-clip-4",   "play-clip-5", "stop"};

TEST_F(Board, StartsInOrderWithTheLastStepsInsideWhenNotDeferred)
{
    app::startBoard(board, recordingSteps(), app::LastSteps::Now);

    // Expected order: the first view, then the last steps, then the volume at 50, the own sounds
    // and focus.
    std::vector<std::string> expected = {"first view"};
    expected.insert(expected.end(), kLastSteps.begin(), kLastSteps.end());
    expected.insert(expected.end(), {"volume 50", "own sounds", "focus"});
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(app::isStarted(board));
    EXPECT_TRUE(fs::exists(board.libraryFile));        // written beside the program before anything else
    // Checks that the outputs are listed before the stored one is opened.
    EXPECT_LT(firstCall("info("), firstCall("init(")); // the outputs listed, then the stored one opened
    EXPECT_EQ(shortcuts->boundIds(), kFixedIds);
}

TEST_F(Board, DeferredLastStepsRunOnceAtTheFirstCallerAndAnEarlyPressOpensTheOutputBeforePlaying)
{
    app::startBoard(board, recordingSteps(), app::LastSteps::Later);
    // With LastSteps::Later only the view steps run. No output is opened and no shortcut service
    // is made.
    EXPECT_EQ(log, (std::vector<std::string>{"first view", "volume 50", "own sounds", "focus"}));
    EXPECT_FALSE(app::isStarted(board));
    EXPECT_FALSE(called("init("));
    EXPECT_EQ(shortcuts, nullptr); // the shortcut service is not even made yet

    log.clear();
    // This press arrives before finishStartup and must run the deferred steps itself, opening the
    // output before it plays.
    app::pressSoundButton(board, 3); // a click before the first paint
    EXPECT_EQ(log, kLastSteps);
    EXPECT_TRUE(app::isStarted(board));
    EXPECT_LT(firstCall("init("), firstCall("play("));

    app::finishStartup(board); // the first paint, later
    app::pressSoundButton(board, 4);
    // The log is unchanged after finishStartup and a second press, and there was one service and
    // one bind, so the last steps ran exactly once.
    EXPECT_EQ(log, kLastSteps);
    EXPECT_EQ(servicesMade, 1);
    EXPECT_EQ(shortcuts->lists.size(), 1u);
}

TEST_F(Board, LastStepsNeverRunOnceStartUpIsAbandoned)
{
    // Called before any start-up, finishStartup is a no-op.
    app::finishStartup(board); // before start-up: nothing to run
    EXPECT_FALSE(app::isStarted(board));
    app::startBoard(board, recordingSteps(), app::LastSteps::Later);
    // After abandonStartup, a later finishStartup runs nothing and the board stays unstarted.
    app::abandonStartup(board); // the window closes before its first paint
    log.clear();
    app::finishStartup(board);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(app::isStarted(board));
}

TEST_F(Board, FixedShortcutsAndOwnShortcutsPlayThroughThePressRoutine)
{
    // Storing a combination under button 7 before start-up makes the board bind a "play-button-7"
    // shortcut next to the fixed ones.
    playback::writeIniValue(board.settingsFile, app::kShortcutSection, "按钮7", "Ctrl+Alt+K");
    app::startBoard(board, recordingSteps(), app::LastSteps::Now);
    ASSERT_NE(shortcuts->bound("play-button-7"), nullptr);

    // Clearing the calls before each action means called() sees only what that one action did.
    audio.calls.clear();
    shortcuts->bound("play-button-7")->action();
    EXPECT_TRUE(called("play("));
    audio.calls.clear();
    shortcuts->bound("stop")->action();
    EXPECT_FALSE(called("play("));
    EXPECT_TRUE(called("stop("));
}

// A button's own shortcut: what is stored, refused and bound.
struct ShortcutCase {
    const char* name;
    int button;
    const char* combination;
    const char* refusal; // empty: the button takes it
};

class OwnShortcut : public Board, public ::testing::WithParamInterface<ShortcutCase> {};

// Button 7 already holds Ctrl+Alt+K, so each row's combination for button 8 either is free or
// clashes with button 7 or with a fixed key.
TEST_P(OwnShortcut, IsStoredAndBoundOnlyWhenFree)
{
    const ShortcutCase& row = GetParam();
    playback::writeIniValue(board.settingsFile, app::kShortcutSection, "按钮7", "Ctrl+Alt+K");
    app::startBoard(board, recordingSteps(), app::LastSteps::Now);
    const hotkeys::KeyCombination combination = hotkeys::parseCombination(row.combination);

    // shortcutRefusal returns the refusal text. An empty string means the button may take the
    // combination.
    EXPECT_EQ(app::shortcutRefusal(board, row.button, combination), row.refusal);
    app::setButtonShortcut(board, row.button, combination);
    const std::string key = "按钮" + std::to_string(row.button);
    const std::string stored = playback::readIniValue(board.settingsFile, app::kShortcutSection, key);
    const bool taken = std::string(row.refusal).empty();
    // A taken combination is stored exactly as written in the row, e.g. "Ctrl+Alt+J". A refused
    // one leaves the key empty, and then nothing is bound for the button.
    EXPECT_EQ(stored, taken ? row.combination : std::string());
    EXPECT_EQ(shortcuts->bound("play-button-" + std::to_string(row.button)) != nullptr, taken);
}

// The name lambda gives each row's name as the test's suffix.
INSTANTIATE_TEST_SUITE_P(Board, OwnShortcut,
                         ::testing::Values(ShortcutCase{"FreeCombination", 8, "Ctrl+Alt+J", ""},
                                           ShortcutCase{"AnotherButtonsCombination", 8, "Ctrl+Alt+K",
                                                        "Ctrl+Alt+K 已用于 按钮7 激烈掌声"},
                                           ShortcutCase{"AFixedKey", 8, "F5", "F5 已用于 播放 段子笑声"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Board, ClearingAShortcutUnbindsItAndForgetsIt)
{
    playback::writeIniValue(board.settingsFile, app::kShortcutSection, "按钮7", "Ctrl+Alt+K");
    app::startBoard(board, recordingSteps(), app::LastSteps::Now);
    // Clearing must remove the binding, the board's own record, and the stored value together.
    app::clearButtonShortcut(board, 7);
    EXPECT_EQ(shortcuts->bound("play-button-7"), nullptr);
    EXPECT_FALSE(app::hasButtonShortcut(board, 7));
    EXPECT_EQ(playback::readIniValue(board.settingsFile, app::kShortcutSection, "按钮7"), "");
}

TEST_F(Board, ShortcutsAreSilentOnlyWhileADialogAsksForAKey)
{
    app::startBoard(board, recordingSteps(), app::LastSteps::Now);
    bool pausedWhileAsking = false;
    // The dialog callback reads the paused flag while it is asking. After askForKey returns, the
    // flag must be false again, and the nullopt answer passes straight through.
    const auto answer = app::askForKey(board, [&]() -> std::optional<hotkeys::KeyCombination> {
        pausedWhileAsking = shortcuts->paused;
        return std::nullopt;
    });
    EXPECT_TRUE(pausedWhileAsking);
    EXPECT_FALSE(shortcuts->paused);
    EXPECT_FALSE(answer.has_value());
}

} // namespace

// A sound button's tooltip, driven by a script: the file checks answer, the patience timers fire and the GUI thread
// runs what was posted only when a step says so.
struct StatusCase {
    const char* name;
    // r: refresh (file checked), p: refresh after the sound played, a: the sound was asked to play,
    // 1/2: the first pending check answers "missing", the second "not audio", t: the patience timers fire.
    const char* script;
    // The problem whose tooltip text the final tooltip must equal.
    playback::SoundFileProblem shown;
};

class OwnSoundStatusScript : public Board, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(OwnSoundStatusScript, ShowsTheAnswerToTheLatestWaitOnly)
{
    constexpr int kButton = 7;
    const fs::path sound = folder / "门铃.wav";
    playback::writeIniValue(board.settingsFile, playback::kButtonSoundsSection, playback::buttonSoundKey(kButton),
                            playback::utf8Path(sound));
    playback::ButtonSounds sounds(board.settingsFile);
    sounds.load(kButton);
    board.buttonSounds = &sounds;

    // A sentinel value, so a script that never shows a tooltip can be told apart from one that
    // does.
    std::string tooltip = "(none)";
    // Answer callbacks are kept in request order: step '1' answers checks[0] and step '2' answers
    // checks[1]. at() throws if a script answers a check that was never requested.
    std::vector<std::function<void(playback::SoundFileProblem)>> checks;
    std::vector<std::function<void()>> timers;
    app::OwnSoundStatus::Hooks hooks;
    hooks.showTooltip = [&](int button, const std::string& text) {
        EXPECT_EQ(button, kButton);
        tooltip = text;
    };
    // Every timer must use Player::kFilePatience. Its continuation is queued until a 't' step
    // fires it.
    hooks.startTimer = [&](int, std::chrono::milliseconds delay, std::function<void()> then) {
        EXPECT_EQ(delay, playback::Player::kFilePatience);
        timers.push_back(std::move(then));
    };
    // Posted work runs inline at once, so an answer reaches the tooltip during the step that
    // delivers it.
    hooks.postToGuiThread = [](std::function<void()> work) { work(); };
    // Records the answer callback without answering it, so the script decides when each check
    // answers and in what order.
    hooks.checkAside = [&](const fs::path& file, std::function<void(playback::SoundFileProblem)> answer) {
        EXPECT_EQ(file, sound);
        checks.push_back(std::move(answer));
    };
    app::OwnSoundStatus status(board, hooks);

    for (const char step : std::string(GetParam().script)) {
        switch (step) {
        case 'r':
            status.refresh(kButton);
            break;
        case 'p':
            status.refresh(kButton, true);
            break;
        case 'a':
            status.await(kButton);
            break;
        case '1':
        case '2':
            // Worked example, "rr21": two refreshes queue checks 0 and 1. '2' gives the newer
            // check NotAudio, then '1' gives the older check Missing, which must be ignored, so
            // the tooltip ends at NotAudio.
            checks.at(step - '1')(step == '1' ? playback::SoundFileProblem::Missing
                                              : playback::SoundFileProblem::NotAudio);
            break;
        case 't':
            // exchange empties the queue before firing, so each timer fires once, and any timer
            // started while firing waits for the next 't'.
            for (const auto& fire : std::exchange(timers, {}))
                fire();
            break;
        }
    }
    EXPECT_EQ(tooltip, app::ownSoundTooltip(sound, GetParam().shown));
}

// Further traces. "rt": the check never answers, the patience ends, and the tooltip shows
// NotAnswering. "rt1": a Missing answer after that still replaces it. "rp1": the first check's
// Missing is ignored and the tooltip ends at None.
INSTANTIATE_TEST_SUITE_P(
    Board, OwnSoundStatusScript,
    ::testing::Values(StatusCase{"CheckAnswersInTime", "r1t", playback::SoundFileProblem::Missing},
                      StatusCase{"DiskSilentPastThePatience", "rt", playback::SoundFileProblem::NotAnswering},
                      StatusCase{"LateAnswerStillReplacesSilence", "rt1", playback::SoundFileProblem::Missing},
                      StatusCase{"OlderCheckAnsweringLateIsIgnored", "rp1", playback::SoundFileProblem::None},
                      StatusCase{"OnlyTheLatestOfTwoChecksCounts", "rr21", playback::SoundFileProblem::NotAudio},
                      StatusCase{"PlayedInTimeOutlastsThePatience", "apt", playback::SoundFileProblem::None},
                      StatusCase{"AskedAndNeverAnswered", "pat", playback::SoundFileProblem::NotAnswering}),
    [](const auto& info) { return std::string(info.param.name); });

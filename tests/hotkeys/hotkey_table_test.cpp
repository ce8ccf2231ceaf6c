// SPDX-License-Identifier: MIT
#include "hotkey_table.h"
#include "poll_timer_qt.h"
#include "recording_qt_timers.h"
#include "shortcut_bindings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

using namespace hotkeys;

namespace {

constexpr std::int16_t kDown = static_cast<std::int16_t>(0x8000);
constexpr std::int16_t kPressedSince = 1;

// The keyboard as the test sets it; every query hands out the same words.
class ScriptedKeyboard final : public KeyboardState {
public:
    void readSnapshot(KeyStateSnapshot& snapshot) override {
        snapshot = m_state;
        ++queries;
    }
    int wakeFd() override { return fd; }
    void pollPaused() override { ++pauses; }
    void set(int virtualKey, std::int16_t word) { m_state.setWord(virtualKey, word); }
    void press(int virtualKey) { set(virtualKey, kDown); }
    void release(int virtualKey) { set(virtualKey, 0); }
    int queries = 0;
    int fd = -1; // a wake source when set
    int pauses = 0;

private:
    KeyStateSnapshot m_state;
};

class ManualTimer final : public PollTimer {
public:
    void start(int periodMs, std::function<void()> callback) override {
        period = periodMs;
        tick = std::move(callback);
    }
    bool pauseUntilReadable(int fd) override {
        if (!canPause)
            return false;
        pausedOn = fd;
        return true;
    }
    // The watched descriptor turned readable: the poll resumes with an immediate tick.
    void wake() {
        pausedOn = -1;
        tick();
    }
    void hurryWhenReadable(int fd) override { hurriedOn = fd; }
    bool paused() const { return pausedOn >= 0; }
    int period = 0;
    std::function<void()> tick;
    bool canPause = true;
    int pausedOn = -1;
    int hurriedOn = -1; // the descriptor the last running poll asked to be woken on
};

class ManualTimerFactory final : public PollTimerFactory {
public:
    std::unique_ptr<PollTimer> createPollTimer(int timerId) override {
        ++created;
        lastTimerId = timerId;
        auto timer = std::make_unique<ManualTimer>();
        last = timer.get();
        return timer;
    }
    int created = 0;
    int lastTimerId = 0;
    ManualTimer* last = nullptr;
};

// Runs each action at once on the polling thread, so a test sees exactly which firings one poll made.
class SynchronousLauncher final : public ActionLauncher {
public:
    void launch(const HotkeyAction& action, std::intptr_t id) override { action(id); }
};

class HotkeyTableTest : public ::testing::Test {
protected:
    // An action that records the id it was started with.
    HotkeyAction recorder() {
        return [this](std::intptr_t id) { fired.push_back(id); };
    }
    std::int32_t add(std::int32_t keyCode, std::int32_t modifiers = 0, std::int32_t extraKey = 0) {
        return table.registerHotkey(recorder(), keyCode, modifiers, extraKey);
    }
    // One timer tick; returns the ids fired by it.
    std::vector<std::intptr_t> poll() {
        fired.clear();
        timers.last->tick();
        return fired;
    }

    ScriptedKeyboard keyboard;
    ManualTimerFactory timers;
    SynchronousLauncher launcher;
    HotkeyTable table{&keyboard, timers, &launcher};
    std::vector<std::intptr_t> fired;
};

using Ids = std::vector<std::intptr_t>;

class UnusableKeyCode : public HotkeyTableTest, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(UnusableKeyCode, IsRefusedWithoutStartingTheTimer) {
    EXPECT_EQ(add(GetParam()), 0);
    EXPECT_TRUE(table.entries().empty());
    EXPECT_EQ(timers.created, 0);

    EXPECT_EQ(add(116), 1000001);
    EXPECT_EQ(timers.created, 1);
}

INSTANTIATE_TEST_SUITE_P(Hotkeys, UnusableKeyCode, ::testing::Values(0, 256, -512, INT_MIN),
                         [](const auto& info) { return "code" + std::to_string(info.index); });

TEST_F(HotkeyTableTest, IdsFollowCallOrderAndOneTimerAtTheFirstPeriod) {
    EXPECT_EQ(table.registerHotkey(recorder(), 121, 0, 0, 25), 1000001);
    EXPECT_EQ(table.registerHotkey(recorder(), 116, 0, 0, 500), 1000002);
    EXPECT_EQ(add(0), 0);
    EXPECT_EQ(add(117), 1000003);
    EXPECT_EQ(timers.created, 1);
    EXPECT_EQ(timers.lastTimerId, kPollTimerId);
    EXPECT_EQ(timers.last->period, 25);
}

TEST(HotkeyTableTimer, NonPositiveFirstIntervalPollsEvery10Ms) {
    for (std::int32_t interval : {0, -5}) {
        ManualTimerFactory timers;
        HotkeyTable table(nullptr, timers);
        table.registerHotkey([](std::intptr_t) {}, 121, 0, 0, interval);
        ASSERT_EQ(timers.created, 1);
        EXPECT_EQ(timers.last->period, 10) << "interval " << interval;
    }
}

TEST_F(HotkeyTableTest, ReRegistrationReplacesOnlyTheAction) {
    ASSERT_EQ(add(116), 1000001);
    keyboard.press(116);
    EXPECT_EQ(poll(), Ids{1000001});

    // Re-registered while latched: the key is still held, so the new action must not start until a new press.
    int newActionRuns = 0;
    EXPECT_EQ(table.registerHotkey([&](std::intptr_t) { ++newActionRuns; }, 116, 0, 0, 40), 1000001);
    EXPECT_EQ(table.entries().size(), 1u);
    EXPECT_EQ(table.entries()[0].latched, 1);
    EXPECT_EQ(timers.created, 1);
    EXPECT_EQ(timers.last->period, 10);
    EXPECT_EQ(poll(), Ids{});
    keyboard.release(116);
    poll();
    keyboard.press(116);
    EXPECT_EQ(poll(), Ids{});
    EXPECT_EQ(newActionRuns, 1);
}

TEST_F(HotkeyTableTest, UnregisteredEntryIsSilentUntilRegisteredAgainUnderItsId) {
    const auto kept = add(116), dropped = add(75, 3);
    EXPECT_FALSE(table.unregisterHotkey(0));
    EXPECT_FALSE(table.unregisterHotkey(1000003));
    ASSERT_TRUE(table.unregisterHotkey(dropped));

    keyboard.press(17);
    keyboard.press(18);
    keyboard.press(75);
    EXPECT_EQ(poll(), Ids{});
    EXPECT_EQ(add(118), 1000003); // the id of the silent entry is not handed out again

    // Registered again while the key is still held: the held press stays used up.
    EXPECT_EQ(add(75, 3), dropped);
    EXPECT_EQ(table.entries().size(), 3u);
    EXPECT_EQ(poll(), Ids{});
    keyboard.release(75);
    poll();
    keyboard.press(75);
    EXPECT_EQ(poll(), Ids{dropped});

    keyboard.release(17);
    keyboard.release(18);
    keyboard.release(75);
    keyboard.press(116);
    EXPECT_EQ(poll(), Ids{kept});
}

TEST_F(HotkeyTableTest, SignAndHighBitsMakeSeparateEntriesOnOneKey) {
    const std::int32_t positive = add(121), negative = add(-121), aliased = add(377);
    EXPECT_EQ(table.entries().size(), 3u);

    keyboard.press(121);
    EXPECT_EQ(poll(), (Ids{positive, aliased})); // a key that is down never starts a negative registration
    keyboard.set(121, kPressedSince);
    EXPECT_EQ(poll(), Ids{negative});
}

TEST_F(HotkeyTableTest, HeldKeyFiresOncePerPress) {
    const auto id = add(116);
    keyboard.press(116);
    EXPECT_EQ(poll(), Ids{id});
    for (int i = 0; i < 200; ++i) // two seconds of 10 ms polls
        ASSERT_EQ(poll(), Ids{});
    keyboard.release(116);
    EXPECT_EQ(poll(), Ids{});
    keyboard.press(116);
    EXPECT_EQ(poll(), Ids{id});
}

struct ModifierCase {
    const char* name;
    std::int32_t registered; // the entry's modifiers
    std::vector<int> held;   // virtual keys down with the key
    bool fires;
};

void PrintTo(const ModifierCase& c, std::ostream* os) {
    *os << c.name;
}

class ModifierMatch : public HotkeyTableTest, public ::testing::WithParamInterface<ModifierCase> {};

TEST_P(ModifierMatch, FiresOnlyOnTheExactSum) {
    const ModifierCase& c = GetParam();
    const auto id = add(116, c.registered);
    for (int key : c.held)
        keyboard.press(key);
    keyboard.press(116);
    EXPECT_EQ(poll(), c.fires ? Ids{id} : Ids{});
}

INSTANTIATE_TEST_SUITE_P(
    Hotkeys, ModifierMatch,
    ::testing::Values(ModifierCase{"None", 0, {}, true}, ModifierCase{"ShiftHeld", 0, {16}, false},
                      ModifierCase{"CtrlHeld", 0, {17}, false}, ModifierCase{"AltHeld", 0, {18}, false},
                      ModifierCase{"LeftWinHeld", 0, {91}, false}, ModifierCase{"RightWinIgnored", 0, {92}, true},
                      ModifierCase{"SideSpecificShiftIgnored", 0, {160}, true}, ModifierCase{"Alt", 1, {18}, true},
                      ModifierCase{"Ctrl", 2, {17}, true}, ModifierCase{"Shift", 4, {16}, true},
                      ModifierCase{"Win", 8, {91}, true}, ModifierCase{"RightWinIsNotWin", 8, {92}, false},
                      ModifierCase{"CtrlAltShiftWin", 15, {16, 17, 18, 91}, true},
                      ModifierCase{"MissingOne", 3, {17}, false}, ModifierCase{"OneTooMany", 2, {17, 16}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HotkeyTableTest, PressWithWrongModifiersIsUsedUp) {
    const auto plain = add(116);
    keyboard.press(16);
    keyboard.press(116);
    EXPECT_EQ(poll(), Ids{});
    keyboard.release(16); // modifiers put right while the key is still held
    EXPECT_EQ(poll(), Ids{});
    keyboard.release(116);
    poll();
    keyboard.press(116);
    EXPECT_EQ(poll(), Ids{plain});

    // The other way round: a Ctrl registration whose Ctrl comes only after the key went down.
    const auto withCtrl = add(117, 2);
    keyboard.press(117);
    EXPECT_EQ(poll(), Ids{});
    keyboard.press(17);
    EXPECT_EQ(poll(), Ids{});
    keyboard.release(117);
    poll();
    keyboard.press(117);
    EXPECT_EQ(poll(), Ids{withCtrl});
}

TEST_F(HotkeyTableTest, PressedSinceWordDrivesNegativeCodesAndResetsPositiveLatches) {
    const auto positive = add(116), negative = add(-117);
    keyboard.press(116);
    keyboard.set(117, kPressedSince);
    EXPECT_EQ(poll(), (Ids{positive, negative}));
    // Both keys were let go and quickly pressed again between two polls: the word is 1 for each.
    keyboard.set(116, kPressedSince);
    EXPECT_EQ(poll(), Ids{}); // negative latch holds, positive entry is not triggered...
    keyboard.press(116);
    EXPECT_EQ(poll(), Ids{positive}); // ...but its latch was reset, so the key that is down again fires
    keyboard.release(117);
    poll();
    keyboard.press(117); // down is not the trigger state of a negative code
    EXPECT_EQ(poll(), Ids{});
    keyboard.set(117, kPressedSince);
    EXPECT_EQ(poll(), Ids{negative});
}

TEST_F(HotkeyTableTest, OnePollFiresEveryTriggeredEntryInTableOrder) {
    const Ids ids{add(120), add(116), add(115), add(-118)};
    keyboard.press(116);
    keyboard.press(120);
    keyboard.press(115);
    keyboard.set(118, kPressedSince);
    EXPECT_EQ(poll(), ids);
}

TEST_F(HotkeyTableTest, ExtraKeyMustBeDownAndItsSignDoesNotCount) {
    const auto id = add(116, 0, -65);
    keyboard.press(116);
    EXPECT_EQ(poll(), Ids{});
    keyboard.press(65); // too late: that press of F5 is used up
    EXPECT_EQ(poll(), Ids{});
    keyboard.release(116);
    poll();
    keyboard.press(116);
    EXPECT_EQ(poll(), Ids{id});
}

TEST_F(HotkeyTableTest, ExtraKeyWithoutKeyNumberCountsAsNone) {
    const auto id = add(116, 0, 512);
    EXPECT_NE(id, 0);
    EXPECT_EQ(table.entries()[0].extraKey, 512);
    keyboard.press(116);
    EXPECT_EQ(poll(), Ids{id});
}

TEST_F(HotkeyTableTest, EveryEntryIsJudgedOnOneSnapshot) {
    add(116);
    add(117);
    add(118);
    keyboard.press(116);
    poll();
    EXPECT_EQ(keyboard.queries, 1);
}

struct QuietCase {
    const char* name;
    std::vector<std::pair<int, std::int16_t>> words; // the keyboard at the poll
    int wakeFd;                                       // the keyboard's wake source, -1 for none
    bool timerCanPause;
    bool pauses;
    bool hurries; // the period runs on, and news on the wake source brings the next poll forward
};

void PrintTo(const QuietCase& c, std::ostream* os) {
    *os << c.name;
}

class PollPause : public HotkeyTableTest, public ::testing::WithParamInterface<QuietCase> {};

TEST_P(PollPause, OnlyAQuietKeyboardWithAWakeSourceStopsThePoll) {
    const QuietCase& c = GetParam();
    add(116);
    add(-117);
    keyboard.fd = c.wakeFd;
    timers.last->canPause = c.timerCanPause;
    for (const auto& [key, word] : c.words)
        keyboard.set(key, word);
    poll();
    EXPECT_EQ(timers.last->paused(), c.pauses);
    EXPECT_EQ(timers.last->pausedOn, c.pauses ? c.wakeFd : -1);
    EXPECT_EQ(keyboard.pauses, c.pauses ? 1 : 0); // told only when the timer really stopped
    EXPECT_EQ(timers.last->hurriedOn, c.hurries ? c.wakeFd : -1);
}

INSTANTIATE_TEST_SUITE_P(
    Hotkeys, PollPause,
    ::testing::Values(QuietCase{"Quiet", {}, 7, true, true, false},
                      QuietCase{"QuietWithoutWakeSource", {}, -1, true, false, false},
                      QuietCase{"QuietTimerCannotPause", {}, 7, false, false, false},
                      QuietCase{"RegisteredKeyDown", {{116, kDown}}, 7, true, false, true},
                      QuietCase{"UnregisteredKeyDown", {{65, kDown}}, 7, true, false, true},
                      QuietCase{"UnregisteredKeyDownWithoutWakeSource", {{65, kDown}}, -1, true, false, false},
                      QuietCase{"ModifierDown", {{16, kDown}}, 7, true, false, true},
                      QuietCase{"PressedSinceOnRegisteredKey", {{117, kPressedSince}}, 7, true, false, true},
                      QuietCase{"PressedSinceOnUnregisteredKey", {{200, kPressedSince}}, 7, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HotkeyTablePause, KeyboardWithoutBackendKeepsPolling) {
    ManualTimerFactory timers;
    HotkeyTable table(nullptr, timers);
    table.registerHotkey([](std::intptr_t) {}, 116);
    timers.last->tick();
    EXPECT_FALSE(timers.last->paused());
}

class PausedPollTest : public HotkeyTableTest {
protected:
    void SetUp() override {
        keyboard.fd = 7;
        positive = add(116);
        negative = add(-117);
        poll();
        ASSERT_TRUE(timers.last->paused());
        keyboard.queries = 0;
    }
    Ids wake() {
        fired.clear();
        timers.last->wake();
        return fired;
    }
    std::int32_t positive = 0, negative = 0;
};

TEST_F(PausedPollTest, WakePollsAtOnceAndAHeldKeyFiresOnce) {
    keyboard.press(116);
    EXPECT_EQ(wake(), Ids{positive});
    EXPECT_EQ(keyboard.queries, 1);
    EXPECT_FALSE(timers.last->paused());
    for (int i = 0; i < 100; ++i) { // a held key keeps the 10 ms poll, which must not fire it again
        ASSERT_EQ(poll(), Ids{});
        ASSERT_FALSE(timers.last->paused());
    }
    keyboard.release(116);
    EXPECT_EQ(poll(), Ids{});
    EXPECT_TRUE(timers.last->paused());
    EXPECT_EQ(keyboard.pauses, 2);

    keyboard.press(116); // the next press after the next quiet spell fires again
    EXPECT_EQ(wake(), Ids{positive});
}

TEST_F(PausedPollTest, PressAndReleaseWhilePausedFireOnlyTheNegativeRegistration) {
    // The key went down and up again before the wake's poll read the keyboard: only the "pressed since" word is left.
    keyboard.set(116, kPressedSince);
    keyboard.set(117, kPressedSince);
    EXPECT_EQ(wake(), Ids{negative});
    EXPECT_FALSE(timers.last->paused()); // the word was not quiet: one more poll before stopping
    keyboard.release(116);
    keyboard.release(117);
    EXPECT_EQ(poll(), Ids{});
    EXPECT_TRUE(timers.last->paused());
    keyboard.set(117, kPressedSince);
    EXPECT_EQ(wake(), Ids{negative});
}

TEST_F(PausedPollTest, WakeWithNothingNewPausesAgain) {
    EXPECT_EQ(wake(), Ids{});
    EXPECT_EQ(keyboard.queries, 1);
    EXPECT_TRUE(timers.last->paused());
}

TEST(HotkeyTableThreads, DetachedThreadReceivesTheId) {
    ScriptedKeyboard keyboard;
    ManualTimerFactory timers;
    HotkeyTable table(&keyboard, timers); // the default launcher: a detached std::thread per firing
    std::promise<std::pair<std::intptr_t, std::thread::id>> started;
    table.registerHotkey([](std::intptr_t) {}, 121);
    const auto id = table.registerHotkey(
        [&](std::intptr_t id) {
            started.set_value({id, std::this_thread::get_id()});
        },
        116);

    auto result = started.get_future();
    keyboard.press(116);
    timers.last->tick();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const auto [receivedId, thread] = result.get();
    EXPECT_EQ(receivedId, id);
    EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(HotkeyTableQt, FirstRegistrationStartsAPreciseWindowlessPoll) {
    int argc = 1;
    char name[] = "hotkeys_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    ScriptedKeyboard keyboard;
    QtPollTimerFactory timers;
    HotkeyTable table(&keyboard, timers);
    table.registerHotkey([](std::intptr_t) {}, 116, 0, 0, 20);

    QElapsedTimer clock;
    clock.start();
    while (keyboard.queries < 10 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_GE(keyboard.queries, 10);
    EXPECT_GE(clock.elapsed(), 9 * 20 - 5); // ten polls cannot come sooner than nine periods
}

// A keyboard whose wake source is a pipe: a byte written is news, and a query reads the pipe dry.
class PipeKeyboard final : public KeyboardState {
public:
    PipeKeyboard() {
        if (pipe(m_fds) != 0)
            m_fds[0] = m_fds[1] = -1;
    }
    ~PipeKeyboard() override {
        ::close(m_fds[0]);
        ::close(m_fds[1]);
    }
    void readSnapshot(KeyStateSnapshot& snapshot) override {
        ++queries;
        char buffer[16];
        pollfd pfd{m_fds[0], POLLIN, 0};
        while (::poll(&pfd, 1, 0) == 1 && ::read(m_fds[0], buffer, sizeof buffer) > 0) {
        }
        snapshot = state;
    }
    int wakeFd() override { return m_fds[0]; }
    void news() { ASSERT_EQ(::write(m_fds[1], "k", 1), 1); }
    bool valid() const { return m_fds[0] >= 0; }

    KeyStateSnapshot state;
    int queries = 0;

private:
    int m_fds[2];
};

TEST(HotkeyTableQt, QuietKeyboardStopsTheTimerAndNewsResumesItAtOnce) {
    int argc = 1;
    char name[] = "hotkeys_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const auto runFor = [](int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    };

    PipeKeyboard keyboard;
    ASSERT_TRUE(keyboard.valid());
    RecordingQtTimers timers;
    std::atomic<int> fired{0};
    HotkeyTable table(&keyboard, timers);
    table.registerHotkey([&](std::intptr_t) { ++fired; }, 116);
    runFor(100);
    ASSERT_TRUE(timers.last->paused());
    EXPECT_FALSE(timers.last->timer().isActive());
    const int queriesBefore = keyboard.queries;
    runFor(100);
    EXPECT_EQ(keyboard.queries, queriesBefore); // ten periods without a single poll

    keyboard.state.setWord(116, kDown);
    keyboard.news();
    QElapsedTimer clock;
    clock.start();
    while (keyboard.queries == queriesBefore && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    EXPECT_EQ(keyboard.queries, queriesBefore + 1);
    EXPECT_FALSE(timers.last->paused());
    EXPECT_TRUE(timers.last->timer().isActive());
    runFor(100); // the key is held: the 10 ms poll is back
    EXPECT_GE(keyboard.queries, queriesBefore + 5);

    keyboard.state.setWord(116, 0);
    runFor(50);
    EXPECT_TRUE(timers.last->paused());
    clock.start();
    while (fired.load() < 1 && clock.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(fired.load(), 1);
}

TEST(ShortcutBindingsTest, SevenKeysInOrderEachRunningItsClickRoutine) {
    ScriptedKeyboard keyboard;
    ManualTimerFactory timers;
    SynchronousLauncher launcher;
    HotkeyTable table(&keyboard, timers, &launcher);
    std::vector<std::string> calls;
    registerShortcutBindings(table, {[&] { calls.push_back("toggle"); },
                                     [&](int clip) { calls.push_back("play" + std::to_string(clip)); },
                                     [&] { calls.push_back("stop"); }});

    ASSERT_EQ(table.entries().size(), 7u);
    ASSERT_EQ(timers.created, 1);
    EXPECT_EQ(timers.last->period, 10);
    const std::int32_t keys[] = {121, 116, 117, 118, 119, 120, 115};
    const char* expected[] = {"toggle", "play1", "play2", "play3", "play4", "play5", "stop"};
    for (int row = 0; row < 7; ++row) {
        const HotkeyEntry& entry = table.entries()[row];
        EXPECT_EQ(entry.id, 1000001 + row);
        EXPECT_EQ(entry.keyCode, keys[row]);
        EXPECT_EQ(entry.modifiers, 0);
        EXPECT_EQ(entry.extraKey, 0);

        calls.clear();
        keyboard.press(keys[row]);
        timers.last->tick();
        keyboard.release(keys[row]);
        timers.last->tick();
        EXPECT_EQ(calls, std::vector<std::string>{expected[row]}) << "row " << row + 1;
    }

    // Shift+F5 and Alt+F4 start nothing.
    calls.clear();
    keyboard.press(16);
    keyboard.press(116);
    timers.last->tick();
    keyboard.release(16);
    keyboard.release(116);
    keyboard.press(18);
    keyboard.press(115);
    timers.last->tick();
    EXPECT_TRUE(calls.empty());
}

} // namespace

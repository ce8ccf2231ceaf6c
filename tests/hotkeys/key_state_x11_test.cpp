// SPDX-License-Identifier: MIT
// The X11 keyboard backend against a real X server, with key presses injected through XTest from a connection of
// its own, the way a user's keyboard reaches the server.
#include "key_state_x11.h"
#include "keyboard_backend.h"
#include "poll_timer_qt.h"
#include "recording_qt_timers.h"

#include <QCoreApplication>
#include <QElapsedTimer>

// GoogleTest and Qt first: Xlib defines None and Bool as macros, which both use as names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace hotkeys;
using namespace std::chrono_literals;

namespace {

bool servicesOptional() {
    const char* value = std::getenv("QL_NO_SERVICES");
    return value && std::string(value) == "1";
}

class X11Fixture : public ::testing::Test {
protected:
    void start(std::chrono::milliseconds resyncInterval) {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) {
            if (servicesOptional())
                GTEST_SKIP() << "no X server (QL_NO_SERVICES=1)";
            FAIL() << "DISPLAY is not set: run through ./test.sh, which starts Xvfb, or set QL_NO_SERVICES=1";
        }
        m_injector = XOpenDisplay(nullptr);
        ASSERT_NE(m_injector, nullptr) << "cannot open X display " << display;
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(m_injector, &event, &error, &major, &minor)) << "the X server lacks XTEST";
        std::string whyNot;
        m_state = KeyStateX11::open({nullptr, resyncInterval}, whyNot);
        ASSERT_NE(m_state, nullptr) << whyNot;
        query(); // starts every test from a clean "pressed since" slate
    }

    void TearDown() override {
        if (m_injector) {
            for (KeyCode keycode : m_held)
                XTestFakeKeyEvent(m_injector, keycode, False, CurrentTime);
            XSync(m_injector, False);
            XCloseDisplay(m_injector);
        }
    }

    KeyCode keycode(KeySym keysym) {
        const KeyCode code = XKeysymToKeycode(m_injector, keysym);
        EXPECT_NE(code, 0) << "no key for " << XKeysymToString(keysym);
        return code;
    }
    void press(KeySym keysym) {
        m_held.insert(keycode(keysym));
        XTestFakeKeyEvent(m_injector, keycode(keysym), True, CurrentTime);
    }
    void release(KeySym keysym) {
        m_held.erase(keycode(keysym));
        XTestFakeKeyEvent(m_injector, keycode(keysym), False, CurrentTime);
    }
    // Makes the server process the injected events. Their raw events reach the backend's connection a moment
    // later, later still on a loaded machine, so a test queries until it sees the change it waits for.
    void settle() {
        XSync(m_injector, False);
        std::this_thread::sleep_for(20ms);
    }
    KeyStateSnapshot query() {
        KeyStateSnapshot snapshot;
        m_state->readSnapshot(snapshot);
        return snapshot;
    }
    template <typename Predicate> KeyStateSnapshot queryUntil(Predicate done) {
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        KeyStateSnapshot snapshot = query();
        while (!done(snapshot) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
            snapshot = query();
        }
        return snapshot;
    }
    KeyStateSnapshot queryUntilChanged(int virtualKey, std::int16_t from) {
        return queryUntil([=](const KeyStateSnapshot& s) { return s.word(virtualKey) != from; });
    }

    Display* m_injector = nullptr;
    std::unique_ptr<KeyStateX11> m_state;
    std::set<KeyCode> m_held;
};

// Parameter: how often the backend re-reads the server's keymap. Zero re-reads it on every query; an hour leaves
// the raw events alone to carry the state, which is what an idle poll does between re-reads.
class KeyStateX11Test : public X11Fixture, public ::testing::WithParamInterface<std::chrono::milliseconds> {
protected:
    void SetUp() override { start(GetParam()); }
};

TEST_P(KeyStateX11Test, HeldKeyIsDownUntilReleased) {
    press(XK_F5);
    settle();
    EXPECT_LT(queryUntilChanged(116, 0).word(116), 0);
    std::this_thread::sleep_for(20ms);
    const KeyStateSnapshot held = query();
    EXPECT_LT(held.word(116), 0);
    EXPECT_EQ(held.word(117), 0);
    release(XK_F5);
    settle();
    EXPECT_EQ(queryUntil([](const KeyStateSnapshot& s) { return s.word(116) >= 0; }).word(116), 0);
}

TEST_P(KeyStateX11Test, PressesBetweenTwoQueriesLeaveOneBit) {
    for (int presses : {1, 2, 3}) {
        for (int i = 0; i < presses; ++i) {
            press(XK_F6);
            release(XK_F6);
        }
        settle();
        EXPECT_EQ(queryUntilChanged(117, 0).word(117), 1) << presses << " presses";
        EXPECT_EQ(query().word(117), 0) << presses << " presses, second query";
    }
}

TEST_P(KeyStateX11Test, KeyPressedAndStillDownCarriesBothBits) {
    press(XK_F7);
    settle();
    EXPECT_EQ(static_cast<std::uint16_t>(queryUntilChanged(118, 0).word(118)), 0x8001);
    EXPECT_EQ(static_cast<std::uint16_t>(query().word(118)), 0x8000);
}

INSTANTIATE_TEST_SUITE_P(Hotkeys, KeyStateX11Test, ::testing::Values(0ms, 500ms, 3600000ms),
                         [](const auto& info) { return "resync" + std::to_string(info.param.count()) + "ms"; });

struct MappingCase {
    const char* name;
    KeySym keysym;
    std::vector<int> down;    // virtual keys that must read as down
    std::vector<int> notDown; // and near neighbours that must not
};

void PrintTo(const MappingCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyStateX11Mapping : public X11Fixture, public ::testing::WithParamInterface<MappingCase> {
protected:
    void SetUp() override { start(500ms); }
};

TEST_P(KeyStateX11Mapping, KeyReadsAsItsVirtualKeys) {
    const MappingCase& c = GetParam();
    press(c.keysym);
    settle();
    const KeyStateSnapshot snapshot = queryUntil([&c](const KeyStateSnapshot& s) {
        return std::all_of(c.down.begin(), c.down.end(), [&s](int virtualKey) { return s.word(virtualKey) < 0; });
    });
    for (int virtualKey : c.down)
        EXPECT_LT(snapshot.word(virtualKey), 0) << "virtual key " << virtualKey;
    for (int virtualKey : c.notDown)
        EXPECT_GE(snapshot.word(virtualKey), 0) << "virtual key " << virtualKey;
    int downCount = 0;
    for (int virtualKey = 1; virtualKey <= 255; ++virtualKey)
        downCount += snapshot.word(virtualKey) < 0;
    EXPECT_EQ(downCount, static_cast<int>(c.down.size()));
    release(c.keysym);
}

INSTANTIATE_TEST_SUITE_P(
    Hotkeys, KeyStateX11Mapping,
    ::testing::Values(
        MappingCase{"F4", XK_F4, {115}, {}}, MappingCase{"F5", XK_F5, {116}, {117}},
        MappingCase{"F10", XK_F10, {121}, {}}, MappingCase{"F12", XK_F12, {123}, {}},
        MappingCase{"ShiftLeft", XK_Shift_L, {16, 160}, {161}}, MappingCase{"ShiftRight", XK_Shift_R, {16, 161}, {160}},
        MappingCase{"CtrlLeft", XK_Control_L, {17, 162}, {163}},
        MappingCase{"CtrlRight", XK_Control_R, {17, 163}, {162}}, MappingCase{"AltLeft", XK_Alt_L, {18, 164}, {165}},
        MappingCase{"AltRight", XK_Alt_R, {18, 165}, {164}}, MappingCase{"WinLeft", XK_Super_L, {91}, {92}},
        MappingCase{"WinRight", XK_Super_R, {92}, {91}}, MappingCase{"LetterA", XK_a, {'A'}, {}},
        MappingCase{"Digit7", XK_7, {'7'}, {0x67}}, MappingCase{"Numpad7", XK_KP_7, {0x67}, {'7', 0x24}},
        MappingCase{"NumpadEnter", XK_KP_Enter, {0x0D}, {}}, MappingCase{"Comma", XK_comma, {0xBC}, {}},
        MappingCase{"IsoLessKey", XK_less, {0xE2}, {0xBC}}, MappingCase{"PageDown", XK_Next, {0x22}, {}},
        MappingCase{"Delete", XK_Delete, {0x2E}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

class KeyStateX11Observer : public X11Fixture {
protected:
    void SetUp() override { start(500ms); }
};

// An observer must not take the key away from the program that has the focus.
TEST_F(KeyStateX11Observer, FocusedWindowStillGetsTheKey) {
    const Window window = XCreateSimpleWindow(m_injector, DefaultRootWindow(m_injector), 0, 0, 50, 50, 0, 0, 0);
    XSelectInput(m_injector, window, KeyPressMask | StructureNotifyMask);
    XMapWindow(m_injector, window);
    XEvent event;
    XWindowEvent(m_injector, window, StructureNotifyMask, &event);
    while (event.type != MapNotify)
        XWindowEvent(m_injector, window, StructureNotifyMask, &event);
    XSetInputFocus(m_injector, window, RevertToPointerRoot, CurrentTime);
    XSync(m_injector, False);

    press(XK_F5);
    release(XK_F5);
    settle();
    EXPECT_EQ(queryUntilChanged(116, 0).word(116), 1);
    bool received = false;
    while (XCheckWindowEvent(m_injector, window, KeyPressMask, &event))
        received = received || event.xkey.keycode == keycode(XK_F5);
    EXPECT_TRUE(received);
    XDestroyWindow(m_injector, window);
    XSync(m_injector, False);
}

// Counts the queries and hands everything else on, so a test sees whether the poll ran.
class CountingKeyboard final : public KeyboardState {
public:
    explicit CountingKeyboard(KeyboardState& inner) : m_inner(inner) {}
    void readSnapshot(KeyStateSnapshot& snapshot) override {
        ++queries;
        m_inner.readSnapshot(snapshot);
    }
    int wakeFd() override { return m_inner.wakeFd(); }
    void pollPaused() override { m_inner.pollPaused(); }
    int queries = 0;

private:
    KeyboardState& m_inner;
};

// The Qt event loop the poll's timers run on, run until a condition holds or the time is up.
class EventLoop {
public:
    EventLoop() : m_app(m_argc, m_argv) {}
    template <class Done> void runUntil(Done done, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }

private:
    int m_argc = 1;
    char m_name[14] = "hotkeys_tests";
    char* m_argv[2] = {m_name, nullptr};
    QCoreApplication m_app;
};

// The whole path of the program: the poll stops on a quiet keyboard, and a real key press wakes it and fires.
TEST_F(KeyStateX11Observer, KeyPressAfterAQuietSpellWakesThePollAndFires) {
    EventLoop loop;

    CountingKeyboard keyboard(*m_state);
    RecordingQtTimers timers;
    std::atomic<std::intptr_t> firedId{0};
    std::atomic<int> firings{0};
    HotkeyTable table(&keyboard, timers);
    const auto id = table.registerHotkey(
        [&](std::intptr_t id) {
            firedId = id;
            ++firings;
        },
        119);
    loop.runUntil([&] { return timers.last->paused(); }, 3000);
    ASSERT_TRUE(timers.last->paused()) << "the poll never stopped on a quiet keyboard";
    const int queriesWhenPaused = keyboard.queries;
    loop.runUntil([] { return false; }, 300); // a quiet spell: thirty periods
    EXPECT_LE(keyboard.queries - queriesWhenPaused, 3) << "the poll kept waking on a quiet keyboard";

    press(XK_F8);
    XSync(m_injector, False);
    loop.runUntil([&] { return firings.load() > 0; }, 3000);
    EXPECT_EQ(firedId.load(), id);
    release(XK_F8);
    XSync(m_injector, False);
    loop.runUntil([&] { return timers.last->paused(); }, 3000);
    EXPECT_TRUE(timers.last->paused()) << "the poll did not stop again once the key was let go";
    EXPECT_EQ(firings.load(), 1);
}

// While another key is held the poll runs on its period; a press of a registered key still wakes it at once. The
// period here is far longer than the wait, so only the wake can have fired it.
TEST_F(KeyStateX11Observer, KeyPressWhileAnotherKeyIsHeldPollsAtOnce) {
    EventLoop loop;

    CountingKeyboard keyboard(*m_state);
    RecordingQtTimers timers;
    std::atomic<int> firings{0};
    HotkeyTable table(&keyboard, timers);
    constexpr int kLongPeriodMs = 60000;
    table.registerHotkey([&](std::intptr_t) { ++firings; }, 119, 0, 0, kLongPeriodMs);
    table.onPollTimer(); // the first tick, now: the keyboard is quiet and the poll stops
    ASSERT_TRUE(timers.last->paused());
    const int queriesWhenPaused = keyboard.queries;

    press(XK_w); // the wake's poll finds a key down: the period runs from here on
    XSync(m_injector, False);
    loop.runUntil([&] { return keyboard.queries > queriesWhenPaused; }, 3000);
    ASSERT_FALSE(timers.last->paused());
    ASSERT_TRUE(timers.last->timer().isActive());
    const int queriesBefore = keyboard.queries;

    press(XK_F8);
    XSync(m_injector, False);
    loop.runUntil([&] { return firings.load() > 0; }, 3000);
    EXPECT_EQ(firings.load(), 1) << "the press waited for the next tick of the period";
    EXPECT_GT(keyboard.queries, queriesBefore);
    release(XK_F8);
    release(XK_w);
    XSync(m_injector, False);
    loop.runUntil([&] { return timers.last->paused(); }, 3000);
    EXPECT_TRUE(timers.last->paused()) << "the poll did not stop again once both keys were let go";
    EXPECT_EQ(firings.load(), 1);
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(KeyboardBackendMissing, NoServerMeansNoHotkeysAndOneLineSayingWhy) {
    struct Case {
        const char* display;
        const char* why;
    };
    for (const Case& c : {Case{nullptr, "DISPLAY is not set"}, Case{"", "DISPLAY is not set"},
                          Case{":4711", "cannot open X display \":4711\""}}) {
        ScopedEnv env("DISPLAY", c.display);
        ::testing::internal::CaptureStderr();
        const auto state = createKeyboardState();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(state, nullptr);
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    }
}

} // namespace

// SPDX-License-Identifier: MIT
// What the idle hotkey poll costs: the seven shortcut bindings on the X11 backend and the Qt timer on a private Xvfb,
// measured as a share of one core for this process and for the X server, against a window with no poller at all.
// The shipped path stops the timer on a quiet keyboard and waits on the X connection instead; for comparison the
// same is measured for the plain 10 ms poll that never stops, and for one that asks for the keymap on every tick.
//
//   hotkeys_idle [--seconds N]     (N per window, default 60)
#include "hotkey_table.h"
#include "key_state_x11.h"
#include "poll_timer_qt.h"
#include "shortcut_bindings.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace hotkeys;

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double wallSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// CPU time of another process: nanoseconds from schedstat where the kernel offers it, clock ticks otherwise.
double otherProcessCpuSeconds(pid_t pid)
{
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long runNs = 0;
    if (schedstat >> runNs)
        return static_cast<double>(runNs) * 1e-9;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    // Fields after the command name: state is field 3; utime and stime are fields 14 and 15.
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct PrivateXvfb {
    pid_t pid = 0;
    std::string display;

    bool start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb",       "-displayfd", fd.c_str(), "-screen", "0",
                              "640x480x24", "-nolisten",  "tcp",      nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (rc != 0) {
            ::close(fds[0]);
            std::fprintf(stderr, "cannot start Xvfb: %s\n", std::strerror(rc));
            return false;
        }
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty()) {
            std::fprintf(stderr, "Xvfb did not report its display\n");
            return false;
        }
        display = ":" + number;
        return true;
    }

    ~PrivateXvfb()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Counts the polls that reached the keyboard, so the report shows the rate the timer really achieved. Without
// mayPause it hides the keyboard's wake source, which keeps the poll at its period as a keyboard without one would.
class CountingKeyboard final : public KeyboardState {
public:
    CountingKeyboard(KeyboardState& inner, bool mayPause) : m_inner(inner), m_mayPause(mayPause) {}
    void readSnapshot(KeyStateSnapshot& snapshot) override
    {
        ++polls;
        m_inner.readSnapshot(snapshot);
    }
    int wakeFd() override { return m_mayPause ? m_inner.wakeFd() : -1; }
    void pollPaused() override { m_inner.pollPaused(); }
    long polls = 0;

private:
    KeyboardState& m_inner;
    bool m_mayPause;
};

struct Window {
    const char* name;
    long polls = -1;
    double wall = 0, processCpu = 0, serverCpu = 0;
};

// A keyboard that is never read: the poll timer and the table alone, to show what the timer's wake-ups cost.
class NoKeyboard final : public KeyboardState {
public:
    void readSnapshot(KeyStateSnapshot&) override {}
};

// Runs the event loop for the window's length, with the bindings polled on the given keyboard (or no poller).
Window measure(const char* name, KeyboardState* keyboard, pid_t server, int seconds, bool mayPause = false)
{
    Window window{name};
    std::optional<CountingKeyboard> counting;
    QtPollTimerFactory timers;
    std::optional<HotkeyTable> table;
    std::atomic<int> fired{0};
    if (keyboard) {
        counting.emplace(*keyboard, mayPause);
        table.emplace(&*counting, timers);
        registerShortcutBindings(table.value(), {[&] { ++fired; }, [&](int) { ++fired; }, [&] { ++fired; }});
    }
    const double wall0 = wallSeconds(), cpu0 = processCpuSeconds(), server0 = otherProcessCpuSeconds(server);
    QTimer::singleShot(seconds * 1000, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    window.wall = wallSeconds() - wall0;
    window.processCpu = processCpuSeconds() - cpu0;
    window.serverCpu = otherProcessCpuSeconds(server) - server0;
    if (counting)
        window.polls = counting->polls;
    if (fired)
        std::fprintf(stderr, "%s: %d shortcuts fired on an idle keyboard\n", name, fired.load());
    return window;
}

// The least any 10 ms poller can cost on this machine: a bare sleep loop, no event loop, no work.
Window measureSleepLoop(pid_t server, int seconds)
{
    Window window{"bare 10 ms sleep loop (floor)"};
    window.polls = 0;
    const double wall0 = wallSeconds(), cpu0 = processCpuSeconds(), server0 = otherProcessCpuSeconds(server);
    while (wallSeconds() - wall0 < seconds) {
        const timespec period{0, kDefaultPollIntervalMs * 1000000L};
        nanosleep(&period, nullptr);
        ++window.polls;
    }
    window.wall = wallSeconds() - wall0;
    window.processCpu = processCpuSeconds() - cpu0;
    window.serverCpu = otherProcessCpuSeconds(server) - server0;
    return window;
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 60;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--seconds N]\n", argv[0]);
            return 2;
        }
    }
    if (seconds <= 0) {
        std::fprintf(stderr, "--seconds must be positive\n");
        return 2;
    }

    PrivateXvfb xvfb;
    if (!xvfb.start())
        return 1;
    QCoreApplication app(argc, argv);

    std::string whyNot;
    auto events = KeyStateX11::open({xvfb.display.c_str(), std::chrono::milliseconds(500)}, whyNot);
    auto keymapEveryPoll = KeyStateX11::open({xvfb.display.c_str(), std::chrono::milliseconds(0)}, whyNot);
    if (!events || !keymapEveryPoll) {
        std::fprintf(stderr, "X11 keyboard unavailable: %s\n", whyNot.c_str());
        return 1;
    }

    std::printf("Xvfb %s (pid %d), %d s per window, poll period %d ms\n", xvfb.display.c_str(), xvfb.pid, seconds,
                kDefaultPollIntervalMs);
    std::fflush(stdout);
    NoKeyboard noKeyboard;
    const Window idle = measure("idle, no poller", nullptr, xvfb.pid, seconds);
    const Window floor = measureSleepLoop(xvfb.pid, seconds);
    const Window timerOnly = measure("10 ms timer + table, no keyboard", &noKeyboard, xvfb.pid, seconds);
    const Window raw = measure("raw events, 10 ms poll never stops", events.get(), xvfb.pid, seconds);
    const Window keymap = measure("XQueryKeymap every poll", keymapEveryPoll.get(), xvfb.pid, seconds);
    const Window shipped = measure("shipped: stops while quiet", events.get(), xvfb.pid, seconds, true);

    const auto pct = [](double cpu, double wall) { return 100.0 * cpu / wall; };
    std::printf("%-34s %8s %8s %12s %12s %12s\n", "window", "polls", "polls/s", "process %", "Xvfb %", "extra total %");
    for (const Window& w : {idle, floor, timerOnly, raw, keymap, shipped}) {
        const double extra = pct(w.processCpu, w.wall) - pct(idle.processCpu, idle.wall) + pct(w.serverCpu, w.wall) -
                             pct(idle.serverCpu, idle.wall);
        std::printf("%-34s %8ld %8.1f %12.4f %12.4f %12.4f\n", w.name, w.polls < 0 ? 0 : w.polls,
                    w.polls < 0 ? 0.0 : static_cast<double>(w.polls) / w.wall, pct(w.processCpu, w.wall),
                    pct(w.serverCpu, w.wall), extra);
    }
    std::printf("keyboard reading alone (never-stopping poll minus timer-only window): process %.4f %%, Xvfb %.4f %%\n",
                pct(raw.processCpu, raw.wall) - pct(timerOnly.processCpu, timerOnly.wall),
                pct(raw.serverCpu, raw.wall) - pct(timerOnly.serverCpu, timerOnly.wall));
    const double shippedExtra = pct(shipped.processCpu, shipped.wall) - pct(idle.processCpu, idle.wall) +
                                pct(shipped.serverCpu, shipped.wall) - pct(idle.serverCpu, idle.wall);
    std::printf("target: idle shortcuts under 0.3 %% of a core (process + Xvfb extra): %.4f %% -> %s\n", shippedExtra,
                shippedExtra < 0.3 ? "met" : "MISSED");
    return shippedExtra < 0.3 ? 0 : 1;
}

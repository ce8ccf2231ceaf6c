// SPDX-License-Identifier: MIT
// From exec to the window on the screen, for the program and for a bare Qt window that paints the same first-view text
// in the same faces (same_text_window.cpp), started the same way on the same display, taking turns. Two moments per
// start, both seen from outside through the X server:
//   mapped  the window of the program's size is mapped (MapNotify on the root window)
//   drawn   the first drawing into that window after it was mapped (DAMAGE), i.e. the first paint a user can see
// The program runs from a folder of its own (its library file and settings land there); one start of each comes first
// and is not counted, so both are measured with warm file caches. When the Windows program has been built
// (tools/build-windows.sh), it takes its turn too, started with `wine` the same way (a Wine prefix ready and its
// wineserver running, see tools/wine-env.sh): Wine's own start-up is part of that figure, so it is not one for Windows.
//
//   startup_time [--runs N] [--program PATH] [--bare PATH] [--windows-program PATH.exe]
//   (needs DISPLAY; the program also wants its sound server)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include "window_description.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kWidth = 396, kHeight = 488; // both windows' client size

int64_t nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

pid_t windowPid(Display* display, Window window)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    pid_t pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &value) == Success &&
        value && items == 1)
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(value));
    if (value)
        XFree(value);
    return pid;
}

// Wine starts a program through start.exe, a process other than the one spawned here: its window is known by its title.
bool hasProgramTitle(Display* display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    const bool read = XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 256, False,
                                         XInternAtom(display, "UTF8_STRING", False), &type, &format, &items, &after,
                                         &value) == Success;
    const bool same = read && value && std::string(reinterpret_cast<char*>(value), items) == app::kWindowTitle;
    if (value)
        XFree(value);
    return same;
}

// As a user closes it: the window manager's close message, which a Windows program gets as its close command.
void closeWindow(Display* display, Window window)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &e);
    XFlush(display);
}

// Windows come and go while they are watched, and Wine also makes input-only ones, which have no contents to damage.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

struct Start {
    double mappedMs = -1, drawnMs = -1;
};

void endChild(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 150 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}

Start startOnce(Display* display, int damageEvent, const std::vector<std::string>& command, bool underWine)
{
    Start result;
    std::vector<std::pair<Window, Damage>> watched;
    Window mapped = None;
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    XSync(display, False);
    while (XPending(display)) { // nothing left over from the previous start
        XEvent e;
        XNextEvent(display, &e);
    }
    pid_t pid = -1;
    const int64_t t0 = nowNs();
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return result;
    const int64_t deadline = t0 + 10'000'000'000;
    while (result.drawnMs < 0 && nowNs() < deadline) {
        if (!XPending(display)) {
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            poll(&fd, 1, 50);
            continue;
        }
        XEvent e;
        XNextEvent(display, &e);
        const int64_t at = nowNs();
        if (e.type == CreateNotify && e.xcreatewindow.parent == DefaultRootWindow(display)) {
            // Watched from its creation, before anything can be drawn into it.
            watched.emplace_back(e.xcreatewindow.window,
                                 XDamageCreate(display, e.xcreatewindow.window, XDamageReportNonEmpty));
        } else if (e.type == MapNotify && mapped == None && e.xmap.event == DefaultRootWindow(display)) {
            XWindowAttributes a{};
            const bool ours = underWine ? hasProgramTitle(display, e.xmap.window)
                                        : XGetWindowAttributes(display, e.xmap.window, &a) && a.width == kWidth &&
                                              a.height == kHeight && windowPid(display, e.xmap.window) == pid;
            if (ours) {
                mapped = e.xmap.window;
                result.mappedMs = static_cast<double>(at - t0) / 1e6;
            }
        } else if (e.type == damageEvent + XDamageNotify) {
            const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
            XDamageSubtract(display, d.damage, None, None);
            if (mapped != None && d.drawable == mapped)
                result.drawnMs = static_cast<double>(at - t0) / 1e6;
        }
    }
    for (const auto& [window, damage] : watched) {
        (void)window;
        XDamageDestroy(display, damage);
    }
    XSync(display, False);
    if (underWine && mapped != None) {
        closeWindow(display, mapped);
        int status = 0;
        for (int i = 0; i < 250 && waitpid(pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    endChild(pid);
    return result;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double highest(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

} // namespace

int main(int argc, char** argv)
{
    int runs = 20;
    std::string program = QL_PROGRAM, bare = QL_BARE_WINDOW, windowsProgram = QL_WINDOWS_PROGRAM;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--program"))
            program = argv[i + 1];
        else if (!std::strcmp(argv[i], "--bare"))
            bare = argv[i + 1];
        else if (!std::strcmp(argv[i], "--windows-program"))
            windowsProgram = argv[i + 1];
    }
    Display* display = XOpenDisplay(nullptr);
    int damageEvent = 0, damageError = 0;
    if (!display || !XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "startup_time: needs an X display with DAMAGE\n");
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSetErrorHandler(ignoreXError);

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qlsfx-startup-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string copy = (folder / "qinglan-sfx").string();
    std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing);

    struct Series {
        Series(const char* seriesName, std::vector<std::string> seriesCommand, bool wine = false)
            : name(seriesName), command(std::move(seriesCommand)), underWine(wine)
        {
        }
        const char* name;
        std::vector<std::string> command;
        bool underWine = false;
        std::vector<double> mapped, drawn;
        int failed = 0;
    };
    std::vector<Series> series = {{"qinglan-sfx", {copy}}, {"bare Qt window, same text", {bare}}};
    if (std::filesystem::exists(windowsProgram)) {
        std::filesystem::create_directories(folder / "windows");
        const std::string windowsCopy = (folder / "windows" / "qinglan-sfx.exe").string();
        std::filesystem::copy_file(windowsProgram, windowsCopy, std::filesystem::copy_options::overwrite_existing);
        series.emplace_back("qinglan-sfx.exe under Wine", std::vector<std::string>{"wine", windowsCopy}, true);
    }
    for (int run = -1; run < runs; ++run) {
        for (Series& s : series) {
            const Start start = startOnce(display, damageEvent, s.command, s.underWine);
            if (run < 0)
                continue; // the warm-up start
            if (start.drawnMs < 0) {
                ++s.failed;
                continue;
            }
            s.mapped.push_back(start.mappedMs);
            s.drawn.push_back(start.drawnMs);
        }
    }
    std::filesystem::remove_all(folder);

    std::printf("exec -> window mapped / first drawn, median (max) over %d starts each, taking turns\n", runs);
    for (const Series& s : series) {
        std::printf("  %-28s mapped %7.1f ms (%6.1f)   drawn %7.1f ms (%6.1f)", s.name, median(s.mapped),
                    highest(s.mapped), median(s.drawn), highest(s.drawn));
        if (s.failed)
            std::printf("   %d starts without a window", s.failed);
        std::printf("\n");
    }
    const double bareDrawn = median(series[1].drawn), bareMapped = median(series[1].mapped);
    if (bareDrawn > 0 && bareMapped > 0)
        std::printf("  ratio                        mapped %7.2f          drawn %7.2f   (goal 1.10)\n",
                    median(series[0].mapped) / bareMapped, median(series[0].drawn) / bareDrawn);
    return 0;
}

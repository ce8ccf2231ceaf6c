// SPDX-License-Identifier: MIT
// Time from the exec of a command that asks the board to play button 1 to the first non-zero sample handed to the
// audio device: the program's own command line (`qinglan-sfx --play 1`) beside `gdbus call` of the same method, in
// the same run, alternating, each started at a random point of the device cycle. The board side is the bus object
// the program publishes, on its own thread's event loop, with the player and the audio library linked in; it runs
// here on a session bus of its own.
//
//   remote_latency [--runs N] [--device N] [--program PATH]   (needs a sound server, e.g. tools/test-services.sh)
#include "../common/linked_audio.h"
#include "../common/timing.h"
#include "board_service.h"
#include "clip_catalogue.h"
#include "player.h"
#include "qlaudio.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Children are spawned with this environment, so they see the DBUS_SESSION_BUS_ADDRESS that main
// sets after the private bus starts.
extern char** environ;

namespace {

using bench::LinkedAudio;
using bench::nowNs;
using bench::percentile;

// A session bus of the benchmark's own, so a board that runs elsewhere neither answers nor is disturbed.
pid_t startBus(std::string& address)
{
    // dbus-daemon writes its bus address to the write end of this pipe; the daemon is given that
    // descriptor's number.
    int out[2];
    if (pipe(out) != 0)
        return -1;
    const std::string fd = std::to_string(out[1]);
    const std::string printAddress = "--print-address=" + fd;
    char* const argv[] = {const_cast<char*>("dbus-daemon"),        const_cast<char*>("--session"),
                          const_cast<char*>("--nofork"),           const_cast<char*>("--nopidfile"),
                          const_cast<char*>(printAddress.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The daemon only needs the write end, so its copy of the read end is closed.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // The daemon's stderr goes to /dev/null.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "dbus-daemon", &actions, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its own write end so that read returns 0 instead of blocking if the daemon
    // exits without printing.
    close(out[1]);
    char buffer[512] = {};
    // A single read blocks until the daemon prints its address line and takes whatever that read
    // returns, at most 511 bytes.
    const ssize_t n = read(out[0], buffer, sizeof buffer - 1);
    close(out[0]);
    // A failed read (n is -1) leaves the address empty, which makes the function return -1.
    address.assign(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!address.empty() && (address.back() == '\n' || address.back() == '\r'))
        address.pop_back();
    return address.empty() ? -1 : pid;
}

// One command being measured: its argv and the results gathered over all runs.
struct Command {
    const char* label;
    std::vector<std::string> argv;
    std::vector<double> latenciesMs;
    std::vector<double> cpuMs; // CPU time of the command's process: what it costs apart from waiting for a core
    // missed counts runs with no first sound within 2 s; failed counts spawn failures and abnormal
    // or non-zero exits. One run can add to both.
    int missed = 0;
    int failed = 0;
};

} // namespace

int main(int argc, char** argv)
{
    int runs = 100;
    int device = -1;
    std::string program = QL_PROGRAM;
    // Options are read in pairs. An unknown flag is skipped along with its value, and a flag left
    // at the end without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--device"))
            device = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--program"))
            program = argv[i + 1];
    }

    std::string address;
    const pid_t bus = startBus(address);
    if (bus < 0) {
        std::fprintf(stderr, "remote_latency: cannot start dbus-daemon\n");
        return 2;
    }
    // This is set before QCoreApplication and sessionBus(), so the board's own connection and
    // every spawned command use the private bus.
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);

    QCoreApplication app(argc, argv);
    LinkedAudio audio;
    if (!audio.init(device, 44100, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "remote_latency: cannot open output device %d\n", device);
        kill(bus, SIGTERM);
        return 2;
    }
    playback::Player player(audio);
    // Full volume, so the clip's first samples reach the device as non-zero.
    player.setCurrentVolume(1.0f);

    remote::BoardActions actions;
    // Only play does real work; the other actions are inert because only Play is measured.
    actions.play = [&player](int button) { player.playClip(assets::clipBlob(button)); };
    actions.stop = [&player] { player.stopPlayback(); };
    actions.toggleWindow = [] {};
    actions.showWindow = [](const QString&) {};
    actions.windowVisible = [] { return true; };
    actions.buttons = [] { return remote::ButtonList{}; };
    remote::BoardService service(actions);
    QDBusConnection connection = QDBusConnection::sessionBus();
    // The commands address the bus name kServiceName, so it must be owned as well as the object
    // being published.
    if (!connection.registerService(QString::fromLatin1(remote::kServiceName)) ||
        !remote::publishBoardService(service, connection)) {
        std::fprintf(stderr, "remote_latency: cannot publish the board on the bus\n");
        kill(bus, SIGTERM);
        return 2;
    }

    Command commands[] = {
        {"qinglan-sfx --play 1", {program, "--play", "1"}, {}, {}},
        {"gdbus call ... Play 1",
         {"gdbus", "call", "--session", "--dest", remote::kServiceName, "--object-path", remote::kObjectPath,
          "--method", std::string(remote::kInterfaceName) + ".Play", "1"},
         {},
         {}},
    };

    // gdbus prints the reply, "()"; neither command's output is of interest here.
    posix_spawn_file_actions_t quiet;
    // stderr is kept so a failing command still shows its message.
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);

    // Measuring runs on this thread while the main thread sits in app.exec, which serves the
    // incoming bus calls.
    std::thread runner([&] {
        // The fixed seed makes the sequence of pauses repeat from one benchmark run to the next.
        std::mt19937 rng(12345);
        for (int run = 0; run < runs; ++run) {
            for (int k = 0; k < 2; ++k) {
                // Run 0 starts with commands[0], run 1 with commands[1], and so on.
                Command& command = commands[(run + k) % 2]; // alternate which goes first
                player.stopPlayback();
                // The pause lasts 20 to 40 ms, so each start lands at a random point of the device
                // cycle.
                std::this_thread::sleep_for(std::chrono::microseconds(20000 + rng() % 20000));
                std::vector<char*> args;
                for (std::string& a : command.argv)
                    args.push_back(a.data());
                args.push_back(nullptr);
                // A different handle after the spawn means playClip ran for this command.
                const playback::StreamHandle before = player.currentStream();
                const std::int64_t started = nowNs();
                pid_t child = -1;
                if (posix_spawnp(&child, args[0], &quiet, nullptr, args.data(), environ) != 0) {
                    ++command.failed;
                    continue;
                }
                const std::int64_t deadline = started + 2'000'000'000;
                std::int64_t sounded = 0;
                // Polls every 100 µs until the new stream reports a first-sound time, which is 0
                // until then, or until 2 s have passed.
                while (!sounded && nowNs() < deadline) {
                    const playback::StreamHandle h = player.currentStream();
                    if (h != before)
                        sounded = qlaudio_first_sound_ns(h);
                    if (!sounded)
                        std::this_thread::sleep_for(std::chrono::microseconds(100));
                }
                int status = 0;
                rusage usage{};
                // Reaping happens only after the sound or the deadline, so the wait does not delay
                // the latency sample; wait4 also yields the child's CPU usage.
                wait4(child, &status, 0, &usage);
                // User time plus system time; for example, 0 s + 3500 µs user and 1500 µs system
                // gives 5.0 ms.
                command.cpuMs.push_back(static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                    ++command.failed;
                if (sounded)
                    command.latenciesMs.push_back(static_cast<double>(sounded - started) / 1e6);
                else
                    ++command.missed;
            }
        }
        // A queued call makes quit run on the application's thread, after all runs are done.
        QMetaObject::invokeMethod(
            &app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    app.exec();
    runner.join();
    posix_spawn_file_actions_destroy(&quiet);
    // Read before audio.free; for example, 256 frames at 48000 Hz gives 5.33 ms.
    const double periodMs = qlaudio_rate() ? 1000.0 * qlaudio_period() / qlaudio_rate() : 0.0;
    player.stopPlayback();
    audio.free();
    kill(bus, SIGTERM);
    // Reaps the daemon so that it does not outlive the benchmark as a zombie.
    waitpid(bus, nullptr, 0);

    std::printf("exec -> first non-zero sample handed to the device, %d runs each, device period %.2f ms\n", runs,
                periodMs);
    std::printf("  %-24s %9s %9s %9s %12s %7s %7s\n", "command", "p50 ms", "p99 ms", "max ms", "CPU p50 ms", "missed",
                "failed");
    for (const Command& c : commands) {
        // Percentiles need samples, so a command that never sounded prints dashes.
        if (c.latenciesMs.empty()) {
            std::printf("  %-24s %9s %9s %9s %12s %7d %7d\n", c.label, "-", "-", "-", "-", c.missed, c.failed);
            continue;
        }
        std::printf("  %-24s %9.2f %9.2f %9.2f %12.2f %7d %7d\n", c.label, percentile(c.latenciesMs, 0.5),
                    percentile(c.latenciesMs, 0.99), *std::max_element(c.latenciesMs.begin(), c.latenciesMs.end()),
                    percentile(c.cpuMs, 0.5), c.missed, c.failed);
    }
    if (!commands[0].latenciesMs.empty() && !commands[1].latenciesMs.empty()) {
        // A positive value means the program's own command line is slower than gdbus at the 99th
        // percentile.
        const double over = percentile(commands[0].latenciesMs, 0.99) - percentile(commands[1].latenciesMs, 0.99);
        std::printf("  p99 over gdbus: %+.2f ms (goal: at most +5.00 ms)\n", over);
    }
    // Only the program's command decides the exit status; misses or failures of gdbus do not make
    // it fail.
    return commands[0].missed + commands[0].failed == 0 ? 0 : 1;
}

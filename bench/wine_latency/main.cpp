// SPDX-License-Identifier: MIT
// A play request to the first sound heard on the sink, through the audio library natively and through the same
// library built for Windows under Wine (WASAPI, Wine's PulseAudio driver, pipewire-pulse), on the same PipeWire sink in
// the same run. Both sides run play_on_request, which plays a clip the way the board plays a button's clip; a request
// is a line written to its standard input, and "heard" is the first buffer with a sample above -40 dBFS read back from
// the default sink's monitor by a capture stream of this program's own. Requests alternate between the two sides and
// land at random points of the device cycle; between them the sound is stopped and the sink falls silent.
// Under Wine this is a floor check of Wine's path on this machine, not a figure for Windows. The reference for it is
// wasapi_reference.exe in the same run: the least a WASAPI program does to sound on request (its stream kept running,
// a tone written on request). The Windows build is timed twice: with its stream running (a request within 3 s of the
// last sound) and on the first sound after its stream stopped for idleness (a request after 3.5 s of silence).
//
//   wine_latency [--requests N] [--idle-requests N] [--windows-program PATH.exe] [--windows-reference PATH.exe]
//                [--clip CLIP.mp3]
//   (needs PipeWire (tools/test-services.sh) and a Wine prefix (tools/wine-env.sh); wine on PATH)
#include "../common/timing.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr float kHeardLevel = 0.01f; // -40 dBFS
constexpr std::int64_t kSilenceNs = 200'000'000;

// ---- the default sink's monitor ----

struct Capture {
    pw_thread_loop* loop = nullptr;
    pw_stream* stream = nullptr;
    std::atomic<std::int64_t> armedAt{0};
    std::atomic<std::int64_t> heardAt{0};
    std::atomic<std::int64_t> lastLoudAt{0};
    std::atomic<std::int64_t> buffers{0};
};

void onProcess(void* data)
{
    auto& c = *static_cast<Capture*>(data);
    pw_buffer* b = pw_stream_dequeue_buffer(c.stream);
    if (!b)
        return;
    const std::int64_t now = bench::nowNs();
    const spa_data& d = b->buffer->datas[0];
    if (d.data && d.chunk) {
        const auto* f = reinterpret_cast<const float*>(static_cast<const char*>(d.data) + d.chunk->offset);
        bool loud = false;
        for (std::size_t i = 0; i < d.chunk->size / sizeof(float) && !loud; ++i)
            loud = std::fabs(f[i]) > kHeardLevel;
        if (loud) {
            c.lastLoudAt = now;
            if (c.armedAt != 0 && c.heardAt == 0)
                c.heardAt = now;
        }
    }
    ++c.buffers;
    pw_stream_queue_buffer(c.stream, b);
}

const pw_stream_events kEvents = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.process = onProcess;
    return e;
}();

bool startCapture(Capture& c)
{
    c.loop = pw_thread_loop_new("wine-latency", nullptr);
    pw_properties* props =
        pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture", PW_KEY_STREAM_CAPTURE_SINK,
                          "true", PW_KEY_NODE_LATENCY, "256/48000", nullptr);
    pw_thread_loop_lock(c.loop);
    pw_thread_loop_start(c.loop);
    c.stream = pw_stream_new_simple(pw_thread_loop_get_loop(c.loop), "wine-latency", props, &kEvents, &c);
    std::uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    spa_audio_info_raw raw{};
    raw.format = SPA_AUDIO_FORMAT_F32;
    const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &raw)};
    const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                    PW_STREAM_FLAG_RT_PROCESS);
    const int rc = c.stream ? pw_stream_connect(c.stream, PW_DIRECTION_INPUT, PW_ID_ANY, flags, params, 1) : -1;
    pw_thread_loop_unlock(c.loop);
    const std::int64_t deadline = bench::nowNs() + 3'000'000'000;
    while (rc >= 0 && c.buffers < 10 && bench::nowNs() < deadline)
        usleep(10'000);
    return rc >= 0 && c.buffers >= 10;
}

// ---- the two sides ----

struct Side {
    explicit Side(const char* sideName) : name(sideName) {}
    const char* name;
    pid_t pid = -1;
    FILE* in = nullptr;  // its standard input: the requests
    FILE* out = nullptr; // its standard output: "ready", "played"
    std::vector<double> ms;
    int missed = 0;
};

bool start(Side& p, const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    const bool spawned = posix_spawnp(&p.pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    p.in = fdopen(toChild[1], "w");
    p.out = fdopen(fromChild[0], "r");
    char line[64] = {};
    return spawned && std::fgets(line, sizeof line, p.out) && std::strncmp(line, "ready", 5) == 0;
}

void request(Side& p, const char* what)
{
    std::fprintf(p.in, "%s\n", what);
    std::fflush(p.in);
}

void stop(Side& p)
{
    if (p.in)
        std::fclose(p.in); // end of input ends it
    int status = 0;
    for (int i = 0; p.pid > 0 && i < 250 && waitpid(p.pid, &status, WNOHANG) == 0; ++i)
        usleep(20'000);
    if (p.pid > 0 && waitpid(p.pid, &status, WNOHANG) == 0) {
        kill(p.pid, SIGKILL);
        waitpid(p.pid, &status, 0);
    }
    if (p.out)
        std::fclose(p.out);
}

void measureOnce(Side& p, Capture& c, std::mt19937& rng, std::int64_t silenceNs = kSilenceNs)
{
    // The sink silent for a while, then a request at a random point of the cycle.
    const std::int64_t deadline = bench::nowNs() + silenceNs + 3'000'000'000;
    while (bench::nowNs() - c.lastLoudAt < silenceNs && bench::nowNs() < deadline)
        usleep(5'000);
    bench::jitter(rng);
    c.heardAt = 0;
    const std::int64_t asked = bench::nowNs();
    c.armedAt = asked;
    request(p, "p");
    std::int64_t heard = 0;
    if (bench::waitFor([&] { return c.heardAt.load(); }, heard))
        p.ms.push_back(static_cast<double>(heard - asked) / 1e6);
    else
        ++p.missed;
    c.armedAt = 0;
    char line[64];
    (void)std::fgets(line, sizeof line, p.out); // "played"
    request(p, "s");
}

} // namespace

int main(int argc, char** argv)
{
    int requests = 40;
    int idleRequests = 10;
    std::string windowsProgram = QL_WINDOWS_PROGRAM;
    std::string windowsReference = QL_WINDOWS_REFERENCE;
    std::string clip = QL_CLIP;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--requests"))
            requests = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--idle-requests"))
            idleRequests = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--windows-program"))
            windowsProgram = argv[i + 1];
        else if (!std::strcmp(argv[i], "--windows-reference"))
            windowsReference = argv[i + 1];
        else if (!std::strcmp(argv[i], "--clip"))
            clip = argv[i + 1];
    }
    for (const std::string& exe : {windowsProgram, windowsReference}) {
        if (access(exe.c_str(), R_OK) != 0) {
            std::fprintf(stderr, "wine_latency: no %s (tools/build-windows.sh builds it)\n", exe.c_str());
            return 1;
        }
    }
    pw_init(&argc, &argv);
    Capture capture;
    if (!startCapture(capture)) {
        std::fprintf(stderr, "wine_latency: cannot read back the default sink (is PipeWire running?)\n");
        return 1;
    }
    Side native{"Linux build (PipeWire)"};
    Side underWine{"Windows build under Wine (WASAPI)"};
    Side reference{"minimal WASAPI player under Wine"};
    Side afterIdle{"Windows build, first sound after idle"};
    if (!start(native, {QL_NATIVE_PROGRAM, clip}) || !start(underWine, {"wine", windowsProgram, clip}) ||
        !start(reference, {"wine", windowsReference})) {
        std::fprintf(stderr, "wine_latency: a player did not open the default output\n");
        stop(native);
        stop(underWine);
        stop(reference);
        return 1;
    }
    std::mt19937 rng(7);
    Side* order[] = {&underWine, &reference, &native};
    for (int i = 0; i < requests; ++i) {
        std::rotate(std::begin(order), std::begin(order) + 1, std::end(order));
        for (Side* side : order)
            measureOnce(*side, capture, rng);
    }
    // The same player after its stream stopped: 3 s without sound, and a little more.
    afterIdle.in = underWine.in;
    afterIdle.out = underWine.out;
    for (int i = 0; i < idleRequests; ++i)
        measureOnce(afterIdle, capture, rng, 3'500'000'000);
    stop(native);
    stop(underWine);
    stop(reference);
    pw_thread_loop_stop(capture.loop);
    pw_stream_destroy(capture.stream);
    pw_thread_loop_destroy(capture.loop);

    std::printf("play request -> first sound heard on the default sink, %d requests each (ms)\n", requests);
    std::printf("%-40s %8s %8s %8s %7s\n", "", "p50", "p99", "max", "missed");
    for (const Side* p : {&native, &underWine, &reference, &afterIdle}) {
        const bench::Stats s = bench::summarise(p->ms, p->missed);
        std::printf("%-40s %8.1f %8.1f %8.1f %7d\n", p->name, s.p50, s.p99, s.max, s.missed);
    }
    const bench::Stats ours = bench::summarise(underWine.ms, 0);
    const bench::Stats floor = bench::summarise(reference.ms, 0);
    const bench::Stats idle = bench::summarise(afterIdle.ms, 0);
    if (floor.p50 > 0 && floor.p99 > 0)
        std::printf("Windows build / minimal player: p50 %.2fx, p99 %.2fx (goal <= 1.1x)\n", ours.p50 / floor.p50,
                    ours.p99 / floor.p99);
    std::printf("first sound after idle - running stream: p50 %+.1f ms, p99 %+.1f ms (%d requests after 3.5 s)\n",
                idle.p50 - ours.p50, idle.p99 - ours.p99, idleRequests);
    return native.missed + underWine.missed + reference.missed + afterIdle.missed == 0 ? 0 : 1;
}

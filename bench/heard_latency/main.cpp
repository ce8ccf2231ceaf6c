// SPDX-License-Identifier: MIT
// What a listener waits for: from a key press or a click to the first sample above -40 dBFS that the sink plays,
// read back from the sink's monitor by a PipeWire capture stream of this program's own. The real program is started
// as a user starts it (a copy of the binary in a folder of its own, the default output); beside it, in the same run,
// a reference player that does as little as a program can (heard_reference: XInput2 raw events, the same clip as
// PCM without the codec delay, SDL2 on the same driver and period). Presses are injected with XTest; a click is timed
// from the button's release, when a button reports it. Between presses F4 stops the sound and the sink falls silent.
//
//   heard_latency [--presses N] [--program PATH] [--reference PATH] [--percussive CLIP] [--period FRAMES]
//   (needs DISPLAY and PipeWire, e.g. tools/test-services.sh; the sound goes to the default sink)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Passed to posix_spawn, so each child gets this process's environment, including DISPLAY and any
// SDL_AUDIODRIVER that the reference player reads.
extern char** environ;

namespace {

// Compared with the absolute value of every float in a buffer, whatever its channel;
// 20·log10(0.01) gives the -40 dB.
constexpr float kHeardLevel = 0.01f; // -40 dBFS
// The sink counts as silent once no buffer has held a loud sample for this long; each press waits
// for it first.
constexpr auto kSilence = std::chrono::milliseconds(200);
// Used only for the reference rows of the F5 and first-button triggers, turned into a file path by
// clipPath.
constexpr int kFirstClip = 1; // 段子笑声, on F5 and 按钮1

// Both the capture thread and the pressing thread stamp with this clock, so heardAt minus the
// press time is a real interval.
int64_t nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// ---- the sink's monitor ----

struct Capture {
    // Runs onProcess on its own thread; startCapture holds its lock while the stream is created
    // and connected.
    pw_thread_loop* loop = nullptr;
    pw_stream* stream = nullptr;
    spa_hook listener{};
    // Starts at 2; onParamChanged replaces it with the channel count the server negotiated.
    int channels = 2;
    std::atomic<int64_t> armedAt{0}; // listening for the next sound from this time on
    std::atomic<int64_t> heardAt{0}; // when the buffer with the first loud sample after armedAt arrived
    // Set by every loud buffer, armed or not; waitSilence reads it, and at 0 it lets the first
    // press go at once.
    std::atomic<int64_t> lastLoudAt{0};
    // Count of buffers seen; startCapture takes 10 as proof that the stream runs.
    std::atomic<int64_t> buffers{0};
};

// Timestamps the buffer's arrival, not the loud sample's position in it, so a heard time is
// accurate to one capture period.
void onProcess(void* data)
{
    auto& c = *static_cast<Capture*>(data);
    // No buffer ready: nothing is counted and nothing is returned to the stream.
    pw_buffer* b = pw_stream_dequeue_buffer(c.stream);
    if (!b)
        return;
    const int64_t now = nowNs();
    const spa_data& d = b->buffer->datas[0];
    // A buffer without mapped data or a chunk is still counted and requeued below.
    if (d.data && d.chunk) {
        // The chunk's offset and size are in bytes; n counts floats over all interleaved channels.
        const auto* f = reinterpret_cast<const float*>(static_cast<const char*>(d.data) + d.chunk->offset);
        const size_t n = d.chunk->size / sizeof(float);
        bool loud = false;
        // Stops at the first loud sample, since only whether the buffer is loud matters.
        for (size_t i = 0; i < n && !loud; ++i)
            loud = std::fabs(f[i]) > kHeardLevel;
        if (loud) {
            c.lastLoudAt.store(now);
            // Only the first loud buffer after arming wins: measure clears heardAt and sets
            // armedAt, and later buffers leave heardAt alone.
            if (c.armedAt.load() != 0 && c.heardAt.load() == 0)
                c.heardAt.store(now);
        }
    }
    c.buffers.fetch_add(1);
    // Hands the buffer back so PipeWire can fill it again.
    pw_stream_queue_buffer(c.stream, b);
}

// Ignores every parameter except the negotiated format, and a format that fails to parse or has no
// channels.
void onParamChanged(void* data, uint32_t id, const spa_pod* param)
{
    auto& c = *static_cast<Capture*>(data);
    if (!param || id != SPA_PARAM_Format)
        return;
    spa_audio_info_raw info{};
    if (spa_format_audio_raw_parse(param, &info) >= 0 && info.channels > 0)
        c.channels = static_cast<int>(info.channels);
}

// Built in a lambda so that only the version and these two callbacks are set and every other event
// stays null.
const pw_stream_events kStreamEvents = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.param_changed = onParamChanged;
    e.process = onProcess;
    return e;
}();

// True only once 10 buffers have arrived within 3 s of connecting.
bool startCapture(Capture& c, const char* sink, uint32_t period)
{
    c.loop = pw_thread_loop_new("heard-capture", nullptr);
    if (!c.loop)
        return false;
    // The capture-sink property makes this input stream record a sink's monitor instead of a
    // source.
    pw_properties* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture",
                                             PW_KEY_MEDIA_ROLE, "Music", PW_KEY_STREAM_CAPTURE_SINK, "true", nullptr);
    // Asks for a quantum of `period` frames at 48 kHz, e.g. 256/48000, about 5.3 ms.
    pw_properties_setf(props, PW_KEY_NODE_LATENCY, "%u/48000", period);
    // Without a sink, autoconnect picks the default one.
    if (sink)
        pw_properties_set(props, PW_KEY_TARGET_OBJECT, sink);
    // The loop is locked before it starts, so its thread runs no callback until the stream is
    // created and connected.
    pw_thread_loop_lock(c.loop);
    pw_thread_loop_start(c.loop);
    c.stream = pw_stream_new_simple(pw_thread_loop_get_loop(c.loop), "heard-latency", props, &kStreamEvents, &c);
    // Only the sample format is fixed; rate and channels stay zero for the server to choose, and
    // onParamChanged learns the result.
    uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    spa_audio_info_raw raw{};
    raw.format = SPA_AUDIO_FORMAT_F32;
    const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &raw)};
    // MAP_BUFFERS gives onProcess mapped memory in d.data; RT_PROCESS runs onProcess directly on
    // the realtime thread. A stream that was not created gives -1.
    const int rc =
        c.stream
            ? pw_stream_connect(c.stream, PW_DIRECTION_INPUT, PW_ID_ANY,
                                static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                             PW_STREAM_FLAG_RT_PROCESS),
                                params, 1)
            : -1;
    pw_thread_loop_unlock(c.loop);
    if (rc < 0)
        return false;
    // Polls every 10 ms for up to 3 s.
    const int64_t deadline = nowNs() + 3'000'000'000;
    while (c.buffers.load() < 10 && nowNs() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return c.buffers.load() >= 10;
}

// Stops the loop first, so no callback runs while the stream is destroyed.
void stopCapture(Capture& c)
{
    pw_thread_loop_stop(c.loop);
    if (c.stream)
        pw_stream_destroy(c.stream);
    pw_thread_loop_destroy(c.loop);
}

// ---- the program under test ----

struct Child {
    // -1 when nothing was spawned or the child has been ended.
    pid_t pid = -1;
    int out = -1; // its stdout, for the reference's "ready"
};

// posix_spawn, not posix_spawnp, so args[0] must be a path; the strings in args back argv and
// outlive the call.
Child spawn(const std::vector<std::string>& args, bool readStdout)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    // Only when asked: the child's stdout becomes the pipe's write end, and the child closes the
    // read end.
    if (readStdout && pipe(pipeFds) == 0) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    }
    Child child;
    if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that a read gets end-of-file once the child exits.
    if (pipeFds[1] >= 0) {
        close(pipeFds[1]);
        child.out = pipeFds[0];
    }
    return child;
}

// SIGTERM, then up to 100 polls 20 ms apart (2 s) before SIGKILL and a blocking wait.
void end(Child& child)
{
    if (child.pid > 0) {
        kill(child.pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && waitpid(child.pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (waitpid(child.pid, &status, WNOHANG) == 0) {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, &status, 0);
        }
    }
    if (child.out >= 0)
        close(child.out);
    // Resets pid and out to -1, so ending the same child again does nothing.
    child = {};
}

// Reads byte by byte up to a newline or end of file, with no timeout; a child that dies closes the
// pipe and yields false. True for a line such as "ready 48000 256".
bool waitReady(const Child& child)
{
    std::string line;
    char ch = 0;
    while (read(child.out, &ch, 1) == 1 && ch != '\n')
        line += ch;
    return line.rfind("ready", 0) == 0;
}

// The viewable top-level window of the process, or None.
Window findWindow(Display* display, pid_t pid)
{
    // Only looks up the atom, giving None when no client has ever set it.
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == None)
        return None;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = None;
    // Only direct children of the root window are examined.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return None;
    for (unsigned int i = 0; i < count && found == None; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* value = nullptr;
        // Reads one CARDINAL item; Xlib hands back format-32 data as longs, hence the unsigned
        // long read.
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &value) == Success &&
            value && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(value)) == pid) {
            XWindowAttributes attributes{};
            // A window that matches but is not viewable is skipped and the search goes on.
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                found = children[i];
        }
        if (value)
            XFree(value);
    }
    if (children)
        XFree(children);
    return found;
}

// ---- presses ----

struct Point {
    int x, y;
};

// Centres in client coordinates: 按钮1, the tab of page 3, and the sound buttons of page 3 by clip.
constexpr Point kFirstButton{6 + 36, 5 + 32 + 16};
constexpr Point kPageThreeTab{159 + 37, 5 + 11};
// The clip at each row and column; within a row the numbers fall from left to right, e.g. clip 76
// sits at row 3, column 4.
constexpr int kPageThree[6][5] = {{65, 64, 63, 62, 61}, {70, 69, 68, 67, 66}, {75, 74, 73, 72, 71},
                                  {80, 79, 78, 77, 76}, {85, 84, 83, 82, 81}, {90, 89, 88, 87, 86}};
// Columns 78 apart, rows 32 apart; a button's centre lies 36 right and 16 down from its corner,
// plus 5 down for the client offset.
constexpr int kColumnLefts[5] = {6, 84, 162, 240, 318};
constexpr int kRowTops[6] = {32, 64, 96, 128, 160, 192};

// Clip 76 gives x 318+36=354, y 5+128+16=149; a clip not on page 3 gives false and main refuses
// it.
bool pageThreeButton(int clip, Point& at)
{
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 5; ++c)
            if (kPageThree[r][c] == clip) {
                at = {kColumnLefts[c] + 36, 5 + kRowTops[r] + 16};
                return true;
            }
    return false;
}

enum class Trigger { Key, Click };

struct Injector {
    Display* display;
    // Every move adds this, so the button Points stay relative to the client area.
    Point origin{0, 0}; // the window's client area on the screen

    void key(KeySym sym, bool down)
    {
        // CurrentTime means no delay; the flush sends the event at once, so times taken around it
        // are close to delivery.
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down ? True : False, CurrentTime);
        XFlush(display);
    }
    void tap(KeySym sym)
    {
        key(sym, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        key(sym, false);
    }
    void moveTo(Point p)
    {
        // Screen -1 means the screen the pointer is on.
        XTestFakeMotionEvent(display, -1, origin.x + p.x, origin.y + p.y, CurrentTime);
        XFlush(display);
    }
    void button(bool down)
    {
        XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
        XFlush(display);
    }
    // Settles 20 ms after the move, then holds the button for 40 ms.
    void click(Point p)
    {
        moveTo(p);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        button(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        button(false);
    }
};

struct Stats {
    double p50 = 0, p99 = 0;
    int heard = 0, missed = 0;
};

// p50 is the upper middle; p99 is nearest rank: for 100 samples (9900+99)/100-1 = 98, the 99th
// smallest; for 10 samples it is the maximum.
Stats summarise(std::vector<double> ms, int missed)
{
    Stats s;
    s.missed = missed;
    s.heard = static_cast<int>(ms.size());
    if (ms.empty())
        return s;
    std::sort(ms.begin(), ms.end());
    s.p50 = ms[ms.size() / 2];
    s.p99 = ms[std::min(ms.size() - 1, (ms.size() * 99 + 99) / 100 - 1)];
    return s;
}

// False only when sound never stops for 200 ms within 5 s.
bool waitSilence(const Capture& capture)
{
    const int64_t deadline = nowNs() + 5'000'000'000;
    while (nowNs() < deadline) {
        if (nowNs() - capture.lastLoudAt.load() > std::chrono::nanoseconds(kSilence).count())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Presses `presses` times; each press: wait for silence, a random part of a device cycle, press, wait for the sound,
// stop it with F4.
Stats measure(Injector& in, Capture& capture, Trigger trigger, Point button, int presses, std::mt19937& rng)
{
    std::vector<double> ms;
    int missed = 0;
    // The pointer moves once, so each click is just a press and a release.
    if (trigger == Trigger::Click) {
        in.moveTo(button);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (int n = 0; n < presses; ++n) {
        // A sink that never falls silent costs a press; F4 tries to stop the sound.
        if (!waitSilence(capture)) {
            ++missed;
            in.tap(XK_F4);
            continue;
        }
        // A random 0–20 ms wait so presses land at varied points of the device cycle.
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20'000));
        // Cleared before arming, so a loud buffer of an earlier sound cannot count for this press.
        capture.heardAt.store(0);
        int64_t at = 0;
        if (trigger == Trigger::Key) {
            at = nowNs();
            capture.armedAt.store(at);
            in.key(XK_F5, true);
        } else {
            // The button is held 40 ms and the time taken just before the release, since that is
            // when a button reports a click.
            in.button(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            at = nowNs();
            capture.armedAt.store(at);
            in.button(false);
        }
        // Nothing heard within 2 s counts as missed.
        const int64_t deadline = at + 2'000'000'000;
        while (capture.heardAt.load() == 0 && nowNs() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        const int64_t heard = capture.heardAt.load();
        // Disarmed so later loud buffers, such as the rest of this sound, cannot set heardAt.
        capture.armedAt.store(0);
        if (trigger == Trigger::Key) {
            // Keeps F5 down for at least 30 ms in all: 12 ms already gone leaves 18 ms; past 30 ms
            // it sleeps 0.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::max<int64_t>(0, 30 - (nowNs() - at) / 1000000)));
            in.key(XK_F5, false);
        }
        // Nanoseconds to milliseconds.
        if (heard)
            ms.push_back(static_cast<double>(heard - at) / 1e6);
        else
            ++missed;
        in.tap(XK_F4);
    }
    return summarise(ms, missed);
}

// Rows without a reference print the key row's reference, marked with a star.
struct Row {
    explicit Row(std::string text) : what(std::move(text)) {}
    std::string what;
    Stats ours, reference;
    bool hasReference = true;
};

// Pads to a column width in screen cells: a CJK character takes two.
std::string padded(const std::string& text, int width)
{
    int cells = 0;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Classes a character by its lead byte; continuation bytes are skipped over, never read. A
        // 3- or 4-byte character counts two cells.
        const int bytes = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        cells += bytes >= 3 ? 2 : 1;
        i += static_cast<size_t>(bytes);
    }
    return text + std::string(static_cast<size_t>(std::max(0, width - cells)), ' ');
}

std::string clipPath(int clip)
{
    char name[16];
    // Two digits: clip 1 gives "/01.mp3", clip 76 "/76.mp3".
    std::snprintf(name, sizeof name, "/%02d.mp3", clip);
    return std::string(QL_CLIPS_DIR) + name;
}

} // namespace

int main(int argc, char** argv)
{
    int presses = 100;
    int percussive = 76; // 开枪, on page 3
    uint32_t period = 256;
    std::string program = QL_PROGRAM;
    std::string reference = QL_REFERENCE;
    const char* sink = nullptr;
    // Flags go in pairs; a final flag without a value is ignored, as is an unknown flag with its
    // value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--presses"))
            presses = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--program"))
            program = argv[i + 1];
        else if (!std::strcmp(argv[i], "--reference"))
            reference = argv[i + 1];
        else if (!std::strcmp(argv[i], "--percussive"))
            percussive = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--period"))
            period = static_cast<uint32_t>(std::max(32, std::atoi(argv[i + 1])));
        else if (!std::strcmp(argv[i], "--sink"))
            sink = argv[i + 1];
    }
    Point percussiveButton{};
    if (!pageThreeButton(percussive, percussiveButton)) {
        std::fprintf(stderr, "heard_latency: --percussive takes a clip of page 3 (61-90)\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!display || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "heard_latency: needs an X display with XTEST\n");
        return 2;
    }
    pw_init(&argc, &argv);
    Capture capture;
    if (!startCapture(capture, sink, period)) {
        std::fprintf(stderr, "heard_latency: cannot record the sink's monitor (is PipeWire running?)\n");
        return 2;
    }
    Injector in{display};
    // A fixed seed gives every run the same sequence of random waits.
    std::mt19937 rng(11);
    std::vector<Row> rows;

    // Ours: the real program in a folder of its own, so that its library file and settings land there.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qlsfx-heard-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path copy = folder / "qinglan-sfx";
    std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing);
    Child ours = spawn({copy.string()}, false);
    Window window = None;
    // Polls every 25 ms for up to 10 s.
    for (int i = 0; i < 400 && window == None; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        window = findWindow(display, ours.pid);
    }
    if (window == None) {
        std::fprintf(stderr, "heard_latency: the program's window did not appear\n");
        end(ours);
        return 2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // start-up's last steps and the output device
    Window child = None;
    // The client area's corner in root coordinates becomes the Injector's origin.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &in.origin.x, &in.origin.y, &child);

    Row key{"F5 pressed -> 段子笑声"}, click{"按钮1 clicked -> 段子笑声"};
    Row hit{"按钮" + std::to_string(percussive) + " clicked -> clip " + std::to_string(percussive)};
    Row held{"F5 pressed, W held"}, hidden{"F5 pressed, window hidden"};
    held.hasReference = hidden.hasReference = false;
    // The order matters: W is held only through the second series, the page 3 tab is clicked
    // before the percussive button, and the last series follows an F10 tap and 300 ms.
    key.ours = measure(in, capture, Trigger::Key, {}, presses, rng);
    in.key(XK_w, true);
    held.ours = measure(in, capture, Trigger::Key, {}, presses, rng);
    in.key(XK_w, false);
    click.ours = measure(in, capture, Trigger::Click, kFirstButton, presses, rng);
    in.click(kPageThreeTab);
    hit.ours = measure(in, capture, Trigger::Click, percussiveButton, presses, rng);
    in.tap(XK_F10);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    hidden.ours = measure(in, capture, Trigger::Key, {}, presses, rng);
    end(ours);
    // Removed only after the program has ended.
    std::filesystem::remove_all(folder);

    // The reference, once per clip, on the same spot of the screen.
    for (auto [row, clip, trigger, at] : {std::tuple{&key, kFirstClip, Trigger::Key, Point{}},
                                          std::tuple{&click, kFirstClip, Trigger::Click, kFirstButton},
                                          std::tuple{&hit, percussive, Trigger::Click, percussiveButton}}) {
        Child ref = spawn({reference, clipPath(clip), std::to_string(period)}, true);
        if (!waitReady(ref)) {
            std::fprintf(stderr, "heard_latency: the reference player did not start\n");
            end(ref);
            return 2;
        }
        // Lets the reference's device settle before the first press.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        row->reference = measure(in, capture, trigger, at, presses, rng);
        end(ref);
    }
    stopCapture(capture);
    pw_deinit();

    std::printf("trigger -> first sample above -40 dBFS read back from the sink's monitor, %d presses each,\n"
                "device period %u frames, default sink; a click is timed from the button's release\n",
                presses, period);
    std::printf("%-30s  %-22s  %-22s  %s\n", "", "ours p50 / p99 ms", "reference p50 / p99 ms", "p99 ratio");
    for (const Row* row : {&key, &click, &hit, &held, &hidden}) {
        std::printf("%s  %7.2f / %7.2f     ", padded(row->what, 30).c_str(), row->ours.p50, row->ours.p99);
        if (row->ours.missed)
            std::printf(" (%d missed)", row->ours.missed);
        // The held and hidden rows compare against the key row's reference.
        const Row& ref = row == &held || row == &hidden ? key : *row;
        std::printf("  %7.2f / %7.2f%s     ", ref.reference.p50, ref.reference.p99, row->hasReference ? "  " : "* ");
        // No ratio when the reference heard nothing.
        if (ref.reference.p99 > 0)
            std::printf("  %.2f", row->ours.p99 / ref.reference.p99);
        std::printf("\n");
    }
    std::printf("* the reference reacts to F5 alone, whatever else is held or hidden\n");
    return 0;
}

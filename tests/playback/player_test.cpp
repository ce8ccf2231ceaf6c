// SPDX-License-Identifier: MIT
#include "fake_audio_api.h"
#include "player.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <random>
#include <set>
#include <thread>

using playback::Player;
using playback::StreamHandle;

namespace {

// A clip in store layout: dimension count, signed length, payload.
struct TestClip {
    // Eight header bytes (dimension count, then length) followed by four payload bytes that stay
    // zero; the length stored in the header can differ from the real payload size.
    std::array<unsigned char, 8 + 4> bytes{};

    // Writes both header fields in host byte order through memcpy, so any length, negative ones
    // included, is stored exactly as given.
    explicit TestClip(std::int32_t length)
    {
        const std::int32_t one = 1;
        std::memcpy(bytes.data(), &one, 4);
        std::memcpy(bytes.data() + 4, &length, 4);
    }
    const assets::EmbeddedBlob* blob() const { return reinterpret_cast<const assets::EmbeddedBlob*>(bytes.data()); }
    // Formats the payload's address with %p so expected call strings can embed the pointer the
    // player passes on; it is only meaningful while this clip lives.
    std::string payload() const
    {
        char text[32];
        std::snprintf(text, sizeof text, "%p", static_cast<const void*>(bytes.data() + 8));
        return text;
    }
};

using Calls = std::vector<std::string>;

TEST(Player, PlayStopsFreesCreatesPlaysThenSetsVolumeAndRestartsTheSameClip)
{
    RecordingAudio audio;
    Player player(audio);
    player.setCurrentVolume(1.0f);
    const TestClip clip(4);

    player.playClip(clip.blob());
    player.playClip(clip.blob());

    // The player passes the payload pointer as memory (first argument 1), offset 0, the header's
    // length 4 and no flags; both plays use one clip, so both create strings are identical.
    const std::string create = "create(1," + clip.payload() + ",0,4,0)";
    // Each play first stops and frees the previous handle (0 before anything was made, then 11),
    // then sets attribute 2 to the stored volume after starting; the fake hands out 11, then 12.
    EXPECT_EQ(audio.calls, (Calls{"stop(0)", "streamFree(0)", create, "play(11,1)", "attribute(11,2,1)", //
                                  "stop(11)", "streamFree(11)", create, "play(12,1)", "attribute(12,2,1)"}));
    EXPECT_EQ(player.currentStream(), 12u);
}

// Plays a file and waits for the library's answer; whether it made a stream.
bool playFileAndWait(Player& player, const std::string& path)
{
    // The callback must fire exactly once: if it never fires, get() blocks forever, and a second
    // set_value throws.
    std::promise<bool> opened;
    player.playFile(path, [&opened](bool made) { opened.set_value(made); });
    return opened.get_future().get();
}

TEST(Player, FileCutsOffTheClipAndPlaysLikeIt)
{
    RecordingAudio audio;
    Player player(audio);
    player.setCurrentVolume(0.5f);
    const TestClip clip(4);
    player.playClip(clip.blob());
    audio.calls.clear();

    EXPECT_TRUE(playFileAndWait(player, "/音效/笑声.wav"));
    // Given a zero handle, the player still plays and sets the volume on handle 0, as the expected
    // calls show, and the callback gets false.
    audio.nextStream = 0; // the library refuses the next one
    EXPECT_FALSE(playFileAndWait(player, "/gone.wav"));

    EXPECT_EQ(audio.calls,
              (Calls{"stop(11)", "streamFree(11)", "create(0,/音效/笑声.wav)", "play(12,1)", "attribute(12,2,0.5)",
                     "stop(12)", "streamFree(12)", "create(0,/gone.wav)", "play(0,1)", "attribute(0,2,0.5)"}));
    // A refused file leaves 0 as the current handle rather than going back to 12.
    EXPECT_EQ(player.currentStream(), 0u);
}

TEST(Player, NegativeLengthReachesTheLibrarySignExtended)
{
    RecordingAudio audio;
    Player player(audio);
    const TestClip clip(-2);

    player.playClip(clip.blob());

    // The int32 header value -2 widens to the 64-bit unsigned length by sign extension: 2^64 − 2 =
    // 18446744073709551614. Index 2 skips the initial stop(0) and streamFree(0).
    EXPECT_EQ(audio.calls.at(2), "create(1," + clip.payload() + ",0,18446744073709551614,0)");
}

TEST(Player, StopFreesTheCurrentStreamAndKeepsItsHandle)
{
    RecordingAudio audio;
    Player player(audio);
    const TestClip clip(4);
    player.playClip(clip.blob());
    audio.calls.clear();

    // A second stop repeats stop and free on the same handle, because freeing does not reset the
    // stored handle.
    player.stopPlayback();
    player.stopPlayback();

    EXPECT_EQ(audio.calls, (Calls{"stop(11)", "streamFree(11)", "stop(11)", "streamFree(11)"}));
    EXPECT_EQ(player.currentStream(), 11u);
}

TEST(Player, RefusedClipLeavesStreamZeroForEveryFollowingCall)
{
    RecordingAudio audio;
    Player player(audio);
    player.setCurrentVolume(1.0f);
    const TestClip good(4);
    player.playClip(good.blob());
    audio.nextStream = 0;
    const TestClip refused(4);

    player.playClip(refused.blob());
    EXPECT_EQ(player.currentStream(), 0u);
    audio.calls.clear();
    player.stopPlayback();
    player.applyVolume(10);

    // Position 10 gives 10/50 = 0.2, which as a float prints to nine digits as 0.200000003; every
    // call targets handle 0.
    EXPECT_EQ(audio.calls, (Calls{"stop(0)", "streamFree(0)", "attribute(0,2,0.200000003)"}));
}

TEST(Player, VolumeIsSliderOverFiftyAndCarriesOverToTheNextClip)
{
    struct Row {
        int position;
        float volume;
        std::string printed; // as the library receives it
    };
    // Each row holds a slider position, the volume position/50 and that float printed to nine
    // significant digits, e.g. 1/50 = 0.02 prints as 0.0199999996.
    for (const Row& row : {Row{50, 1.0f, "1"}, Row{25, 0.5f, "0.5"}, Row{1, 0.02f, "0.0199999996"}}) {
        SCOPED_TRACE(row.position);
        RecordingAudio audio;
        Player player(audio);
        player.setCurrentVolume(1.0f);
        const TestClip clip(4);
        player.playClip(clip.blob());

        player.applyVolume(row.position);
        EXPECT_EQ(player.currentVolume(), row.volume);
        EXPECT_EQ(audio.calls.back(), "attribute(11,2," + row.printed + ")");

        // Replaying creates handle 12 and applies the slider's volume, not the initial 1.0.
        player.playClip(clip.blob());
        EXPECT_EQ(audio.calls.back(), "attribute(12,2," + row.printed + ")");
    }
}

// Tracks which streams sound, as the listener hears them.
class PlayingTracker : public RecordingAudio {
public:
    // Guards both sets and the flag, since the overrides run on the calling threads and on the
    // threads that open files.
    std::mutex mutex;
    // Handles created and not yet freed.
    std::set<StreamHandle> alive;
    // Handles started and not since stopped or freed.
    std::set<StreamHandle> playing;
    // Latches true once more than one handle has been playing at the same moment, and is never
    // reset.
    bool twoAtOnce = false;
    // Handles count up from 1, so this tracker never returns 0 and each stream is distinct.
    StreamHandle next = 1;

    StreamHandle streamCreateFile(int, const void*, std::uint64_t, std::uint64_t, std::uint32_t) override
    {
        // Each override yields before locking, which widens the gaps in which another thread can
        // slip between the player's steps.
        std::this_thread::yield();
        std::lock_guard lock(mutex);
        alive.insert(next);
        return next++;
    }
    int channelPlay(StreamHandle handle, int) override
    {
        std::this_thread::yield();
        std::lock_guard lock(mutex);
        // Playing a handle that was already freed makes no sound, so it is not counted.
        if (alive.count(handle))
            playing.insert(handle);
        twoAtOnce = twoAtOnce || playing.size() > 1;
        return 1;
    }
    int channelStop(StreamHandle handle) override
    {
        std::this_thread::yield();
        std::lock_guard lock(mutex);
        playing.erase(handle);
        return 1;
    }
    int streamFree(StreamHandle handle) override
    {
        std::this_thread::yield();
        std::lock_guard lock(mutex);
        playing.erase(handle);
        alive.erase(handle);
        return 1;
    }
    int channelSetAttribute(StreamHandle, std::uint32_t, float) override
    {
        std::this_thread::yield();
        return 1;
    }
};

// A disk that stops answering: opening a file whose path starts with "/slow" waits until release().
class HeldOpens : public PlayingTracker {
public:
    std::mutex holdMutex;
    std::condition_variable released;
    bool held = true;
    // Handle given to the held open, read after the player is destroyed to see whether that stream
    // survived.
    StreamHandle slowStream = 0;

    StreamHandle streamCreateFile(int mem, const void* file, std::uint64_t offset, std::uint64_t length,
                                  std::uint32_t flags) override
    {
        // Memory streams and files not starting with "/slow" open at once; rfind from position 0
        // checks only for the prefix.
        if (mem != 0 || std::string(static_cast<const char*>(file)).rfind("/slow", 0) != 0)
            return PlayingTracker::streamCreateFile(mem, file, offset, length, flags);
        std::unique_lock lock(holdMutex);
        // The predicate covers spurious wake-ups and a release() that runs before this wait
        // begins.
        released.wait(lock, [this] { return !held; });
        slowStream = PlayingTracker::streamCreateFile(mem, file, offset, length, flags);
        return slowStream;
    }
    void release()
    {
        std::lock_guard lock(holdMutex);
        held = false;
        released.notify_all();
    }
};

TEST(Player, FileThatAnswersLateNeverSoundsOverWhatCameSince)
{
    using namespace std::chrono_literals;
    // Each case gives the action taken while the slow file hangs, when the disk answers, and
    // whether the slow stream should end up playing.
    struct Case {
        const char* name;
        std::function<void(Player&, const TestClip&)> meanwhile;
        // 20ms falls within the 150ms given to the player below; 300ms falls beyond it.
        std::chrono::milliseconds answerAfter;
        bool slowFilePlays;
    };
    const std::vector<Case> cases = {
        {"answers in time", [](Player&, const TestClip&) {}, 20ms, true},
        {"another button", [](Player& p, const TestClip& clip) { p.playClip(clip.blob()); }, 20ms, false},
        {"the stop button", [](Player& p, const TestClip&) { p.stopPlayback(); }, 20ms, false},
        {"another file", [](Player& p, const TestClip&) { p.playFile("/fast.wav"); }, 20ms, false},
        {"past the patience", [](Player&, const TestClip&) {}, 300ms, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldOpens audio;
        const TestClip clip(4);
        std::promise<bool> answered;
        {
            // The second argument bounds how long a file open may take; a file that answers later
            // is treated as outdated.
            Player player(audio, 150ms);
            player.playFile("/slow.wav", [&answered](bool opened) { answered.set_value(opened); });
            const auto before = std::chrono::steady_clock::now();
            c.meanwhile(player, clip); // the lock that plays and stops take is free while the file hangs
            player.applyVolume(25);
            // The action and the volume change must both return within 100ms even though the open
            // is still held.
            EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);
            std::this_thread::sleep_for(c.answerAfter);
            audio.release();
            // The callback reports true even when the player then discards the stream as outdated.
            EXPECT_TRUE(answered.get_future().get()); // the file did answer
        }                                             // waits for every open
        std::lock_guard lock(audio.mutex);
        EXPECT_FALSE(audio.twoAtOnce);
        const StreamHandle slowStream = audio.slowStream;
        // The slow stream must be playing and alive only when nothing replaced it and it answered
        // in time; otherwise it must be gone entirely.
        EXPECT_EQ(audio.playing.count(slowStream) == 1, c.slowFilePlays);
        EXPECT_EQ(audio.alive.count(slowStream) == 1, c.slowFilePlays) << "an outdated stream is freed";
    }
}

TEST(Player, ConcurrentActionsNeverLetTwoClipsSoundTogether)
{
#ifdef _WIN32
    // Each file opens on a thread of its own, and under Wine a thread takes milliseconds to start: fewer rounds keep
    // this within a minute there.
    constexpr int kRounds = 400;
#else
    constexpr int kRounds = 2000;
#endif
    PlayingTracker audio;
    Player player(audio);
    const TestClip clip(4);
    std::vector<std::thread> threads;
    // Eight threads drive one player at once, with no outside locking.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            // Seeding by thread index makes each thread's sequence of actions repeat from run to
            // run, though the interleaving does not.
            std::mt19937 random(static_cast<unsigned>(t));
            for (int i = 0; i < kRounds; ++i) {
                // Draw 0 plays a clip, 3 opens a file, 1 stops, and 2 moves the slider to a
                // position from 1 to 50.
                switch (random() % 4) {
                case 0:
                    player.playClip(clip.blob());
                    break;
                case 3:
                    player.playFile("/音效/笑声.wav");
                    break;
                case 1:
                    player.stopPlayback();
                    break;
                default:
                    player.applyVolume(static_cast<int>(random() % 50) + 1);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The joined threads may have file opens still pending; this pause lets them answer before the
    // sets are read.
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the files still being opened answer

    std::lock_guard lock(audio.mutex);
    EXPECT_FALSE(audio.twoAtOnce);
    // Every stream left alive must be the current one, which shows each superseded stream was
    // freed.
    for (StreamHandle stream : audio.alive)
        EXPECT_EQ(stream, player.currentStream());
}

} // namespace

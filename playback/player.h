// SPDX-License-Identifier: MIT
#pragma once

#include "audio_api.h"
#include "embedded_blob.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace playback {

// Plays one clip at a time: starting a clip cuts off and releases the stream made last. Owns the two process-wide
// values of playback, the handle of the stream made last and the volume every new stream gets.
class Player {
public:
    // How long a sound file may take to open and yield its first samples. One that answers later is not played: a
    // sound effect seconds after its click would only disturb the show.
    static constexpr std::chrono::milliseconds kFilePatience{2000};

    explicit Player(AudioApi& api, std::chrono::milliseconds filePatience = kFilePatience);
    // Waits for the files still being opened (the program itself never ends its player).
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Stops and frees the last stream, then plays the clip's bytes where they lie, from the start, at currentVolume().
    void playClip(const assets::EmbeddedBlob* clip);
    // The same for a sound file on disk (path in UTF-8), except that the file is opened on a thread of its own: a
    // disk that stops answering holds up neither the caller nor any other play or stop. The stream made of it plays
    // only if no play or stop came meanwhile and it came within the patience. answered(opened) runs on that thread
    // once the library has answered; opened is false when it made no stream (the file is missing, unreadable or not
    // audio, or no device is open).
    void playFile(const std::string& path, std::function<void(bool opened)> answered = {});
    // Stops and frees the last stream; currentStream() keeps the (now stale) handle. A file still being opened will
    // not play.
    void stopPlayback();
    // The slider runs 1..50; the volume is the position over 50 and applies to the current stream at once.
    void applyVolume(int sliderPosition);
    // Start-up sets the volume without touching any stream.
    void setCurrentVolume(float volume);

    StreamHandle currentStream() const { return m_currentStream.load(); }
    float currentVolume() const { return m_currentVolume.load(); }

private:
    // Caller holds m_mutex: the last stream stops and goes, and whatever file is still being opened is outdated.
    void cutOff();
    void finishFile(const std::string& path, std::uint64_t request, std::chrono::steady_clock::time_point asked,
                    const std::function<void(bool)>& answered);

    AudioApi& m_api;
    const std::chrono::milliseconds m_filePatience;
    // Clicks run on the GUI thread and shortcuts on threads of their own. Without this lock two overlapping plays can
    // both create a stream while only one handle is kept, and the other clip plays on, unstoppable, beside it. Only
    // quick library calls are made under it; a file is never opened or read while it is held.
    std::mutex m_mutex;
    std::uint64_t m_request = 0; // counts plays and stops: a file opened for an older one does not play
    int m_opening = 0;           // files being opened
    std::condition_variable m_opened;
    std::atomic<StreamHandle> m_currentStream{0};
    std::atomic<float> m_currentVolume{0.0f};
};

} // namespace playback

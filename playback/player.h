// SPDX-License-Identifier: MIT
#pragma once

#include "audio_api.h"
#include "embedded_blob.h"

#include <atomic>
#include <mutex>
#include <string>

namespace playback {

// Plays one clip at a time: starting a clip cuts off and releases the stream made last. Owns the two process-wide
// values of playback, the handle of the stream made last and the volume every new stream gets.
class Player {
public:
    explicit Player(AudioApi& api);

    // Stops and frees the last stream, then plays the clip's bytes where they lie, from the start, at currentVolume().
    void playClip(const assets::EmbeddedBlob* clip);
    // The same for a sound file on disk (path in UTF-8). False when the library made no stream of it: the file is
    // missing, unreadable or not audio, or no device is open.
    bool playFile(const std::string& path);
    // Stops and frees the last stream; currentStream() keeps the (now stale) handle.
    void stopPlayback();
    // The slider runs 1..50; the volume is the position over 50 and applies to the current stream at once.
    void applyVolume(int sliderPosition);
    // Start-up sets the volume without touching any stream.
    void setCurrentVolume(float volume);

    StreamHandle currentStream() const { return m_currentStream.load(); }
    float currentVolume() const { return m_currentVolume.load(); }

private:
    AudioApi& m_api;
    // Clicks run on the GUI thread and shortcuts on threads of their own. Without this lock two overlapping plays can
    // both create a stream while only one handle is kept, and the other clip plays on, unstoppable, beside it.
    std::mutex m_mutex;
    std::atomic<StreamHandle> m_currentStream{0};
    std::atomic<float> m_currentVolume{0.0f};
};

} // namespace playback

// SPDX-License-Identifier: MIT
#include "player.h"

#include <system_error>
#include <thread>

namespace playback {

Player::Player(AudioApi& api, std::chrono::milliseconds filePatience) : m_api(api), m_filePatience(filePatience) {}

Player::~Player()
{
    std::unique_lock lock(m_mutex);
    ++m_request;
    m_opened.wait(lock, [this] { return m_opening == 0; });
}

void Player::cutOff()
{
    ++m_request;
    m_api.channelStop(m_currentStream);
    m_api.streamFree(m_currentStream);
}

void Player::playClip(const assets::EmbeddedBlob* clip)
{
    std::lock_guard lock(m_mutex);
    cutOff();
    // The stored length is signed; it is widened with its sign, so a corrupt negative length reaches the library as
    // an absurd size that it refuses rather than as a plausible one.
    const std::int64_t length = assets::blobLength(clip);
    const StreamHandle stream =
        m_api.streamCreateFile(1, assets::blobBytes(clip), 0, static_cast<std::uint64_t>(length), 0);
    m_currentStream = stream;
    m_api.channelPlay(stream, 1);
    // After play, as always: the library takes a new volume at once, also on a playing stream.
    m_api.channelSetAttribute(stream, kAttribVolume, m_currentVolume);
}

void Player::playFile(const std::string& path, std::function<void(bool opened)> answered)
{
    std::uint64_t request = 0;
    {
        std::lock_guard lock(m_mutex);
        cutOff();
        request = m_request;
        ++m_opening;
    }
    const auto asked = std::chrono::steady_clock::now();
    try {
        // One thread per open: a file on a disk that hangs holds up its own thread only, never the next file's.
        std::thread([this, path, request, asked, answered] { finishFile(path, request, asked, answered); }).detach();
    } catch (const std::system_error&) {
        {
            std::lock_guard lock(m_mutex);
            --m_opening;
        }
        m_opened.notify_all();
        if (answered)
            answered(false);
    }
}

void Player::finishFile(const std::string& path, std::uint64_t request, std::chrono::steady_clock::time_point asked,
                        const std::function<void(bool)>& answered)
{
    // The library opens the file and decodes its start here, without the lock: plays and stops go on meanwhile.
    const StreamHandle stream = m_api.streamCreateFile(0, path.c_str(), 0, 0, 0);
    {
        std::lock_guard lock(m_mutex);
        const bool latest = request == m_request;
        if (latest && std::chrono::steady_clock::now() - asked <= m_filePatience) {
            m_currentStream = stream;
            m_api.channelPlay(stream, 1);
            m_api.channelSetAttribute(stream, kAttribVolume, m_currentVolume);
        } else if (stream != 0) {
            // Outdated by a later play or stop, or too late: it must not sound over what the user asked for since.
            m_api.streamFree(stream);
        }
    }
    if (answered)
        answered(stream != 0);
    std::lock_guard lock(m_mutex);
    --m_opening;
    m_opened.notify_all();
}

void Player::stopPlayback()
{
    std::lock_guard lock(m_mutex);
    cutOff();
}

void Player::applyVolume(int sliderPosition)
{
    std::lock_guard lock(m_mutex);
    m_currentVolume = static_cast<float>(static_cast<double>(sliderPosition) / 50.0);
    m_api.channelSetAttribute(m_currentStream, kAttribVolume, m_currentVolume);
}

void Player::setCurrentVolume(float volume)
{
    std::lock_guard lock(m_mutex);
    m_currentVolume = volume;
}

} // namespace playback

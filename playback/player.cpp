// SPDX-License-Identifier: MIT
#include "player.h"

#include <cstdint>

namespace playback {

Player::Player(AudioApi& api)
    : m_api(api)
{
}

void Player::playClip(const assets::EmbeddedBlob* clip)
{
    std::lock_guard lock(m_mutex);
    m_api.channelStop(m_currentStream);
    m_api.streamFree(m_currentStream);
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

bool Player::playFile(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    m_api.channelStop(m_currentStream);
    m_api.streamFree(m_currentStream);
    const StreamHandle stream = m_api.streamCreateFile(0, path.c_str(), 0, 0, 0);
    m_currentStream = stream;
    m_api.channelPlay(stream, 1);
    m_api.channelSetAttribute(stream, kAttribVolume, m_currentVolume);
    return stream != 0;
}

void Player::stopPlayback()
{
    std::lock_guard lock(m_mutex);
    m_api.channelStop(m_currentStream);
    m_api.streamFree(m_currentStream);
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

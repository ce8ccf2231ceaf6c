// SPDX-License-Identifier: MIT
#include "board_microphone.h"

#include "ini_file.h"

#include <algorithm>
#include <charconv>

namespace playback {

namespace {

constexpr const char* kEnabledKey = "开启";
constexpr const char* kPassthroughKey = "混入真实麦克风";
constexpr const char* kSourceKey = "真实麦克风";
constexpr const char* kVoiceLevelKey = "麦克风音量";
constexpr const char* kEffectsLevelKey = "音效音量";
constexpr const char* kMutedKey = "静音";

// Whole-text decimal parse: trailing characters such as in "12a", leading spaces or values outside
// int all give nullopt.
std::optional<int> number(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Any non-zero number is on, so "2" reads as true; unparsable text keeps the fallback.
bool flag(const std::string& text, bool fallback)
{
    const auto value = number(text);
    return value ? *value != 0 : fallback;
}

// The fallback is clamped too, e.g. "250" gives 200 and "-5" gives 0.
int level(const std::string& text, int fallback)
{
    return std::clamp(number(text).value_or(fallback), 0, kMaxMicLevel);
}

// Percent to a linear factor: 150 becomes 1.5.
float gain(int percent) { return static_cast<float>(percent) / 100.0f; }

} // namespace

MicrophoneSettings readMicrophoneSettings(const std::filesystem::path& settingsFile, const MicrophoneSettings& defaults)
{
    // Starts from the defaults, so every key that cannot be parsed keeps its default value.
    MicrophoneSettings s = defaults;
    const auto read = [&](const char* key) { return readIniValue(settingsFile, kMicrophoneSection, key); };
    s.enabled = flag(read(kEnabledKey), s.enabled);
    // The passthrough flag decides whether there is a source; when absent, it follows whether the
    // defaults have one.
    if (flag(read(kPassthroughKey), defaults.source.has_value()))
        s.source = read(kSourceKey);
    else
        s.source.reset();
    s.voiceLevel = level(read(kVoiceLevelKey), s.voiceLevel);
    s.effectsLevel = level(read(kEffectsLevelKey), s.effectsLevel);
    s.muted = flag(read(kMutedKey), s.muted);
    return s;
}

void writeMicrophoneSettings(const std::filesystem::path& settingsFile, const MicrophoneSettings& settings)
{
    // Levels are written as decimal text, which number() reads back.
    const std::string voice = std::to_string(settings.voiceLevel);
    const std::string effects = std::to_string(settings.effectsLevel);
    // A source's name is the sound server's, byte for byte.
    const IniEntry entries[] = {
        {kEnabledKey, settings.enabled ? "1" : "0"},
        {kPassthroughKey, settings.source ? "1" : "0"},
        {kSourceKey, settings.source ? *settings.source : std::string_view(), ValueEncoding::Utf8},
        {kVoiceLevelKey, voice},
        {kEffectsLevelKey, effects},
        {kMutedKey, settings.muted ? "1" : "0"},
    };
    writeIniValues(settingsFile, kMicrophoneSection, entries);
}

BoardMicrophone::BoardMicrophone(MicrophoneApi& api, std::filesystem::path settingsFile, MicrophoneSettings defaults)
    : m_api(api), m_settingsFile(std::move(settingsFile)), m_defaults(std::move(defaults))
{
}

void BoardMicrophone::start()
{
    std::lock_guard lock(m_mutex);
    // Source first, then levels, then the switch, all under the lock so no change interleaves.
    m_settings = readMicrophoneSettings(m_settingsFile, m_defaults);
    m_api.micSetSource(m_settings.source);
    applyLevels(m_settings);
    m_api.micSetEnabled(m_settings.enabled);
}

bool BoardMicrophone::supported() { return m_api.micSupported(); }

MicrophoneSettings BoardMicrophone::settings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

void BoardMicrophone::setEnabled(bool on)
{
    std::lock_guard lock(m_mutex);
    // An unchanged value touches neither the library nor the file.
    if (m_settings.enabled == on)
        return;
    m_settings.enabled = on;
    m_api.micSetEnabled(on);
    writeMicrophoneSettings(m_settingsFile, m_settings);
}

void BoardMicrophone::setSource(const std::optional<std::string>& name)
{
    std::lock_guard lock(m_mutex);
    if (m_settings.source == name)
        return;
    m_settings.source = name;
    m_api.micSetSource(name);
    writeMicrophoneSettings(m_settingsFile, m_settings);
}

void BoardMicrophone::setLevels(int voiceLevel, int effectsLevel)
{
    std::lock_guard lock(m_mutex);
    // Clamped before comparing, so asking for 250 while at 200 writes nothing.
    MicrophoneSettings next = m_settings;
    next.voiceLevel = std::clamp(voiceLevel, 0, kMaxMicLevel);
    next.effectsLevel = std::clamp(effectsLevel, 0, kMaxMicLevel);
    if (next == m_settings)
        return;
    m_settings = next;
    applyLevels(m_settings);
    writeMicrophoneSettings(m_settingsFile, m_settings);
}

void BoardMicrophone::setMuted(bool muted)
{
    std::lock_guard lock(m_mutex);
    if (m_settings.muted == muted)
        return;
    m_settings.muted = muted;
    applyLevels(m_settings);
    writeMicrophoneSettings(m_settingsFile, m_settings);
}

void BoardMicrophone::toggleMuted()
{
    // Read under the lock and released before setMuted takes it, since std::mutex is not
    // recursive.
    bool muted = false;
    {
        std::lock_guard lock(m_mutex);
        muted = !m_settings.muted;
    }
    setMuted(muted);
}

// Asks the library directly, without the lock or the stored settings.
std::vector<RealSource> BoardMicrophone::sources() { return m_api.micSources(); }

void BoardMicrophone::applyLevels(const MicrophoneSettings& settings)
{
    // Mute goes along with both gains in one call, so setLevels and setMuted share it.
    m_api.micSetLevels(gain(settings.voiceLevel), gain(settings.effectsLevel), settings.muted);
}

} // namespace playback

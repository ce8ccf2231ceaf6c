// SPDX-License-Identifier: MIT
#include "monitor_output.h"

#include "ini_file.h"
#include "output_devices.h"
#include "qlaudio.h"

namespace playback {

namespace {

// The ID of the first output listed under name, where the library gives IDs; else empty.
std::string idOfOutputNamed(AudioApi& audio, const std::string& name)
{
    QlDeviceInfo info{};
    for (int device = 1; device <= kMaxListedDevice && !name.empty(); ++device) {
        if (audio.getDeviceInfo(static_cast<std::uint32_t>(device), &info) && info.name && name == info.name)
            return (info.flags & QLAUDIO_DEVICE_ID) && info.driver ? info.driver : "";
    }
    return {};
}

} // namespace

MonitorOutput::MonitorOutput(MonitorApi& api, AudioApi& outputs, std::filesystem::path settingsFile)
    : m_api(api), m_outputs(outputs), m_settingsFile(std::move(settingsFile))
{
}

void MonitorOutput::start()
{
    std::lock_guard lock(m_mutex);
    m_name = readIniValue(m_settingsFile, kMonitorSection, kMonitorNameKey);
    m_id = m_name.empty() ? std::string() : readIniValue(m_settingsFile, kMonitorSection, kMonitorIdKey);
    m_api.monitorSet(m_name, m_id);
}

std::string MonitorOutput::name() const
{
    std::lock_guard lock(m_mutex);
    return m_name;
}

void MonitorOutput::pick(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    if (name == m_name)
        return;
    m_name = name;
    const std::string id = idOfOutputNamed(m_outputs, name);
    m_api.monitorSet(name, id);
    // A name with a line break cannot be stored: it is kept empty, as the output list does. The ID is written where
    // the library gives one, and where one stored before must go.
    const bool storable = name.find_first_of("\r\n") == std::string::npos;
    const IniEntry entries[] = {
        {kMonitorNameKey, storable ? std::string_view(name) : std::string_view(), ValueEncoding::Utf8},
        {kMonitorIdKey, storable ? std::string_view(id) : std::string_view(), ValueEncoding::Utf8}};
    writeIniValues(m_settingsFile, kMonitorSection, std::span(entries, id.empty() && m_id.empty() ? 1 : 2));
    m_id = id;
}

MonitorState MonitorOutput::state()
{
    if (name().empty())
        return MonitorState::None;
    return m_api.monitorState();
}

std::vector<std::string> listOutputNames(AudioApi& audio)
{
    std::vector<std::string> names;
    QlDeviceInfo info{};
    for (int device = 1; device <= kMaxListedDevice; ++device) {
        if (audio.getDeviceInfo(static_cast<std::uint32_t>(device), &info))
            names.emplace_back(info.name ? info.name : "");
    }
    return names;
}

} // namespace playback

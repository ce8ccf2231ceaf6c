// SPDX-License-Identifier: MIT
#include "monitor_output.h"

#include "ini_file.h"
#include "output_devices.h"
#include "qlaudio.h"

namespace playback {

MonitorOutput::MonitorOutput(MonitorApi& api, std::filesystem::path settingsFile)
    : m_api(api), m_settingsFile(std::move(settingsFile))
{
}

void MonitorOutput::start()
{
    std::lock_guard lock(m_mutex);
    m_name = readIniValue(m_settingsFile, kMonitorSection, kMonitorNameKey);
    m_api.monitorSet(m_name);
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
    m_api.monitorSet(name);
    // A name with a line break cannot be stored: it is kept empty, as the output list does.
    const bool storable = name.find_first_of("\r\n") == std::string::npos;
    const IniEntry entries[] = {
        {kMonitorNameKey, storable ? std::string_view(name) : std::string_view(), ValueEncoding::Utf8}};
    writeIniValues(m_settingsFile, kMonitorSection, entries);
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

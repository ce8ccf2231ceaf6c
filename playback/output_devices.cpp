// SPDX-License-Identifier: MIT
#include "output_devices.h"

#include "ini_file.h"
#include "qlaudio.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace playback {

namespace {

// Full-width forms that an input method may have typed into the settings file, as their ASCII counterparts.
struct FullWidth {
    std::string_view utf8;
    char ascii;
};
constexpr FullWidth kFullWidth[] = {
    {"\xEF\xBC\x90", '0'}, {"\xEF\xBC\x91", '1'}, {"\xEF\xBC\x92", '2'}, {"\xEF\xBC\x93", '3'}, {"\xEF\xBC\x94", '4'},
    {"\xEF\xBC\x95", '5'}, {"\xEF\xBC\x96", '6'}, {"\xEF\xBC\x97", '7'}, {"\xEF\xBC\x98", '8'}, {"\xEF\xBC\x99", '9'},
    {"\xEF\xBC\x8B", '+'}, {"\xEF\xBC\x8D", '-'}, {"\xE3\x80\x80", ' '},
};

// The next character of text in its ASCII form, consuming it; a character without one gives '\0'.
char takeCharacter(std::string_view& text)
{
    for (const FullWidth& form : kFullWidth) {
        if (text.substr(0, form.utf8.size()) == form.utf8) {
            text.remove_prefix(form.utf8.size());
            return form.ascii;
        }
    }
    const char c = text.front();
    text.remove_prefix(1);
    return static_cast<unsigned char>(c) < 0x80 ? c : '\0';
}

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view withoutOuterBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

// The item bearing name: the one with the stored device number when it bears it, else the first; -1 when none does.
// A name stored before values were quoted lost its outer blanks: it is matched without them when nothing bears it
// exactly.
int findNamedItem(const DeviceListView& list, std::string_view name, DeviceNumber storedDevice)
{
    for (const bool exactly : {true, false}) {
        int first = -1;
        for (int i = 0; i < list.count(); ++i) {
            const std::string text = list.itemText(i);
            if (exactly ? text != name : withoutOuterBlanks(text) != name)
                continue;
            if (list.itemValue(i) == storedDevice)
                return i;
            if (first < 0)
                first = i;
        }
        if (first >= 0)
            return first;
    }
    return -1;
}

// The item whose output has that stable ID; -1 when none has (or the library gives no IDs).
int findItemWithId(AudioApi& audio, const DeviceListView& list, std::string_view id)
{
    QlDeviceInfo info{};
    for (int i = 0; i < list.count(); ++i) {
        const std::int32_t device = list.itemValue(i);
        if (device > 0 && audio.getDeviceInfo(static_cast<std::uint32_t>(device), &info) &&
            (info.flags & QLAUDIO_DEVICE_ID) != 0 && info.driver && id == info.driver)
            return i;
    }
    return -1;
}

// The item of the sound server's default output; the first item when the library marks none.
int defaultItem(AudioApi& audio, const DeviceListView& list)
{
    QlDeviceInfo info{};
    for (int i = 0; i < list.count(); ++i) {
        const std::int32_t device = list.itemValue(i);
        if (device > 0 && audio.getDeviceInfo(static_cast<std::uint32_t>(device), &info) &&
            (info.flags & QLAUDIO_DEVICE_DEFAULT) != 0)
            return i;
    }
    return clampListPosition(0, list.count());
}

} // namespace

DeviceNumber parseDeviceNumber(std::string_view utf8)
{
    char c = '\0';
    do {
        if (utf8.empty())
            return 0;
        c = takeCharacter(utf8);
    } while (isSpace(c));

    const bool negative = c == '-';
    if (c == '-' || c == '+') {
        if (utf8.empty())
            return 0;
        c = takeCharacter(utf8);
    }
    // Accumulated as a negative number up to INT32_MIN so both ends of the range are reachable; beyond them the
    // value saturates instead of wrapping, which keeps a mistyped huge number an out-of-range device.
    constexpr std::int64_t kMin = std::numeric_limits<DeviceNumber>::min();
    std::int64_t value = 0;
    while (c >= '0' && c <= '9') {
        value = std::max(kMin, value * 10 - (c - '0'));
        if (utf8.empty())
            break;
        c = takeCharacter(utf8);
    }
    if (negative)
        return static_cast<DeviceNumber>(value);
    return static_cast<DeviceNumber>(std::min<std::int64_t>(-value, std::numeric_limits<DeviceNumber>::max()));
}

int clampListPosition(std::int64_t position, int count)
{
    if (position < 0)
        return -1;
    return static_cast<int>(std::min<std::int64_t>(position, count - 1));
}

void fillDeviceList(AudioApi& audio, DeviceListView& list)
{
    QlDeviceInfo info{};
    // Every number is asked for: numbering may have gaps, and a gap does not end the list.
    for (int device = 1; device <= kMaxListedDevice; ++device) {
        if (!audio.getDeviceInfo(static_cast<std::uint32_t>(device), &info))
            continue;
        // The library reports names in UTF-8, which is what the list shows.
        const std::string name = info.name ? info.name : "";
        list.insertItem(std::min(device - 1, list.count()), name, device);
    }
}

void openStartupDevice(AudioApi& audio, DeviceListView& list, const std::filesystem::path& settingsPath)
{
    const std::string stored = readIniValue(settingsPath, kSettingsSection, kDeviceKey);
    // Only a note: a file another program holds is not waited for (the note then stays as it is read: nothing missing).
    const std::string name = peekIniValue(settingsPath, kSettingsSection, kDeviceNameKey);
    const std::string id = peekIniValue(settingsPath, kSettingsSection, kDeviceIdKey);
    if (const int identified = id.empty() ? -1 : findItemWithId(audio, list, id); identified >= 0) {
        audio.init(list.itemValue(identified), kOutputRate, 0, nullptr, nullptr);
        list.setCurrentIndex(identified);
        return;
    }
    if (!name.empty()) {
        const int named = findNamedItem(list, name, parseDeviceNumber(stored));
        if (named >= 0) {
            audio.init(list.itemValue(named), kOutputRate, 0, nullptr, nullptr);
            list.setCurrentIndex(named);
            return;
        }
        // The number would name whatever output took the missing one's place: the default is the safer guess, and
        // the list says so.
        audio.init(-1, kOutputRate, 0, nullptr, nullptr);
        list.setCurrentIndex(defaultItem(audio, list));
        list.setMissingOutput(name);
        return;
    }
    if (stored.empty()) {
        audio.init(-1, kOutputRate, 0, nullptr, nullptr);
        list.setCurrentIndex(clampListPosition(0, list.count()));
        return;
    }
    const DeviceNumber device = parseDeviceNumber(stored);
    audio.init(device, kOutputRate, 0, nullptr, nullptr);
    list.setCurrentIndex(clampListPosition(std::int64_t{device} - 1, list.count()));
}

void switchDevice(AudioApi& audio, DeviceListView& list, const std::filesystem::path& settingsPath)
{
    const int index = list.currentIndex();
    if (index < 0)
        return; // an empty list offers nothing to pick
    const DeviceNumber device = list.itemValue(index);
    audio.free();
    audio.init(device, kOutputRate, 0, nullptr, nullptr);
    const std::string number = std::to_string(device);
    const std::string name = list.itemText(index);
    QlDeviceInfo info{};
    const bool identified = device > 0 && audio.getDeviceInfo(static_cast<std::uint32_t>(device), &info) &&
                            (info.flags & QLAUDIO_DEVICE_ID) != 0 && info.driver;
    const std::string id = identified ? info.driver : "";
    const IniEntry entries[] = {
        {kDeviceKey, number}, {kDeviceNameKey, name, ValueEncoding::Utf8}, {kDeviceIdKey, id, ValueEncoding::Utf8}};
    writeIniValues(settingsPath, kSettingsSection, std::span(entries, identified ? 3 : 2));
    list.setMissingOutput({});
}

void refreshDeviceList(AudioApi& audio, DeviceListView& list)
{
    const int selected = list.currentIndex();
    const std::int32_t selectedDevice = selected >= 0 ? list.itemValue(selected) : 0;
    QlDeviceInfo info{};
    std::vector<std::pair<std::int32_t, std::string>> present;
    for (int device = 1; device <= kMaxListedDevice; ++device) {
        if (audio.getDeviceInfo(static_cast<std::uint32_t>(device), &info))
            present.emplace_back(device, info.name ? info.name : "");
    }
    const auto isPresent = [&](std::int32_t device) {
        return std::any_of(present.begin(), present.end(), [&](const auto& p) { return p.first == device; });
    };
    for (int i = list.count() - 1; i >= 0; --i) {
        if (i != selected && !isPresent(list.itemValue(i)))
            list.removeItem(i);
    }
    for (const auto& [device, name] : present) {
        int at = 0;
        bool listed = false;
        for (int i = 0; i < list.count() && !listed; ++i) {
            listed = list.itemValue(i) == device;
            at += list.itemValue(i) < device;
        }
        if (!listed)
            list.insertItem(at, name, device);
    }
    for (int i = 0; i < list.count() && selected >= 0; ++i) {
        if (list.itemValue(i) == selectedDevice)
            list.setCurrentIndex(i);
    }
}

void noteOutputInUse(AudioApi& audio, DeviceListView& list, const std::filesystem::path& settingsPath)
{
    const int selected = list.currentIndex();
    if (selected < 0)
        return;
    const std::string name = readIniValue(settingsPath, kSettingsSection, kDeviceNameKey);
    const std::string id = readIniValue(settingsPath, kSettingsSection, kDeviceIdKey);
    const std::int32_t device = list.itemValue(selected);
    QlDeviceInfo info{};
    const bool there = device > 0 && audio.getDeviceInfo(static_cast<std::uint32_t>(device), &info);
    const std::string text = list.itemText(selected);
    bool isStored = true;
    if (!id.empty())
        isStored = there && (info.flags & QLAUDIO_DEVICE_ID) != 0 && info.driver && id == info.driver;
    else if (!name.empty())
        isStored = withoutOuterBlanks(text) == withoutOuterBlanks(name);
    list.setMissingOutput(there && isStored ? std::string() : name.empty() ? text : name);
}

} // namespace playback

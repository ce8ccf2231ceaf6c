// SPDX-License-Identifier: MIT
#pragma once

#include "audio_api.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace playback {

// The drop-down list of output devices as the device logic sees it: items with a text and a 32-bit value. The
// window implements it over its combo box; list rules (where an insert past the end goes, what a selection out of
// range means) are applied by the callers below, so an implementation only passes valid positions on.
class DeviceListView {
public:
    virtual ~DeviceListView() = default;
    virtual void insertItem(int index, const std::string& text, std::int32_t value) = 0;
    virtual void removeItem(int index) = 0;
    virtual int count() const = 0;
    // index is -1 (nothing selected) or a valid position.
    virtual void setCurrentIndex(int index) = 0;
    virtual int currentIndex() const = 0;
    virtual std::int32_t itemValue(int index) const = 0;
    virtual std::string itemText(int index) const = 0;
    // Tells the user that the remembered output of that name was not found (and the default output is in use);
    // an empty name takes the note away.
    virtual void setMissingOutput(const std::string& name) = 0;
};

constexpr int kMaxListedDevice = 128;
constexpr std::uint32_t kOutputRate = 44100;
constexpr std::string_view kSettingsSection = "设置";
constexpr std::string_view kDeviceKey = "通道";
// The picked output's description, stored in UTF-8 beside its number: numbers change when outputs come and go.
constexpr std::string_view kDeviceNameKey = "通道名称";
// The picked output's stable ID where the library gives one (Windows' endpoint ID): two outputs may share a name.
// Only a library that gives IDs writes it; a write without one leaves it as it is.
constexpr std::string_view kDeviceIdKey = "通道ID";

// Lists devices 1..128 by name at position device - 1 (or at the end when the list is shorter).
void fillDeviceList(AudioApi& audio, DeviceListView& list);

// Opens the device stored in the settings file and selects its item. A stored ID that an item's output has wins;
// else a stored name wins over the number: the item
// with exactly that text is opened whatever its number now (of several, the one with the stored number if it is one
// of them, else the first). A stored name that no item has opens the system default, selects the default's item and
// notes the missing name on the list. Without a name the number decides; with neither the system default opens. The
// selection is the program's own, so it writes nothing back.
void openStartupDevice(AudioApi& audio, DeviceListView& list, const std::filesystem::path& settingsPath);

// The user picked an item: closes the output, opens the picked device and stores its number, its text and, where the
// library gives one, its ID, every time it runs. A text with a line break cannot be stored and is stored empty, which
// leaves the choice to the number.
void switchDevice(AudioApi& audio, DeviceListView& list, const std::filesystem::path& settingsPath);

// The list made current while the program runs, where the library keeps each output's number while it is away
// (Windows): outputs that appeared are inserted in number order and those that went away are taken out, except the
// selected one, which stays selected. The selection is the program's own: nothing is picked or written.
void refreshDeviceList(AudioApi& audio, DeviceListView& list);

// The list's note on the output in use: while the stored output (by ID, else name; without either, the selected item)
// is not the selected item that is there now, the library plays on the default, and the note names the stored output.
void noteOutputInUse(AudioApi& audio, DeviceListView& list, const std::filesystem::path& settingsPath);

// The stored text as a device number: leading blanks, an optional sign, then the digits up to the first other
// character; no number gives 0. Full-width digits, signs and blanks count as their ASCII forms. Out-of-range numbers
// saturate to the int32 range.
DeviceNumber parseDeviceNumber(std::string_view utf8);

// The list's selection rule: past the last item selects the last item, below 0 selects nothing.
int clampListPosition(std::int64_t position, int count);

} // namespace playback

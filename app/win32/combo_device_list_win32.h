// SPDX-License-Identifier: MIT
#pragma once

#include "output_devices.h"

#include <windows.h>

#include <functional>

namespace app::win32 {

// The output-device logic's view of 组合框1: item texts with the device number as each item's value.
class ComboDeviceList final : public playback::DeviceListView {
public:
    explicit ComboDeviceList(HWND list) : m_list(list) {}
    ~ComboDeviceList() override;
    ComboDeviceList(const ComboDeviceList&) = delete;
    ComboDeviceList& operator=(const ComboDeviceList&) = delete;

    void insertItem(int index, const std::string& text, std::int32_t value) override;
    void removeItem(int index) override;
    int count() const override;
    void setCurrentIndex(int index) override;
    int currentIndex() const override;
    std::int32_t itemValue(int index) const override;
    std::string itemText(int index) const override;
    void setMissingOutput(const std::string& name) override;
    // Called each time the pointer comes onto the list, before its tooltip shows, so that the note can follow outputs
    // that came and went meanwhile.
    void onPointerEnter(std::function<void()> hook);

private:
    static LRESULT CALLBACK watchPointer(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                         DWORD_PTR self);

    HWND m_list;
    HWND m_toolTip = nullptr; // made when there is first something to say
    std::wstring m_toolTipText;
    std::function<void()> m_pointerEnter;
    bool m_pointerOn = false;
};

} // namespace app::win32

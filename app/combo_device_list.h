// SPDX-License-Identifier: MIT
#pragma once

#include "output_devices.h"

class QComboBox;

namespace app {

// The list's tooltip when the remembered output is gone; %1 is its name.
inline constexpr const char* kMissingOutputToolTip = "未找到上次选择的输出“%1”，正在使用默认输出";

// The output-device logic's view of 组合框1: item texts with the device number as each item's value.
class ComboDeviceList final : public playback::DeviceListView {
public:
    explicit ComboDeviceList(QComboBox& list) : m_list(list) {}

    void insertItem(int index, const std::string& text, std::int32_t value) override;
    int count() const override;
    void setCurrentIndex(int index) override;
    int currentIndex() const override;
    std::int32_t itemValue(int index) const override;
    std::string itemText(int index) const override;
    void setMissingOutput(const std::string& name) override;

private:
    QComboBox& m_list;
};

} // namespace app

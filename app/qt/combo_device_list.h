// SPDX-License-Identifier: MIT
#pragma once

#include "output_devices.h"
#include "sound_board.h"

class QComboBox;

namespace app {

// The output-device logic's view of 组合框1: item texts with the device number as each item's value.
class ComboDeviceList final : public playback::DeviceListView {
public:
    explicit ComboDeviceList(QComboBox& list) : m_list(list) {}

    void insertItem(int index, const std::string& text, std::int32_t value) override;
    void removeItem(int index) override;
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

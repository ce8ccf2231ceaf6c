// SPDX-License-Identifier: MIT
#include "combo_device_list.h"

#include <QComboBox>

namespace app {

void ComboDeviceList::insertItem(int index, const std::string& text, std::int32_t value)
{
    m_list.insertItem(index, QString::fromStdString(text), QVariant(static_cast<int>(value)));
}

void ComboDeviceList::removeItem(int index) { m_list.removeItem(index); }

int ComboDeviceList::count() const { return m_list.count(); }

void ComboDeviceList::setCurrentIndex(int index)
{
    // A selection the program makes is not a pick: nothing listens to currentIndexChanged, and activated() is only
    // raised for the user's own choices anyway.
    m_list.setCurrentIndex(index);
}

int ComboDeviceList::currentIndex() const { return m_list.currentIndex(); }

std::int32_t ComboDeviceList::itemValue(int index) const { return m_list.itemData(index).toInt(); }

std::string ComboDeviceList::itemText(int index) const { return m_list.itemText(index).toStdString(); }

void ComboDeviceList::setMissingOutput(const std::string& name)
{
    m_list.setToolTip(name.empty() ? QString()
                                   : QString::fromUtf8(kMissingOutputToolTip).arg(QString::fromStdString(name)));
}

} // namespace app

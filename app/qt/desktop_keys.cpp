// SPDX-License-Identifier: MIT
#include "desktop_keys.h"

#include "main_window.h"
#include "own_sounds.h"
#include "program.h"
#include "window_description.h"

#include <QPushButton>

namespace app {

namespace {

constexpr int kFixedClipShortcuts = 5; // F5 to F9

} // namespace

std::string shortcutIdOfButton(const Program& program, int button)
{
    // A button's own shortcut wins over the fixed ones: button 3 with an entry in buttonShortcuts
    // gives "play-button-3", without one "play-clip-3"; button 6 without one gets "", so its
    // tooltip has no key line.
    if (program.buttonShortcuts.contains(button))
        return "play-button-" + std::to_string(button);
    if (button >= 1 && button <= kFixedClipShortcuts)
        return "play-clip-" + std::to_string(button);
    return {};
}

QString desktopKeyText(const Program& program, const std::string& id)
{
    // An empty key table means no desktop reports keys, and an empty id means the button has no
    // shortcut; both give an empty text that callers drop.
    if (program.desktopKeys.empty() || id.empty())
        return {};
    const auto key = program.desktopKeys.find(id);
    // An id missing from the table and one present with an empty key both get the sentence saying
    // the desktop assigned none.
    if (key == program.desktopKeys.end() || key->second.empty())
        return QStringLiteral("桌面没有给它分配快捷键（可在桌面的快捷键设置里分配）");
    return QStringLiteral("快捷键（桌面分配）：%1").arg(QString::fromStdString(key->second));
}

void showDesktopKeys(MainWindow& window, Program& program, const hotkeys::DesktopKeys& keys)
{
    // Stored first, because refreshSoundButton reads desktopKeys through desktopKeyText when it
    // rebuilds each tooltip.
    program.desktopKeys = keys;
    for (const ControlDescription& d : windowDescription())
        if (d.clipId != 0)
            refreshSoundButton(window, program, d.clipId);
    if (auto* stop = window.control<QPushButton>(QStringLiteral("超级按钮1")))
        stop->setToolTip(desktopKeyText(program, "stop"));
}

} // namespace app

// SPDX-License-Identifier: MIT
#include "tray_clicks.h"

namespace app::win32 {

TrayAction TrayClicks::take(TrayMouse mouse)
{
    switch (mouse) {
    case TrayMouse::LeftDoubleClick:
        // Its first click has toggled already: toggling again here and at its release would undo and redo it.
        m_inDoubleClick = true;
        return TrayAction::None;
    case TrayMouse::LeftUp:
        if (m_inDoubleClick) {
            m_inDoubleClick = false;
            return TrayAction::None;
        }
        return TrayAction::Toggle;
    case TrayMouse::RightUp:
    case TrayMouse::ContextMenu:
        m_inDoubleClick = false;
        return TrayAction::Menu;
    }
    return TrayAction::None;
}

} // namespace app::win32

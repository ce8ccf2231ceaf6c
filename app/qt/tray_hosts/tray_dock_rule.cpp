// SPDX-License-Identifier: MIT
#include "tray_dock_rule.h"

namespace app {

bool TrayDockRule::hostFound(TrayHost host)
{
    // Refused after the first yes, and for an XEmbed tray when the windows aren't X11.
    if (m_made || (host == TrayHost::XEmbed && !m_xembedUsable))
        return false;
    // Only one call ever returns true.
    m_made = true;
    return true;
}

} // namespace app

// SPDX-License-Identifier: MIT
#include "tray_dock_rule.h"

namespace app {

bool TrayDockRule::hostFound(TrayHost host)
{
    // Docks only once. Every host after the first is refused, and an XEmbed host is refused while
    // m_xembedUsable is false.
    if (m_madeFor || (host == TrayHost::XEmbed && !m_xembedUsable))
        return false;
    m_madeFor = host;
    return true;
}

} // namespace app

// SPDX-License-Identifier: MIT
#pragma once

#include "tray_host_watch.h"

namespace app {

// When to make the tray icon. Qt binds a tray icon to the StatusNotifierItem host or to an XEmbed tray when the
// process first makes an icon object (or asks whether a tray is available), and keeps that answer for the whole
// process: it takes the bus only if a host is registered at that moment, so an icon made before the panel runs never
// reaches a bus host, and re-making it changes nothing. The icon is therefore made once, when the first host that
// this platform can dock into is found; from then on Qt follows that kind of host by itself (a restarted panel gets
// the icon back).
class TrayDockRule {
public:
    // xembedUsable: the program's windows are X11 windows, so an XEmbed tray can hold the icon.
    explicit TrayDockRule(bool xembedUsable) : m_xembedUsable(xembedUsable) {}

    // A host of this kind was found; true when the icon is to be made now.
    bool hostFound(TrayHost host);

private:
    bool m_xembedUsable;
    bool m_made = false;
};

} // namespace app

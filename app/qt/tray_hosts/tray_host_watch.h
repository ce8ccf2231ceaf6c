// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>

namespace app {

// The two kinds of tray a desktop panel offers: a StatusNotifierItem host on the session bus (Wayland panels, KDE,
// most current panels) and an XEmbed system tray on the X server (older X11 panels).
enum class TrayHost { StatusNotifier, XEmbed };

// Watches for one kind of tray host. start() calls back on the GUI thread each time a host is found: at once when
// one is already there, later whenever one appears (the same host may be reported more than once).
class TrayHostWatch {
public:
    virtual ~TrayHostWatch() = default;
    virtual TrayHost kind() const = 0;
    virtual void start(std::function<void()> hostFound) = 0;
};

// A registered StatusNotifierItem host, watched on the session bus; null without a session bus.
std::unique_ptr<TrayHostWatch> makeStatusNotifierWatch();

// An XEmbed tray on the X server the program's windows are on; null on a platform other than X11.
std::unique_ptr<TrayHostWatch> makeXEmbedTrayWatch();

} // namespace app

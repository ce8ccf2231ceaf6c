// SPDX-License-Identifier: MIT
#pragma once

#include "tray_hosts/tray_dock_rule.h"
#include "tray_tooltip.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace app {

// Owns the program's tray icon (the embedded icon file, the tooltip) as a child of the window. The icon is made when
// the first tray host that the platform can dock into is found, at start-up or long after (TrayDockRule says why
// not earlier); until then, and on a desktop without any, the window, F10 and the bus work as before. Every click
// the platform reports on the icon toggles the window; the icon stays while the window is hidden.
class TrayIcon final : public QObject {
    Q_OBJECT

public:
    TrayIcon(QWidget& window, std::vector<std::unique_ptr<TrayHostWatch>> watches, bool xembedUsable);
    ~TrayIcon() override;

    // The icon's menu, attached now if the icon exists and whenever it is made; null for none. The caller keeps
    // ownership (parent it to the window).
    void setContextMenu(QMenu* menu);

    // Null until a tray host was found.
    QSystemTrayIcon* icon() const { return m_icon; }

private:
    void hostFound(TrayHost host);
    void makeIcon();

    QWidget& m_window;
    TrayDockRule m_rule;
    std::vector<std::unique_ptr<TrayHostWatch>> m_watches;
    QSystemTrayIcon* m_icon = nullptr;
    QPointer<QMenu> m_menu;
};

// Puts up the program's tray: a TrayIcon that watches the session bus and, on X11, the X server for a tray host.
// A close request on the window always ends the program, even though the icon or a hidden window would keep it up.
TrayIcon& installTrayIcon(QWidget& window);

} // namespace app

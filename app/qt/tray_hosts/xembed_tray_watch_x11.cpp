// SPDX-License-Identifier: MIT
// An XEmbed system tray on the X server: the tray owns the selection _NET_SYSTEM_TRAY_S<screen> and announces
// itself with a MANAGER client message to the root window. Watched on a connection of its own, so the decision when
// to make the icon never passes through Qt's tray code (asking Qt would fix its choice of tray kind too early).
#include "tray_host_watch.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <X11/Xlib.h>

#include <cstdio>

namespace app {

namespace {

class XEmbedTrayWatch final : public TrayHostWatch {
public:
    explicit XEmbedTrayWatch(Display* display)
        : m_display(display), m_manager(XInternAtom(display, "MANAGER", False)),
          m_notifier(ConnectionNumber(display), QSocketNotifier::Read)
    {
        char name[32];
        std::snprintf(name, sizeof name, "_NET_SYSTEM_TRAY_S%d", DefaultScreen(display));
        m_selection = XInternAtom(display, name, False);
    }

    ~XEmbedTrayWatch() override { XCloseDisplay(m_display); }

    TrayHost kind() const override { return TrayHost::XEmbed; }

    void start(std::function<void()> hostFound) override
    {
        m_hostFound = std::move(hostFound);
        // Listening before the first look, so a tray that starts in between is not missed.
        XSelectInput(m_display, DefaultRootWindow(m_display), StructureNotifyMask);
        const bool present = XGetSelectionOwner(m_display, m_selection) != None;
        QObject::connect(&m_notifier, &QSocketNotifier::activated, [this] { readEvents(false); });
        // The round trip may have read events off the socket already, where the notifier no longer sees them.
        readEvents(present);
    }

private:
    void readEvents(bool found)
    {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            found |= event.type == ClientMessage && event.xclient.message_type == m_manager &&
                     static_cast<Atom>(event.xclient.data.l[1]) == m_selection;
        }
        if (found)
            m_hostFound();
    }

    Display* m_display;
    Atom m_manager;
    Atom m_selection = None;
    QSocketNotifier m_notifier;
    std::function<void()> m_hostFound;
};

} // namespace

std::unique_ptr<TrayHostWatch> makeXEmbedTrayWatch()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return nullptr;
    Display* own = XOpenDisplay(DisplayString(x11->display()));
    if (!own)
        return nullptr;
    return std::make_unique<XEmbedTrayWatch>(own);
}

} // namespace app

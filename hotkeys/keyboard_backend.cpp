// SPDX-License-Identifier: MIT
#include "keyboard_backend.h"

#include "shortcut_service_gnome.h"
#include "shortcut_service_poll.h"
#include "shortcut_service_portal.h"

#include <cstdio>
#include <cstdlib>

namespace hotkeys {

namespace {

// A variable that is set but empty counts as unset, so WAYLAND_DISPLAY="" does not make a Wayland
// session.
bool environmentSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// The session type says it when it is known; otherwise the displays decide, and a Wayland socket wins over an X
// display, since XWayland sets DISPLAY in every Wayland session.
bool waylandSession(const SessionFacts& session)
{
    // Only the exact values "wayland" and "x11" decide; anything else, including "" or "tty",
    // falls through to the socket test.
    if (session.sessionType == "wayland")
        return true;
    if (session.sessionType == "x11")
        return false;
    return session.waylandDisplay;
}

} // namespace

// Matching is exact and case-sensitive: "X11" gives nullopt.
std::optional<ShortcutMode> parseShortcutMode(std::string_view text)
{
    if (text == "auto")
        return ShortcutMode::Auto;
    if (text == "x11")
        return ShortcutMode::X11;
    if (text == "portal")
        return ShortcutMode::Portal;
    if (text == "none")
        return ShortcutMode::None;
    return std::nullopt;
}

SessionFacts sessionFactsFromEnvironment()
{
    const char* type = std::getenv("XDG_SESSION_TYPE");
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    // An unset XDG_SESSION_TYPE becomes "", which waylandSession treats as unknown. The GNOME test
    // runs only when XDG_CURRENT_DESKTOP is set.
    return {type ? type : "", environmentSet("WAYLAND_DISPLAY"), environmentSet("DISPLAY"),
            desktop && gnome::isGnomeDesktop(desktop)};
}

namespace {

const char* const kXWaylandNotice =
    "hotkeys: global shortcuts go through XWayland: keys reach the board only while an X11 program has the focus";

} // namespace

// portalAnswers is called only when a branch needs it, never for None or X11, nor in an X11
// session under Auto. gnomeWanted may be empty and is tested before it is called.
BackendChoice chooseShortcutBackend(ShortcutMode mode, const SessionFacts& session,
                                    const std::function<bool()>& portalAnswers,
                                    const std::function<bool()>& gnomeWanted)
{
    switch (mode) {
    case ShortcutMode::None:
        return {ShortcutBackend::None, ""};
    case ShortcutMode::X11:
        // A forced X11 choice gets the XWayland notice only in a Wayland session that also has an
        // X display.
        return {ShortcutBackend::X11, waylandSession(session) && session.x11Display ? kXWaylandNotice : ""};
    case ShortcutMode::Portal:
        if (portalAnswers())
            return {ShortcutBackend::Portal, ""};
        return {ShortcutBackend::None,
                "hotkeys: global shortcuts are off: the desktop's global-shortcuts portal does not answer"};
    case ShortcutMode::Auto:
        break;
    }
    // Auto tries, in order: X11 in an X session, then portal, GNOME, XWayland and none. For
    // example, in a GNOME Wayland session with DISPLAY set, a silent portal and a user who
    // declines, the result is X11 with the notice naming the portal.
    if (!waylandSession(session))
        return {ShortcutBackend::X11, ""};
    if (portalAnswers())
        return {ShortcutBackend::Portal, ""};
    // GNOME before its portal: its own custom shortcuts are global, when the user agrees to them.
    if (session.gnomeDesktop && gnomeWanted && gnomeWanted())
        return {ShortcutBackend::Gnome, ""};
    if (session.x11Display)
        return {ShortcutBackend::X11,
                std::string(kXWaylandNotice) + " (the desktop's global-shortcuts portal does not answer)"};
    return {ShortcutBackend::None, "hotkeys: global shortcuts are off: the desktop's global-shortcuts portal does "
                                   "not answer and there is no X display"};
}

std::unique_ptr<ShortcutService> createShortcutService(ShortcutMode mode, PollTimerFactory& timers,
                                                       const GnomeOffer& gnome)
{
    BackendChoice choice = chooseShortcutBackend(
        mode, sessionFactsFromEnvironment(), [] { return PortalShortcutService::answers(); }, gnome.wanted);
    std::unique_ptr<gnome::ShortcutSettings> gnomeSettings;
    if (choice.backend == ShortcutBackend::Gnome) {
        // When GNOME settings are unavailable, the choice is made again with the portal reported
        // silent and no GNOME offer, so it ends in XWayland or none without asking the portal
        // twice.
        gnomeSettings = gnome::createGioShortcutSettings();
        const std::string reason = gnomeSettings->unavailableReason();
        if (!reason.empty()) {
            // What the session would have without them (the portal has already said no).
            choice = chooseShortcutBackend(mode, sessionFactsFromEnvironment(), [] { return false; });
            // The GNOME reason comes before the second choice's notice, and both are printed
            // together below.
            choice.notice = "hotkeys: GNOME custom shortcuts are off: " + reason + "\n" + choice.notice;
        }
    }
    if (!choice.notice.empty())
        std::fprintf(stderr, "%s\n", choice.notice.c_str());
    switch (choice.backend) {
    case ShortcutBackend::Portal: {
        // A desktop that takes none of them leaves the XWayland way, as a missing portal does (not when the portal
        // was asked for by name).
        ShortcutFallback fallback;
        // The fallback exists only under Auto with an X display. The lambda captures timers by
        // reference, so timers must outlive the returned service.
        if (mode == ShortcutMode::Auto && sessionFactsFromEnvironment().x11Display) {
            fallback.notice = kXWaylandNotice;
            fallback.make = [&timers]() -> std::unique_ptr<ShortcutService> {
                if (auto keyboard = createKeyboardState())
                    return std::make_unique<PollShortcutService>(std::move(keyboard), timers);
                return nullptr;
            };
        }
        return std::make_unique<PortalShortcutService>(nullptr, std::move(fallback));
    }
    case ShortcutBackend::Gnome:
        return std::make_unique<GnomeShortcutService>(std::move(gnomeSettings), gnome.program, gnome.report);
    case ShortcutBackend::X11:
        // No keyboard backend yields nullptr, as None does, so callers must handle a null service.
        if (auto keyboard = createKeyboardState())
            return std::make_unique<PollShortcutService>(std::move(keyboard), timers);
        return nullptr;
    case ShortcutBackend::None:
        break;
    }
    return nullptr;
}

} // namespace hotkeys

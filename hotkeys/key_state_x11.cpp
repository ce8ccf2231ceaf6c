// SPDX-License-Identifier: MIT
#include "key_state_x11.h"
#include "keyboard_backend.h"

#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>

namespace hotkeys {

namespace {

struct KeysymKey {
    KeySym keysym;
    unsigned char virtualKey;
};

// Windows virtual-key codes and the X keysyms that produce them. A keysym may answer for two codes: the left
// Shift key is both "Shift" (16) and "left Shift" (160). Numpad digits are matched on the NumLock level (KP_7),
// so a numpad key is always its numpad code, whatever the NumLock state.
// clang-format off
constexpr KeysymKey kKeysymKeys[] = {
    {XK_BackSpace, 0x08}, {XK_Tab, 0x09}, {XK_ISO_Left_Tab, 0x09}, {XK_Clear, 0x0C}, {XK_Return, 0x0D},
    {XK_KP_Enter, 0x0D}, {XK_Pause, 0x13}, {XK_Caps_Lock, 0x14}, {XK_Escape, 0x1B}, {XK_space, 0x20},
    {XK_Prior, 0x21}, {XK_Next, 0x22}, {XK_End, 0x23}, {XK_Home, 0x24}, {XK_Left, 0x25}, {XK_Up, 0x26},
    {XK_Right, 0x27}, {XK_Down, 0x28}, {XK_Select, 0x29}, {XK_Execute, 0x2B}, {XK_Print, 0x2C}, {XK_Insert, 0x2D},
    {XK_Delete, 0x2E}, {XK_Help, 0x2F},
    {XK_Shift_L, 16}, {XK_Shift_L, 160}, {XK_Shift_R, 16}, {XK_Shift_R, 161},
    {XK_Control_L, 17}, {XK_Control_L, 162}, {XK_Control_R, 17}, {XK_Control_R, 163},
    {XK_Alt_L, 18}, {XK_Alt_L, 164}, {XK_Alt_R, 18}, {XK_Alt_R, 165}, {XK_ISO_Level3_Shift, 18},
    {XK_ISO_Level3_Shift, 165},
    {XK_Super_L, 91}, {XK_Super_R, 92}, {XK_Menu, 0x5D}, {XF86XK_Sleep, 0x5F},
    {XK_KP_0, 0x60}, {XK_KP_1, 0x61}, {XK_KP_2, 0x62}, {XK_KP_3, 0x63}, {XK_KP_4, 0x64}, {XK_KP_5, 0x65},
    {XK_KP_6, 0x66}, {XK_KP_7, 0x67}, {XK_KP_8, 0x68}, {XK_KP_9, 0x69}, {XK_KP_Multiply, 0x6A}, {XK_KP_Add, 0x6B},
    {XK_KP_Separator, 0x6C}, {XK_KP_Subtract, 0x6D}, {XK_KP_Decimal, 0x6E}, {XK_KP_Divide, 0x6F},
    {XK_Num_Lock, 0x90}, {XK_Scroll_Lock, 0x91},
    {XF86XK_Back, 0xA6}, {XF86XK_Forward, 0xA7}, {XF86XK_Refresh, 0xA8}, {XF86XK_Stop, 0xA9},
    {XF86XK_Search, 0xAA}, {XF86XK_Favorites, 0xAB}, {XF86XK_HomePage, 0xAC}, {XF86XK_AudioMute, 0xAD},
    {XF86XK_AudioLowerVolume, 0xAE}, {XF86XK_AudioRaiseVolume, 0xAF}, {XF86XK_AudioNext, 0xB0},
    {XF86XK_AudioPrev, 0xB1}, {XF86XK_AudioStop, 0xB2}, {XF86XK_AudioPlay, 0xB3}, {XF86XK_Mail, 0xB4},
    {XF86XK_AudioMedia, 0xB5}, {XF86XK_MyComputer, 0xB6}, {XF86XK_Calculator, 0xB7},
    {XK_semicolon, 0xBA}, {XK_equal, 0xBB}, {XK_comma, 0xBC}, {XK_minus, 0xBD}, {XK_period, 0xBE},
    {XK_slash, 0xBF}, {XK_grave, 0xC0}, {XK_bracketleft, 0xDB}, {XK_backslash, 0xDC}, {XK_bracketright, 0xDD},
    {XK_apostrophe, 0xDE}, {XK_less, 0xE2},
};
// clang-format on

void addVirtualKeys(KeySym keysym, std::vector<unsigned char>& out) {
    if (keysym >= XK_0 && keysym <= XK_9)
        out.push_back(static_cast<unsigned char>('0' + (keysym - XK_0)));
    else if (keysym >= XK_a && keysym <= XK_z)
        out.push_back(static_cast<unsigned char>('A' + (keysym - XK_a)));
    else if (keysym >= XK_A && keysym <= XK_Z)
        out.push_back(static_cast<unsigned char>('A' + (keysym - XK_A)));
    else if (keysym >= XK_F1 && keysym <= XK_F24)
        out.push_back(static_cast<unsigned char>(0x70 + (keysym - XK_F1)));
    else
        for (const KeysymKey& k : kKeysymKeys)
            if (k.keysym == keysym)
                out.push_back(k.virtualKey);
}

bool keypadKeysym(KeySym keysym) {
    return keysym >= XK_KP_Space && keysym <= XK_KP_Equal;
}

} // namespace

std::unique_ptr<KeyStateX11> KeyStateX11::open(const Options& options, std::string& whyNot) {
    const char* name = options.displayName ? options.displayName : std::getenv("DISPLAY");
    if (!name || !*name) {
        whyNot = std::getenv("WAYLAND_DISPLAY") ? "DISPLAY is not set (a Wayland session without X)"
                                                : "DISPLAY is not set (no X server)";
        return nullptr;
    }
    Display* display = XOpenDisplay(name);
    if (!display) {
        whyNot = std::string("cannot open X display \"") + name + "\"";
        return nullptr;
    }
    int opcode = 0, event = 0, error = 0;
    int major = 2, minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success || major < 2) {
        XCloseDisplay(display);
        whyNot = std::string("X display \"") + name + "\" has no XInput 2";
        return nullptr;
    }
    return std::unique_ptr<KeyStateX11>(new KeyStateX11(display, opcode, options));
}

KeyStateX11::KeyStateX11(_XDisplay* display, int xiOpcode, const Options& options)
    : m_display(display), m_xiOpcode(xiOpcode), m_resyncInterval(options.resyncInterval) {
    // Raw events go to whoever selects them on the root window and involve no grab: observing, not taking.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
    buildKeyMap();
    XSync(m_display, False);
}

KeyStateX11::~KeyStateX11() {
    XCloseDisplay(m_display);
}

void KeyStateX11::buildKeyMap() {
    m_virtualKeys = {};
    int minKeycode = 0, maxKeycode = 0, perKeycode = 0;
    XDisplayKeycodes(m_display, &minKeycode, &maxKeycode);
    KeySym* keysyms =
        XGetKeyboardMapping(m_display, static_cast<KeyCode>(minKeycode), maxKeycode - minKeycode + 1, &perKeycode);
    if (!keysyms)
        return;
    std::vector<unsigned char> virtualKeys;
    for (int keycode = minKeycode; keycode <= maxKeycode && keycode < 256; ++keycode) {
        const KeySym* row = keysyms + static_cast<std::size_t>(keycode - minKeycode) * perKeycode;
        virtualKeys.clear();
        // The unshifted symbol names the key; only the numpad needs its second level ("KP_7" under "KP_Home").
        // Other second levels would mislead: "<" sits above "," on many layouts but is key 226 of its own.
        addVirtualKeys(row[0], virtualKeys);
        if (perKeycode > 1 && keypadKeysym(row[1]))
            addVirtualKeys(row[1], virtualKeys);
        std::sort(virtualKeys.begin(), virtualKeys.end());
        virtualKeys.erase(std::unique(virtualKeys.begin(), virtualKeys.end()), virtualKeys.end());
        for (std::size_t i = 0; i < virtualKeys.size() && i < kMaxVirtualKeysPerKeycode; ++i)
            m_virtualKeys[keycode][i] = virtualKeys[i];
    }
    XFree(keysyms);
}

void KeyStateX11::readServerKeymap() {
    char keys[32];
    XQueryKeymap(m_display, keys);
    m_down = {};
    for (int byte = 0; byte < 32; ++byte)
        m_down[byte / 8] |= static_cast<std::uint64_t>(static_cast<unsigned char>(keys[byte])) << (byte % 8 * 8);
}

bool KeyStateX11::eventsWaiting() {
    // Xlib's own check costs a lock and several calls into libxcb; on an idle keyboard one ioctl says "nothing".
    // Only valid after a full drain: a round trip may leave events inside libxcb without bytes on the socket.
    int bytes = 0;
    return XEventsQueued(m_display, QueuedAlready) > 0 || ioctl(ConnectionNumber(m_display), FIONREAD, &bytes) != 0 ||
           bytes > 0;
}

void KeyStateX11::drainEvents() {
    // QueuedAfterReading reads what the socket already holds and never waits for the server.
    while (XEventsQueued(m_display, QueuedAfterReading) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            if (event.xmapping.request == MappingKeyboard)
                buildKeyMap();
            continue;
        }
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != m_xiOpcode || !XGetEventData(m_display, cookie))
            continue;
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        if (raw->detail > 0 && raw->detail < 256) {
            const std::uint64_t bit = std::uint64_t{1} << (raw->detail % 64);
            std::uint64_t& down = m_down[raw->detail / 64];
            if (cookie->evtype == XI_RawKeyPress) {
                down |= bit;
                m_pressed[raw->detail / 64] |= bit;
            } else if (cookie->evtype == XI_RawKeyRelease) {
                // A release of a key we never saw go down means we lost track: ask the server at the next query.
                if (!(down & bit))
                    m_resyncDue = true;
                down &= ~bit;
            }
        }
        XFreeEventData(m_display, cookie);
    }
}

void KeyStateX11::readSnapshot(KeyStateSnapshot& snapshot) {
    const auto now = std::chrono::steady_clock::now();
    if (m_resyncDue || now >= m_nextResync) {
        // The reply comes after every raw event the server sent before it, so replaying those events (all of them
        // queued by now) on top of this state in their order ends in the same state.
        readServerKeymap();
        m_resyncDue = false;
        m_nextResync = now + m_resyncInterval;
        drainEvents();
    } else if (eventsWaiting()) {
        drainEvents();
    }

    // Only keys that are down or were pressed are looked at; on an idle keyboard that is none.
    snapshot.words.fill(0);
    for (int word = 0; word < 4; ++word) {
        for (std::uint64_t bits = m_down[word] | m_pressed[word]; bits != 0; bits &= bits - 1) {
            const int keycode = word * 64 + std::countr_zero(bits);
            const std::uint64_t bit = std::uint64_t{1} << (keycode % 64);
            const auto state =
                static_cast<std::uint16_t>(((m_down[word] & bit) ? 0x8000 : 0) | ((m_pressed[word] & bit) ? 1 : 0));
            for (unsigned char virtualKey : m_virtualKeys[keycode]) {
                if (virtualKey == 0)
                    break;
                // Two X keys on one virtual key (both Shift keys on 16) merge their bits.
                snapshot.setWord(virtualKey, static_cast<std::int16_t>(
                                                 static_cast<std::uint16_t>(snapshot.word(virtualKey)) | state));
            }
        }
    }
    m_pressed = {};
}

int KeyStateX11::wakeFd() {
    // Events already taken off the socket into Xlib's queue would never make it readable: waiting then could
    // sleep through a key press. A query leaves that queue empty, so this answers -1 only in odd cases.
    if (XEventsQueued(m_display, QueuedAlready) > 0)
        return -1;
    return ConnectionNumber(m_display);
}

void KeyStateX11::pollPaused() {
    // The periodic re-read guards against raw events we never got; it only matters while the poll runs. After a
    // quiet spell of any length, re-read once on the first query instead.
    m_resyncDue = true;
}

std::unique_ptr<KeyboardState> createKeyboardState() {
    std::string whyNot;
    auto state = KeyStateX11::open({}, whyNot);
    if (!state)
        std::fprintf(stderr, "hotkeys: global shortcuts are off: %s\n", whyNot.c_str());
    return state;
}

} // namespace hotkeys

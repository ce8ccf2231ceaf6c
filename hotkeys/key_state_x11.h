// SPDX-License-Identifier: MIT
#pragma once

#include "hotkey_table.h"

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

struct _XDisplay; // Xlib's Display; Xlib's headers stay out of here, their macros clash with Qt's names

namespace hotkeys {

// The whole keyboard as an X server sees it, observed without a grab: XInput2 raw key events selected on the
// root window feed the key-down state and the "pressed since the last query" bit, so the focused program still
// gets every key, and a press and release that both fall between two queries are not lost. The events are
// drained without blocking on a private connection; the server's keymap is re-read only now and then to stay
// exact, so an idle poll costs no round trip.
class KeyStateX11 final : public KeyboardState {
public:
    struct Options {
        const char* displayName = nullptr; // null: $DISPLAY
        // How often the key-down state is re-read from the server. Zero re-reads it on every query.
        std::chrono::milliseconds resyncInterval{500};
    };

    // nullptr when there is no usable server; whyNot then says why.
    static std::unique_ptr<KeyStateX11> open(const Options& options, std::string& whyNot);
    ~KeyStateX11() override;
    KeyStateX11(const KeyStateX11&) = delete;
    KeyStateX11& operator=(const KeyStateX11&) = delete;

    void readSnapshot(KeyStateSnapshot& snapshot) override;

    // The X keycodes that count as the given virtual key (empty when the keyboard has no such key).
    const std::vector<unsigned char>& keycodesOf(int virtualKey) const { return m_keycodes.at(virtualKey); }

private:
    KeyStateX11(_XDisplay* display, int xiOpcode, const Options& options);
    void buildKeyMap();
    void readServerKeymap();
    void drainEvents();

    _XDisplay* m_display;
    int m_xiOpcode;
    std::chrono::milliseconds m_resyncInterval;
    std::chrono::steady_clock::time_point m_nextResync;
    bool m_resyncDue = true;
    std::array<bool, 256> m_down{};    // by X keycode
    std::array<bool, 256> m_pressed{}; // by X keycode: went down since the last query
    std::array<std::vector<unsigned char>, 256> m_keycodes; // by virtual key
};

} // namespace hotkeys

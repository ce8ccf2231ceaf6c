// SPDX-License-Identifier: MIT
#pragma once

#include "hotkey_table.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

struct _XDisplay; // Xlib's Display; Xlib's headers stay out of here, their macros clash with Qt's names

namespace hotkeys {

// The whole keyboard as an X server sees it, observed without a grab: XInput2 raw key events selected on the
// root window feed the key-down state and the "pressed since the last query" bit, so the focused program still
// gets every key, and a press and release that both fall between two queries are not lost. The events are
// drained without blocking on a private connection; the server's keymap is re-read only now and then to stay
// exact, so an idle poll costs no round trip. The connection's socket is the wake source: a raw event makes it
// readable, so a poll that has stopped on a quiet keyboard can wait on it rather than on a clock.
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
    int wakeFd() override;
    void pollPaused() override;

private:
    KeyStateX11(_XDisplay* display, int xiOpcode, const Options& options);
    void buildKeyMap();
    void readServerKeymap();
    bool eventsWaiting();
    void drainEvents();

    _XDisplay* m_display;
    int m_xiOpcode;
    std::chrono::milliseconds m_resyncInterval;
    std::chrono::steady_clock::time_point m_nextResync;
    bool m_resyncDue = true;
    // Per X keycode, as bit sets: an idle keyboard is then four zero words, and a poll touches little memory
    // (the poll runs after a 10 ms sleep with cold caches, so memory touched is what it costs).
    std::array<std::uint64_t, 4> m_down{};
    std::array<std::uint64_t, 4> m_pressed{};           // went down since the last query
    static constexpr int kMaxVirtualKeysPerKeycode = 3; // e.g. left Shift: 16 and 160
    std::array<std::array<unsigned char, kMaxVirtualKeysPerKeycode>, 256> m_virtualKeys{}; // 0 ends a row
};

} // namespace hotkeys

// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace app {

inline constexpr const char* kShowHideItemText = "显示/隐藏窗口";
inline constexpr const char* kStopItemText = "停止播放";
inline constexpr const char* kQuitItemText = "退出";

// One entry of the board's own part of the tray menu: a caption and what choosing it does.
struct BoardMenuEntry {
    std::string text; // UTF-8
    std::function<void()> run;
};

// What the board's entries do. 退出 ends the board as the window's close box does.
struct BoardMenuActions {
    std::function<void()> toggleWindow; // empty: no such entry (a click on the icon is the toggle there)
    std::function<void()> stop;
    std::function<void()> quit;
};

// The board's entries, in this order on both systems, after whatever else a menu holds: 显示/隐藏窗口 where there is
// a toggle, 停止播放, 退出. The last two are always there; an empty action leaves them for the menu to grey.
std::vector<BoardMenuEntry> boardMenuEntries(const BoardMenuActions& actions);

} // namespace app

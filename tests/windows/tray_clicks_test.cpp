// SPDX-License-Identifier: MIT
// What the board does with the mouse messages the notification area sends about its icon.
#include "tray_clicks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace app::win32;

namespace {

// What the actions come to: "T" for a toggle, "M" for the menu, in order.
std::string actionsOf(const std::vector<TrayMouse>& messages)
{
    TrayClicks clicks;
    std::string done;
    for (TrayMouse mouse : messages) {
        const TrayAction action = clicks.take(mouse);
        if (action != TrayAction::None)
            done += action == TrayAction::Toggle ? "T" : "M";
    }
    return done;
}

constexpr TrayMouse kUp = TrayMouse::LeftUp;
constexpr TrayMouse kDouble = TrayMouse::LeftDoubleClick;

TEST(TrayClicks, EachGestureDoesOneThing)
{
    const struct {
        const char* gesture;
        std::vector<TrayMouse> messages;
        const char* actions;
    } cases[] = {
        {"a click toggles at once", {kUp}, "T"},
        {"two clicks apart toggle twice", {kUp, kUp}, "TT"},
        {"a double click toggles once", {kUp, kDouble, kUp}, "T"},
        {"a click after a double click toggles again", {kUp, kDouble, kUp, kUp}, "TT"},
        {"two double clicks in a row", {kUp, kDouble, kUp, kUp, kDouble, kUp}, "TT"},
        {"a right click opens the menu", {TrayMouse::RightUp}, "M"},
        {"the keyboard's menu request", {TrayMouse::ContextMenu}, "M"},
        // A double click whose second release went elsewhere (the button let go off the icon), then a right click:
        // the next left click is the user's own again.
        {"a lost release is forgotten at the next right click", {kUp, kDouble, TrayMouse::RightUp, kUp}, "TMT"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(actionsOf(c.messages), c.actions) << c.gesture;
}

} // namespace

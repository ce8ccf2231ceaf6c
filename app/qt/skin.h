// SPDX-License-Identifier: MIT
#pragma once

class QApplication;

namespace app {

inline constexpr int kSkinSchemeCount = 3;

// The flat look of the standard controls (buttons, lists, tabs, the slider), in one of three colour schemes
// (1 to 3). Only how those controls are drawn changes: the window keeps its face colour, and controls with colours
// of their own keep them. Another scheme number leaves the look alone.
void applyFlatSkin(QApplication& application, int scheme);

} // namespace app

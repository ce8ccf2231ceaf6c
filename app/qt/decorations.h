// SPDX-License-Identifier: MIT
#pragma once

namespace app {

class MainWindow;

// Connects the window's decorations: each tick of 时钟1 starts a bounce of 透明标签3 on a thread of its own and
// then advances the page-4 slideshow; pointer moves over the page-5 pictures zoom them, and pointer moves over the
// window's bare surface put 图片框12 back. The bounce direction lives as long as the connections do.
void wireDecorations(MainWindow& window);

} // namespace app

// SPDX-License-Identifier: MIT
#pragma once

namespace app {

// The tray icon's tooltip, the same on every platform.
inline constexpr const char* kTrayToolTip = "青岚音效大师，按F10键打开/关闭";

} // namespace app

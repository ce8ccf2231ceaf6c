// SPDX-License-Identifier: MIT
// Built without X11: there is no XEmbed tray to watch.
#include "tray_host_watch.h"

namespace app {

std::unique_ptr<TrayHostWatch> makeXEmbedTrayWatch() { return nullptr; }

} // namespace app

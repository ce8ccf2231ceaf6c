// SPDX-License-Identifier: MIT
#pragma once

#include "address_opener.h"

class QWidget;

namespace app {

// Through QDesktopServices (xdg-open on X11): the address goes over as a URL, never through a shell.
class DesktopAddressOpener final : public AddressOpener {
public:
    void openAddress(std::string_view utf8Address) override;
};

// 超级按钮2 and 超级按钮3 open the portal and then the download page; a left-button press on 透明标签5 or 图片框8
// opens the messenger link that 透明标签4 shows at that moment. The opener must outlive the window.
void connectLinks(QWidget& window, AddressOpener& opener);

} // namespace app

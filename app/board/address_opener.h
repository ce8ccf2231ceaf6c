// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace app {

// Hands an address to whatever the system has registered for its scheme (web pages to the browser, the messenger link
// to the messenger). Results are not looked at and nothing is shown when no program takes the address. Each front end
// has one backend: the desktop's on Linux, the shell's on Windows.
class AddressOpener {
public:
    virtual ~AddressOpener() = default;
    virtual void openAddress(std::string_view utf8Address) = 0;
};

// The click of 超级按钮2 and 超级按钮3: the portal page, then the download page, both at once; the system decides how
// the two pages appear.
void openWebPages(AddressOpener& opener);

} // namespace app

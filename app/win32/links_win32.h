// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace app::win32 {

// Hands an address to whatever Windows has registered for its scheme (web pages to the browser, the messenger link
// to the messenger). Results are not looked at and nothing is shown when no program takes the address.
class AddressOpener {
public:
    virtual ~AddressOpener() = default;
    virtual void openAddress(std::string_view utf8Address) = 0;
};

// The shell's "open" action (ShellExecuteW), its window shown normally.
class ShellAddressOpener final : public AddressOpener {
public:
    void openAddress(std::string_view utf8Address) override;
};

// The click of 超级按钮2 and 超级按钮3: the portal page, then the download page, without waiting between them.
void openWebPages(AddressOpener& opener);

} // namespace app::win32

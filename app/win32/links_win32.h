// SPDX-License-Identifier: MIT
#pragma once

#include "address_opener.h"

namespace app::win32 {

// The shell's "open" action (ShellExecuteW), its window shown normally.
class ShellAddressOpener final : public AddressOpener {
public:
    void openAddress(std::string_view utf8Address) override;
};

} // namespace app::win32

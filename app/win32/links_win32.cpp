// SPDX-License-Identifier: MIT
#include "links_win32.h"

#include "wide_text.h"

#include <windows.h>

#include <shellapi.h>

namespace app::win32 {

void ShellAddressOpener::openAddress(std::string_view utf8Address)
{
    // The address is handed over as it is, never through a command line.
    ShellExecuteW(nullptr, L"open", widen(utf8Address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace app::win32

// SPDX-License-Identifier: MIT
#include "address_opener.h"

#include "contact_info.h"

namespace app {

void openWebPages(AddressOpener& opener)
{
    // The portal page is asked for first and the download page second.
    opener.openAddress(contact::kPortalAddress);
    opener.openAddress(contact::kDownloadAddress);
}

} // namespace app

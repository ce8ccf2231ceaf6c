// SPDX-License-Identifier: MIT
#include "asset_store.h"

namespace assets {
const EmbeddedBlob* trayIconImage() { return nullptr; }
} // namespace assets

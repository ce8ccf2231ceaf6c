// SPDX-License-Identifier: MIT
#pragma once

#include "embedded_blob.h"

#include <string_view>

namespace assets {

// Every asset is compiled into the executable and lives for the whole process; each name always gives the same blob.
const EmbeddedBlob* audioLibraryFile();
const EmbeddedBlob* trayIconImage();
const EmbeddedBlob* programIcon();          // 48x48 PNG, the window and desktop icon
const EmbeddedBlob* slideshowPicture(int n); // 1..21; nullptr outside
// The picture a picture box of the window description carries ("图片框1", "图片框2", "图片框7" .. "图片框12");
// nullptr for boxes without one.
const EmbeddedBlob* windowPicture(std::string_view controlName);

} // namespace assets

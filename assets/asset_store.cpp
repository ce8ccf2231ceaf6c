// SPDX-License-Identifier: MIT
#include "asset_store.h"

#include "store_symbols.h"

#include <array>
#include <utility>

namespace assets {

namespace {
// This gives the address of a blob's first header byte the opaque blob type. Nothing is read or
// copied here.
const EmbeddedBlob* blob(const unsigned char* header) { return reinterpret_cast<const EmbeddedBlob*>(header); }
} // namespace

const EmbeddedBlob* audioLibraryFile() { return blob(ql_blob_audio_library); }
const EmbeddedBlob* trayIconImage() { return blob(ql_blob_tray_icon); }
const EmbeddedBlob* programIcon() { return blob(ql_blob_program_icon); }

const EmbeddedBlob* slideshowPicture(int n)
{
    // Index n - 1 holds slide n, so n = 1 reads ql_blob_slide_01 and n = 21 reads the last entry.
    static const std::array<const unsigned char*, 21> pictures{
        ql_blob_slide_01, ql_blob_slide_02, ql_blob_slide_03, ql_blob_slide_04, ql_blob_slide_05, ql_blob_slide_06,
        ql_blob_slide_07, ql_blob_slide_08, ql_blob_slide_09, ql_blob_slide_10, ql_blob_slide_11, ql_blob_slide_12,
        ql_blob_slide_13, ql_blob_slide_14, ql_blob_slide_15, ql_blob_slide_16, ql_blob_slide_17, ql_blob_slide_18,
        ql_blob_slide_19, ql_blob_slide_20, ql_blob_slide_21};
    // Both ends are inclusive. n = 0, any negative n and n = 22 return nullptr before an index is
    // formed.
    if (n < 1 || n > static_cast<int>(pictures.size()))
        return nullptr;
    return blob(pictures[static_cast<std::size_t>(n - 1)]);
}

const EmbeddedBlob* windowPicture(std::string_view controlName)
{
    static const std::array<std::pair<std::string_view, const unsigned char*>, 8> pictures{{
        {"图片框1", ql_blob_box1},
        {"图片框2", ql_blob_box2},
        {"图片框7", ql_blob_box7},
        {"图片框8", ql_blob_box8},
        {"图片框9", ql_blob_box9},
        {"图片框10", ql_blob_box10},
        {"图片框11", ql_blob_box11},
        {"图片框12", ql_blob_box12},
    }};
    // This scans all eight entries and compares the UTF-8 bytes exactly. A name outside the table,
    // such as 图片框3, falls through to nullptr.
    for (const auto& [name, header] : pictures)
        if (name == controlName)
            return blob(header);
    return nullptr;
}

} // namespace assets

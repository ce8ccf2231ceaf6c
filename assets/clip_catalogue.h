// SPDX-License-Identifier: MIT
#pragma once

#include "embedded_blob.h"

#include <array>
#include <string_view>

namespace assets {

using ClipId = int; // 1..90, the number of the sound button

struct ClipRow {
    ClipId id;
    std::string_view button;   // control name, "按钮1" .. "按钮90"
    std::string_view label;    // the button's caption
    std::string_view shortcut; // "F5".."F9" for clips 1..5, empty otherwise
    const EmbeddedBlob* clip;
};

constexpr int kClipCount = 90;

const std::array<ClipRow, kClipCount>& clipCatalogue();

// The clip of a sound button; nullptr for ids outside 1..90 (no caller forms one).
const EmbeddedBlob* clipBlob(ClipId id);

} // namespace assets

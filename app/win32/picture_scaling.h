// SPDX-License-Identifier: MIT
#pragma once

#include "gif_frames.h"

// Stretching a picture to its box: plain logic, no Win32, so it is tested anywhere and draws alike everywhere (GDI's
// own HALFTONE stretch is a plain pixel pick under Wine, which breaks up the pictures' lettering).
namespace app::win32 {

// The picture stretched to width x height, each channel of each target pixel the average of the source area it
// covers (partly covered source pixels count by the part covered). The aspect ratio is not kept. Empty when either
// size is empty or the pixels do not fill the source size.
Pixels scaleArea(const Pixels& source, int sourceWidth, int sourceHeight, int width, int height);

} // namespace app::win32

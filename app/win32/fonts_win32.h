// SPDX-License-Identifier: MIT
#pragma once

#include "window_description.h"

#include <windows.h>

#include <functional>
#include <map>
#include <span>
#include <tuple>

namespace app::win32 {

// Face names to try for a face of the layout, best first: the Windows name, its Chinese name, then the faces that
// stand in for it where it is missing (a Windows without the Chinese faces, Wine on a Linux desktop).
std::span<const wchar_t* const> faceCandidates(FontFace face);

// The first candidate that `installed` finds; nullptr when none is there (the font cache then takes the face of the
// system's message font, never leaving the pick to GDI).
const wchar_t* pickFace(FontFace face, const std::function<bool(const wchar_t*)>& installed);

// GDI fonts for the layout's font specs, made on first use and kept until the cache goes (the main window owns one
// for its whole life, so they are freed at exit). GUI thread only.
class FontCache {
public:
    FontCache() = default;
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // Never null: a spec whose face is missing gets its stand-in. Owned by the cache; do not delete it.
    HFONT font(const FontSpec& spec);

private:
    std::map<std::tuple<FontFace, int, bool>, HFONT> m_fonts;
};

} // namespace app::win32

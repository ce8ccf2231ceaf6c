// SPDX-License-Identifier: MIT
#include "fonts_win32.h"

#include <array>

namespace app::win32 {

namespace {

// The Windows names first, then the Chinese names that a Chinese Windows also answers to, then the faces of a Linux
// desktop that Wine can see: the same stand-ins the Linux window uses.
constexpr std::array<const wchar_t*, 4> kYaHei{L"Microsoft YaHei", L"微软雅黑", L"WenQuanYi Zen Hei",
                                               L"Noto Sans CJK SC"};
constexpr std::array<const wchar_t*, 4> kKai{L"KaiTi", L"楷体", L"AR PL UKai CN", L"WenQuanYi Zen Hei"};
constexpr std::array<const wchar_t*, 4> kSong{L"SimSun", L"宋体", L"AR PL UMing CN", L"WenQuanYi Zen Hei"};
// The default face of the GBK character set on a Chinese Windows is 宋体.
constexpr std::array<const wchar_t*, 3> kDefault{L"SimSun", L"宋体", L"WenQuanYi Zen Hei"};

bool faceInstalled(const wchar_t* face)
{
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    const HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(
        screen, &wanted,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
            *reinterpret_cast<bool*>(found) = true;
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

} // namespace

std::span<const wchar_t* const> faceCandidates(FontFace face)
{
    switch (face) {
    case FontFace::YaHei:
        return kYaHei;
    case FontFace::Kai:
        return kKai;
    case FontFace::Song:
        return kSong;
    case FontFace::Default:
        break;
    }
    return kDefault;
}

const wchar_t* pickFace(FontFace face, const std::function<bool(const wchar_t*)>& installed)
{
    const auto candidates = faceCandidates(face);
    for (const wchar_t* name : candidates)
        if (installed(name))
            return name;
    return candidates.front();
}

FontCache::~FontCache()
{
    for (const auto& [spec, font] : m_fonts)
        DeleteObject(font);
}

HFONT FontCache::font(const FontSpec& spec)
{
    const auto key = std::make_tuple(spec.face, spec.pixelSize, spec.bold);
    if (const auto found = m_fonts.find(key); found != m_fonts.end())
        return found->second;
    LOGFONTW wanted{};
    wanted.lfHeight = -spec.pixelSize; // negative: the character height, as the layout gives sizes
    wanted.lfWeight = spec.bold ? FW_BOLD : FW_NORMAL;
    wanted.lfCharSet = GB2312_CHARSET; // a missing face is then replaced by one that has the Chinese characters
    wanted.lfOutPrecision = OUT_TT_PRECIS;
    wanted.lfQuality = DEFAULT_QUALITY;
    lstrcpynW(wanted.lfFaceName, pickFace(spec.face, faceInstalled), LF_FACESIZE);
    HFONT font = CreateFontIndirectW(&wanted);
    if (!font)
        font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    else
        m_fonts.emplace(key, font);
    return font;
}

} // namespace app::win32

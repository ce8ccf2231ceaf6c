// SPDX-License-Identifier: MIT
#include "fonts_win32.h"

#include <array>

namespace app::win32 {

namespace {

// The Windows names first, then the Chinese names that a Chinese Windows also answers to, then stand-ins. 楷体 is an
// optional font outside Chinese Windows (the Chinese supplemental fonts): where it is missing, Office's 华文楷体, then
// 微软雅黑 and 宋体, which every Windows 10 and 11 has, then the faces of a Linux desktop that Wine can see (the same
// stand-ins the Linux window uses).
constexpr std::array<const wchar_t*, 4> kYaHei{L"Microsoft YaHei", L"微软雅黑", L"WenQuanYi Zen Hei",
                                               L"Noto Sans CJK SC"};
constexpr std::array<const wchar_t*, 10> kKai{
    L"KaiTi",           L"楷体",   L"STKaiti",           L"华文楷体",        L"KaiTi_GB2312", L"AR PL UKai CN",
    L"Microsoft YaHei", L"SimSun", L"WenQuanYi Zen Hei", L"Noto Sans CJK SC"};
constexpr std::array<const wchar_t*, 5> kSong{L"SimSun", L"宋体", L"AR PL UMing CN", L"WenQuanYi Zen Hei",
                                              L"Noto Sans CJK SC"};
// The default face of the GBK character set on a Chinese Windows is 宋体.
constexpr std::array<const wchar_t*, 4> kDefault{L"SimSun", L"宋体", L"WenQuanYi Zen Hei", L"Noto Sans CJK SC"};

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
    for (const wchar_t* name : faceCandidates(face))
        if (installed(name))
            return name;
    return nullptr;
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
    if (const wchar_t* face = pickFace(spec.face, faceInstalled)) {
        lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
    } else {
        // None of the list: the face Windows shows its own dialogs in, which is installed, rather than GDI's guess.
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
            lstrcpynW(wanted.lfFaceName, metrics.lfMessageFont.lfFaceName, LF_FACESIZE);
    }
    HFONT font = CreateFontIndirectW(&wanted);
    if (!font)
        font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    else
        m_fonts.emplace(key, font);
    return font;
}

} // namespace app::win32

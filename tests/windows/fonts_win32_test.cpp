// SPDX-License-Identifier: MIT
// The layout's fonts as GDI makes them under Wine: each face resolves to a face that has the Chinese characters, at
// the character height the layout gives, bold where asked, and the cache hands out one font per spec.
#include "fonts_win32.h"

#include <gtest/gtest.h>

#include <string>

using namespace app;
using namespace app::win32;

namespace {

struct FontCase {
    const char* name;
    FontSpec spec;
};

class LayoutFont : public testing::TestWithParam<FontCase> {};

TEST_P(LayoutFont, HasTheChineseCharactersAtTheCharacterHeight)
{
    FontCache cache;
    const FontSpec spec = GetParam().spec;
    HFONT font = cache.font(spec);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(cache.font(spec), font) << "made twice";

    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const std::wstring text = L"青岚音效调节";
    WORD glyphs[6] = {};
    GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs, GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, old);
    DeleteDC(dc);

    for (WORD glyph : glyphs)
        EXPECT_NE(glyph, 0xFFFF) << "a Chinese character is missing from the face chosen";
    EXPECT_NEAR(metrics.tmHeight - metrics.tmInternalLeading, spec.pixelSize, 1); // GDI rounds the em square
    EXPECT_EQ(metrics.tmWeight >= FW_BOLD, spec.bold);
    std::wcout << L"face chosen: " << face << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Faces, LayoutFont,
                         testing::Values(FontCase{"Default12Bold", {FontFace::Default, 12, true}},
                                         FontCase{"YaHei14", {FontFace::YaHei, 14, false}},
                                         FontCase{"Kai19Bold", {FontFace::Kai, 19, true}},
                                         FontCase{"Song14", {FontFace::Song, 14, false}}),
                         [](const testing::TestParamInfo<FontCase>& info) { return info.param.name; });

TEST(LayoutFontChoice, TheFirstInstalledCandidateElseTheWindowsName)
{
    const auto candidates = faceCandidates(FontFace::Kai);
    EXPECT_STREQ(pickFace(FontFace::Kai, [&](const wchar_t* f) { return f == candidates[2]; }), candidates[2]);
    EXPECT_STREQ(pickFace(FontFace::Kai, [](const wchar_t*) { return false; }), L"KaiTi");
}

} // namespace

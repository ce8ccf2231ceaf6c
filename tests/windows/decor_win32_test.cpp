// SPDX-License-Identifier: MIT
// The Win32 window's fonts as GDI makes them under Wine (each face resolves to a face that has the Chinese
// characters, at the character height the layout gives, bold where asked, one font per spec) and the order in which
// the link buttons hand their addresses to the shell.
#include "contact_info.h"
#include "fonts_win32.h"
#include "links_win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

class RecordingOpener : public AddressOpener {
public:
    void openAddress(std::string_view address) override { opened.emplace_back(address); }
    std::vector<std::string> opened;
};

// The shell starts a browser for each address without waiting, so which page the browser shows first is the
// browser's business; the order the program asks in is this.
TEST(WebLinks, ThePortalIsAskedForFirstThenTheDownloadPage)
{
    RecordingOpener opener;
    openWebPages(opener);
    EXPECT_EQ(opener.opened, (std::vector<std::string>{contact::kPortalAddress, contact::kDownloadAddress}));
}

} // namespace

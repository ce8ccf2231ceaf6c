// SPDX-License-Identifier: MIT
// The Win32 window's parts under Wine: the badge's frames and timings as WIC reads them, a picture box's bytes read
// back and what it paints for a picture it cannot read, the fonts as GDI makes them (each face resolves to a face
// that has the Chinese characters, at the character height the layout gives, bold where asked, one font per spec),
// and the order in which the link buttons hand their addresses to the shell.
#include "asset_store.h"
#include "contact_info.h"
#include "fonts_win32.h"
#include "links_win32.h"
#include "picture_box_win32.h"
#include "picture_decoder_win32.h"

#include <objbase.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace app;
using namespace app::win32;

namespace {

class WithCom : public testing::Test {
protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override { CoUninitialize(); }
};

using Pictures = WithCom;

TEST_F(Pictures, TheBadgeAnimatesWithTheTimingsOfItsFile)
{
    const assets::EmbeddedBlob* badge = assets::windowPicture("图片框8");
    const DecodedPicture decoded =
        decodePicture({assets::blobBytes(badge), static_cast<std::size_t>(assets::blobLength(badge))});
    EXPECT_EQ(decoded.width, 61);
    EXPECT_EQ(decoded.height, 16);
    EXPECT_EQ(decoded.delaysMs, (std::vector<int>{100, 200, 100, 200, 2000}));
    ASSERT_EQ(decoded.frames.size(), 5u);
    EXPECT_NE(decoded.frames[0], decoded.frames[1]);
}

TEST_F(Pictures, BytesThatAreNoPictureDecodeToNothing)
{
    const unsigned char junk[] = {0xFF, 0xD8, 0xFF, 0x00, 'n', 'o', 't', 'h', 'i', 'n', 'g'};
    EXPECT_TRUE(decodePicture(junk).frames.empty());
    EXPECT_TRUE(decodePicture({}).frames.empty());
}

// A box in a hidden window, painted into a bitmap of its size as WM_PRINTCLIENT asks.
std::vector<std::uint32_t> paintedPixels(HWND box, int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(box, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    GdiFlush();
    std::vector<std::uint32_t> pixels(static_cast<const std::uint32_t*>(bits),
                                      static_cast<const std::uint32_t*>(bits) + width * height);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    for (std::uint32_t& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

TEST_F(Pictures, ABoxGivesBackItsBytesAndShowsItsBackgroundForAPictureItCannotRead)
{
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    HWND handle = PictureBox::create(window, RECT{0, 0, 20, 10}, rgb(0, 224, 128), true);
    PictureBox* box = PictureBox::from(handle);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(PictureBox::from(window), nullptr);

    const unsigned char junk[] = {'G', 'I', 'F', '8', '9', 'a', 0};
    box->setPictureBytes(junk);
    const std::vector<unsigned char> expected{1, 0, 0, 0, 7, 0, 0, 0, 'G', 'I', 'F', '8', '9', 'a', 0};
    EXPECT_EQ(box->picture(), expected);
    EXPECT_EQ(paintedPixels(handle, 20, 10), std::vector<std::uint32_t>(200, 0x00E080));

    const assets::EmbeddedBlob* qr = assets::windowPicture("图片框2");
    box->setPicture(qr);
    EXPECT_EQ(box->picture().size(), static_cast<std::size_t>(assets::blobLength(qr)) + 8);
    EXPECT_NE(paintedPixels(handle, 20, 10), std::vector<std::uint32_t>(200, 0x00E080));
    box->setPicture(nullptr);
    EXPECT_TRUE(box->picture().empty());
    DestroyWindow(window);
}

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

// 楷体 on the systems the board meets: the face each one draws it in.
struct KaiCase {
    const char* system;
    std::wstring_view installed; // face names, each ended by '|'
    const wchar_t* picked;
};

class KaiFallback : public testing::TestWithParam<KaiCase> {};

TEST_P(KaiFallback, TakesTheFirstInstalledFaceOfTheStatedOrder)
{
    const KaiCase& c = GetParam();
    const auto installed = [&](const wchar_t* face) {
        return c.installed.find(std::wstring(face) + L"|") != std::wstring_view::npos;
    };
    EXPECT_STREQ(pickFace(FontFace::Kai, installed), c.picked) << c.system;
}

INSTANTIATE_TEST_SUITE_P(
    Systems, KaiFallback,
    testing::Values(KaiCase{"Chinese Windows", L"SimSun|KaiTi|Microsoft YaHei|", L"KaiTi"},
                    KaiCase{"Chinese names only", L"楷体|宋体|", L"楷体"},
                    KaiCase{"English Windows with Office", L"Microsoft YaHei|SimSun|STKaiti|", L"STKaiti"},
                    KaiCase{"English Windows", L"SimSun|Microsoft YaHei|Segoe UI|", L"Microsoft YaHei"},
                    KaiCase{"Wine on a Linux desktop", L"WenQuanYi Zen Hei|AR PL UKai CN|", L"AR PL UKai CN"},
                    KaiCase{"no Chinese face at all", L"Tahoma|", nullptr}));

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

// SPDX-License-Identifier: MIT
#include "window_description.h"

#include "clip_catalogue.h"
#include "contact_info.h"

#include <cstring>
#include <string>
#include <vector>

namespace app {

namespace {

// rgb puts 0xFF above the three bytes. For example, kGreen (0, 224, 128) is 0xFF00E080.
constexpr Rgb kRed = rgb(255, 0, 0);
constexpr Rgb kGreen = rgb(0, 224, 128);
constexpr Rgb kBrightGreen = rgb(0, 255, 0);
constexpr Rgb kBlue = rgb(0, 0, 255);
constexpr Rgb kPink = rgb(255, 80, 128);
constexpr Rgb kGray = rgb(128, 128, 128);
constexpr Rgb kWhite = rgb(255, 255, 255);
constexpr Rgb kBlack = rgb(0, 0, 0);
constexpr Rgb kSkyBlue = rgb(0, 136, 255);

constexpr Alignment kLeftCentred{HorizontalAlignment::Left, VerticalAlignment::Centre};
constexpr Alignment kTopLeft{HorizontalAlignment::Left, VerticalAlignment::Top};
constexpr Alignment kCentred{HorizontalAlignment::Centre, VerticalAlignment::Centre};

// The pairs follow buttonColours' order: normal, pointer over or pressed, and focused. The first
// pair has green text on red, and the other two have red text on green.
constexpr std::array<ColourPair, 3> kLinkButtonColours{{{kGreen, kRed}, {kRed, kGreen}, {kRed, kGreen}}};

// The studio introduction of page 4: two paragraphs, each indented by four spaces.
constexpr const char* kIntroduction =
    "    青岚音频工作室成立于2009年3月，由创始人林青岚创办，专注于直播、主持与语音聊天的音效制作。\n"
    "    工作室自2010年起专业调试声卡，无论内置声卡还是外置声卡，无论价格高低，都能调出好效果，请相信我们的专业！";

// The link is kept in a function-local static, so the pointer its c_str gives stays valid as long
// as the description that stores it as a control's text.
const std::string& messengerLink()
{
    static const std::string link = std::string(contact::kMessengerLinkPrefix) + contact::kMessengerAccount;
    return link;
}

// The fixed controls come first, in the layout's stacking order, and the sound buttons are
// appended after them. Every pointer stored here must outlive the returned vector: literals, the
// static link, and the static names below.
std::vector<ControlDescription> buildDescription()
{
    std::vector<ControlDescription> d{
        // Controls of the window itself.
        {.name = "透明标签5", .kind = ControlKind::TransparentLabel, .geometry = {328, 410, 64, 28}},
        {.name = "图片框8", .kind = ControlKind::PictureBox, .geometry = {328, 415, 61, 16}, .ownPicture = true},
        {.name = "标签10",
         .kind = ControlKind::Label,
         .geometry = {120, 432, 240, 24},
         .text = "标有快捷键的音效，可以按快捷键实现",
         .textColour = kPink,
         .font = {FontFace::Default, 12, true},
         .alignment = kLeftCentred},
        {.name = "标签9",
         .kind = ControlKind::Label,
         .geometry = {120, 404, 208, 24},
         .text = "按键盘上的F10键隐藏\\显示本软件",
         .textColour = kPink,
         .font = {FontFace::Default, 12, true},
         .alignment = kLeftCentred},
        {.name = "组合框1",
         .kind = ControlKind::DropDownList,
         .geometry = {184, 354, 208, 20},
         .textColour = kBlue,
         .background = kWhite},
        {.name = "标签8",
         .kind = ControlKind::Label,
         .geometry = {4, 352, 180, 24},
         .text = "如果没有声音,请选择通道：",
         .textColour = kBlue,
         .font = {FontFace::Default, 14, false},
         .alignment = kLeftCentred},
        {.name = "按钮91", .kind = ControlKind::PushButton, .geometry = {288, 416, 40, 24}, .shown = false},
        {.name = "超级按钮3",
         .kind = ControlKind::StyledButton,
         .geometry = {326, 462, 70, 24},
         .text = "进入官网",
         .font = {FontFace::Default, 12, true},
         .buttonColours = kLinkButtonColours},
        {.name = "标签4", .kind = ControlKind::Label, .geometry = {6, 2, 398, 2}, .background = kRed},
        {.name = "超级按钮1",
         .kind = ControlKind::StyledButton,
         .geometry = {317, 237, 72, 28},
         .text = "停止播放F4",
         .font = {FontFace::Default, 12, false},
         .buttonColours = kLinkButtonColours},
        {.name = "透明标签4",
         .kind = ControlKind::TransparentLabel,
         .geometry = {256, 416, 24, 24},
         .shown = false,
         .text = messengerLink().c_str()},
        {.name = "时钟1", .kind = ControlKind::Timer, .shown = false},
        {.name = "外形框1",
         .kind = ControlKind::Frame,
         .geometry = {114, 462, 212, 24},
         .textColour = kWhite, // the outline
         .background = kGreen},
        {.name = "透明标签3",
         .kind = ControlKind::TransparentLabel,
         .parent = "外形框1",
         .geometry = {1, 1, 212, 48},
         .textColour = kBlack,
         .font = {FontFace::YaHei, 14, false},
         .alignment = kTopLeft,
         .wordWrap = true,
         .lineHeight = 20}, // one row of the ticker: the second line shows at top -19
        {.name = "透明标签2",
         .kind = ControlKind::TransparentLabel,
         .parent = "外形框1",
         .geometry = {145, 369, 248, 40}},
        {.name = "标签7", .kind = ControlKind::Label, .geometry = {314, 4, 4, 23}, .background = kGray},
        {.name = "标签6", .kind = ControlKind::Label, .geometry = {232, 4, 4, 23}, .background = kGray},
        {.name = "标签5", .kind = ControlKind::Label, .geometry = {157, 4, 4, 23}, .background = kGray},
        {.name = "标签3", .kind = ControlKind::Label, .geometry = {75, 4, 4, 23}, .background = kGray},
        {.name = "滑块条1", .kind = ControlKind::Slider, .geometry = {84, 238, 228, 26}},
        {.name = "图片框3", .kind = ControlKind::PictureBox, .geometry = {83, 237, 229, 28}, .background = kGray},
        {.name = "图片框2", .kind = ControlKind::PictureBox, .geometry = {2, 375, 110, 110}, .ownPicture = true},
        {.name = "标签1",
         .kind = ControlKind::Label,
         .geometry = {120, 383, 272, 24},
         .text = "青岚工作室独家不卡麦选择声卡通道播放",
         .textColour = kPink,
         .font = {FontFace::Default, 14, true},
         .alignment = kLeftCentred},
        {.name = "图片框1", .kind = ControlKind::PictureBox, .geometry = {0, 268, 400, 80}, .ownPicture = true},
        {.name = "透明标签1",
         .kind = ControlKind::TransparentLabel,
         .geometry = {8, 238, 72, 24},
         .text = "音量调节：",
         .textColour = kBlue,
         .font = {FontFace::Kai, 16, false},
         .alignment = kLeftCentred},
        // 系统音量1, the system master-volume component, has no effect and is not created.
        {.name = "选择夹1",
         .kind = ControlKind::TabControl,
         .geometry = {0, 5, 400, 230},
         .font = {FontFace::Song, 14}},

        // Controls of pages 4 and 5, places relative to 选择夹1.
        {.name = "图片框12",
         .kind = ControlKind::PictureBox,
         .parent = "选择夹1",
         .page = 5,
         .geometry = {106, 136, 230, 90},
         .background = kGreen,
         .ownPicture = true},
        {.name = "图片框11",
         .kind = ControlKind::PictureBox,
         .parent = "选择夹1",
         .page = 5,
         .geometry = {210, 32, 180, 100},
         .background = kGreen,
         .ownPicture = true},
        {.name = "图片框10",
         .kind = ControlKind::PictureBox,
         .parent = "选择夹1",
         .page = 5,
         .geometry = {106, 32, 100, 100},
         .background = kGreen,
         .ownPicture = true},
        {.name = "图片框9",
         .kind = ControlKind::PictureBox,
         .parent = "选择夹1",
         .page = 5,
         .geometry = {2, 136, 100, 90},
         .background = kGreen,
         .ownPicture = true},
        {.name = "图片框7",
         .kind = ControlKind::PictureBox,
         .parent = "选择夹1",
         .page = 5,
         .geometry = {2, 32, 100, 100},
         .background = kGreen,
         .ownPicture = true},
        {.name = "标签2",
         .kind = ControlKind::Label,
         .parent = "选择夹1",
         .page = 4,
         .geometry = {0, 27, 384, 95},
         .text = kIntroduction,
         .textColour = kSkyBlue,
         .font = {FontFace::Default, 14, false},
         .alignment = kTopLeft,
         .wordWrap = true},
        {.name = "图片框6",
         .kind = ControlKind::PictureBox,
         .parent = "选择夹1",
         .page = 4,
         .geometry = {265, 123, 130, 100},
         .background = kGreen},
        {.name = "图片框5",
         .kind = ControlKind::PictureBox,
         .parent = "选择夹1",
         .page = 4,
         .geometry = {133, 123, 130, 100},
         .background = kGreen},
        {.name = "图片框4",
         .kind = ControlKind::PictureBox,
         .parent = "选择夹1",
         .page = 4,
         .geometry = {1, 123, 130, 100},
         .background = kGreen},
        {.name = "超级按钮2",
         .kind = ControlKind::StyledButton,
         .parent = "选择夹1",
         .page = 5,
         .geometry = {340, 171, 50, 50},
         .text = "进入\r\n官网",
         .font = {FontFace::Kai, 19, true},
         .buttonColours = {{{kBrightGreen, kRed}, {kRed, kGreen}, {kWhite, kRed}}}},
    };

    // The sound buttons of pages 1 to 3, in number order; their cells come from the grid.
    static std::array<std::string, assets::kClipCount> names;
    // Buttons are stored by id minus one, not by cell, so they are appended in number order even
    // though pages 2 and 3 place them out of order. The grid's 90 cells each fill one slot.
    std::array<ControlDescription, assets::kClipCount> buttons{};
    for (std::size_t page = 0; page < kSoundButtonGrid.size(); ++page) {
        for (std::size_t row = 0; row < kSoundRowTops.size(); ++row) {
            for (std::size_t column = 0; column < kSoundColumnLefts.size(); ++column) {
                // For example, page index 1, row 1, column 3 holds id 50. It becomes catalogue row
                // 49, page 2, at left 240 and top 64, sized 72 by 32.
                const int id = kSoundButtonGrid[page][row][column];
                // Ids start at 1, so the catalogue row and the name slot are both id minus one.
                // The name is copied into the static array so that its c_str stays valid after
                // this call.
                const assets::ClipRow& clip = assets::clipCatalogue()[static_cast<std::size_t>(id - 1)];
                names[static_cast<std::size_t>(id - 1)] = std::string(clip.button);
                buttons[static_cast<std::size_t>(id - 1)] = {
                    .name = names[static_cast<std::size_t>(id - 1)].c_str(),
                    .kind = ControlKind::PushButton,
                    .parent = "选择夹1",
                    .page = static_cast<int>(page) + 1,
                    .geometry = {kSoundColumnLefts[column], kSoundRowTops[row], kSoundButtonSize.width,
                                 kSoundButtonSize.height},
                    .text = clip.label.data(), // the catalogue's labels are literals, so they end in a zero byte
                    .alignment = kCentred,
                    .clipId = id,
                };
            }
        }
    }
    // The sound buttons lie after every fixed control, including 选择夹1 that parents them.
    d.insert(d.end(), buttons.begin(), buttons.end());
    return d;
}

} // namespace

// The description is built once, on the first call; C++ makes that static's initialisation happen
// once even under concurrent first calls. The span points into that static vector, so it stays
// valid for the rest of the run.
std::span<const ControlDescription> windowDescription()
{
    static const std::vector<ControlDescription> description = buildDescription();
    return description;
}

// The widths add up to 77, 159, 234 and 316. Each sum falls inside one of the 4-pixel gray bars at
// x 75, 157, 232 and 314, so the strip's divisions sit under them. The captions' leading and
// trailing spaces are part of the layout.
std::span<const PageDescription> tabPages()
{
    static constexpr std::array<PageDescription, 5> pages{{
        {"主播常用 ", 77},
        {" 主持常用 ", 82},
        {"更多音效 ", 75},
        {" 作者心声 ", 82},
        {" 官方网站", 78},
    }};
    return pages;
}

// A linear search that compares names byte for byte and returns the first match, or nullptr when
// none matches; name must not be null. The pointer is valid for the rest of the run, since it
// points into the static description.
const ControlDescription* findControlDescription(const char* name)
{
    for (const ControlDescription& control : windowDescription())
        if (std::strcmp(control.name, name) == 0)
            return &control;
    return nullptr;
}

} // namespace app

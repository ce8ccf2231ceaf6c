// SPDX-License-Identifier: MIT
#include "microphone_levels_win32.h"

#include "board_microphone.h"
#include "wide_text.h"

#include <commctrl.h>

#include <string>

namespace app::win32 {

namespace {

constexpr const wchar_t* kDialogClass = L"QinglanSfxMicrophoneLevels";
constexpr int kWidth = 380, kHeight = 150, kMargin = 12, kRow = 40;
constexpr int kCaptionWidth = 110, kPercentWidth = 48;
constexpr int kButtonWidth = 80, kButtonHeight = 26;

// State shared by the window procedure and the message loop of showMicrophoneLevels. It lives on
// that function's stack and is found through GWLP_USERDATA. Setting done ends the loop.
struct Dialog {
    std::function<void(int, int)> apply;
    HWND window = nullptr;
    HWND sliders[2] = {};  // 麦克风音量, 音效音量
    HWND percents[2] = {}; // "100%" beside each
    bool done = false;
};

int position(HWND slider) { return static_cast<int>(SendMessageW(slider, TBM_GETPOS, 0, 0)); }

void showPercent(HWND label, int level) { SetWindowTextW(label, widen(std::to_string(level) + "%").c_str()); }

LRESULT CALLBACK dialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_NCCREATE carries the &dialog given to CreateWindowExW as lpCreateParams. Storing it lets
    // later messages find the Dialog; messages that come before it read null, hence the checks
    // below.
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* dialog = reinterpret_cast<Dialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_HSCROLL:
        if (dialog) {
            // Either slider's move refreshes both labels and hands apply both current positions,
            // so apply always receives a full pair and never just one level.
            for (int i = 0; i < 2; ++i)
                showPercent(dialog->percents[i], position(dialog->sliders[i]));
            dialog->apply(position(dialog->sliders[0]), position(dialog->sliders[1]));
        }
        return 0;
    case WM_COMMAND:
        // Close requests only mark the dialog done. The loop then re-enables the owner and
        // destroys the window itself.
        if (dialog && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL))
            dialog->done = true;
        return 0;
    // Returning 0 keeps DefWindowProcW from destroying the window while the loop still uses it.
    case WM_CLOSE:
        if (dialog)
            dialog->done = true;
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool registerClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = dialogProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1);
    windowClass.lpszClassName = kDialogClass;
    // A class left registered by an earlier opening counts as success, so the dialog can open
    // again.
    return RegisterClassExW(&windowClass) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool build(Dialog& dialog, HWND owner, FontCache& fonts, const int levels[2])
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!registerClass(instance))
        return false;
    constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    RECT outer{0, 0, kWidth, kHeight};
    // Grows the 380 by 150 client area to the outer size for this style, so controls placed in
    // client coordinates fit. The result is centred over the owner: an owner 800 wide at left 0
    // and an outer width of 400 give left 200.
    AdjustWindowRectEx(&outer, kStyle, FALSE, WS_EX_DLGMODALFRAME);
    RECT over{};
    GetWindowRect(owner, &over);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    dialog.window = CreateWindowExW(
        WS_EX_DLGMODALFRAME, kDialogClass, L"麦克风音量", kStyle, over.left + (over.right - over.left - width) / 2,
        over.top + (over.bottom - over.top - height) / 2, width, height, owner, nullptr, instance, &dialog);
    if (!dialog.window)
        return false;
    HFONT text = fonts.font({FontFace::YaHei, 12, false});
    // Every control gets the 12-point YaHei font; id 0 is for controls whose commands are not
    // handled.
    auto add = [&](const wchar_t* windowClass, const wchar_t* name, DWORD style, int x, int y, int w, int h, int id) {
        HWND control = CreateWindowExW(0, windowClass, name, WS_CHILD | WS_VISIBLE | style, x, y, w, h, dialog.window,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(text), FALSE);
        return control;
    };
    const wchar_t* captions[2] = {L"真实麦克风：", L"麦克风里的音效："};
    // 380 − 24 − 110 − 48 = 198 pixels between the caption and the percentage.
    const int sliderWidth = kWidth - 2 * kMargin - kCaptionWidth - kPercentWidth;
    for (int i = 0; i < 2; ++i) {
        // Rows start at 12 and 52. The labels sit 6 lower to line up with the 30-high trackbar.
        const int top = kMargin + i * kRow;
        add(L"STATIC", captions[i], SS_LEFT | SS_NOPREFIX, kMargin, top + 6, kCaptionWidth, 20, 0);
        dialog.sliders[i] = add(TRACKBAR_CLASSW, i == 0 ? L"麦克风音量" : L"音效音量",
                                WS_TABSTOP | TBS_HORZ | TBS_NOTICKS, kMargin + kCaptionWidth, top, sliderWidth, 30, 0);
        SendMessageW(dialog.sliders[i], TBM_SETRANGE, TRUE, MAKELPARAM(0, playback::kMaxMicLevel));
        // Page Up, Page Down and clicks on the channel move by 10.
        SendMessageW(dialog.sliders[i], TBM_SETPAGESIZE, 0, 10);
        SendMessageW(dialog.sliders[i], TBM_SETPOS, TRUE, levels[i]);
        dialog.percents[i] = add(L"STATIC", L"", SS_RIGHT | SS_NOPREFIX, kWidth - kMargin - kPercentWidth, top + 6,
                                 kPercentWidth, 20, 0);
        showPercent(dialog.percents[i], levels[i]);
    }
    // The IDOK id lets a click, Return and Esc all end in the WM_COMMAND branch. It sits at 288,
    // 112 in the bottom-right corner.
    add(L"BUTTON", L"关闭", BS_DEFPUSHBUTTON | WS_TABSTOP, kWidth - kMargin - kButtonWidth,
        kHeight - kMargin - kButtonHeight, kButtonWidth, kButtonHeight, IDOK);
    return true;
}

} // namespace

void showMicrophoneLevels(HWND owner, FontCache& fonts, int voiceLevel, int effectsLevel,
                          const std::function<void(int voice, int effects)>& apply)
{
    Dialog dialog;
    dialog.apply = apply;
    const int levels[2] = {voiceLevel, effectsLevel};
    if (!build(dialog, owner, fonts, levels))
        return;
    // Disabling the owner makes the window modal. The owner is enabled again before DestroyWindow
    // so activation returns to it.
    EnableWindow(owner, FALSE);
    ShowWindow(dialog.window, SW_SHOW);
    SetForegroundWindow(dialog.window);
    SetFocus(dialog.sliders[0]);
    MSG message;
    bool quit = false;
    while (!dialog.done) {
        // 0 means WM_QUIT was taken (−1 an error). The loop stops, and after cleanup the quit is
        // posted again with its code so the outer loop ends too.
        if (GetMessageW(&message, nullptr, 0, 0) <= 0) {
            quit = true;
            break;
        }
        // Tab between the sliders and the button, arrows on a slider, Esc and Return close.
        if (IsDialogMessageW(dialog.window, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    EnableWindow(owner, TRUE);
    DestroyWindow(dialog.window);
    if (quit)
        PostQuitMessage(static_cast<int>(message.wParam));
}

} // namespace app::win32

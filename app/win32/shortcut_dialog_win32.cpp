// SPDX-License-Identifier: MIT
#include "shortcut_dialog_win32.h"

#include "hotkey_table.h"
#include "wide_text.h"

namespace app::win32 {

namespace {

// Class name of the shortcut window; registerClass also accepts ERROR_CLASS_ALREADY_EXISTS, so a
// second askForShortcut reuses the class that the first one registered.
constexpr const wchar_t* kDialogClass = L"QinglanSfxShortcutDialog";
// kWidth and kHeight are the client area; build enlarges them with AdjustWindowRectEx to the outer
// size, and places every control in client coordinates.
constexpr int kWidth = 360, kHeight = 168, kMargin = 12;
constexpr int kButtonWidth = 80, kButtonHeight = 26;
// Used only for the message line, through WM_CTLCOLORSTATIC, so that the reason a key is refused
// shows in red.
constexpr COLORREF kRefusalColour = RGB(0xC0, 0, 0);

// State shared by askForShortcut's loop, keyDown and dialogProcedure; it lives on askForShortcut's
// stack and reaches the window procedure through GWLP_USERDATA. done ends the loop, and accepted
// decides whether state.taken is returned.
struct Dialog {
    ShortcutRefusal refusal;
    HWND window = nullptr, combination = nullptr, message = nullptr, ok = nullptr;
    CaptureState state;
    bool done = false, accepted = false;
};

// GetKeyState reports the state as of the message being handled, and a negative value means the
// key is down; for example, Ctrl and Shift held give kModCtrl | kModShift.
std::int32_t heldModifiers()
{
    auto down = [](int key) { return GetKeyState(key) < 0; };
    return (down(VK_CONTROL) ? hotkeys::kModCtrl : 0) | (down(VK_MENU) ? hotkeys::kModAlt : 0) |
           (down(VK_SHIFT) ? hotkeys::kModShift : 0) | (down(VK_LWIN) ? hotkeys::kModWin : 0); // the poll's left Win
}

// Esc only sets done and leaves accepted false, so the dialog gives nothing. Any other key goes
// through captureKey with the held modifiers and the refusal rules.
void keyDown(Dialog& dialog, WPARAM virtualKey)
{
    if (virtualKey == VK_ESCAPE) {
        dialog.done = true;
        return;
    }
    // The whole state is replaced, so a refused key pressed after a valid one greys "确定" out
    // again.
    dialog.state = captureKey(static_cast<std::int32_t>(virtualKey), heldModifiers(), dialog.refusal);
    SetWindowTextW(dialog.combination, widen(dialog.state.combination).c_str());
    SetWindowTextW(dialog.message, widen(dialog.state.message).c_str());
    EnableWindow(dialog.ok, dialog.state.taken.valid());
}

// Messages sent before WM_NCCREATE find no Dialog in GWLP_USERDATA, so every case below checks for
// null and otherwise falls through to DefWindowProcW.
LRESULT CALLBACK dialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // lpCreateParams is the &dialog that build passes to CreateWindowExW.
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* dialog = reinterpret_cast<Dialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_COMMAND:
        if (dialog && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            // Validity is checked again here, so IDOK with nothing valid captured counts as a
            // cancel.
            dialog->accepted = LOWORD(wParam) == IDOK && dialog->state.taken.valid();
            dialog->done = true;
        }
        return 0;
    case WM_CTLCOLORSTATIC:
        // Only the message control is recoloured; the returned system brush paints its background
        // in the dialog face colour.
        if (dialog && reinterpret_cast<HWND>(lParam) == dialog->message) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, kRefusalColour);
            SetBkColor(dc, GetSysColor(COLOR_3DFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
        }
        break;
    // Swallowed so that DefWindowProcW does not destroy the window; askForShortcut destroys it
    // after its loop ends.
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
    // A system colour index plus one stands in for a brush here, as the window class convention
    // requires.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1);
    windowClass.lpszClassName = kDialogClass;
    return RegisterClassExW(&windowClass) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The window and its controls, centred over owner, not shown yet.
bool build(Dialog& dialog, HWND owner, FontCache& fonts, const std::string& forWhat)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!registerClass(instance))
        return false;
    constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    RECT outer{0, 0, kWidth, kHeight};
    AdjustWindowRectEx(&outer, kStyle, FALSE, WS_EX_DLGMODALFRAME);
    RECT over{};
    GetWindowRect(owner, &over);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    // Centred over the owner; for example, an owner from 100 to 900 and an outer width of 376 give
    // left = 100 + (800 - 376) / 2 = 312.
    const int left = over.left + (over.right - over.left - width) / 2;
    const int top = over.top + (over.bottom - over.top - height) / 2;
    // &dialog goes in as the creation parameter and is picked up at WM_NCCREATE.
    dialog.window = CreateWindowExW(WS_EX_DLGMODALFRAME, kDialogClass, L"设置快捷键", kStyle, left, top, width, height,
                                    owner, nullptr, instance, &dialog);
    if (!dialog.window)
        return false;

    // The control id travels in the HMENU argument, as child windows require; the font is set
    // without a redraw because nothing is shown yet.
    auto add = [&](const wchar_t* windowClass, const std::wstring& text, DWORD style, int x, int y, int w, int h,
                   int id, HFONT font) {
        HWND control =
            CreateWindowExW(0, windowClass, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h, dialog.window,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return control;
    };
    HFONT text = fonts.font({FontFace::YaHei, 12, false});
    const int inner = kWidth - 2 * kMargin;
    add(L"STATIC", widen("请按下“" + forWhat + "”的快捷键：一个键，可以同时按住 Ctrl、Alt、Shift、Win。按 Esc 取消。"),
        SS_LEFT | SS_NOPREFIX, kMargin, kMargin, inner, 36, 0, text);
    dialog.combination =
        add(L"STATIC", {}, SS_CENTER | SS_NOPREFIX, kMargin, 52, inner, 26, 0, fonts.font({FontFace::YaHei, 18, true}));
    dialog.message = add(L"STATIC", {}, SS_LEFT | SS_NOPREFIX, kMargin, 82, inner, 36, 0, text);
    const int buttonsTop = kHeight - kMargin - kButtonHeight;
    // Starts disabled until a valid capture arrives. x = 360 - 2 × 92 + 4 = 180, and "取消" sits at
    // 360 - 12 - 80 = 268, leaving an 8-pixel gap; both buttons share top 168 - 12 - 26 = 130.
    dialog.ok = add(L"BUTTON", L"确定", BS_PUSHBUTTON | WS_DISABLED, kWidth - 2 * (kMargin + kButtonWidth) + 4,
                    buttonsTop, kButtonWidth, kButtonHeight, IDOK, text);
    add(L"BUTTON", L"取消", BS_PUSHBUTTON, kWidth - kMargin - kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight,
        IDCANCEL, text);
    return true;
}

bool isKeyMessage(UINT message)
{
    // Character messages are included, so a key pressed in the dialog is neither translated nor
    // dispatched to any control.
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_KEYUP || message == WM_SYSKEYUP ||
           message == WM_CHAR || message == WM_SYSCHAR || message == WM_DEADCHAR || message == WM_SYSDEADCHAR;
}

} // namespace

std::optional<hotkeys::KeyCombination> askForShortcut(HWND owner, FontCache& fonts, const std::string& forWhat,
                                                      const ShortcutRefusal& refusal)
{
    Dialog dialog;
    dialog.refusal = refusal;
    if (!build(dialog, owner, fonts, forWhat))
        return std::nullopt;
    // Modal: the owner takes no clicks while the dialog is up; the loop below serves every other window as usual.
    EnableWindow(owner, FALSE);
    ShowWindow(dialog.window, SW_SHOW);
    SetForegroundWindow(dialog.window);
    SetFocus(dialog.window);

    MSG message;
    bool quit = false;
    while (!dialog.done) {
        // GetMessageW returns 0 on WM_QUIT and -1 on an error; either ends the loop, and quit
        // makes the code repost the quit afterwards.
        if (GetMessageW(&message, nullptr, 0, 0) <= 0) {
            quit = true;
            break;
        }
        // Every key in the dialog is the capture's, even while a button has the focus: none types, clicks or
        // opens the system menu (F10, Alt).
        if (isKeyMessage(message.message) && (message.hwnd == dialog.window || IsChild(dialog.window, message.hwnd))) {
            // Bit 30 of lParam is the key's previous state, so auto-repeat from a held key does
            // not capture the key again.
            const bool repeat = (message.lParam & (1L << 30)) != 0;
            if ((message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) && !repeat)
                keyDown(dialog, message.wParam);
            // Key-ups, characters and repeats inside the dialog are dropped here.
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The owner first, so that it gets the activation back when the dialog goes.
    EnableWindow(owner, TRUE);
    // Destroyed before dialog goes out of scope, so the procedure never reads a dead Dialog
    // through GWLP_USERDATA.
    DestroyWindow(dialog.window);
    if (quit)
        PostQuitMessage(static_cast<int>(message.wParam));
    if (!dialog.accepted)
        return std::nullopt;
    return dialog.state.taken;
}

} // namespace app::win32

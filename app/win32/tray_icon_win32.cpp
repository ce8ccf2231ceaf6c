// SPDX-License-Identifier: MIT
#include "tray_icon_win32.h"

#include "asset_store.h"
#include "tray_tooltip.h"
#include "wide_text.h"

#include <shellapi.h>

#include <cstring>

namespace app::win32 {

namespace {

constexpr const wchar_t* kClassName = L"QinglanTrayIcon";
constexpr UINT kTrayMessage = WM_APP + 1;
constexpr UINT kIconId = 1;

std::uint32_t readLe32(const unsigned char* p)
{
    std::uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// The board's window is not DPI aware (its layout is in fixed pixels; the manifest says so), and Windows would then
// report a small icon of 16 px and draw the tray's icon and menu from 96-DPI pictures. The icon's hidden window, its
// icon and its menu are made system-DPI aware instead, so they come at the display's own size. Windows 10 1607 and
// later; before that this does nothing.
class SystemDpiScope {
public:
    SystemDpiScope()
    {
        using SetContext = HANDLE(WINAPI*)(HANDLE);
        static const auto set = reinterpret_cast<SetContext>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
        m_set = set;
        if (m_set)
            m_previous =
                m_set(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-2))); // DPI_AWARENESS_CONTEXT_SYSTEM_AWARE
    }
    ~SystemDpiScope()
    {
        if (m_set && m_previous)
            m_set(m_previous);
    }
    SystemDpiScope(const SystemDpiScope&) = delete;
    SystemDpiScope& operator=(const SystemDpiScope&) = delete;

private:
    HANDLE(WINAPI* m_set)(HANDLE) = nullptr;
    HANDLE m_previous = nullptr;
};

// An icon file (.ico): a 6-byte header, 16-byte directory entries, then the images. The entry closest to the size
// the notification area draws is used; nullptr for bytes that are not an icon file.
HICON iconFromFile(const unsigned char* bytes, std::size_t length)
{
    if (!bytes || length < 6 || bytes[2] != 1 || bytes[3] != 0)
        return nullptr;
    const int wanted = GetSystemMetrics(SM_CXSMICON);
    const std::size_t count = bytes[4] | bytes[5] << 8;
    const unsigned char* best = nullptr;
    int bestDistance = 0;
    for (std::size_t i = 0; i < count && 6 + 16 * (i + 1) <= length; ++i) {
        const unsigned char* entry = bytes + 6 + 16 * i;
        const int size = entry[0] ? entry[0] : 256;
        const int distance = size >= wanted ? size - wanted : 2 * (wanted - size); // shrink rather than grow
        if (!best || distance < bestDistance) {
            best = entry;
            bestDistance = distance;
        }
    }
    if (!best)
        return nullptr;
    const std::uint32_t imageSize = readLe32(best + 8);
    const std::uint32_t offset = readLe32(best + 12);
    if (offset > length || imageSize > length - offset)
        return nullptr;
    return CreateIconFromResourceEx(const_cast<BYTE*>(bytes + offset), imageSize, TRUE, 0x00030000, wanted,
                                    GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR);
}

NOTIFYICONDATAW iconData(HWND window)
{
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = kIconId;
    return data;
}

} // namespace

TrayIcon::TrayIcon(TrayHandlers handlers) : m_handlers(std::move(handlers))
{
    static const ATOM atom = [] {
        WNDCLASSEXW c{};
        c.cbSize = sizeof c;
        c.lpfnWndProc = &TrayIcon::windowProc;
        c.hInstance = GetModuleHandleW(nullptr);
        c.lpszClassName = kClassName;
        return RegisterClassExW(&c);
    }();
    (void)atom;
    const SystemDpiScope dpi;
    // A hidden top-level window, not a message-only one: only top-level windows hear the shell's broadcast.
    m_window = CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    // The program file's icon holds every size from 16 px up: the one the notification area draws is loaded as it is.
    m_icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                           GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    if (!m_icon) {
        const assets::EmbeddedBlob* icon = assets::trayIconImage();
        m_icon = iconFromFile(assets::blobBytes(icon), static_cast<std::size_t>(assets::blobLength(icon)));
    }
    add();
}

TrayIcon::~TrayIcon()
{
    NOTIFYICONDATAW data = iconData(m_window);
    Shell_NotifyIconW(NIM_DELETE, &data);
    if (m_icon)
        DestroyIcon(m_icon);
    if (m_window)
        DestroyWindow(m_window);
}

void TrayIcon::add()
{
    NOTIFYICONDATAW data = iconData(m_window);
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kTrayMessage;
    data.hIcon = m_icon;
    const std::wstring tip = widen(kTrayToolTip);
    lstrcpynW(data.szTip, tip.c_str(), static_cast<int>(std::size(data.szTip)));
    // A notification area that still holds the icon (the broadcast came without a restart) takes it as a change.
    m_shown = Shell_NotifyIconW(NIM_ADD, &data) || Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TrayIcon::showBalloon(const std::string& title, const std::string& text)
{
    NOTIFYICONDATAW data = iconData(m_window);
    data.uFlags = NIF_INFO;
    data.dwInfoFlags = NIIF_INFO;
    lstrcpynW(data.szInfoTitle, widen(title).c_str(), static_cast<int>(std::size(data.szInfoTitle)));
    lstrcpynW(data.szInfo, widen(text).c_str(), static_cast<int>(std::size(data.szInfo)));
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

LRESULT CALLBACK TrayIcon::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* tray = reinterpret_cast<TrayIcon*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!tray)
        return DefWindowProcW(window, message, wParam, lParam);
    if (message == tray->m_taskbarCreated && message != 0) {
        tray->add(); // Explorer started again: its new notification area has no icons
        return 0;
    }
    if (message != kTrayMessage)
        return DefWindowProcW(window, message, wParam, lParam);
    // The icon keeps the shell's first message version: plain mouse messages, the same on every Windows. (With
    // NOTIFYICON_VERSION_4 a click would also send NIN_SELECT and a right click WM_CONTEXTMENU, with the pointer in
    // wParam.)
    TrayMouse mouse;
    switch (LOWORD(lParam)) {
    case WM_LBUTTONUP:
        mouse = TrayMouse::LeftUp;
        break;
    case WM_LBUTTONDBLCLK:
        mouse = TrayMouse::LeftDoubleClick;
        break;
    case WM_RBUTTONUP:
        mouse = TrayMouse::RightUp;
        break;
    case WM_CONTEXTMENU:
        mouse = TrayMouse::ContextMenu;
        break;
    default:
        return 0;
    }
    const TrayAction action = tray->m_clicks.take(mouse);
    if (action == TrayAction::Menu && tray->m_handlers.contextMenu) {
        const SystemDpiScope dpi;
        POINT where;
        GetCursorPos(&where);
        tray->m_handlers.contextMenu(where);
    } else if (action != TrayAction::None && tray->m_handlers.activated) {
        tray->m_handlers.activated(action == TrayAction::Toggle ? TrayEvent::Click : TrayEvent::ContextMenu);
    }
    return 0;
}

} // namespace app::win32

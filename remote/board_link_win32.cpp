// SPDX-License-Identifier: MIT
// The session's one board on Windows: the named mutex Local\qinglan-sfx-board (the installer looks for the same name),
// owned by the board for its life, and requests as WM_COPYDATA to a message-only window of the board's, sent with
// SendMessageTimeoutW so that a board that hangs is given up on. The Buttons list comes back the same way, to a
// message-only window of the sender's, which its thread serves while it waits.
#include "board_link.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>

namespace remote {

namespace {

constexpr const wchar_t* kMutexName = L"Local\\qinglan-sfx-board";
constexpr const wchar_t* kBoardClass = L"QinglanSfxBoardLink";
constexpr const wchar_t* kReplyClass = L"QinglanSfxBoardReply";

// A request's dwData: this tag, then the request in the low 16 bits; the board ignores what is not tagged so.
constexpr ULONG_PTR kTag = 0x514C5346; // "QLSF"
// The board's answer, the result of the sent message; 0 (what a window that is not ours answers) is no answer.
constexpr DWORD_PTR kAnswerDone = 1;
constexpr DWORD_PTR kAnswerInvalidButton = 2;
// How long the board waits for the sender's reply window to take the list: the sender is waiting for it.
constexpr UINT kReplyMs = 2000;

ULONG_PTR tagged(Request request) { return kTag << 16 | static_cast<ULONG_PTR>(request); }

HINSTANCE thisModule() { return GetModuleHandleW(nullptr); }

bool registerClass(const wchar_t* name, WNDPROC procedure)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = thisModule();
    windowClass.lpszClassName = name;
    return RegisterClassExW(&windowClass) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

std::string copiedText(const COPYDATASTRUCT& data)
{
    return data.lpData != nullptr ? std::string(static_cast<const char*>(data.lpData), data.cbData) : std::string();
}

DWORD_PTR sendButtons(HWND board, HWND replyTo, const BoardRequests& requests)
{
    std::string text = encodeButtons(requests.buttons());
    COPYDATASTRUCT answer{tagged(Request::Buttons), static_cast<DWORD>(text.size()), text.data()};
    DWORD_PTR taken = 0;
    const bool sent = SendMessageTimeoutW(replyTo, WM_COPYDATA, reinterpret_cast<WPARAM>(board),
                                          reinterpret_cast<LPARAM>(&answer), SMTO_ABORTIFHUNG, kReplyMs, &taken);
    return sent && taken == kAnswerDone ? kAnswerDone : 0;
}

DWORD_PTR serveRequest(HWND board, const BoardRequests& requests, Request request, const std::string& argument)
{
    switch (request) {
    case Request::Play:
        return requests.play(std::atoi(argument.c_str())) ? kAnswerDone : kAnswerInvalidButton;
    case Request::Stop:
        requests.stop();
        return kAnswerDone;
    case Request::ToggleWindow:
        requests.toggleWindow();
        return kAnswerDone;
    case Request::ShowWindow:
        requests.showWindow();
        return kAnswerDone;
    case Request::Buttons: {
        const auto replyTo =
            reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoull(argument.c_str(), nullptr, 10)));
        return IsWindow(replyTo) ? sendButtons(board, replyTo, requests) : 0;
    }
    case Request::Mute:
    case Request::Unmute:
        requests.setMuted(request == Request::Mute);
        return kAnswerDone;
    case Request::ToggleMute:
        requests.toggleMuted();
        return kAnswerDone;
    }
    return 0;
}

// The board's window: each tagged WM_COPYDATA is one request, answered in the message's result.
LRESULT CALLBACK boardProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto* requests = reinterpret_cast<const BoardRequests*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message != WM_COPYDATA || requests == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    const auto& data = *reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (data.dwData >> 16 != kTag || (data.dwData & 0xFFFF) > static_cast<ULONG_PTR>(Request::ToggleMute))
        return 0;
    return static_cast<LRESULT>(
        serveRequest(window, *requests, static_cast<Request>(data.dwData & 0xFFFF), copiedText(data)));
}

// The sender's window for the list: it keeps what the board sends into the string it points at.
LRESULT CALLBACK replyProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* reply = reinterpret_cast<std::string*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message != WM_COPYDATA || reply == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    const auto& data = *reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (data.dwData != tagged(Request::Buttons))
        return 0;
    *reply = copiedText(data);
    return static_cast<LRESULT>(kAnswerDone);
}

// A message-only window of class name (registered once) whose procedure reads data.
HWND makeMessageWindow(const wchar_t* name, WNDPROC procedure, void* data)
{
    if (!registerClass(name, procedure))
        return nullptr;
    HWND window = CreateWindowExW(0, name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, thisModule(), nullptr);
    if (window != nullptr)
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
    return window;
}

class SessionLink : public BoardLink {
public:
    bool claimBoard() override
    {
        if (m_mutex != nullptr)
            return true;
        HANDLE mutex = CreateMutexW(nullptr, TRUE, kMutexName);
        if (mutex == nullptr) // a board of higher rights holds it; any other failure leaves the rule unkept
            return GetLastError() != ERROR_ACCESS_DENIED;
        if (GetLastError() == ERROR_ALREADY_EXISTS) {
            // Another process has the name open: a board owns it, or it is free (a board that ended, even by a
            // crash, leaves it abandoned; the installer only looks).
            const DWORD wait = WaitForSingleObject(mutex, 0);
            if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
                CloseHandle(mutex);
                return false;
            }
        }
        m_mutex = mutex; // owned, and never released: the claim ends with the process
        return true;
    }

    bool boardClaimed() override
    {
        if (m_mutex != nullptr)
            return false; // this process is the board
        HANDLE mutex = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kMutexName);
        if (mutex == nullptr)
            return GetLastError() == ERROR_ACCESS_DENIED;
        const DWORD wait = WaitForSingleObject(mutex, 0);
        if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED)
            ReleaseMutex(mutex); // nobody owned it: given back at once
        CloseHandle(mutex);
        return wait == WAIT_TIMEOUT;
    }

    Delivery send(Request request, int button, std::string* reply, int timeoutMs) override
    {
        HWND board = FindWindowExW(HWND_MESSAGE, nullptr, kBoardClass, nullptr);
        if (board == nullptr)
            return Delivery::NotServing;
        std::string argument;
        HWND replyWindow = nullptr;
        if (request == Request::Play)
            argument = std::to_string(button);
        if (request == Request::Buttons) {
            reply->clear();
            replyWindow = makeMessageWindow(kReplyClass, replyProcedure, reply);
            if (replyWindow == nullptr)
                return Delivery::NoAnswer;
            argument = std::to_string(reinterpret_cast<std::uintptr_t>(replyWindow));
        }
        if (request == Request::ShowWindow) {
            DWORD process = 0;
            GetWindowThreadProcessId(board, &process);
            AllowSetForegroundWindow(process);
        }
        COPYDATASTRUCT data{tagged(request), static_cast<DWORD>(argument.size()), argument.data()};
        DWORD_PTR answer = 0;
        const bool sent = SendMessageTimeoutW(board, WM_COPYDATA, reinterpret_cast<WPARAM>(replyWindow),
                                              reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG | SMTO_ERRORONEXIT,
                                              static_cast<UINT>(timeoutMs), &answer);
        const DWORD error = sent ? ERROR_SUCCESS : GetLastError();
        if (replyWindow != nullptr)
            DestroyWindow(replyWindow);
        if (!sent) // a window gone between finding and sending belonged to a board that ends
            return error == ERROR_INVALID_WINDOW_HANDLE ? Delivery::NotServing : Delivery::NoAnswer;
        return answer == kAnswerDone            ? Delivery::Done
               : answer == kAnswerInvalidButton ? Delivery::InvalidButton
                                                : Delivery::NoAnswer;
    }

    bool serve(BoardRequests requests) override
    {
        m_requests = std::move(requests);
        if (m_window == nullptr)
            m_window = makeMessageWindow(kBoardClass, boardProcedure, &m_requests);
        return m_window != nullptr;
    }

private:
    HANDLE m_mutex = nullptr;
    BoardRequests m_requests;
    HWND m_window = nullptr;
};

} // namespace

std::unique_ptr<BoardLink> makeSessionLink() { return std::make_unique<SessionLink>(); }

} // namespace remote

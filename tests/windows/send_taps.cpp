// SPDX-License-Identifier: MIT
// Another Windows program that presses keys the way stream decks, macro pads and a scripted "Send F5" do: the key's
// down and up in one SendInput call, so the key is down for no time at all. Also reads how much text the focused
// program's edit control holds, to see that the key reached it.
//
// usage: send_taps KEY             one tap of KEY (F1-F12), to whichever window has the keyboard
//        send_taps --text-length   prints the length of the text in Notepad's edit control, or -1
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc == 2 && std::wcscmp(argv[1], L"--text-length") == 0) {
        const HWND notepad = FindWindowW(L"Notepad", nullptr);
        const HWND edit = notepad ? FindWindowExW(notepad, nullptr, L"Edit", nullptr) : nullptr;
        std::printf("%ld\n", edit ? static_cast<long>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0)) : -1L);
        return 0;
    }
    int function = 0;
    if (argc != 2 || std::swscanf(argv[1], L"F%d", &function) != 1 || function < 1 || function > 12) {
        std::fprintf(stderr, "usage: send_taps F1..F12 | --text-length\n");
        return 2;
    }
    INPUT keys[2]{};
    for (INPUT& key : keys) {
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = static_cast<WORD>(VK_F1 + function - 1);
    }
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    return SendInput(2, keys, sizeof(INPUT)) == 2 ? 0 : 1;
}

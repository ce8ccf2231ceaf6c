// SPDX-License-Identifier: MIT
#include "own_sounds_win32.h"

#include "button_sound.h"
#include "clip_catalogue.h"
#include "gui_thread_win32.h"
#include "player.h"
#include "program_win32.h"
#include "wide_text.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <string>

namespace app::win32 {

namespace {

constexpr UINT_PTR kPatienceTimer = 1; // on the sound button's own window
constexpr int kTooltipWidth = 400;     // wider tips wrap; also what lets "\r\n" break a line

HWND soundButton(const Program& program, int button)
{
    return program.window->control("按钮" + std::to_string(button));
}

std::string fileName(const std::filesystem::path& file) { return narrow(file.filename().wstring()); }

// The tooltip control's record of one button, in the second layout's size: the common controls 6 that the manifest
// asks for take it, and so do those of version 5, which a copy run without its manifest gets and which refuse the
// longer record.
TOOLINFOW toolOf(HWND window, HWND button)
{
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window;
    tool.uId = reinterpret_cast<UINT_PTR>(button);
    return tool;
}

} // namespace

OwnSoundButtons::OwnSoundButtons(Program& program) : m_program(program), m_window(program.window->handle())
{
    m_tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_window, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    SendMessageW(m_tooltip, TTM_SETMAXTIPWIDTH, 0, kTooltipWidth);
    if (m_program.buttonSounds)
        m_program.buttonSounds->load(assets::kClipCount);
    for (int button = 1; button <= assets::kClipCount; ++button) {
        HWND control = soundButton(m_program, button);
        if (!control)
            continue;
        TOOLINFOW tool = toolOf(m_window, control);
        tool.lpszText = const_cast<wchar_t*>(L"");
        SendMessageW(m_tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        SetWindowSubclass(control, &OwnSoundButtons::buttonProcedure, static_cast<UINT_PTR>(button),
                          reinterpret_cast<DWORD_PTR>(this));
        DragAcceptFiles(control, TRUE);
        refresh(button);
    }
}

OwnSoundButtons::~OwnSoundButtons()
{
    for (int button = 1; button <= assets::kClipCount; ++button)
        if (HWND control = soundButton(m_program, button))
            RemoveWindowSubclass(control, &OwnSoundButtons::buttonProcedure, static_cast<UINT_PTR>(button));
    if (m_tooltip)
        DestroyWindow(m_tooltip);
}

void OwnSoundButtons::choose(int button)
{
    if (!m_program.buttonSounds)
        return;
    std::wstring file(32768, L'\0');
    std::wstring folder;
    if (const auto own = m_program.buttonSounds->ownSound(button))
        folder = own->parent_path().wstring();
    // The contents decide whether a file is a sound, not its name: "所有文件" offers the rest.
    static constexpr wchar_t kFilter[] = L"音频文件 (*.wav, *.mp3)\0*.wav;*.mp3\0所有文件 (*.*)\0*.*\0";
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = m_window;
    dialog.lpstrFilter = kFilter;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrTitle = L"更换音效";
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&dialog))
        return; // cancelled
    file.resize(file.find(L'\0'));
    apply(button, std::filesystem::path(file));
}

void OwnSoundButtons::apply(int button, const std::filesystem::path& file)
{
    if (!m_program.buttonSounds)
        return;
    // Only a full path names a file: a relative one would be taken against whatever folder the program runs in.
    const playback::SoundFileProblem problem =
        file.is_absolute() ? m_program.buttonSounds->choose(button, file) : playback::SoundFileProblem::Missing;
    if (problem != playback::SoundFileProblem::None) {
        refuse(ownSoundRefusal(fileName(file), problem));
        return;
    }
    refresh(button, true);
}

void OwnSoundButtons::restore(int button)
{
    if (!m_program.buttonSounds)
        return;
    m_program.buttonSounds->restore(button);
    refresh(button);
}

void OwnSoundButtons::refresh(int button, std::optional<bool> played)
{
    HWND control = soundButton(m_program, button);
    if (!control)
        return;
    const auto own = m_program.buttonSounds ? m_program.buttonSounds->ownSound(button) : std::nullopt;
    const int wait = awaitAnswer(button);
    if (!own || played == true) {
        answered(button, wait);
        showTooltip(button, own, playback::SoundFileProblem::None);
        return;
    }
    // Checked aside: a file on a disk that hangs must not hold up the window. The answer comes on the checking
    // thread; the tooltip follows on this one, while the window is there.
    playback::checkSoundFileAside(*own,
                                  [this, window = m_window, button, own, wait](playback::SoundFileProblem problem) {
                                      postToWindowThread(window, [this, button, own, wait, problem] {
                                          if (answered(button, wait))
                                              showTooltip(button, own, problem);
                                      });
                                  });
    sayWhenSilent(button, wait);
}

void OwnSoundButtons::await(int button) { sayWhenSilent(button, awaitAnswer(button)); }

void OwnSoundButtons::sayWhenSilent(int button, int wait)
{
    m_silentAfter[button] = wait;
    if (HWND control = soundButton(m_program, button))
        SetTimer(control, kPatienceTimer, static_cast<UINT>(playback::Player::kFilePatience.count()), nullptr);
}

void OwnSoundButtons::patienceOver(int button)
{
    // Still the latest wait: the file has not answered within the player's patience.
    if (m_waits[button] == m_silentAfter[button] && m_program.buttonSounds)
        showTooltip(button, m_program.buttonSounds->ownSound(button), playback::SoundFileProblem::NotAnswering);
}

int OwnSoundButtons::awaitAnswer(int button) { return ++m_waits[button]; }

bool OwnSoundButtons::answered(int button, int wait)
{
    if (m_waits[button] != wait)
        return false;
    m_waits[button] = wait + 1; // no later "does not answer" replaces what this answer shows
    return true;
}

void OwnSoundButtons::showTooltip(int button, const std::optional<std::filesystem::path>& own,
                                  playback::SoundFileProblem problem)
{
    std::wstring text;
    for (wchar_t c : widen(ownSoundTooltip(own, problem))) {
        if (c == L'\n')
            text += L'\r';
        text += c;
    }
    TOOLINFOW tool = toolOf(m_window, soundButton(m_program, button));
    tool.lpszText = text.data();
    SendMessageW(m_tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void OwnSoundButtons::refuse(const std::string& text)
{
    MessageBoxW(m_window, widen(text).c_str(), widen(kOwnSoundRefusalTitle).c_str(), MB_OK | MB_ICONWARNING);
}

void OwnSoundButtons::dropped(int button, HDROP drop)
{
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::wstring file;
    if (count == 1) {
        file.resize(DragQueryFileW(drop, 0, nullptr, 0) + 1);
        file.resize(DragQueryFileW(drop, 0, file.data(), static_cast<UINT>(file.size())));
    }
    DragFinish(drop);
    if (count != 1) {
        refuse(std::to_string(count) + " 个文件：一个按钮只能放一个文件。按钮的音效没有更换。");
        return;
    }
    apply(button, std::filesystem::path(file));
}

LRESULT CALLBACK OwnSoundButtons::buttonProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                                  DWORD_PTR self)
{
    auto& sounds = *reinterpret_cast<OwnSoundButtons*>(self);
    const int button = static_cast<int>(id);
    if (message == WM_DROPFILES) {
        sounds.dropped(button, reinterpret_cast<HDROP>(wParam));
        return 0;
    }
    if (message == WM_TIMER && wParam == kPatienceTimer) {
        KillTimer(control, kPatienceTimer);
        sounds.patienceOver(button);
        return 0;
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

} // namespace app::win32

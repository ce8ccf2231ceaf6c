// SPDX-License-Identifier: MIT
#include "gui_thread_win32.h"

#include <memory>

namespace app::win32 {

void postToWindowThread(HWND window, std::function<void()> fn)
{
    auto posted = std::make_unique<std::function<void()>>(std::move(fn));
    // Ownership passes to the message only when the post succeeds; otherwise posted deletes fn
    // here.
    if (PostMessageW(window, kRunOnWindowThread, 0, reinterpret_cast<LPARAM>(posted.get())))
        posted.release(); // the window runs and deletes it
}

void runPosted(LPARAM posted)
{
    // Owned from here, so fn is deleted after it runs; an empty fn is skipped.
    const std::unique_ptr<std::function<void()>> fn(reinterpret_cast<std::function<void()>*>(posted));
    if (*fn)
        (*fn)();
}

} // namespace app::win32

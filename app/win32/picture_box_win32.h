// SPDX-License-Identifier: MIT
#pragma once

#include "embedded_blob.h"
#include "picture_decoder_win32.h"
#include "window_description.h"

#include <windows.h>

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace app::win32 {

// A child window that shows a JPEG, PNG or GIF stretched to the whole box, whatever the box's size (the aspect
// ratio is not kept), and animates GIFs without end. The bytes it was given can be read back, which is how the
// slideshow tells its pictures apart. The object belongs to its window and goes with it. GUI thread only.
class PictureBox {
public:
    // background: shown where there is no picture (and beneath a picture's transparent parts); the window's 3-D
    // face colour when none is given.
    static HWND create(HWND parent, const RECT& place, std::optional<Rgb> background, bool shown);
    // The box of a window made by create(); nullptr for any other window.
    static PictureBox* from(HWND window);

    // nullptr clears the picture. The bytes are copied; they are decoded when first painted.
    void setPicture(const assets::EmbeddedBlob* blob);
    void setPictureBytes(std::span<const unsigned char> fileImage);
    // The bytes last given, in blob layout (int32 1, int32 length, payload); empty when the box has no picture.
    const std::vector<unsigned char>& picture() const { return m_blob; }

    // Decodes the pictures of these boxes that are not decoded yet on a thread of its own, so that a page opened
    // later shows them at once; each box takes its picture over on the GUI thread.
    static void decodeAhead(std::span<const HWND> boxes);

    std::function<void()> mouseMoved;
    std::function<void()> leftPressed;

private:
    PictureBox(HWND window, COLORREF background);
    ~PictureBox();
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void paint(HDC target);
    void nextFrame();
    void clear();
    void adopt(DecodedPicture decoded);
    HBITMAP scaledTo(int width, int height);
    void dropScaled();

    struct Scaled {
        int width = 0;
        int height = 0;
        HBITMAP bitmap = nullptr;
    };

    HWND m_window;
    COLORREF m_background;
    std::vector<unsigned char> m_blob;
    WPARAM m_generation = 0; // counts the pictures given, so a late result for an earlier one is dropped
    bool m_undecoded = false;
    DecodedPicture m_decoded;
    std::size_t m_frame = 0;
    bool m_waitingToBeSeen = false; // an animation stopped out of sight, started again by the next paint
    // The current frame over the background at the box's last two sizes: painting only copies.
    std::array<Scaled, 2> m_scaled{};
};

} // namespace app::win32

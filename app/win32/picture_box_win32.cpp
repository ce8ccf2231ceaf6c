// SPDX-License-Identifier: MIT
#include "picture_box_win32.h"

#include "gdi_values.h"
#include "picture_scaling.h"

#include <objbase.h>

#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

namespace app::win32 {

namespace {

// The window class name; from() compares class atoms rather than this text to tell a box's window
// from any other window.
constexpr const wchar_t* kClassName = L"QinglanPictureBox";
// The animation's timer id; a WM_TIMER with any other id falls through to DefWindowProcW.
constexpr UINT_PTR kAnimationTimer = 1;
// windowProc takes ownership of the DecodedPicture as soon as this message arrives, so the result
// is freed whether the box adopts it or drops it.
constexpr UINT kDecodedAhead = WM_APP + 1; // lParam: a DecodedPicture the box takes over; wParam: its generation

ATOM registerClass(WNDPROC procedure)
{
    // The class is registered once per process, with the procedure of the first call; later calls
    // only return the stored atom, which from() also uses to check a window's class.
    static const ATOM atom = [procedure] {
        WNDCLASSEXW c{};
        c.cbSize = sizeof c;
        c.style = CS_HREDRAW | CS_VREDRAW;
        c.lpfnWndProc = procedure;
        c.hInstance = GetModuleHandleW(nullptr);
        c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        c.lpszClassName = kClassName;
        return RegisterClassExW(&c);
    }();
    return atom;
}

// A box counts as seen when it is visible (IsWindowVisible also needs every parent visible) and
// its top-level window is not minimised; nextFrame parks the animation otherwise.
bool seen(HWND window) { return IsWindowVisible(window) && !IsIconic(GetAncestor(window, GA_ROOT)); }

// A 32-bit top-down DIB section and its pixels.
HBITMAP makeBitmap(int width, int height, void** bits)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so row 0 is the top row, the same row order
    // scaleArea produces.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // bits receives the section's pixel memory, which scaledTo fills directly with the scaled
    // frame.
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

// A frame laid over the background, in place, so that the box is opaque and painting is one copy.
void layOver(Pixels& pixels, COLORREF background)
{
    const unsigned bgR = GetRValue(background), bgG = GetGValue(background), bgB = GetBValue(background);
    for (std::uint32_t& p : pixels) {
        // Alpha is the top byte of each BGRA pixel; fully opaque pixels need no blend.
        const unsigned a = p >> 24;
        if (a == 255)
            continue;
        // A straight-alpha blend rounded to nearest: with over 200, under 100 and a 128, (25600 +
        // 12700 + 127) / 255 gives 150.
        const auto mix = [a](unsigned over, unsigned under) { return (over * a + under * (255 - a) + 127) / 255; };
        // Alpha is set to 255, so every pixel is opaque after this pass.
        p = 0xFF000000u | mix((p >> 16) & 0xFF, bgR) << 16 | mix((p >> 8) & 0xFF, bgG) << 8 | mix(p & 0xFF, bgB);
    }
}

} // namespace

HWND PictureBox::create(HWND parent, const RECT& place, std::optional<Rgb> background, bool shown)
{
    registerClass(&PictureBox::windowProc);
    HWND window = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_CLIPSIBLINGS | (shown ? WS_VISIBLE : 0), place.left,
                                  place.top, place.right - place.left, place.bottom - place.top, parent, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window)
        return nullptr;
    // The box belongs to its window and is deleted on WM_NCDESTROY; messages that come before this
    // SetWindowLongPtrW find no box and go to DefWindowProcW.
    auto* box = new PictureBox(window, background ? colorRef(*background) : GetSysColor(COLOR_3DFACE));
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(box));
    return window;
}

PictureBox* PictureBox::from(HWND window)
{
    // Checking the class atom first keeps from() from reading another class's GWLP_USERDATA as a
    // PictureBox.
    if (!window || GetClassLongPtrW(window, GCW_ATOM) != registerClass(&PictureBox::windowProc))
        return nullptr;
    return reinterpret_cast<PictureBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

PictureBox::PictureBox(HWND window, COLORREF background) : m_window(window), m_background(background) {}

PictureBox::~PictureBox() { clear(); }

void PictureBox::setPicture(const assets::EmbeddedBlob* blob)
{
    if (!blob) {
        setPictureBytes({});
        return;
    }
    setPictureBytes({assets::blobBytes(blob), static_cast<std::size_t>(assets::blobLength(blob))});
}

void PictureBox::setPictureBytes(std::span<const unsigned char> fileImage)
{
    clear();
    if (!fileImage.empty()) {
        const auto length = static_cast<std::int32_t>(fileImage.size());
        // The bytes are stored in blob layout (int32 1, int32 length, then the file), so picture()
        // returns the same layout an embedded blob has.
        const std::int32_t dimensions = 1;
        m_blob.resize(assets::kBlobHeaderSize);
        std::memcpy(m_blob.data(), &dimensions, 4);
        std::memcpy(m_blob.data() + 4, &length, 4);
        m_blob.insert(m_blob.end(), fileImage.begin(), fileImage.end());
        // Decoded when first painted (or ahead, off the GUI thread): most boxes sit on pages nobody has opened yet.
        m_undecoded = true;
    }
    // FALSE skips the background erase, since paint fills every pixel anyway.
    InvalidateRect(m_window, nullptr, FALSE);
}

void PictureBox::clear()
{
    KillTimer(m_window, kAnimationTimer);
    m_waitingToBeSeen = false;
    // Bumping the generation makes any decodeAhead result still on its way for the previous
    // picture be dropped when it arrives.
    ++m_generation;
    m_blob.clear();
    m_undecoded = false;
    m_decoded = {};
    m_frame = 0;
    dropScaled();
}

void PictureBox::adopt(DecodedPicture decoded)
{
    m_undecoded = false;
    m_waitingToBeSeen = false;
    m_decoded = std::move(decoded);
    // Every frame is blended onto the background once here, so scaling and painting never deal
    // with transparency.
    for (Pixels& frame : m_decoded.frames)
        layOver(frame, m_background);
    m_frame = 0;
    dropScaled();
    // Only pictures with more than one frame animate; the first frame's delay starts the timer,
    // and nextFrame sets it again with each later frame's delay.
    if (m_decoded.frames.size() > 1)
        SetTimer(m_window, kAnimationTimer, static_cast<UINT>(m_decoded.delaysMs.front()), nullptr);
    InvalidateRect(m_window, nullptr, FALSE);
}

void PictureBox::decodeAhead(std::span<const HWND> boxes)
{
    struct Work {
        HWND window;
        WPARAM generation;
        std::vector<unsigned char> fileImage;
    };
    std::vector<Work> work;
    // Only boxes made by create() that still hold undecoded bytes are taken; their file bytes,
    // without the blob header, are copied so the thread reads nothing of the boxes.
    for (HWND window : boxes)
        if (const PictureBox* box = from(window); box && box->m_undecoded)
            work.push_back(
                {window, box->m_generation, {box->m_blob.begin() + assets::kBlobHeaderSize, box->m_blob.end()}});
    if (work.empty())
        return;
    try {
        // Detached: each result goes back to its box as a message, which drops it when the box has had another
        // picture since or was painted (and so decoded) first. A box gone by then loses the result with it.
        std::thread([work = std::move(work)] {
            // decodePicture needs COM on the calling thread, so the worker initialises it itself
            // and uninitialises only when that succeeded.
            const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            for (const Work& item : work) {
                auto decoded = std::make_unique<DecodedPicture>(decodePicture(item.fileImage));
                // Ownership passes to the message only when posting succeeds; if the post fails,
                // the unique_ptr frees the result here.
                if (PostMessageW(item.window, kDecodedAhead, item.generation, reinterpret_cast<LPARAM>(decoded.get())))
                    decoded.release();
            }
            if (SUCCEEDED(com))
                CoUninitialize();
        }).detach();
    } catch (const std::system_error&) {
        // No thread: each box decodes its picture when it is first painted, as it would anyway.
    }
}

void PictureBox::nextFrame()
{
    // Empty and single-frame pictures never advance.
    if (m_decoded.frames.size() < 2)
        return;
    if (!seen(m_window)) {
        // Out of sight (another page, the window hidden or minimised): the animation waits, with no timer, for the
        // paint that comes when the box is seen again.
        KillTimer(m_window, kAnimationTimer);
        m_waitingToBeSeen = true;
        return;
    }
    // The index wraps after the last frame, so the animation loops: with 3 frames, frame 2 goes to
    // (2 + 1) % 3 = 0.
    m_frame = (m_frame + 1) % m_decoded.frames.size();
    // The timer is set again for each frame because each frame has its own delay.
    SetTimer(m_window, kAnimationTimer, static_cast<UINT>(m_decoded.delaysMs[m_frame]), nullptr);
    // The cached bitmaps hold the previous frame, so they are dropped and the next paint scales
    // the new one.
    dropScaled();
    InvalidateRect(m_window, nullptr, FALSE);
}

void PictureBox::dropScaled()
{
    for (Scaled& scaled : m_scaled) {
        if (scaled.bitmap)
            DeleteObject(scaled.bitmap);
        scaled = {};
    }
}

HBITMAP PictureBox::scaledTo(int width, int height)
{
    // The most recent size first: a zoomed box goes back and forth between two sizes, and each is stretched once.
    if (m_scaled[1].bitmap && m_scaled[1].width == width && m_scaled[1].height == height)
        std::swap(m_scaled[0], m_scaled[1]);
    if (m_scaled[0].bitmap && m_scaled[0].width == width && m_scaled[0].height == height)
        return m_scaled[0].bitmap;
    // On a miss, the older slot's bitmap is deleted, the current one moves to slot 1, and a bitmap
    // for the asked size takes slot 0.
    if (m_scaled[1].bitmap)
        DeleteObject(m_scaled[1].bitmap);
    m_scaled[1] = m_scaled[0];
    void* bits = nullptr;
    // If CreateDIBSection fails, slot 0 holds a null bitmap and paint draws nothing.
    m_scaled[0] = {width, height, makeBitmap(width, height, &bits)};
    if (m_scaled[0].bitmap) {
        const Pixels pixels = scaleArea(m_decoded.frames[m_frame], m_decoded.width, m_decoded.height, width, height);
        // scaleArea returns an empty result when the frame does not fill the picture's size; the
        // DIB is then left unfilled.
        if (pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
            std::memcpy(bits, pixels.data(), pixels.size() * sizeof pixels[0]);
    }
    return m_scaled[0].bitmap;
}

void PictureBox::paint(HDC target)
{
    RECT client;
    GetClientRect(m_window, &client);
    // The picture is decoded here on the GUI thread when no decodeAhead result has arrived yet;
    // adopt clears m_undecoded, so a later result is dropped.
    if (m_undecoded)
        adopt(decodePicture(std::span(m_blob).subspan(assets::kBlobHeaderSize)));
    // With no frames (no picture, or bytes WIC could not read) or an empty client area, the
    // background colour fills the box.
    if (m_decoded.frames.empty() || client.right <= 0 || client.bottom <= 0) {
        HBRUSH brush = CreateSolidBrush(m_background);
        FillRect(target, &client, brush);
        DeleteObject(brush);
        return;
    }
    // A client rectangle starts at 0,0, so right and bottom are the box's width and height.
    HBITMAP scaled = scaledTo(client.right, client.bottom);
    if (!scaled)
        return;
    HDC memory = CreateCompatibleDC(target);
    HGDIOBJ old = SelectObject(memory, scaled);
    BitBlt(target, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
}

LRESULT CALLBACK PictureBox::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* box = reinterpret_cast<PictureBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!box)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_ERASEBKGND:
        return 1; // the paint covers every pixel
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        box->paint(dc);
        EndPaint(window, &ps);
        // After a paint, an animation parked out of sight restarts on the frame it stopped at,
        // with that frame's delay.
        if (box->m_waitingToBeSeen) {
            box->m_waitingToBeSeen = false;
            SetTimer(window, kAnimationTimer, static_cast<UINT>(box->m_decoded.delaysMs[box->m_frame]), nullptr);
        }
        return 0;
    }
    case WM_PRINTCLIENT:
        // Painting into the given DC uses no BeginPaint, and a parked animation is not restarted.
        box->paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_TIMER:
        if (wParam == kAnimationTimer) {
            box->nextFrame();
            return 0;
        }
        break;
    case kDecodedAhead: {
        std::unique_ptr<DecodedPicture> decoded(reinterpret_cast<DecodedPicture*>(lParam));
        // The result is used only when no other picture was given since (same generation) and
        // paint has not decoded it already.
        if (wParam == box->m_generation && box->m_undecoded)
            box->adopt(std::move(*decoded));
        return 0;
    }
    case WM_MOUSEMOVE:
        if (box->mouseMoved)
            box->mouseMoved();
        return 0;
    case WM_LBUTTONDOWN:
        if (box->leftPressed)
            box->leftPressed();
        return 0;
    case WM_NCDESTROY:
        // The pointer is cleared before the delete, so any later message for this window finds no
        // box.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        delete box;
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace app::win32

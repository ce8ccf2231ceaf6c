// SPDX-License-Identifier: MIT
#pragma once

#include "embedded_blob.h"

#include <QImage>

#include <optional>
#include <thread>
#include <vector>

namespace app {

// Start-up work that would otherwise stand on the GUI thread's path to the first frame, done on the second core while
// the GUI thread makes the application and builds the window.

// Reads the font configuration (several milliseconds of parsing) while the application object is made. wait() comes
// before the first font is asked for, so nothing else reads the configuration at the same time.
class FontConfigurationLoad {
public:
    FontConfigurationLoad();
    void wait();

private:
    std::jthread m_thread;
};

// Decodes the still pictures that are on screen the moment the window appears. One at a time, while it exists, a
// picture given here is handed to whoever takes it first; take() waits while that picture is being decoded.
class PicturePrefetch {
public:
    explicit PicturePrefetch(std::vector<const assets::EmbeddedBlob*> pictures);
    ~PicturePrefetch();
    PicturePrefetch(const PicturePrefetch&) = delete;
    PicturePrefetch& operator=(const PicturePrefetch&) = delete;

    // The decoded picture, or nothing when it was not given here, was taken already, is animated or does not decode.
    static std::optional<QImage> take(const assets::EmbeddedBlob* picture);

    struct State;

private:
    State* m_state;
    std::jthread m_thread;
};

// The pictures of the window's first view: the program icon and the picture boxes shown outside the tab control or on
// its first page.
std::vector<const assets::EmbeddedBlob*> firstViewPictures();

} // namespace app

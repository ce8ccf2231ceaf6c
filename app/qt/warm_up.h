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

// Begins reading the font configuration (several milliseconds of parsing) on a thread of its own, to be done before
// the window asks for its first font.
void beginFontConfigurationLoad();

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
    // True once every picture given has been decoded or taken.
    bool finished() const;

    struct State;

private:
    State* m_state;
    std::jthread m_thread;
};

// The pictures of the window's first view: the program icon and the picture boxes shown outside the tab control or on
// its first page.
std::vector<const assets::EmbeddedBlob*> firstViewPictures();

} // namespace app

// SPDX-License-Identifier: MIT
#include "warm_up.h"

#include "asset_store.h"
#include "window_description.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <condition_variable>
#include <fontconfig/fontconfig.h>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace app {

void beginFontConfigurationLoad()
{
    // Nobody waits for it: a font asked for before it is done reads the configuration itself (fontconfig keeps
    // whichever reading ends first), and it may still be reading when the process ends. It keeps the usual priority:
    // fontconfig takes locks while reading, which a font request on the GUI thread may wait for.
    std::thread([] { FcInit(); }).detach();
}

struct PicturePrefetch::State {
    enum class Step { Waiting, Decoding, Done };
    struct Picture {
        const assets::EmbeddedBlob* blob;
        Step step = Step::Waiting;
        QImage image; // once Done: null when animated, not decodable or already taken
    };
    std::mutex mutex;
    std::condition_variable decoded;
    std::vector<Picture> pictures;
    bool stopping = false;
};

namespace {

std::mutex g_currentMutex;
PicturePrefetch::State* g_current = nullptr; // the prefetch that exists, if any

QImage decodeStill(const assets::EmbeddedBlob* blob)
{
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(assets::blobBytes(blob)), assets::blobLength(blob));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (reader.supportsAnimation() && reader.imageCount() != 1)
        return {}; // an animation is played by the box itself
    QImage image = reader.read();
    // Detached from the store's bytes, like an image decoded by the box itself.
    image.detach();
    return image;
}

// The prefetch thread: each picture not taken yet, in the order given, until the prefetch goes.
void decodeInTurn(PicturePrefetch::State* state)
{
    for (PicturePrefetch::State::Picture& picture : state->pictures) {
        {
            const std::lock_guard lock(state->mutex);
            if (state->stopping)
                return;
            if (picture.step != PicturePrefetch::State::Step::Waiting)
                continue; // taken before its turn: its box decoded it
            picture.step = PicturePrefetch::State::Step::Decoding;
        }
        QImage image = decodeStill(picture.blob);
        const std::lock_guard lock(state->mutex);
        picture.image = std::move(image);
        picture.step = PicturePrefetch::State::Step::Done;
        state->decoded.notify_all();
    }
}

} // namespace

PicturePrefetch::PicturePrefetch(std::vector<const assets::EmbeddedBlob*> pictures) : m_state(new State)
{
    for (const assets::EmbeddedBlob* blob : pictures)
        if (blob)
            m_state->pictures.push_back({blob, State::Step::Waiting, QImage()});
    try {
        m_thread = std::jthread(decodeInTurn, m_state);
    } catch (const std::system_error&) {
        return; // no thread: nothing is handed out, and each box decodes its own picture
    }
    const std::lock_guard lock(g_currentMutex);
    g_current = m_state;
}

PicturePrefetch::~PicturePrefetch()
{
    {
        const std::lock_guard lock(g_currentMutex);
        if (g_current == m_state) // a prefetch made after this one stays in place
            g_current = nullptr;
    }
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    if (m_thread.joinable())
        m_thread.join();
    delete m_state;
}

std::optional<QImage> PicturePrefetch::take(const assets::EmbeddedBlob* picture)
{
    // Taken on the GUI thread, which also destroys the prefetch: the state outlives this call.
    State* state = nullptr;
    {
        const std::lock_guard lock(g_currentMutex);
        state = g_current;
    }
    if (!state || !picture)
        return std::nullopt;
    std::unique_lock lock(state->mutex);
    for (State::Picture& p : state->pictures) {
        if (p.blob != picture)
            continue;
        if (p.step == State::Step::Waiting) { // not begun: the caller is as quick decoding it itself
            p.step = State::Step::Done;
            return std::nullopt;
        }
        state->decoded.wait(lock, [&p] { return p.step == State::Step::Done; });
        if (p.image.isNull())
            return std::nullopt;
        return std::exchange(p.image, QImage());
    }
    return std::nullopt;
}

bool PicturePrefetch::finished() const
{
    const std::lock_guard lock(m_state->mutex);
    return std::all_of(m_state->pictures.begin(), m_state->pictures.end(),
                       [](const State::Picture& p) { return p.step == State::Step::Done; });
}

std::vector<const assets::EmbeddedBlob*> firstViewPictures()
{
    std::vector<const assets::EmbeddedBlob*> pictures{assets::programIcon()};
    for (const ControlDescription& d : windowDescription())
        if (d.kind == ControlKind::PictureBox && d.ownPicture && d.shown && d.page <= 1)
            pictures.push_back(assets::windowPicture(d.name));
    return pictures;
}

} // namespace app

// SPDX-License-Identifier: MIT
#include "picture_box.h"

#include "warm_up.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QtEndian>

#include <cstdint>

namespace app {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

PictureBox::~PictureBox() { clear(); }

void PictureBox::setPicture(const assets::EmbeddedBlob* blob)
{
    if (!blob) {
        setPictureBytes({});
        return;
    }
    setPictureFrom(QByteArray(reinterpret_cast<const char*>(assets::blobBytes(blob)), assets::blobLength(blob)), blob);
}

void PictureBox::setPictureBytes(const QByteArray& fileImage) { setPictureFrom(fileImage, nullptr); }

void PictureBox::setPictureFrom(const QByteArray& fileImage, const assets::EmbeddedBlob* source)
{
    clear();
    m_source = source;
    if (!fileImage.isEmpty()) {
        m_blob.resize(assets::kBlobHeaderSize);
        qToLittleEndian<std::int32_t>(1, m_blob.data());
        qToLittleEndian<std::int32_t>(static_cast<std::int32_t>(fileImage.size()), m_blob.data() + 4);
        m_blob.append(fileImage);
        // Off screen (hidden, minimised, another page) the bytes wait: they are decoded when the box is shown. Most
        // boxes sit on pages nobody has opened yet, and decoding them all would hold up the window's first appearance.
        m_undecoded = true;
        if (m_onScreen)
            decode();
    }
    update();
}

void PictureBox::decode()
{
    m_undecoded = false;
    if (auto prefetched = PicturePrefetch::take(m_source)) {
        m_image = std::move(*prefetched);
        return;
    }
    const QByteArray fileImage = m_blob.mid(assets::kBlobHeaderSize);
    m_buffer.setData(fileImage);
    m_buffer.open(QIODevice::ReadOnly);
    QImageReader probe(&m_buffer);
    if (probe.supportsAnimation() && probe.imageCount() != 1) {
        m_buffer.seek(0);
        m_movie = new QMovie(&m_buffer, QByteArray(), this);
        m_movie->setCacheMode(QMovie::CacheAll);
        connect(m_movie, &QMovie::frameChanged, this, [this] {
            m_scaled = QPixmap();
            update();
        });
        // The badge runs without end even when the file asks for a fixed number of loops.
        connect(m_movie, &QMovie::finished, m_movie, &QMovie::start);
        m_movie->start();
    } else {
        m_buffer.close();
        m_image = QImage::fromData(fileImage);
    }
}

void PictureBox::showEvent(QShowEvent*)
{
    m_onScreen = true;
    if (m_undecoded)
        decode();
    else if (m_movie)
        m_movie->setPaused(false);
}

// Also sent, spontaneously, when the window is minimised: the animation then stops decoding frames.
void PictureBox::hideEvent(QHideEvent*)
{
    m_onScreen = false;
    if (m_movie)
        m_movie->setPaused(true);
}

void PictureBox::clear()
{
    if (m_movie) {
        m_movie->disconnect(this);
        m_movie->stop();
        delete m_movie;
        m_movie = nullptr;
    }
    if (m_buffer.isOpen())
        m_buffer.close();
    m_buffer.setData(QByteArray());
    m_blob.clear();
    m_source = nullptr;
    m_undecoded = false;
    m_image = QImage();
    m_scaled = QPixmap();
}

void PictureBox::setBackgroundColour(const QColor& colour)
{
    m_background = colour;
    update();
}

QImage PictureBox::currentImage() const { return m_movie ? m_movie->currentImage() : m_image; }

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_blob.isEmpty()) {
        if (m_background.isValid())
            painter.fillRect(rect(), m_background);
        return;
    }
    // Painted while off screen (a grab): decoded now, the animation left paused.
    if (m_undecoded) {
        decode();
        if (m_movie && !m_onScreen)
            m_movie->setPaused(true);
    }
    if (m_scaled.size() != size()) {
        const QImage image = currentImage();
        if (image.isNull())
            return;
        m_scaled = QPixmap::fromImage(image.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    painter.drawPixmap(0, 0, m_scaled);
}

void PictureBox::resizeEvent(QResizeEvent*) { m_scaled = QPixmap(); }

void PictureBox::mouseMoveEvent(QMouseEvent* event)
{
    emit mouseMoved();
    event->accept();
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit leftPressed();
    event->accept();
}

} // namespace app

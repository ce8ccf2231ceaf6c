// SPDX-License-Identifier: MIT
#pragma once

#include "embedded_blob.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

class QMovie;

namespace app {

// Shows a JPEG, PNG or GIF stretched to the whole box, whatever the box's size (the aspect ratio is not kept), and
// animates GIFs. The bytes it was given can be read back, which is how the slideshow tells its pictures apart.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);
    ~PictureBox() override;

    // The bytes last given, in blob layout (int32 1, int32 length, payload); empty when the box has no picture.
    QByteArray picture() const { return m_blob; }
    // nullptr clears the picture.
    void setPicture(const assets::EmbeddedBlob* blob);
    // A complete picture file; an empty array clears the picture.
    void setPictureBytes(const QByteArray& fileImage);

    // Shown only where there is no picture; an invalid colour leaves the parent's surface visible.
    void setBackgroundColour(const QColor& colour);
    bool hasPicture() const { return !m_blob.isEmpty(); }
    // False while the picture given waits off screen to be decoded.
    bool isDecoded() const { return !m_undecoded; }

signals:
    void mouseMoved();
    void leftPressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void setPictureFrom(const QByteArray& fileImage, const assets::EmbeddedBlob* source);
    void clear();
    void decode();
    QImage currentImage() const;

    QByteArray m_blob;
    const assets::EmbeddedBlob* m_source = nullptr; // the store's blob the bytes came from, if they did
    QBuffer m_buffer; // the animation reads its frames from here, so it lives as long as the movie
    QMovie* m_movie = nullptr;
    QImage m_image;
    QPixmap m_scaled; // the current frame at the box's size; repaints while hovering stay cheap
    QColor m_background;
    bool m_onScreen = false;  // between a show event and a hide event (a minimised window's boxes are off screen)
    bool m_undecoded = false; // m_blob holds a picture not decoded yet
};

} // namespace app

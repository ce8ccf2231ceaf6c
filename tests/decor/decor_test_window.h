// SPDX-License-Identifier: MIT
#pragma once

#include "asset_store.h"
#include "contact_info.h"
#include "decorations.h"
#include "main_window.h"
#include "widgets/picture_box.h"

#include <QLabel>
#include <QMetaObject>
#include <QTimer>

#include <memory>

// The main window with what start-up does for the decorations (first slideshow pictures, contact text) and the
// decorations wired; 时钟1 is left stopped so that a test ticks it itself.
struct DecoratedWindow {
    std::unique_ptr<app::MainWindow> window = std::make_unique<app::MainWindow>();

    DecoratedWindow()
    {
        box("图片框4")->setPicture(assets::slideshowPicture(1));
        box("图片框6")->setPicture(assets::slideshowPicture(15));
        box("图片框5")->setPicture(assets::slideshowPicture(8));
        label()->setText(contactText());
        app::wireDecorations(*window);
    }

    static QString contactText()
    {
        return QString::fromUtf8(app::contact::kContactLine1Prefix) +
               QString::fromUtf8(app::contact::kMessengerAccount) + QStringLiteral("\r\n") +
               QString::fromUtf8(app::contact::kContactLine2);
    }

    app::PictureBox* box(const char* name) const { return window->control<app::PictureBox>(QString::fromUtf8(name)); }
    QLabel* label() const { return window->control<QLabel>(QStringLiteral("透明标签3")); }
    QWidget* frame() const { return window->control(QStringLiteral("外形框1")); }
    QTimer* clock() const { return window->control<QTimer>(QStringLiteral("时钟1")); }

    // One tick of 时钟1, delivered as the timer delivers it.
    void tick() const { QMetaObject::invokeMethod(clock(), "timeout", Qt::DirectConnection); }
};

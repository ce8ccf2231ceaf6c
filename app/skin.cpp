// SPDX-License-Identifier: MIT
#include "skin.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <array>

namespace app {

namespace {

struct SkinScheme {
    const char* button; // face of buttons, tabs and the slider handle
    const char* buttonText;
    const char* hover; // a button under the pointer
    const char* pressed;
    const char* border;
    const char* highlight; // focus, selection and the slider's filled groove
};

constexpr std::array<SkinScheme, kSkinSchemeCount> kSchemes{{
    {"#f2f2f2", "#202020", "#e0e0e0", "#cccccc", "#a0a0a0", "#4a7fc1"}, // 1: gray
    {"#fdf3e6", "#3a2a18", "#f8e2c4", "#efcf9f", "#c8a070", "#d9822b"}, // 2: sand
    {"#eaf3fb", "#1c2b3a", "#d2e6f7", "#b5d4ef", "#7fa7cc", "#2f7fd0"}, // 3: sky
}};

// The system's 3-D face colour, which the window keeps whatever the scheme.
constexpr const char* kFaceColour = "#f0f0f0";

} // namespace

void applyFlatSkin(QApplication& application, int scheme)
{
    if (scheme < 1 || scheme > kSkinSchemeCount)
        return;
    const SkinScheme& s = kSchemes[static_cast<std::size_t>(scheme - 1)];
    const QString sheet = QStringLiteral(".QPushButton { background: %1; color: %2; border: 1px solid %3; "
                                         "border-radius: 0px; padding: 0px; }"
                                         ".QPushButton:hover { background: %4; }"
                                         ".QPushButton:pressed { background: %5; }"
                                         ".QPushButton:focus { border: 1px solid %6; }")
                              .arg(QLatin1String(s.button), QLatin1String(s.buttonText), QLatin1String(s.border),
                                   QLatin1String(s.hover), QLatin1String(s.pressed), QLatin1String(s.highlight));
    // Already in this scheme (start-up puts it on before the window is built, so no widget is styled twice).
    if (application.styleSheet() == sheet)
        return;

    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = application.style()->standardPalette();
    palette.setColor(QPalette::Window, QColor(kFaceColour));
    palette.setColor(QPalette::Button, QColor(s.button));
    palette.setColor(QPalette::ButtonText, QColor(s.buttonText));
    palette.setColor(QPalette::Highlight, QColor(s.highlight));
    palette.setColor(QPalette::Base, Qt::white);
    application.setPalette(palette);

    // Plain push buttons only (the exact class, so the program's own styled buttons keep drawing themselves): one
    // flat colour and a thin line instead of Fusion's gradient and rounded bevel.
    application.setStyleSheet(sheet);
}

} // namespace app

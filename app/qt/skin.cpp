// SPDX-License-Identifier: MIT
#include "skin.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>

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

// Fusion, with plain push buttons (the exact class, so the program's own styled buttons keep drawing themselves)
// drawn flat: one colour per state and a thin line, in place of Fusion's gradient and rounded bevel. A style rather
// than a style sheet: an application-wide sheet makes every widget consult it as it is created, parented and polished,
// which was the larger part of building the window.
class FlatButtonStyle final : public QProxyStyle {
public:
    explicit FlatButtonStyle(int scheme)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), m_scheme(scheme),
          m_colours(kSchemes[static_cast<std::size_t>(scheme - 1)])
    {
    }

    int scheme() const { return m_scheme; }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_PushButtonBevel && isPlainPushButton(widget)) {
            drawFlatBevel(*option, *painter);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // The line's colour marks the focus of a flat button; no dotted rectangle inside it.
        if (element == PE_FrameFocusRect && isPlainPushButton(widget))
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    static bool isPlainPushButton(const QWidget* widget)
    {
        return widget && widget->metaObject() == &QPushButton::staticMetaObject;
    }

    void drawFlatBevel(const QStyleOption& option, QPainter& painter) const
    {
        const char* face = m_colours.button;
        if (option.state & (State_Sunken | State_On))
            face = m_colours.pressed;
        else if ((option.state & State_MouseOver) && (option.state & State_Enabled))
            face = m_colours.hover;
        painter.save();
        painter.fillRect(option.rect, QColor(face));
        painter.setPen(QColor((option.state & State_HasFocus) ? m_colours.highlight : m_colours.border));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(option.rect.adjusted(0, 0, -1, -1));
        painter.restore();
    }

    int m_scheme;
    const SkinScheme& m_colours;
};

} // namespace

void applyFlatSkin(QApplication& application, int scheme)
{
    if (scheme < 1 || scheme > kSkinSchemeCount)
        return;
    // Already in this scheme (start-up puts it on before the window is built, so no widget is styled twice).
    if (const auto* current = dynamic_cast<const FlatButtonStyle*>(QApplication::style());
        current && current->scheme() == scheme)
        return;

    const SkinScheme& s = kSchemes[static_cast<std::size_t>(scheme - 1)];
    auto* style = new FlatButtonStyle(scheme); // the application owns its style
    QPalette palette = style->standardPalette();
    palette.setColor(QPalette::Window, QColor(kFaceColour));
    palette.setColor(QPalette::Button, QColor(s.button));
    palette.setColor(QPalette::ButtonText, QColor(s.buttonText));
    palette.setColor(QPalette::Highlight, QColor(s.highlight));
    palette.setColor(QPalette::Base, Qt::white);
    application.setStyle(style);
    application.setPalette(palette);
}

} // namespace app

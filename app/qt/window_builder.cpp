// SPDX-License-Identifier: MIT
#include "window_builder.h"

#include "asset_store.h"
#include "fonts.h"
#include "main_window.h"
#include "widgets/picture_box.h"
#include "widgets/shape_frame.h"
#include "widgets/styled_button.h"
#include "widgets/tab_control.h"
#include "widgets/transparent_label.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTimer>

#include <ranges>

namespace app {

namespace {

// The description's plain values as Qt's. Rgb has QRgb's layout, so colours pass as they are.
QRect toQRect(const Rect& r) { return QRect(r.x, r.y, r.width, r.height); }

Qt::Alignment toQtAlignment(Alignment a)
{
    // Any value other than Left or Centre becomes right-aligned, and any other than Top or Centre
    // becomes bottom-aligned; {Centre, Top} gives AlignHCenter | AlignTop.
    const Qt::Alignment horizontal = a.horizontal == HorizontalAlignment::Left     ? Qt::AlignLeft
                                     : a.horizontal == HorizontalAlignment::Centre ? Qt::AlignHCenter
                                                                                   : Qt::AlignRight;
    const Qt::Alignment vertical = a.vertical == VerticalAlignment::Top      ? Qt::AlignTop
                                   : a.vertical == VerticalAlignment::Centre ? Qt::AlignVCenter
                                                                             : Qt::AlignBottom;
    return horizontal | vertical;
}

void setColour(QWidget* widget, QPalette::ColorRole role, const std::optional<Rgb>& colour)
{
    // With no colour in the description, the widget keeps the palette it already has, whether
    // inherited or from the style.
    if (!colour)
        return;
    // Only this one role changes; the palette is copied, edited and set back as a whole.
    QPalette palette = widget->palette();
    palette.setColor(role, QColor(*colour));
    widget->setPalette(palette);
}

QWidget* createLabel(const ControlDescription& d)
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromUtf8(d.text));
    label->setFont(layoutFont(d.font));
    label->setAlignment(toQtAlignment(d.alignment));
    label->setWordWrap(d.wordWrap);
    // Labels are opaque: by default in the 3-D face colour the window has too.
    label->setAutoFillBackground(true);
    setColour(label, QPalette::WindowText, d.textColour);
    setColour(label, QPalette::Window, d.background);
    return label;
}

QWidget* createTransparentLabel(const ControlDescription& d)
{
    auto* label = new TransparentLabel;
    label->setText(QString::fromUtf8(d.text));
    label->setFont(layoutFont(d.font));
    label->setAlignment(toQtAlignment(d.alignment));
    label->setWordWrap(d.wordWrap);
    // A line height of 0 leaves TransparentLabel painting as a plain QLabel does.
    label->setLineHeight(d.lineHeight);
    // Only the text colour is set, because this label never draws a background.
    setColour(label, QPalette::WindowText, d.textColour);
    return label;
}

QWidget* createStyledButton(const ControlDescription& d)
{
    auto* button = new StyledButton;
    button->setText(QString::fromUtf8(d.text));
    button->setFont(layoutFont(d.font));
    auto pair = [](const ColourPair& p) { return StyledButton::Colours{QColor(p.text), QColor(p.background)}; };
    // Entries 0, 1 and 2 are the normal, hot and focused pairs, in the order setColours takes
    // them.
    button->setColours(pair(d.buttonColours[0]), pair(d.buttonColours[1]), pair(d.buttonColours[2]));
    return button;
}

QWidget* createPushButton(const ControlDescription& d)
{
    auto* button = new QPushButton;
    button->setText(QString::fromUtf8(d.text));
    button->setFont(layoutFont(d.font));
    // A control that is never shown is never a focus stop either.
    button->setFocusPolicy(d.shown ? Qt::StrongFocus : Qt::NoFocus);
    return button;
}

QWidget* createPictureBox(const ControlDescription& d)
{
    auto* box = new PictureBox;
    if (d.background)
        box->setBackgroundColour(QColor(*d.background));
    // Without its own picture, the box shows only the background colour, if it has one.
    if (d.ownPicture)
        box->setPicture(assets::windowPicture(d.name));
    return box;
}

QWidget* createSlider(const ControlDescription&)
{
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(kSliderMinimum, kSliderMaximum);
    slider->setSingleStep(1);
    slider->setPageStep(5);
    slider->setTickPosition(QSlider::TicksAbove);
    // The range runs from kSliderMinimum to kSliderMaximum with a tick at every value, and the
    // arrow keys move by 1 and page keys by 5.
    slider->setTickInterval(1);
    slider->setValue(kSliderMinimum);
    slider->setFocusPolicy(Qt::StrongFocus);
    return slider;
}

QWidget* createDropDownList(const ControlDescription& d)
{
    auto* list = new QComboBox;
    list->setEditable(false);
    list->setFont(layoutFont(d.font));
    // A closed, non-editable list draws its text as a button does; the dropped list uses the item colours.
    setColour(list, QPalette::ButtonText, d.textColour);
    setColour(list, QPalette::Text, d.textColour);
    setColour(list, QPalette::Button, d.background);
    setColour(list, QPalette::Base, d.background);
    list->view()->setPalette(list->palette()); // the dropped list is a window of its own and inherits nothing
    list->view()->setMinimumHeight(kDroppedListMinHeight);
    return list;
}

QWidget* createFrame(const ControlDescription& d)
{
    auto* frame = new ShapeFrame;
    // When the description gives no colours, the frame is white with a black outline.
    frame->setColours(QColor(d.background.value_or(rgb(255, 255, 255))), QColor(d.textColour.value_or(rgb(0, 0, 0))));
    return frame;
}

QWidget* createTabControl(const ControlDescription& d)
{
    // Pages start at the y of kPageOrigin; buildControls shifts page children by the same origin,
    // so the two placements agree.
    auto* tabs = new TabControl(kPageOrigin.y(), kTabStripHeight);
    tabs->tabBar()->setFont(layoutFont(d.font));
    for (const PageDescription& page : tabPages())
        tabs->addPage(QString::fromUtf8(page.caption), page.tabWidth);
    tabs->setCurrentIndex(0);
    return tabs;
}

QWidget* createWidget(const ControlDescription& d)
{
    // buildControls makes timers itself and never passes one here, so the nullptr from the Timer
    // case is never used as a widget.
    switch (d.kind) {
    case ControlKind::PushButton:
        return createPushButton(d);
    case ControlKind::StyledButton:
        return createStyledButton(d);
    case ControlKind::Label:
        return createLabel(d);
    case ControlKind::TransparentLabel:
        return createTransparentLabel(d);
    case ControlKind::PictureBox:
        return createPictureBox(d);
    case ControlKind::Slider:
        return createSlider(d);
    case ControlKind::DropDownList:
        return createDropDownList(d);
    case ControlKind::Frame:
        return createFrame(d);
    case ControlKind::TabControl:
        return createTabControl(d);
    case ControlKind::Timer:
        break;
    }
    return nullptr;
}

} // namespace

void buildControls(QWidget& window, std::span<const ControlDescription> description)
{
    // Lookup is by control name; when two controls share a name, the later one replaces the
    // earlier in this table.
    QHash<QString, QWidget*> widgets;
    for (const ControlDescription& d : description) {
        const QString name = QString::fromUtf8(d.name);
        if (d.kind == ControlKind::Timer) {
            // Period 0: the timer does not run until start-up gives it one.
            auto* timer = new QTimer(&window);
            timer->setObjectName(name);
            timer->setInterval(0);
            continue;
        }
        // Every widget is created without a parent first, so a control can name a parent that
        // comes later in the description.
        QWidget* widget = createWidget(d);
        widget->setObjectName(name);
        widgets.insert(name, widget);
    }

    // Parent last to first: each new child lies above its earlier siblings, so the first control ends on top.
    for (const ControlDescription& d : description | std::views::reverse) {
        QWidget* widget = widgets.value(QString::fromUtf8(d.name));
        if (!widget)
            continue;
        QWidget* parent = &window;
        QRect geometry = toQRect(d.geometry);
        // A page above 0 is a 1-based page of the tab control named as parent. With an origin of
        // (4, 26), a control at (10, 40) lands at (6, 14) on tabs->page(d.page - 1).
        if (d.page > 0) {
            // The named parent of a paged control must be a TabControl, since the cast is not
            // checked.
            auto* tabs = static_cast<TabControl*>(widgets.value(QString::fromUtf8(d.parent)));
            parent = tabs->page(d.page - 1);
            geometry.translate(-kPageOrigin);
        } else if (*d.parent) {
            parent = widgets.value(QString::fromUtf8(d.parent));
        }
        // Changing a widget's parent hides it, so the geometry and visibility are set only after
        // this call.
        widget->setParent(parent);
        widget->setGeometry(geometry);
        // A control left hidden gets no show event; a picture box's bytes therefore stay undecoded
        // until it is shown or painted.
        widget->setVisible(d.shown);
    }
}

} // namespace app

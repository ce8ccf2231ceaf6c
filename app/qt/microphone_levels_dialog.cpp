// SPDX-License-Identifier: MIT
#include "microphone_levels_dialog.h"

#include "board_microphone.h"

#include <QGridLayout>
#include <QLabel>
#include <QSlider>

namespace app {

MicrophoneLevelsDialog::MicrophoneLevelsDialog(int voiceLevel, int effectsLevel,
                                               std::function<void(int voice, int effects)> apply, QWidget* parent)
    : QDialog(parent), m_apply(std::move(apply))
{
    setWindowTitle(QStringLiteral("麦克风音量"));
    // The layout becomes the dialog's own here; addLevel finds it again through layout() and
    // appends one row per call.
    new QGridLayout(this);
    // setValue runs in addLevel before the slider is connected, so the starting values never reach
    // apply.
    m_voice = addLevel(QStringLiteral("麦克风音量"), QStringLiteral("真实麦克风："), voiceLevel);
    m_effects = addLevel(QStringLiteral("音效音量"), QStringLiteral("麦克风里的音效："), effectsLevel);
    setMinimumWidth(360);
}

QSlider* MicrophoneLevelsDialog::addLevel(const QString& name, const QString& caption, int value)
{
    auto* grid = static_cast<QGridLayout*>(layout());
    // rowCount places each new level on the row below those already added.
    const int row = grid->rowCount();
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(name);
    slider->setRange(0, playback::kMaxMicLevel);
    slider->setPageStep(10);
    slider->setValue(value);
    auto* percent = new QLabel(QStringLiteral("%1%").arg(value), this);
    // Wide enough for the longest text, 200%, so the label does not resize the row while the
    // slider moves.
    percent->setMinimumWidth(percent->fontMetrics().horizontalAdvance(QStringLiteral("200%")));
    grid->addWidget(new QLabel(caption, this), row, 0);
    grid->addWidget(slider, row, 1);
    grid->addWidget(percent, row, 2);
    connect(slider, &QSlider::valueChanged, this, [this, percent](int level) {
        percent->setText(QStringLiteral("%1%").arg(level));
        changed();
    });
    return slider;
}

void MicrophoneLevelsDialog::changed()
{
    // Both values go out on every move, so apply always receives the current pair; nothing is sent
    // until both sliders exist.
    if (m_apply && m_voice && m_effects)
        m_apply(m_voice->value(), m_effects->value());
}

} // namespace app

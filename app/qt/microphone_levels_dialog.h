// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QSlider;

namespace app {

// "麦克风音量…": two sliders, the real microphone's own level and the effects' level in the board's microphone, in
// percent (0 to 200). Every move is handed to apply at once, so the chat hears the change while the slider moves.
class MicrophoneLevelsDialog : public QDialog {
    Q_OBJECT
public:
    MicrophoneLevelsDialog(int voiceLevel, int effectsLevel, std::function<void(int voice, int effects)> apply,
                           QWidget* parent = nullptr);

private:
    QSlider* addLevel(const QString& name, const QString& caption, int value);
    void changed();

    std::function<void(int, int)> m_apply;
    QSlider* m_voice = nullptr;
    QSlider* m_effects = nullptr;
};

} // namespace app

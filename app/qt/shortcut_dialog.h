// SPDX-License-Identifier: MIT
#pragma once

#include "key_combination.h"

#include <QDialog>

#include <functional>

class QLabel;

namespace app {

// Asks for one key with its modifiers. The combination is taken when its key is let go, so the hotkey poll never
// sees the key held down under a registration made for it. A combination that refusal() turns down stays on show
// with the reason, and the dialog waits for another; Esc cancels. It has no buttons, so Tab, Return and Space are
// keys like any other.
class ShortcutDialog : public QDialog {
    Q_OBJECT
public:
    // refusal: why a combination cannot be had, or empty text when it can. forWhat names the button.
    ShortcutDialog(const QString& forWhat, std::function<QString(const hotkeys::KeyCombination&)> refusal,
                   QWidget* parent = nullptr);

    // The combination taken; valid once the dialog was accepted.
    hotkeys::KeyCombination combination() const { return m_taken; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void display(const QString& combination, const QString& message);

    std::function<QString(const hotkeys::KeyCombination&)> m_refusal;
    QLabel* m_combination;
    QLabel* m_message;
    hotkeys::KeyCombination m_pending; // pressed and free, taken on its release
    hotkeys::KeyCombination m_taken;
};

} // namespace app

// SPDX-License-Identifier: MIT
#include "shortcut_dialog.h"

#include "key_combination_qt.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace app {

// Both labels are parented to the dialog, which deletes them with itself.
ShortcutDialog::ShortcutDialog(const QString& forWhat, std::function<QString(const hotkeys::KeyCombination&)> refusal,
                               QWidget* parent)
    : QDialog(parent), m_refusal(std::move(refusal)), m_combination(new QLabel(this)), m_message(new QLabel(this))
{
    setWindowTitle(QStringLiteral("设置快捷键"));
    auto* prompt = new QLabel(QStringLiteral("请按下“%1”的快捷键：一个键，可以同时按住 Ctrl、Alt、Shift、Win。\n"
                                             "按 Esc 取消。")
                                  .arg(forWhat),
                              this);
    prompt->setObjectName(QStringLiteral("快捷键说明"));
    prompt->setWordWrap(true);
    m_combination->setObjectName(QStringLiteral("快捷键组合"));
    m_combination->setAlignment(Qt::AlignCenter);
    QFont big = m_combination->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    m_combination->setFont(big);
    m_message->setObjectName(QStringLiteral("快捷键消息"));
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("color: #c00000"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(m_combination);
    layout->addWidget(m_message);
    // The labels take no focus, so the dialog takes it itself and every key reaches keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumWidth(320);
}

void ShortcutDialog::display(const QString& combination, const QString& message)
{
    m_combination->setText(combination);
    m_message->setText(message);
}

void ShortcutDialog::keyPressEvent(QKeyEvent* event)
{
    // Esc cancels at any point, even with a combination pending.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // Holding a key down sends repeated presses; ignoring them keeps the refusal check and display
    // from running again.
    if (event->isAutoRepeat())
        return;
    const hotkeys::KeyCombination combination = hotkeys::combinationFromQtKey(event->key(), event->modifiers());
    // Each new press drops the pending combination. Press A, then B before letting A go: B is
    // pending, and the release of A no longer matches.
    m_pending = {};
    if (hotkeys::isModifierKey(event->key())) {
        // Only modifiers so far: show them, waiting for the key.
        const QString held = QString::fromStdString(hotkeys::combinationText({'A', combination.modifiers}));
        display(held.chopped(1) + QStringLiteral("…"), {});
        return;
    }
    // An unusable key leaves nothing pending, so its release accepts nothing.
    if (!combination.valid()) {
        display(event->text().trimmed(), QStringLiteral("这个键不能用作快捷键，请换一个。"));
        return;
    }
    const QString text = QString::fromStdString(hotkeys::combinationText(combination));
    // Without a refusal function, every valid combination is accepted.
    const QString refusal = m_refusal ? m_refusal(combination) : QString();
    if (!refusal.isEmpty()) {
        display(text, refusal + QStringLiteral("，请换一个。"));
        return;
    }
    m_pending = combination;
    display(text, {});
}

void ShortcutDialog::keyReleaseEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat() || !m_pending.valid())
        return;
    // The modifiers may already be up: the key alone decides.
    if (hotkeys::combinationFromQtKey(event->key(), event->modifiers()).virtualKey != m_pending.virtualKey)
        return;
    // m_taken is set before accept(), so combination() is valid for whoever reacts to the accept.
    m_taken = m_pending;
    accept();
}

// Returning false stops Tab and Backtab from moving the focus, so they arrive in keyPressEvent
// like any other key.
bool ShortcutDialog::focusNextPrevChild(bool) { return false; }

} // namespace app

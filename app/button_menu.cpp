// SPDX-License-Identifier: MIT
#include "button_menu.h"

#include "main_window.h"
#include "window_description.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>

#include <memory>

namespace app {

// Builds the four items in a fixed order, afresh on each call, so a menu built right after a
// change shows the current state. Each item is enabled only when its hook is set; "恢复默认音效" and
// "清除快捷键" also need their test hook to say the button has its own sound or shortcut.
std::vector<ButtonMenuItem> buttonMenuItems(int button, const ButtonMenuHooks& hooks)
{
    // An empty test hook counts as false, so without hasOwnSound the restore item stays disabled
    // even when restoreSound is set.
    auto holds = [button](const std::function<bool(int)>& test) { return test && test(button); };
    auto item = [button](const char* text, const std::function<void(int)>& hook, bool applies) {
        // run stays empty for a disabled item, and buildButtonMenu connects nothing for such an
        // item.
        ButtonMenuItem entry{QString::fromUtf8(text), hook && applies, {}};
        if (entry.enabled)
            entry.run = [hook, button] { hook(button); };
        return entry;
    };
    return {
        item("更换音效…", hooks.chooseSound, true),
        item("恢复默认音效", hooks.restoreSound, holds(hooks.hasOwnSound)),
        item("设置快捷键…", hooks.setShortcut, true),
        item("清除快捷键", hooks.clearShortcut, holds(hooks.hasOwnShortcut)),
    };
}

QMenu* buildButtonMenu(int button, const ButtonMenuHooks& hooks, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    for (ButtonMenuItem& entry : buttonMenuItems(button, hooks)) {
        QAction* action = menu->addAction(entry.text);
        action->setEnabled(entry.enabled);
        // Queued: a hook may open a dialog of its own, and the menu that triggered it is deleted once it closes.
        if (entry.run)
            QObject::connect(action, &QAction::triggered, menu, [run = std::move(entry.run)] {
                // Posted to the application object rather than the menu, so the queued call still
                // runs after WA_DeleteOnClose has deleted the menu.
                QMetaObject::invokeMethod(QCoreApplication::instance(), run, Qt::QueuedConnection);
            });
    }
    return menu;
}

void installButtonMenus(MainWindow& window, ButtonMenuHooks hooks)
{
    // Every button's handler holds this one shared copy of the hooks, which lives as long as any
    // of those connections does.
    const auto shared = std::make_shared<const ButtonMenuHooks>(std::move(hooks));
    for (const ControlDescription& d : windowDescription()) {
        // A clipId of 0 marks a control that is no sound button, so it gets no menu.
        if (d.clipId == 0)
            continue;
        auto* button = window.control<QPushButton>(QString::fromUtf8(d.name));
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        const int number = d.clipId;
        // The button is the context object, so the connection ends with the button.
        QObject::connect(button, &QWidget::customContextMenuRequested, button, [button, number, shared](QPoint at) {
            // popup, not exec: the menu must not run an event loop of its own inside the button's handler.
            QMenu* menu = buildButtonMenu(number, *shared, button);
            menu->setObjectName(QStringLiteral("按钮菜单"));
            // Without this, each right-click would leave one more menu parented to the button
            // until the button itself is destroyed.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            // at is in the button's own coordinates, and popup expects a screen position.
            menu->popup(button->mapToGlobal(at));
        });
    }
}

} // namespace app

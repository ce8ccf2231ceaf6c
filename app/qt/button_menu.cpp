// SPDX-License-Identifier: MIT
#include "button_menu.h"

#include "main_window.h"
#include "window_description.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>

#include <memory>

namespace app {

QMenu* buildButtonMenu(int button, const ButtonMenuHooks& hooks, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    for (ButtonMenuItem& entry : buttonMenuItems(button, hooks)) {
        QAction* action = menu->addAction(QString::fromStdString(entry.text));
        action->setEnabled(entry.enabled);
        // Queued: a hook may open a dialog of its own, and the menu that triggered it is deleted once it closes.
        if (entry.run)
            QObject::connect(action, &QAction::triggered, menu, [run = std::move(entry.run)] {
                QMetaObject::invokeMethod(QCoreApplication::instance(), run, Qt::QueuedConnection);
            });
    }
    return menu;
}

void installButtonMenus(MainWindow& window, ButtonMenuHooks hooks)
{
    const auto shared = std::make_shared<const ButtonMenuHooks>(std::move(hooks));
    for (const ControlDescription& d : windowDescription()) {
        if (d.clipId == 0)
            continue;
        auto* button = window.control<QPushButton>(QString::fromUtf8(d.name));
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        const int number = d.clipId;
        QObject::connect(button, &QWidget::customContextMenuRequested, button, [button, number, shared](QPoint at) {
            // popup, not exec: the menu must not run an event loop of its own inside the button's handler.
            QMenu* menu = buildButtonMenu(number, *shared, button);
            menu->setObjectName(QStringLiteral("按钮菜单"));
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(button->mapToGlobal(at));
        });
    }
}

} // namespace app

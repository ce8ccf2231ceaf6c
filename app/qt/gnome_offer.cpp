// SPDX-License-Identifier: MIT
#include "gnome_offer.h"

#include "gnome_registration.h"

#include <QMessageBox>
#include <QString>

#include <cstdio>
#include <memory>
#include <set>

namespace app {

namespace {

bool askOnce(const std::filesystem::path& settingsFile)
{
    // A stored answer settles the matter without a dialog; only None, meaning never asked, goes on
    // to show one.
    switch (storedRegistrationAnswer(settingsFile)) {
    case RegistrationAnswer::Yes:
        return true;
    case RegistrationAnswer::No:
        return false;
    case RegistrationAnswer::None:
        break;
    }
    QMessageBox box(
        QMessageBox::Question, QStringLiteral("全局快捷键"),
        QStringLiteral("这个桌面（GNOME）不能把按键直接交给音效板。要把音效板的快捷键登记为 GNOME "
                       "的自定义快捷键吗？\n\n"
                       "将添加：F5–F9 播放，F4 停止播放，F10 隐藏/显示窗口，以及为音效按钮设置的每个快捷键。"
                       "\n登记后，这些键在任何程序里都交给音效板，当前程序不再收到它们。\n\n"
                       "以后可在“设置 → 键盘 → 自定义快捷键”中修改或删除，或运行 qinglan-sfx "
                       "--unregister-shortcuts。"),
        QMessageBox::Yes | QMessageBox::No);
    box.setObjectName(QStringLiteral("GNOME快捷键"));
    // Anything other than the Yes button counts as no and is stored as well, so the user is asked
    // only once either way.
    const bool yes = box.exec() == QMessageBox::Yes;
    storeRegistrationAnswer(settingsFile, yes);
    return yes;
}

} // namespace

hotkeys::GnomeOffer gnomeOffer(const std::filesystem::path& settingsFile)
{
    // Shared by every copy of the report callback, so a refusal already reported stays reported
    // across later registrations for as long as the offer lives.
    auto told = std::make_shared<std::set<std::string>>();
    return {[settingsFile] { return askOnce(settingsFile); }, commandLinePath(),
            [told](const hotkeys::gnome::Registration& registration) {
                QString news;
                for (const std::string& line : registration.refused) {
                    // insert reports whether the line is new; a refusal seen in an earlier
                    // registration is neither printed nor shown again.
                    if (told->insert(line).second) {
                        std::fprintf(stderr, "qinglan-sfx: not registered with GNOME: %s\n", line.c_str());
                        news += QString::fromStdString(line) + QLatin1Char('\n');
                    }
                }
                std::fflush(stderr);
                if (news.isEmpty())
                    return;
                // The box is shown without blocking and deletes itself when closed, so the
                // callback returns without waiting for the user.
                auto* box =
                    new QMessageBox(QMessageBox::Information, QStringLiteral("全局快捷键"),
                                    QStringLiteral("这些快捷键没有登记，因为 GNOME 已把它们用于别处：\n") + news);
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->show();
            }};
}

} // namespace app

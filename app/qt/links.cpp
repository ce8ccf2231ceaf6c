// SPDX-License-Identifier: MIT
#include "links.h"

#include "contact_info.h"
#include "widgets/picture_box.h"
#include "widgets/styled_button.h"
#include "widgets/transparent_label.h"

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

namespace app {

void DesktopAddressOpener::openAddress(const QString& address)
{
    QDesktopServices::openUrl(QUrl(address));
}

void connectLinks(QWidget& window, AddressOpener& opener)
{
    const auto openWebPages = [&opener] {
        // Both at once, portal first; the desktop decides how the two pages appear.
        opener.openAddress(QString::fromUtf8(contact::kPortalAddress));
        opener.openAddress(QString::fromUtf8(contact::kDownloadAddress));
    };
    for (const char* name : {"超级按钮2", "超级按钮3"}) {
        if (auto* button = window.findChild<StyledButton*>(QString::fromUtf8(name)))
            QObject::connect(button, &QPushButton::clicked, &window, openWebPages);
    }

    // The label's text is the link: read it at the press, not once here.
    const auto openMessenger = [&window, &opener] {
        if (const auto* link = window.findChild<QLabel*>(QStringLiteral("透明标签4")))
            opener.openAddress(link->text());
    };
    if (auto* label = window.findChild<TransparentLabel*>(QStringLiteral("透明标签5")))
        QObject::connect(label, &TransparentLabel::leftPressed, &window, openMessenger);
    if (auto* badge = window.findChild<PictureBox*>(QStringLiteral("图片框8")))
        QObject::connect(badge, &PictureBox::leftPressed, &window, openMessenger);
}

} // namespace app

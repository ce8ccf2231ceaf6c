// SPDX-License-Identifier: MIT
#include "links.h"

#include "widgets/picture_box.h"
#include "widgets/styled_button.h"
#include "widgets/transparent_label.h"

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

namespace app {

void DesktopAddressOpener::openAddress(std::string_view utf8Address)
{
    // The UTF-8 bytes are taken with the view's explicit length, so the address need not end in a
    // terminator.
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(utf8Address.data(), static_cast<qsizetype>(utf8Address.size()))));
}

void connectLinks(QWidget& window, AddressOpener& opener)
{
    // Both buttons run the same openWebPages; a button not found in the window is skipped without
    // error.
    for (const char* name : {"超级按钮2", "超级按钮3"}) {
        if (auto* button = window.findChild<StyledButton*>(QString::fromUtf8(name)))
            QObject::connect(button, &QPushButton::clicked, &window, [&opener] { openWebPages(opener); });
    }

    // The label's text is the link: read it at the press, not once here.
    const auto openMessenger = [&window, &opener] {
        // The label is looked up again at each press, so if it is missing at that moment the press
        // opens nothing.
        if (const auto* link = window.findChild<QLabel*>(QStringLiteral("透明标签4")))
            opener.openAddress(link->text().toStdString());
    };
    // The label and the picture share one handler; each connection has the window as context, so
    // it ends with the window.
    if (auto* label = window.findChild<TransparentLabel*>(QStringLiteral("透明标签5")))
        QObject::connect(label, &TransparentLabel::leftPressed, &window, openMessenger);
    if (auto* badge = window.findChild<PictureBox*>(QStringLiteral("图片框8")))
        QObject::connect(badge, &PictureBox::leftPressed, &window, openMessenger);
}

} // namespace app

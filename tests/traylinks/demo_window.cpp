// SPDX-License-Identifier: MIT
// A window with the program's tray icon, for the tray tests until the program itself builds.
#include "tray_icon.h"

#include <QApplication>
#include <QFile>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QFile file(QStringLiteral(QL_TRAY_ICON_FILE));
    file.open(QIODevice::ReadOnly);
    const QByteArray icon = file.readAll();
    QWidget window;
    window.setWindowTitle(QStringLiteral("YY主持 主播 直播 快手直播录段子必备音效软件"));
    window.setGeometry(100, 100, 300, 200);
    app::installTrayIcon(window, icon);
    window.show();
    return application.exec();
}

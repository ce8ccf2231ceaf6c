// SPDX-License-Identifier: MIT
// The peer of startup_time: a bare Qt Widgets window of the program's size with 30 push buttons, nothing else.
#include <QApplication>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setFixedSize(396, 488);
    for (int i = 0; i < 30; ++i) {
        auto* button = new QPushButton(QStringLiteral("按钮%1").arg(i + 1), &window);
        button->setGeometry(6 + (i % 5) * 78, 32 + (i / 5) * 32, 72, 32);
    }
    window.show();
    return application.exec();
}

// SPDX-License-Identifier: MIT
// The offer of GNOME custom shortcuts: asked once, the answer kept in the settings file next to what is there.
#include "gnome_offer.h"
#include "gnome_registration.h"
#include "ini_file.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <fstream>

class GnomeOfferTest : public QObject {
    Q_OBJECT

private:
    // Answers the dialog when it shows; returns whether it showed, and what it said.
    static bool answer(const hotkeys::GnomeOffer& offer, QMessageBox::StandardButton button, bool* wanted,
                       QString* text = nullptr)
    {
        bool shown = false;
        // The timer fires inside the modal loop of wanted(), where the box is the active modal
        // widget; if no box shows, it does nothing and shown stays false.
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown = true;
            if (text)
                *text = box->text();
            box->button(button)->click();
        });
        *wanted = offer.wanted();
        // Waiting past the 50 ms timer makes sure it has fired even when no dialog blocked, so it
        // does not run after the captured locals are gone.
        QTest::qWait(100);
        return shown;
    }

private slots:
    void askedOnceAndRemembered_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("expected");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
    }

    void askedOnceAndRemembered()
    {
        QFETCH(int, button);
        QFETCH(bool, expected);
        QTemporaryDir dir;
        // A non-ASCII file name, carried through std::string into the path.
        const std::filesystem::path settings = dir.filePath(QStringLiteral("配置.ini")).toStdString();
        {
            // Binary mode keeps the CRLF line ends exactly as written.
            std::ofstream(settings, std::ios::binary)
                << "[\xC9\xE8\xD6\xC3]\r\n\xCD\xA8\xB5\xC0=2\r\n"; // [设置] 通道=2
        }
        bool wanted = !expected;
        QString text;
        QVERIFY(answer(app::gnomeOffer(settings), QMessageBox::StandardButton(button), &wanted, &text));
        QCOMPARE(wanted, expected);
        for (const char* named : {"F5", "F4", "F10", "设置 → 键盘 → 自定义快捷键"})
            QVERIFY2(text.contains(QString::fromUtf8(named)), named);
        // The answer is stored, and the entry already in the file is kept beside it.
        QCOMPARE(app::storedRegistrationAnswer(settings),
                 expected ? app::RegistrationAnswer::Yes : app::RegistrationAnswer::No);
        QCOMPARE(playback::readIniValue(settings, "设置", "通道"), std::string("2"));

        // Reset to the opposite value, so the second call must give the stored answer without
        // showing the dialog.
        wanted = !expected;
        QVERIFY2(!answer(app::gnomeOffer(settings), QMessageBox::Yes, &wanted), "asked only once");
        QCOMPARE(wanted, expected);
    }
};

QTEST_MAIN(GnomeOfferTest)
#include "gnome_offer_test.moc"

// SPDX-License-Identifier: MIT
#include "contact_info.h"
#include "links.h"
#include "main_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

const QString kPortal = QString::fromUtf8(app::contact::kPortalAddress);
const QString kDownload = QString::fromUtf8(app::contact::kDownloadAddress);
const QString kMessenger =
    QString::fromUtf8(app::contact::kMessengerLinkPrefix) + QString::fromUtf8(app::contact::kMessengerAccount);

class RecordingOpener final : public app::AddressOpener {
public:
    void openAddress(std::string_view address) override
    {
        opened << QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size()));
    }
    QStringList opened;
};

// The real window with its links wired to an opener; 透明标签4 holds the messenger link as start-up leaves it.
template <class Opener> class LinksWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window.template control<QLabel>(QStringLiteral("透明标签4"))->setText(kMessenger);
        app::connectLinks(m_window, m_opener);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }
    QWidget* control(const char* name) const
    {
        QWidget* widget = m_window.control(QString::fromUtf8(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    app::MainWindow m_window;
    Opener m_opener;
};

using Links = LinksWindow<RecordingOpener>;

TEST_F(Links, EachButtonClickOpensPortalThenDownload)
{
    for (const char* name : {"超级按钮2", "超级按钮3"}) {
        SCOPED_TRACE(name);
        m_opener.opened.clear();
        QTest::mouseClick(control(name), Qt::LeftButton);
        QTest::mouseClick(control(name), Qt::LeftButton);
        EXPECT_EQ(m_opener.opened, (QStringList{kPortal, kDownload, kPortal, kDownload}));
    }
}

TEST_F(Links, LeftPressOnLabelOrBadgeOpensMessengerBeforeRelease)
{
    for (const char* name : {"透明标签5", "图片框8"}) {
        SCOPED_TRACE(name);
        m_opener.opened.clear();
        QWidget* target = control(name);
        QTest::mousePress(target, Qt::RightButton);
        QTest::mouseRelease(target, Qt::RightButton);
        EXPECT_TRUE(m_opener.opened.isEmpty()) << "the right button opened something";
        QTest::mousePress(target, Qt::LeftButton);
        EXPECT_EQ(m_opener.opened, QStringList{kMessenger}) << "not opened on the press";
        QTest::mouseRelease(target, Qt::LeftButton);
        EXPECT_EQ(m_opener.opened, QStringList{kMessenger}) << "the release opened it again";
    }
}

TEST_F(Links, MessengerLinkFollowsTheLabelText)
{
    const QString changed = QString::fromUtf8(app::contact::kMessengerLinkPrefix) + QStringLiteral("123456789");
    m_window.control<QLabel>(QStringLiteral("透明标签4"))->setText(changed);
    QTest::mousePress(control("图片框8"), Qt::LeftButton);
    QTest::mousePress(control("透明标签5"), Qt::LeftButton);
    EXPECT_EQ(m_opener.opened, (QStringList{changed, changed}));
}

// The desktop opener with a stand-in xdg-open first on PATH that records its arguments, one call per line, as
// "<argument count>|<first argument>". Only a desktop platform opens addresses, so this runs on the X server.
class DesktopLinks : public LinksWindow<app::DesktopAddressOpener> {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            if (qgetenv("QL_NO_SERVICES") == "1")
                GTEST_SKIP() << "no X server";
            FAIL() << "needs the X server of ./test.sh (DISPLAY)";
        }
        ASSERT_TRUE(m_bin.isValid());
        m_log = m_bin.filePath(QStringLiteral("opened.log"));
        QFile script(m_bin.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '%1'\n").arg(m_log).toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        qputenv("PATH", QDir::toNativeSeparators(m_bin.path()).toLocal8Bit() + ':' + qgetenv("PATH"));
        LinksWindow::SetUp();
    }
    // The lines once count have arrived; the launches are detached processes.
    QStringList waitForCalls(int count) const
    {
        QStringList lines;
        for (int waited = 0; waited < 5000; waited += 50) {
            QFile log(m_log);
            if (log.open(QIODevice::ReadOnly))
                lines = QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
            if (lines.size() >= count)
                break;
            QTest::qWait(50);
        }
        QTest::qWait(200); // a call too many would show up here
        QFile log(m_log);
        log.open(QIODevice::ReadOnly);
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    static QString call(const QString& address) { return QStringLiteral("1|") + address; }

    QTemporaryDir m_bin;
    QString m_log;
};

TEST_F(DesktopLinks, AddressesReachXdgOpenAsOneArgumentEach)
{
    QTest::mouseClick(control("超级按钮3"), Qt::LeftButton);
    // Two detached launches may finish in either order; the order of the calls is the recording opener's test.
    QStringList calls = waitForCalls(2);
    calls.sort();
    QStringList expected{call(kPortal), call(kDownload)};
    expected.sort();
    EXPECT_EQ(calls, expected);

    // A label text with shell syntax in it still arrives as one URL argument and runs nothing.
    const QString marker = m_bin.filePath(QStringLiteral("ran"));
    const QString hostile = kMessenger + QStringLiteral(" ;touch %1 $(touch %1)").arg(marker);
    m_window.control<QLabel>(QStringLiteral("透明标签4"))->setText(hostile);
    QTest::mousePress(control("透明标签5"), Qt::LeftButton);
    calls = waitForCalls(3);
    ASSERT_EQ(calls.size(), 3);
    const QString last = calls.last();
    EXPECT_TRUE(last.startsWith(QStringLiteral("1|"))) << last.toStdString();
    EXPECT_EQ(QUrl(last.mid(2)), QUrl(hostile)) << last.toStdString();
    EXPECT_FALSE(QFile::exists(marker));
}

} // namespace

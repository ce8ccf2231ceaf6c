// SPDX-License-Identifier: MIT
#include "tray_hosts/tray_dock_rule.h"
#include "tray_icon.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using app::TrayHost;

struct DockCase {
    const char* name;
    bool xembedUsable;
    std::vector<TrayHost> found;
    std::vector<bool> makes; // the rule's answer to each report
};

class TrayDockRuleCases : public ::testing::TestWithParam<DockCase> {};

TEST_P(TrayDockRuleCases, MakesTheIconOnceForTheFirstHostItCanDockInto)
{
    const DockCase& c = GetParam();
    app::TrayDockRule rule(c.xembedUsable);
    std::vector<bool> makes;
    for (TrayHost host : c.found)
        makes.push_back(rule.hostFound(host));
    EXPECT_EQ(makes, c.makes);
}

constexpr TrayHost kBus = TrayHost::StatusNotifier;
constexpr TrayHost kXEmbed = TrayHost::XEmbed;

const DockCase kDockCases[] = {
    {"NoHostYet", true, {}, {}},
    {"BusHostOnWayland", false, {kBus}, {true}},
    {"XEmbedTrayCannotHoldAWaylandIcon", false, {kXEmbed, kXEmbed, kBus}, {false, false, true}},
    {"XEmbedTrayOnX11", true, {kXEmbed}, {true}},
    {"BusHostFirstOnX11", true, {kBus, kXEmbed}, {true, false}},
    {"RestartedPanelsChangeNothing", true, {kXEmbed, kBus, kXEmbed, kBus}, {true, false, false, false}},
};

INSTANTIATE_TEST_SUITE_P(TrayDock, TrayDockRuleCases, ::testing::ValuesIn(kDockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A host watch whose reports the test sends.
class FakeWatch final : public app::TrayHostWatch {
public:
    FakeWatch(TrayHost kind, std::map<TrayHost, std::function<void()>>& reports) : m_kind(kind), m_reports(reports) {}
    TrayHost kind() const override { return m_kind; }
    void start(std::function<void()> hostFound) override { m_reports[m_kind] = std::move(hostFound); }

private:
    TrayHost m_kind;
    std::map<TrayHost, std::function<void()>>& m_reports;
};

struct TrayFixture {
    QWidget window;
    std::map<TrayHost, std::function<void()>> report;
    app::TrayIcon* tray;

    TrayFixture()
    {
        std::vector<std::unique_ptr<app::TrayHostWatch>> watches;
        watches.push_back(std::make_unique<FakeWatch>(kBus, report));
        watches.push_back(std::make_unique<FakeWatch>(kXEmbed, report));
        tray = new app::TrayIcon(window, std::move(watches), true);
    }
};

// No icon object before a host: making one would fix Qt's choice of tray kind for the whole process. Then one icon,
// from the embedded .ico, with the program's tooltip text exactly and no menu; later reports add none.
TEST(TrayIcon, MadeOnceWhenAHostIsFoundFromTheEmbeddedIconWithTheTooltip)
{
    TrayFixture f;
    EXPECT_TRUE(f.window.findChildren<QSystemTrayIcon*>().isEmpty());
    EXPECT_EQ(f.tray->icon(), nullptr);

    f.report[kBus]();
    const auto icons = f.window.findChildren<QSystemTrayIcon*>();
    ASSERT_EQ(icons.size(), 1);
    EXPECT_EQ(f.tray->icon(), icons[0]);
    EXPECT_FALSE(icons[0]->icon().pixmap(64, 64).isNull());
    EXPECT_EQ(icons[0]->toolTip(), QStringLiteral("青岚音效大师，按F10键打开/关闭"));
    EXPECT_EQ(icons[0]->contextMenu(), nullptr);

    f.report[kXEmbed]();
    f.report[kBus]();
    EXPECT_EQ(f.window.findChildren<QSystemTrayIcon*>().size(), 1);
}

// A menu given before the icon exists is attached when it is made; one given later at once.
TEST(TrayIcon, ContextMenuIsAttachedWheneverTheIconIsMade)
{
    TrayFixture early;
    auto* menu = new QMenu(&early.window);
    early.tray->setContextMenu(menu);
    early.report[kXEmbed]();
    ASSERT_NE(early.tray->icon(), nullptr);
    EXPECT_EQ(early.tray->icon()->contextMenu(), menu);

    TrayFixture late;
    late.report[kBus]();
    auto* lateMenu = new QMenu(&late.window);
    late.tray->setContextMenu(lateMenu);
    EXPECT_EQ(late.tray->icon()->contextMenu(), lateMenu);
}

} // namespace

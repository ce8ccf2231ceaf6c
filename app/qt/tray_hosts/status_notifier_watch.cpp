// SPDX-License-Identifier: MIT
// A StatusNotifierItem host, watched on the session bus: the panel owns org.kde.StatusNotifierWatcher and registers
// itself there as a host. A host counts once the watcher says so (its IsStatusNotifierHostRegistered property, or
// its StatusNotifierHostRegistered signal), not when the watcher's name appears: Qt asks the same property when it
// makes the icon, and binds to the bus only on a yes.
#include "tray_host_watch.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace app {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

class StatusNotifierWatch final : public QObject, public TrayHostWatch {
    Q_OBJECT

public:
    explicit StatusNotifierWatch(QDBusConnection bus)
        : m_bus(std::move(bus)), m_ownerWatch(kWatcherService, m_bus, QDBusServiceWatcher::WatchForRegistration)
    {
    }

    TrayHost kind() const override { return TrayHost::StatusNotifier; }

    void start(std::function<void()> hostFound) override
    {
        m_hostFound = std::move(hostFound);
        // Subscribed before the first question, so a host that registers in between is not missed.
        m_bus.connect(kWatcherService, kWatcherPath, kWatcherService, QStringLiteral("StatusNotifierHostRegistered"),
                      this, SLOT(onHostRegistered()));
        connect(&m_ownerWatch, &QDBusServiceWatcher::serviceRegistered, this, &StatusNotifierWatch::askWatcher);
        askWatcher();
    }

private slots:
    void onHostRegistered() { m_hostFound(); }

private:
    void askWatcher()
    {
        auto message = QDBusMessage::createMethodCall(
            kWatcherService, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        message << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
        auto* answer = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
        connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusPendingReply<QDBusVariant> reply = *call;
            if (!reply.isError() && reply.value().variant().toBool())
                m_hostFound();
        });
    }

    QDBusConnection m_bus;
    QDBusServiceWatcher m_ownerWatch;
    std::function<void()> m_hostFound;
};

} // namespace

std::unique_ptr<TrayHostWatch> makeStatusNotifierWatch()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return nullptr;
    return std::make_unique<StatusNotifierWatch>(bus);
}

} // namespace app

#include "status_notifier_watch.moc"

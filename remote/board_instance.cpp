// SPDX-License-Identifier: MIT
#include "board_instance.h"

#include "board_service.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QThread>

namespace remote {

namespace {

constexpr int kRetryMs = 50;
constexpr int kCallTimeoutMs = 5000;

bool ownerStillStarting(const QString& errorName)
{
    // The name is owned but the object, or its interface, is not there yet.
    return errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface");
}

bool ownerGone(const QString& errorName)
{
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

} // namespace

StartDecision claimBoardOrShowRunning(QDBusConnection bus, int timeoutMs)
{
    if (!bus.isConnected()) {
        const QString why = bus.lastError().message();
        return {StartOutcome::NoSessionBus, why.isEmpty() ? QStringLiteral("no session bus") : why};
    }
    QElapsedTimer clock;
    clock.start();
    QString lastError;
    while (true) {
        const auto claimed = bus.interface()->registerService(QString::fromLatin1(kServiceName),
                                                              QDBusConnectionInterface::DontQueueService,
                                                              QDBusConnectionInterface::DontAllowReplacement);
        if (!claimed.isValid())
            return {StartOutcome::NoSessionBus, claimed.error().message()};
        if (claimed.value() == QDBusConnectionInterface::ServiceRegistered)
            return {StartOutcome::OwnBoard, {}};

        QDBusMessage show =
            QDBusMessage::createMethodCall(QString::fromLatin1(kServiceName), QString::fromLatin1(kObjectPath),
                                           QString::fromLatin1(kInterfaceName), QStringLiteral("ShowWindow"));
        show.setAutoStartService(false);
        const QDBusMessage reply = bus.call(show, QDBus::Block, kCallTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return {StartOutcome::HandedOver, {}};
        lastError = reply.errorMessage();
        if (!ownerStillStarting(reply.errorName()) && !ownerGone(reply.errorName()))
            return {StartOutcome::NoAnswer, lastError};
        if (clock.elapsed() > timeoutMs)
            return {StartOutcome::NoAnswer, lastError};
        if (!ownerGone(reply.errorName()))
            QThread::msleep(kRetryMs);
    }
}

} // namespace remote

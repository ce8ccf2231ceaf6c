// SPDX-License-Identifier: MIT
#include "board_instance.h"

#include "board_service.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QThread>

namespace remote {

namespace {

// The pause between rounds while the owner is still starting; it is skipped when the owner has
// gone, so the claim is tried again at once.
constexpr int kRetryMs = 50;
// Each call may wait this long, so a round can run past timeoutMs by up to this much.
constexpr int kCallTimeoutMs = 5000;

bool ownerStillStarting(const QString& errorName)
{
    // The name is owned but the object, or its interface, is not there yet.
    return errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface");
}

// The owner left between our claim and the call: the name may be free now, so the loop claims
// again.
bool ownerGone(const QString& errorName)
{
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

QDBusMessage callBoard(QDBusConnection& bus, const QString& method, const QList<QVariant>& arguments)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kServiceName), QString::fromLatin1(kObjectPath),
                                       QString::fromLatin1(kInterfaceName), method);
    call.setArguments(arguments);
    // Without auto-start the bus launches no other board for the call; a missing owner comes back
    // as an error the loop handles.
    call.setAutoStartService(false);
    return bus.call(call, QDBus::Block, kCallTimeoutMs);
}

} // namespace

// Tries to take the board's bus name; while another process holds it, asks that one to show its
// window and retries. Returns OwnBoard once the name is ours, HandedOver once the running board
// answers, and NoSessionBus or NoAnswer with the bus's message otherwise.
StartDecision claimBoardOrShowRunning(QDBusConnection bus, int timeoutMs)
{
    if (!bus.isConnected()) {
        const QString why = bus.lastError().message();
        return {StartOutcome::NoSessionBus, why.isEmpty() ? QStringLiteral("no session bus") : why};
    }
    const QString activationToken = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    QElapsedTimer clock;
    clock.start();
    QString lastError;
    while (true) {
        const auto claimed = bus.interface()->registerService(QString::fromLatin1(kServiceName),
                                                              QDBusConnectionInterface::DontQueueService,
                                                              QDBusConnectionInterface::DontAllowReplacement);
        // An invalid reply means the bus itself failed, not the board.
        if (!claimed.isValid())
            return {StartOutcome::NoSessionBus, claimed.error().message()};
        if (claimed.value() == QDBusConnectionInterface::ServiceRegistered)
            return {StartOutcome::OwnBoard, {}};

        // With the token our launcher gave us, the running board's window may take the focus on Wayland; a board
        // that does not know the call yet is only shown.
        QDBusMessage reply;
        if (!activationToken.isEmpty())
            reply = callBoard(bus, QStringLiteral("ShowWindowWithToken"), {activationToken});
        // An older board without the token call is shown without it.
        if (activationToken.isEmpty() || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
            reply = callBoard(bus, QStringLiteral("ShowWindow"), {});
        if (reply.type() == QDBusMessage::ReplyMessage)
            return {StartOutcome::HandedOver, {}};
        lastError = reply.errorMessage();
        if (!ownerStillStarting(reply.errorName()) && !ownerGone(reply.errorName()))
            return {StartOutcome::NoAnswer, lastError};
        // The deadline is checked only after a failed round, so even a timeoutMs of 0 makes one
        // full attempt.
        if (clock.elapsed() > timeoutMs)
            return {StartOutcome::NoAnswer, lastError};
        if (!ownerGone(reply.errorName()))
            QThread::msleep(kRetryMs);
    }
}

} // namespace remote

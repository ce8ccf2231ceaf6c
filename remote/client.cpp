// SPDX-License-Identifier: MIT
#include "client.h"

#include "board_service.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>

#include <cstdlib>

namespace remote {

namespace {

constexpr int kCallTimeoutMs = 5000;

void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

int badArguments(std::FILE* err, const QString& why)
{
    print(err, QStringLiteral("qinglan-sfx: %1\n\n").arg(why) + usageText());
    return kExitUsage;
}

// Calls one method of the board; on failure says why on err and gives the exit status in *status.
bool callBoard(QDBusConnection& bus, const QString& method, const QVariantList& arguments, QDBusMessage& reply,
               std::FILE* err, int* status)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kServiceName), QString::fromLatin1(kObjectPath),
                                       QString::fromLatin1(kInterfaceName), method);
    call.setArguments(arguments);
    call.setAutoStartService(false);
    reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    const QString name = reply.errorName();
    if (name == QLatin1String(kInvalidButtonError)) {
        *status = badArguments(err, reply.errorMessage());
    } else if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
               name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        print(err, QStringLiteral("qinglan-sfx: no sound board is running in this session; start qinglan-sfx "
                                  "without arguments first.\n"));
        *status = kExitNoBoard;
    } else {
        print(err, QStringLiteral("qinglan-sfx: the running board did not answer (%1: %2).\n")
                       .arg(name, reply.errorMessage()));
        *status = kExitNoBoard;
    }
    return false;
}

} // namespace

int runAction(const CommandLine& line, QDBusConnection bus, std::FILE* out, std::FILE* err)
{
    switch (line.command) {
    case Command::Invalid:
        return badArguments(err, line.error);
    case Command::Help:
        print(out, usageText());
        return kExitDone;
    case Command::Version:
        print(out, QStringLiteral("qinglan-sfx %1\n").arg(QStringLiteral(QL_VERSION)));
        return kExitDone;
    case Command::StartBoard:
        return kExitUsage; // not an action; main starts the board itself
    default:
        break;
    }

    if (!bus.isConnected()) {
        print(err, QStringLiteral("qinglan-sfx: no sound board is running: there is no session bus (%1).\n")
                       .arg(bus.lastError().message()));
        return kExitNoBoard;
    }
    registerBusTypes();
    QDBusMessage reply;
    int status = kExitDone;
    switch (line.command) {
    case Command::Stop:
        return callBoard(bus, QStringLiteral("Stop"), {}, reply, err, &status) ? kExitDone : status;
    case Command::Toggle:
        return callBoard(bus, QStringLiteral("ToggleWindow"), {}, reply, err, &status) ? kExitDone : status;
    case Command::Show:
        return callBoard(bus, QStringLiteral("ShowWindow"), {}, reply, err, &status) ? kExitDone : status;
    case Command::Play:
    case Command::List:
        break;
    default:
        return kExitUsage;
    }

    int button = line.button;
    if (line.command == Command::List || !line.caption.isEmpty()) {
        if (!callBoard(bus, QStringLiteral("Buttons"), {}, reply, err, &status))
            return status;
        ButtonList buttons;
        if (reply.arguments().size() == 1)
            qvariant_cast<QDBusArgument>(reply.arguments().first()) >> buttons;
        if (line.command == Command::List) {
            QString text;
            for (const ButtonEntry& entry : buttons)
                text += QStringLiteral("%1\t%2\n").arg(entry.number).arg(entry.caption);
            print(out, text);
            return kExitDone;
        }
        for (const ButtonEntry& entry : buttons) {
            if (entry.caption == line.caption) {
                button = entry.number;
                break;
            }
        }
        if (button == 0)
            return badArguments(
                err, QStringLiteral("No sound button has the caption '%1' (--list shows them).").arg(line.caption));
    }
    return callBoard(bus, QStringLiteral("Play"), {button}, reply, err, &status) ? kExitDone : status;
}

void runClient(const CommandLine& line, int& argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const bool needsBus =
        line.command != Command::Invalid && line.command != Command::Help && line.command != Command::Version;
    const int status =
        runAction(line, needsBus ? QDBusConnection::sessionBus() : QDBusConnection(QString()), stdout, stderr);
    // Ends here, without running static destructors: Qt D-Bus's own thread may still be delivering the bus's
    // greeting signals and would meet a half torn-down type registry (a stray warning on stderr). Nothing of the
    // client's needs cleaning up; its output is flushed.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

} // namespace remote

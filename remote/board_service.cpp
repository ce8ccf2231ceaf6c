// SPDX-License-Identifier: MIT
#include "board_service.h"

#include "board_adaptor.h"

#include <QDBusConnection>
#include <QDBusMetaType>

namespace remote {

QDBusArgument& operator<<(QDBusArgument& argument, const ButtonEntry& entry)
{
    argument.beginStructure();
    argument << entry.number << entry.caption;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ButtonEntry& entry)
{
    argument.beginStructure();
    argument >> entry.number >> entry.caption;
    argument.endStructure();
    return argument;
}

void registerBusTypes()
{
    qDBusRegisterMetaType<ButtonEntry>();
    qDBusRegisterMetaType<ButtonList>();
}

QString invalidButtonMessage(int button)
{
    return QStringLiteral("There is no sound button %1: the buttons are numbered %2 to %3.")
        .arg(button)
        .arg(kFirstButton)
        .arg(kLastButton);
}

BoardService::BoardService(BoardActions actions, QObject* parent) : QObject(parent), m_actions(std::move(actions))
{
    registerBusTypes();
    new BoardAdaptor(this);
}

void BoardService::Play(int button)
{
    if (button < kFirstButton || button > kLastButton) {
        if (calledFromDBus())
            sendErrorReply(QString::fromLatin1(kInvalidButtonError), invalidButtonMessage(button));
        return;
    }
    m_actions.play(button);
}

void BoardService::Stop() { m_actions.stop(); }

void BoardService::ToggleWindow() { m_actions.toggleWindow(); }

void BoardService::ShowWindow() { m_actions.showWindow(); }

ButtonList BoardService::Buttons() { return m_actions.buttons(); }

bool BoardService::windowVisible() const { return m_actions.windowVisible(); }

bool publishBoardService(BoardService& service, QDBusConnection bus, QString* error)
{
    if (bus.registerObject(QString::fromLatin1(kObjectPath), &service, QDBusConnection::ExportAdaptors))
        return true;
    if (error)
        *error = bus.lastError().isValid() ? bus.lastError().message()
                                           : QStringLiteral("the object path %1 is taken").arg(kObjectPath);
    return false;
}

} // namespace remote

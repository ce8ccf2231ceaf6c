// SPDX-License-Identifier: MIT
#include "board_service.h"

#include "command_line.h"

#include "board_adaptor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDeadlineTimer>
#include <QThread>

namespace remote {

namespace {

// A call that is still running when the program quits (a sound being opened) gets this long to finish.
constexpr int kStopWaitMs = 3000;

} // namespace

QDBusArgument& operator<<(QDBusArgument& argument, const ButtonEntry& entry)
{
    argument.beginStructure();
    argument << entry.number << entry.caption << entry.ownFile;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ButtonEntry& entry)
{
    argument.beginStructure();
    argument >> entry.number >> entry.caption >> entry.ownFile;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const ShortcutKeyEntry& entry)
{
    argument.beginStructure();
    argument << entry.button << entry.id << entry.key;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const SourceEntry& entry)
{
    argument.beginStructure();
    argument << entry.name << entry.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ShortcutKeyEntry& entry)
{
    argument.beginStructure();
    argument >> entry.button >> entry.id >> entry.key;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SourceEntry& entry)
{
    argument.beginStructure();
    argument >> entry.name >> entry.description;
    argument.endStructure();
    return argument;
}

void registerBusTypes()
{
    qDBusRegisterMetaType<SourceEntry>();
    qDBusRegisterMetaType<SourceList>();
    qDBusRegisterMetaType<ButtonEntry>();
    qDBusRegisterMetaType<ButtonList>();
    qDBusRegisterMetaType<ShortcutKeyEntry>();
    qDBusRegisterMetaType<ShortcutKeyList>();
}

QString invalidButtonMessage(int button) { return QString::fromStdString(invalidButtonText(button)); }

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

void BoardService::ShowWindow() { m_actions.showWindow(QString()); }

void BoardService::ShowWindowWithToken(const QString& activation_token) { m_actions.showWindow(activation_token); }

ButtonList BoardService::Buttons() { return m_actions.buttons(); }

ShortcutKeyList BoardService::ShortcutKeys()
{
    return m_actions.shortcutKeys ? m_actions.shortcutKeys() : ShortcutKeyList();
}

bool BoardService::windowVisible() const { return m_actions.windowVisible(); }

// A board made without microphone actions (tests of other parts) answers as one without a microphone.
SourceList BoardService::MicrophoneSources()
{
    return m_actions.microphoneSources ? m_actions.microphoneSources() : SourceList();
}

bool BoardService::microphoneEnabled() const { return m_actions.microphoneEnabled && m_actions.microphoneEnabled(); }

void BoardService::setMicrophoneEnabled(bool on)
{
    if (m_actions.setMicrophoneEnabled)
        m_actions.setMicrophoneEnabled(on);
}

bool BoardService::muted() const { return m_actions.muted && m_actions.muted(); }

void BoardService::setMuted(bool muted)
{
    if (m_actions.setMuted)
        m_actions.setMuted(muted);
}

bool publishBoardService(BoardService& service, QDBusConnection bus, QString* error)
{
    if (bus.registerObject(QString::fromLatin1(kObjectPath), &service, QDBusConnection::ExportAdaptors))
        return true;
    if (error)
        *error = bus.lastError().isValid() ? bus.lastError().message()
                                           : QStringLiteral("the object path %1 is taken").arg(kObjectPath);
    return false;
}

bool serveBoardOnOwnThread(BoardActions actions, QDBusConnection bus, QString* error)
{
    // Made once and never destroyed, like the player the calls reach: a thread that outlives the wait at quit still
    // finds them, and the process takes them with it. Held here, so that the leak checker counts them as kept.
    static BoardService* service = nullptr;
    static QThread* thread = nullptr;
    service = new BoardService(std::move(actions));
    if (!publishBoardService(*service, bus, error)) {
        delete service;
        service = nullptr;
        return false;
    }
    // Registered while it still belongs to this thread, then handed over: the bus delivers each call to whatever
    // thread its object lives on at that moment, and calls that came in meanwhile move along with it.
    thread = new QThread;
    thread->setObjectName(QStringLiteral("board bus"));
    service->moveToThread(thread);
    thread->start();
    // Calls still queued for the thread when it ends are not served; their callers see the board go away.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, thread, [bus]() mutable {
        bus.unregisterObject(QString::fromLatin1(kObjectPath));
        thread->quit();
        thread->wait(QDeadlineTimer(kStopWaitMs));
    });
    return true;
}

} // namespace remote

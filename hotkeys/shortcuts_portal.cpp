// SPDX-License-Identifier: MIT
#include "shortcuts_portal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <cstdio>

namespace {

// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// Writes one entry as a D-Bus struct of a string and a{sv}, so QList<PortalShortcut> goes out as
// the a(sa{sv}) that BindShortcuts expects.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

// The reading side of the writer above; qDBusRegisterMetaType needs both operators for the type.
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

// Lets QVariant::fromValue hold entries and lists of them, which sendBind places among the call's
// arguments.
Q_DECLARE_METATYPE(PortalShortcut)

namespace hotkeys {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kDesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// Response codes of the portal's Request objects; the handlers below treat any other value, such
// as 2, as a failure.
constexpr unsigned kResponseSuccess = 0;
constexpr unsigned kResponseCancelled = 1;

// A results value that one portal version sends as an object path and another as a string.
QString pathValue(const QVariant& value)
{
    // An object path is unwrapped explicitly; anything else goes through toString, and an absent
    // value gives an empty string, which createSession reads as no session.
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

} // namespace

// Asks Properties.Get for the interface's version and blocks up to timeoutMs; an error, a timeout
// or a version of 0 all answer false.
bool PortalShortcutService::answers(int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kDesktopPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    const QDBusMessage reply = bus.call(get, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // Get wraps the property in a variant, so the value is unwrapped twice before the version
    // check.
    return reply.arguments().first().value<QDBusVariant>().variant().toUInt() >= 1;
}

// With a null launcher the reference binds to m_threadLauncher, which is declared before
// m_launcher and so is already built; m_portalWatcher likewise follows m_bus.
PortalShortcutService::PortalShortcutService(ActionLauncher* launcher)
    : m_bus(QDBusConnection::sessionBus()), m_launcher(launcher ? *launcher : m_threadLauncher),
      m_portalWatcher(kService, m_bus, QDBusServiceWatcher::WatchForOwnerChange)
{
    // Both the entry and its list must be registered before BindShortcuts marshals them.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    connect(&m_portalWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &PortalShortcutService::onPortalOwnerChanged);
    // Activated arrives for any session on the portal path; onActivated keeps only presses for
    // m_session.
    m_bus.connect(kService, kDesktopPath, kInterface, QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusMessage)));
}

void PortalShortcutService::bind(const std::vector<GlobalShortcut>& shortcuts)
{
    // Stored first, so whichever path sends the binding, now or once the session answers, sends
    // this latest list.
    m_shortcuts = shortcuts;
    switch (m_state) {
    case State::Idle:
        createSession();
        break;
    case State::Ready:
        sendBind();
        break;
    case State::Creating: // the session's answer binds the latest list
    // Off is final: later lists are stored but never sent.
    case State::Off:
        break;
    }
}

void PortalShortcutService::createSession()
{
    // Set before the request, so a bind() arriving meanwhile only replaces m_shortcuts.
    m_state = State::Creating;
    QVariantMap options;
    options.insert(QStringLiteral("session_handle_token"), QStringLiteral("qinglan_sfx"));
    request(QStringLiteral("CreateSession"), {}, options, [this](unsigned code, const QVariantMap& results) {
        // A cancel and other failures turn off with different messages; a success without a
        // session handle is a failure too.
        if (code == kResponseCancelled)
            return turnOff(QStringLiteral("the desktop declined them"));
        const QString session = pathValue(results.value(QStringLiteral("session_handle")));
        if (code != kResponseSuccess || session.isEmpty())
            return turnOff(QStringLiteral("the global-shortcuts portal could not make a session"));
        m_session = session;
        // Closed can only be watched once the portal has named the session's path.
        m_bus.connect(kService, m_session, kSessionInterface, QStringLiteral("Closed"), this, SLOT(onSessionClosed()));
        // Ready before sendBind, so later bind() calls send directly.
        m_state = State::Ready;
        sendBind();
    });
}

void PortalShortcutService::sendBind()
{
    QList<PortalShortcut> list;
    for (const GlobalShortcut& shortcut : m_shortcuts) {
        PortalShortcut entry{QString::fromStdString(shortcut.id), {}};
        entry.properties.insert(QStringLiteral("description"), QString::fromStdString(shortcut.description));
        const std::string trigger = portalTrigger(shortcut.keyCode, shortcut.modifiers);
        // An empty trigger leaves preferred_trigger out of the entry altogether.
        if (!trigger.empty())
            entry.properties.insert(QStringLiteral("preferred_trigger"), QString::fromStdString(trigger));
        list.push_back(entry);
    }
    // Session, shortcuts and parent window; request() appends the options map as the last
    // argument.
    const QList<QVariant> arguments{QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(list),
                                    QString()}; // no parent window to name
    request(QStringLiteral("BindShortcuts"), arguments, {}, [this](unsigned code, const QVariantMap&) {
        if (code == kResponseCancelled)
            turnOff(QStringLiteral("the desktop declined them"));
        else if (code != kResponseSuccess)
            turnOff(QStringLiteral("the global-shortcuts portal could not bind them"));
    });
}

void PortalShortcutService::request(const QString& method, QList<QVariant> arguments, QVariantMap options,
                                    ResponseHandler onAnswer)
{
    // Each request gets a fresh token; the counter is raised before use, so the third request ends
    // in _3 and no two pending paths collide.
    const QString token = QStringLiteral("qinglan_sfx_%1").arg(++m_tokens);
    options.insert(QStringLiteral("handle_token"), token);
    // The request object's path: our unique name without its ':' and with '_' for '.', then the token.
    const QString path =
        QStringLiteral("%1/request/%2/%3")
            .arg(kDesktopPath, m_bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_')), token);
    // Handler and listener are registered before the call goes out, so a Response that beats the
    // method's own reply still finds them.
    m_pending[path] = std::move(onAnswer);
    listenForResponse(path, true);

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kDesktopPath, kInterface, method);
    arguments.push_back(options);
    call.setArguments(arguments);
    // Parented to this; the finished handler schedules its deletion.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, path, method](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *call;
        // A failed call undoes the handler and listener registered above before turning off.
        if (reply.isError()) {
            listenForResponse(path, false);
            m_pending.erase(path);
            return turnOff(
                QStringLiteral("the global-shortcuts portal refused %1 (%2)").arg(method, reply.error().message()));
        }
        // A portal that does not follow the token names another request object: follow it there.
        const QString handle = reply.value().path();
        const auto pending = m_pending.find(path);
        // Nothing to move when the portal used our path, or when its Response already came and
        // took the handler.
        if (handle == path || pending == m_pending.end())
            return;
        // The handler moves to the returned path and the listener follows it, dropping the old
        // subscription.
        ResponseHandler handler = std::move(pending->second);
        m_pending.erase(pending);
        listenForResponse(path, false);
        m_pending[handle] = std::move(handler);
        listenForResponse(handle, true);
    });
}

void PortalShortcutService::listenForResponse(const QString& path, bool listen)
{
    // Connect and disconnect must name the same service, path, interface, member and slot for Qt
    // to drop the subscription.
    if (listen)
        m_bus.connect(kService, path, kRequestInterface, QStringLiteral("Response"), this,
                      SLOT(onResponse(QDBusMessage)));
    else
        m_bus.disconnect(kService, path, kRequestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(QDBusMessage)));
}

void PortalShortcutService::onResponse(const QDBusMessage& message)
{
    // A Response for a path with no pending handler, such as a repeat, is ignored.
    const auto pending = m_pending.find(message.path());
    if (pending == m_pending.end())
        return;
    // The entry is removed and unsubscribed before the handler runs, so a handler that starts
    // another request, as createSession's does through sendBind, finds a consistent map.
    const ResponseHandler handler = std::move(pending->second);
    m_pending.erase(pending);
    listenForResponse(message.path(), false);

    const QList<QVariant> arguments = message.arguments();
    // Missing arguments read as code 0 and empty results; results arrive as a QDBusArgument, hence
    // qdbus_cast.
    const unsigned code = arguments.value(0).toUInt();
    const QVariantMap results = arguments.size() > 1 ? qdbus_cast<QVariantMap>(arguments.at(1)) : QVariantMap();
    handler(code, results);
}

void PortalShortcutService::onActivated(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    // Presses count only while Ready and only for our session; the second argument is the
    // shortcut's id.
    if (m_state != State::Ready || arguments.size() < 2 || pathValue(arguments.at(0)) != m_session)
        return;
    const std::string id = arguments.at(1).toString().toStdString();
    for (const GlobalShortcut& shortcut : m_shortcuts) {
        if (shortcut.id == id && shortcut.action) {
            // Only the first entry with that id and a set action is launched; the 0 is passed to
            // the wrapping lambda, which ignores it.
            m_launcher.launch([action = shortcut.action](std::intptr_t) { action(); }, 0);
            return;
        }
    }
}

// A session closed by the desktop ends shortcuts for the rest of the run.
void PortalShortcutService::onSessionClosed() { turnOff(QStringLiteral("the desktop closed their session")); }

// An empty old owner is the portal first appearing, which leaves a pending or unstarted session
// alone.
void PortalShortcutService::onPortalOwnerChanged(const QString&, const QString& oldOwner, const QString&)
{
    // Our session lived in the portal that left; a new portal on the bus knows nothing of it.
    if (!oldOwner.isEmpty())
        turnOff(QStringLiteral("the global-shortcuts portal went away"));
}

void PortalShortcutService::turnOff(const QString& why)
{
    // Only the first reason is printed; later calls return here.
    if (m_state == State::Off)
        return;
    // Taken before the state change; during Creating there is no handle, so no Close is sent.
    const bool hadSession = !m_session.isEmpty();
    m_state = State::Off;
    std::fprintf(stderr, "hotkeys: global shortcuts are off: %s\n", why.toLocal8Bit().constData());
    std::fflush(stderr);
    if (hadSession) // whatever the desktop still holds for us goes
        m_bus.asyncCall(
            QDBusMessage::createMethodCall(kService, m_session, kSessionInterface, QStringLiteral("Close")));
}

} // namespace hotkeys

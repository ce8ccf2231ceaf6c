// SPDX-License-Identifier: MIT
#include "shortcut_service_portal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <QDBusConnectionInterface>

#include <algorithm>
#include <cstdio>

namespace {

// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// Writes one entry as a D-Bus struct of a string and a string-to-variant map, the element type of
// the shortcut lists that CreateSession and BindShortcuts take.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

// Reads the same struct back, as it comes in the desktop's answers and in ShortcutsChanged.
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

// Lets QVariant hold the type; its D-Bus registration, together with that of its list, follows in
// the constructor.
Q_DECLARE_METATYPE(PortalShortcut)

namespace hotkeys {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kDesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// Codes of the Request's Response signal: cancelled leads to the fallback, and any other nonzero
// code switches the run off.
constexpr unsigned kResponseSuccess = 0;
constexpr unsigned kResponseCancelled = 1;

// A results value that one portal version sends as an object path and another as a string.
QString pathValue(const QVariant& value)
{
    // A value of any other type goes through toString().
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

} // namespace

bool PortalShortcutService::answers(int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kDesktopPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    // Blocks the calling thread for up to timeoutMs; an error reply or a timeout is not a
    // ReplyMessage and so gives false.
    const QDBusMessage reply = bus.call(get, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // Get returns the property wrapped in a variant, so it is unwrapped first; a version of 0 or
    // an unreadable one counts as not answering.
    return reply.arguments().first().value<QDBusVariant>().variant().toUInt() >= 1;
}

// m_threadLauncher is declared before m_launcher, so the reference binds to an already constructed
// member when no launcher is given.
PortalShortcutService::PortalShortcutService(ActionLauncher* launcher, ShortcutFallback fallback)
    : m_bus(QDBusConnection::sessionBus()), m_launcher(launcher ? *launcher : m_threadLauncher),
      m_fallback(std::move(fallback)), m_portalWatcher(kService, m_bus, QDBusServiceWatcher::WatchForOwnerChange)
{
    // The list type is what the calls and answers carry, and both types must be registered before
    // the first message is built or read.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    connect(&m_portalWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &PortalShortcutService::onPortalOwnerChanged);
    // These stay connected for the whole run on the shared desktop path; onActivated and
    // onShortcutsChanged drop signals whose session handle is not ours.
    m_bus.connect(kService, kDesktopPath, kInterface, QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusMessage)));
    m_bus.connect(kService, kDesktopPath, kInterface, QStringLiteral("ShortcutsChanged"), this,
                  SLOT(onShortcutsChanged(QDBusMessage)));
}

void PortalShortcutService::bind(const std::vector<GlobalShortcut>& shortcuts)
{
    // Stored before the switch: while Creating, the session's answer binds whatever m_shortcuts
    // holds by then, so a bind made during the wait is not lost; in Off the list is only kept.
    m_shortcuts = shortcuts;
    switch (m_state) {
    case State::Idle:
        createSession();
        break;
    case State::Ready:
        sendBind();
        break;
    case State::Fallback:
        if (m_fallbackService)
            m_fallbackService->bind(shortcuts);
        break;
    case State::Creating: // the session's answer binds the latest list
    case State::Off:
        break;
    }
}

void PortalShortcutService::setKeysListener(std::function<void(const DesktopKeys&)> listener)
{
    m_keysListener = std::move(listener);
}

namespace {

// preferred_trigger is sent only when portalTrigger gives a key; without it the desktop picks or
// asks for one.
QList<PortalShortcut> portalList(const std::vector<GlobalShortcut>& shortcuts)
{
    QList<PortalShortcut> list;
    for (const GlobalShortcut& shortcut : shortcuts) {
        PortalShortcut entry{QString::fromStdString(shortcut.id), {}};
        entry.properties.insert(QStringLiteral("description"), QString::fromStdString(shortcut.description));
        const std::string trigger = portalTrigger(shortcut.keyCode, shortcut.modifiers);
        if (!trigger.empty())
            entry.properties.insert(QStringLiteral("preferred_trigger"), QString::fromStdString(trigger));
        list.push_back(entry);
    }
    return list;
}

} // namespace

void PortalShortcutService::createSession()
{
    // Set first, so a bind() arriving before the answer waits instead of starting a second
    // session.
    m_state = State::Creating;
    QVariantMap options;
    options.insert(QStringLiteral("session_handle_token"), QStringLiteral("qinglan_sfx"));
    // Some desktops bind only what comes with the session (and ignore BindShortcuts' list); the others drop it.
    options.insert(QStringLiteral("shortcuts"), QVariant::fromValue(portalList(m_shortcuts)));
    // Cancelled means the desktop refused and leads to the fallback; any other failure, or an
    // answer with no session handle, switches shortcuts off.
    request(QStringLiteral("CreateSession"), {}, options, [this](unsigned code, const QVariantMap& results) {
        if (code == kResponseCancelled)
            return giveUp(QStringLiteral("the desktop declined them"));
        const QString session = pathValue(results.value(QStringLiteral("session_handle")));
        if (code != kResponseSuccess || session.isEmpty())
            return turnOff(QStringLiteral("the global-shortcuts portal could not make a session"));
        m_session = session;
        // Closed is watched only now, since the session object's path is known only from this
        // answer.
        m_bus.connect(kService, m_session, kSessionInterface, QStringLiteral("Closed"), this, SLOT(onSessionClosed()));
        // Ready must come before sendBind(), whose answer is dropped in any other state.
        m_state = State::Ready;
        sendBind();
    });
}

void PortalShortcutService::sendBind()
{
    // Each bind gets a new generation. Two quick binds get 1 and 2, so an answer to 1 that arrives
    // after 2 was sent fails the check below and is dropped; a cancel or failure is still acted on
    // first.
    const unsigned generation = ++m_bindGeneration;
    const QList<QVariant> arguments{QVariant::fromValue(QDBusObjectPath(m_session)),
                                    QVariant::fromValue(portalList(m_shortcuts)),
                                    QString()}; // no parent window to name
    request(QStringLiteral("BindShortcuts"), arguments, {},
            [this, generation](unsigned code, const QVariantMap& results) {
                if (code == kResponseCancelled)
                    return giveUp(QStringLiteral("the desktop declined them"));
                if (code != kResponseSuccess)
                    return turnOff(QStringLiteral("the global-shortcuts portal could not bind them"));
                if (generation != m_bindGeneration || m_state != State::Ready)
                    return;
                if (results.contains(QStringLiteral("shortcuts")))
                    return takeAnswer(results.value(QStringLiteral("shortcuts")));
                listShortcuts(); // an answer without its list: ask for it
            });
}

void PortalShortcutService::listShortcuts()
{
    // Reuses the current generation without raising it, so this answer counts for the bind that
    // asked; a newer bind makes it stale.
    const unsigned generation = m_bindGeneration;
    request(QStringLiteral("ListShortcuts"), {QVariant::fromValue(QDBusObjectPath(m_session))}, {},
            [this, generation](unsigned code, const QVariantMap& results) {
                // Here staleness is checked before the code, so a failure for an older bind does
                // not switch shortcuts off.
                if (generation != m_bindGeneration || m_state != State::Ready)
                    return;
                if (code != kResponseSuccess)
                    return turnOff(QStringLiteral("the global-shortcuts portal could not list them"));
                takeAnswer(results.value(QStringLiteral("shortcuts")));
            });
}

namespace {

QList<PortalShortcut> shortcutsOf(const QVariant& value)
{
    // A list still in wire form is read through the registered operator>>; otherwise the variant
    // is taken to hold the list already.
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QList<PortalShortcut>>(value.value<QDBusArgument>());
    return value.value<QList<PortalShortcut>>();
}

QString triggerOf(const PortalShortcut& shortcut)
{
    // The desktop's text for the key; empty when the entry has none.
    return shortcut.properties.value(QStringLiteral("trigger_description")).toString();
}

} // namespace

void PortalShortcutService::takeAnswer(const QVariant& answer)
{
    // Each id the desktop listed, with its key text; a repeated id keeps the last one.
    std::map<std::string, QString> given;
    for (const PortalShortcut& shortcut : shortcutsOf(answer))
        given[shortcut.id.toStdString()] = triggerOf(shortcut);

    m_keys.clear();
    std::set<std::string> missing;
    QStringList missingNames;
    // Every id asked for gets an entry. Asking for a, b and c with only a in the answer makes
    // missing {b, c}: two of three, so the run keeps the portal and names b and c.
    for (const GlobalShortcut& shortcut : m_shortcuts) {
        const auto found = given.find(shortcut.id);
        // Not in the answer: not bound, so no key either.
        m_keys[shortcut.id] = found != given.end() ? found->second.toStdString() : std::string();
        if (found == given.end()) {
            missing.insert(shortcut.id);
            missingNames.append(QStringLiteral("%1 (%2)").arg(QString::fromStdString(shortcut.id),
                                                              QString::fromStdString(shortcut.description)));
        }
    }
    // An empty request never counts as all missing, so it does not lead to the fallback.
    if (!m_shortcuts.empty() && missing.size() == m_shortcuts.size())
        return giveUp(QStringLiteral("the desktop bound none of them"));
    // The line is printed only when the set of missing ids changes, so rebinding with the same
    // gaps says nothing new.
    if (!missing.empty() && missing != m_missing) {
        std::fprintf(stderr, "hotkeys: the desktop did not bind these global shortcuts: %s\n",
                     missingNames.join(QStringLiteral(", ")).toLocal8Bit().constData());
        std::fflush(stderr);
    }
    m_missing = std::move(missing);
    reportKeys();
    // The keys reported just before may be cleared again by the cross-check if it finds some
    // unheld.
    checkKeysWithKGlobalAccel(m_bindGeneration);
}

// KDE Plasma 5.27's portal answers with the keys it asked for, also one that kglobalaccel did not give because
// another program holds it; kglobalaccel itself knows. Our component there is named after our session token.
void PortalShortcutService::checkKeysWithKGlobalAccel(unsigned generation)
{
    static const QString kAccelService = QStringLiteral("org.kde.kglobalaccel");
    // A synchronous query of the bus daemon: without the service or its interface there is nothing
    // to check.
    if (!m_bus.interface() || !m_bus.interface()->isServiceRegistered(kAccelService).value())
        return;
    // The last segment of our session handle, the token a component's name is matched against.
    const QString token = m_session.section(QLatin1Char('/'), -1);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kAccelService, QStringLiteral("/kglobalaccel"),
                                       QStringLiteral("org.kde.KGlobalAccel"), QStringLiteral("allComponents"));
    auto* components = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(
        components, &QDBusPendingCallWatcher::finished, this, [this, generation, token](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusPendingReply<QList<QDBusObjectPath>> reply = *w;
            if (reply.isError() || generation != m_bindGeneration || m_state != State::Ready)
                return;
            QString component;
            for (const QDBusObjectPath& path : reply.value()) {
                const QString name = path.path().section(QLatin1Char('/'), -1);
                // An exact name always wins, even when it comes later. Otherwise the first name
                // ending in '_' plus the token is kept: for token t, ".../x_t" is taken unless
                // ".../t" also appears.
                if (name == token || (component.isEmpty() && name.endsWith(QLatin1Char('_') + token)))
                    component = path.path();
            }
            if (component.isEmpty())
                return;
            QDBusMessage infos = QDBusMessage::createMethodCall(kAccelService, component,
                                                                QStringLiteral("org.kde.kglobalaccel.Component"),
                                                                QStringLiteral("allShortcutInfos"));
            auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(infos), this);
            connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusMessage answer = w->reply();
                if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty() ||
                    generation != m_bindGeneration || m_state != State::Ready)
                    return;
                // a(ssssssaiai): the shortcut's name, five names of its component and context, its keys, its defaults.
                const QDBusArgument list = answer.arguments().first().value<QDBusArgument>();
                bool changed = false;
                list.beginArray();
                while (!list.atEnd()) {
                    QString name;
                    QString ignored;
                    QList<int> keys;
                    QList<int> defaults;
                    list.beginStructure();
                    list >> name >> ignored >> ignored >> ignored >> ignored >> ignored >> keys >> defaults;
                    list.endStructure();
                    // True also for an empty key list, since all_of holds on an empty range.
                    const bool none = std::all_of(keys.begin(), keys.end(), [](int key) { return key == 0; });
                    const auto bound = m_keys.find(name.toStdString());
                    // Only entries that still have a key are cleared, and one report covers every
                    // change.
                    if (none && bound != m_keys.end() && !bound->second.empty()) {
                        bound->second.clear();
                        changed = true;
                    }
                }
                list.endArray();
                if (changed)
                    reportKeys();
            });
        });
}

void PortalShortcutService::onShortcutsChanged(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    // Only an answer for our own session, and only while Ready, updates the keys.
    if (m_state != State::Ready || arguments.size() < 2 || pathValue(arguments.at(0)) != m_session)
        return;
    // Only ids already in m_keys are updated; an id the desktop adds on its own is ignored.
    for (const PortalShortcut& shortcut : shortcutsOf(arguments.at(1))) {
        const auto bound = m_keys.find(shortcut.id.toStdString());
        if (bound != m_keys.end())
            bound->second = triggerOf(shortcut).toStdString();
    }
    reportKeys();
}

void PortalShortcutService::reportKeys()
{
    // The listener always gets the whole map, not just the changes.
    if (m_keysListener)
        m_keysListener(m_keys);
}

void PortalShortcutService::giveUp(const QString& why)
{
    // Without a fallback, giving up is the same as switching off.
    if (!m_fallback.make)
        return turnOff(why);
    // Fallback and Off are final, so a second decline or failure does nothing.
    if (m_state == State::Off || m_state == State::Fallback)
        return;
    m_state = State::Fallback;
    closeSession();
    std::fprintf(stderr, "%s (%s)\n", m_fallback.notice.c_str(), why.toLocal8Bit().constData());
    std::fflush(stderr);
    m_keys.clear();
    reportKeys(); // no desktop has a say in the keys any more
    // make() may return nothing; the state stays Fallback and the run has no shortcuts.
    m_fallbackService = m_fallback.make();
    if (m_fallbackService)
        m_fallbackService->bind(m_shortcuts);
}

void PortalShortcutService::request(const QString& method, QList<QVariant> arguments, QVariantMap options,
                                    ResponseHandler onAnswer)
{
    // The counter makes each token unique within the run. With bus name ":1.42" the path ends in
    // "request/1_42/" plus the token.
    const QString token = QStringLiteral("qinglan_sfx_%1").arg(++m_tokens);
    options.insert(QStringLiteral("handle_token"), token);
    // The request object's path: our unique name without its ':' and with '_' for '.', then the token.
    const QString path =
        QStringLiteral("%1/request/%2/%3")
            .arg(kDesktopPath, m_bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_')), token);
    // The handler and the Response listener are both in place before the call goes out.
    m_pending[path] = std::move(onAnswer);
    listenForResponse(path, true);

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kDesktopPath, kInterface, method);
    // Options go last, as the portal methods take their a{sv} as the final argument.
    arguments.push_back(options);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, path, method](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *call;
        // A refused call never produces a Response, so the listener and the handler are dropped
        // before switching off.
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
        // used up the handler.
        if (handle == path || pending == m_pending.end())
            return;
        ResponseHandler handler = std::move(pending->second);
        m_pending.erase(pending);
        listenForResponse(path, false);
        m_pending[handle] = std::move(handler);
        listenForResponse(handle, true);
    });
}

void PortalShortcutService::listenForResponse(const QString& path, bool listen)
{
    if (listen)
        m_bus.connect(kService, path, kRequestInterface, QStringLiteral("Response"), this,
                      SLOT(onResponse(QDBusMessage)));
    else
        m_bus.disconnect(kService, path, kRequestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(QDBusMessage)));
}

// The handler is removed and the listener dropped before it runs, so each request is answered at
// most once, and the handler may start new requests.
void PortalShortcutService::onResponse(const QDBusMessage& message)
{
    const auto pending = m_pending.find(message.path());
    if (pending == m_pending.end())
        return;
    const ResponseHandler handler = std::move(pending->second);
    m_pending.erase(pending);
    listenForResponse(message.path(), false);

    const QList<QVariant> arguments = message.arguments();
    const unsigned code = arguments.value(0).toUInt();
    // The results map usually comes in wire form, hence qdbus_cast; when it is missing the handler
    // gets an empty map.
    const QVariantMap results = arguments.size() > 1 ? qdbus_cast<QVariantMap>(arguments.at(1)) : QVariantMap();
    handler(code, results);
}

void PortalShortcutService::onActivated(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    // Press signals for other sessions, or any that arrive outside Ready, are ignored.
    if (m_state != State::Ready || arguments.size() < 2 || pathValue(arguments.at(0)) != m_session)
        return;
    const std::string id = arguments.at(1).toString().toStdString();
    // The first shortcut with this id and an action is started; the action is copied into the
    // closure, so a later bind does not change a launch in flight.
    for (const GlobalShortcut& shortcut : m_shortcuts) {
        if (shortcut.id == id && shortcut.action) {
            m_launcher.launch([action = shortcut.action](std::intptr_t) { action(); }, 0);
            return;
        }
    }
}

// A closed session cannot be reopened here, so shortcuts stay off for the rest of the run.
void PortalShortcutService::onSessionClosed() { turnOff(QStringLiteral("the desktop closed their session")); }

void PortalShortcutService::onPortalOwnerChanged(const QString&, const QString& oldOwner, const QString&)
{
    // Our session lived in the portal that left; a new portal on the bus knows nothing of it.
    if (!oldOwner.isEmpty())
        turnOff(QStringLiteral("the global-shortcuts portal went away"));
}

void PortalShortcutService::turnOff(const QString& why)
{
    // Off and Fallback are final, so the message is printed at most once.
    if (m_state == State::Off || m_state == State::Fallback)
        return;
    m_state = State::Off;
    std::fprintf(stderr, "hotkeys: global shortcuts are off: %s\n", why.toLocal8Bit().constData());
    std::fflush(stderr);
    closeSession();
    // Ids stay in the map with empty keys, so the listener still sees every shortcut it asked for.
    for (auto& [id, key] : m_keys)
        key.clear(); // none of them works any more
    if (!m_keys.empty())
        reportKeys();
}

void PortalShortcutService::closeSession()
{
    if (m_session.isEmpty()) // whatever the desktop still holds for us goes
        return;
    // Close is sent without waiting for or checking an answer.
    m_bus.asyncCall(QDBusMessage::createMethodCall(kService, m_session, kSessionInterface, QStringLiteral("Close")));
}

} // namespace hotkeys

// SPDX-License-Identifier: MIT
#pragma once

#include "shortcut_service.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

class QDBusMessage;

namespace hotkeys {

// What a run does when the desktop takes none of its shortcuts: another service to hand them to (the key poll
// through XWayland), and the line that says so. No make: the run goes on without shortcuts.
struct ShortcutFallback {
    std::function<std::unique_ptr<ShortcutService>()> make;
    std::string notice; // followed by the reason in brackets
};

// Global shortcuts from the desktop's global-shortcuts portal (org.freedesktop.portal.GlobalShortcuts on the
// session bus), the way on Wayland, where no program may watch the keyboard. One session per run, made at the first
// bind() with the whole list in its options (the only list some desktops read); every bind() then sends the whole
// list to BindShortcuts (the one others read). Bound is exactly what the desktop's answer lists: a shortcut it leaves
// out is named once on stderr, and when it lists none (or declines) the run goes to the fallback. The keys the
// desktop reports, also when it changes them later, go to the keys listener.
// The desktop reports a press as Activated and we start the shortcut's action then, once; the release
// (Deactivated) means nothing to a board that plays on the press. If the portal fails or leaves the bus, the run goes
// on without shortcuts and says so once. Lives on the GUI thread and answers in its event loop.
class PortalShortcutService final : public QObject, public ShortcutService {
    Q_OBJECT
public:
    // Whether the portal's global-shortcuts interface answers on the session bus. A desktop may start the portal
    // on demand, which can take a moment, hence the generous wait; a bus without it answers at once.
    static bool answers(int timeoutMs = 5000);

    // launcher null means a ThreadActionLauncher; it must outlive the service.
    explicit PortalShortcutService(ActionLauncher* launcher = nullptr, ShortcutFallback fallback = {});
    void bind(const std::vector<GlobalShortcut>& shortcuts) override;
    void setKeysListener(std::function<void(const DesktopKeys&)> listener) override;

private slots:
    void onResponse(const QDBusMessage& message);
    void onActivated(const QDBusMessage& message);
    void onShortcutsChanged(const QDBusMessage& message);
    void onSessionClosed();
    void onPortalOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    using ResponseHandler = std::function<void(unsigned code, const QVariantMap& results)>;
    enum class State { Idle, Creating, Ready, Fallback, Off };

    // The portal's request pattern: the answer comes as a Response signal on a request object whose path follows
    // from our bus name and a token we pick, so we listen there before calling and cannot miss a fast answer.
    void request(const QString& method, QList<QVariant> arguments, QVariantMap options, ResponseHandler onAnswer);
    void listenForResponse(const QString& path, bool listen);
    void createSession();
    void sendBind();
    void listShortcuts();
    // The desktop's list of what it bound, with the key of each.
    void takeAnswer(const QVariant& shortcuts);
    void checkKeysWithKGlobalAccel(unsigned generation);
    void reportKeys();
    void giveUp(const QString& why);
    void turnOff(const QString& why);
    void closeSession();

    QDBusConnection m_bus;
    ThreadActionLauncher m_threadLauncher;
    ActionLauncher& m_launcher;
    ShortcutFallback m_fallback;
    std::unique_ptr<ShortcutService> m_fallbackService;
    std::function<void(const DesktopKeys&)> m_keysListener;
    QDBusServiceWatcher m_portalWatcher;
    std::map<QString, ResponseHandler> m_pending; // by request path
    std::vector<GlobalShortcut> m_shortcuts;
    DesktopKeys m_keys;              // of every id asked for, as the desktop last reported them
    std::set<std::string> m_missing; // asked for, not bound: as last said on stderr
    unsigned m_bindGeneration = 0;   // answers to an older bind are dropped
    QString m_session;
    State m_state = State::Idle;
    unsigned m_tokens = 0;
};

} // namespace hotkeys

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

class QDBusMessage;

namespace hotkeys {

// Global shortcuts from the desktop's global-shortcuts portal (org.freedesktop.portal.GlobalShortcuts on the
// session bus), the way on Wayland, where no program may watch the keyboard. One session per run, made at the first
// bind(); every bind() sends the whole list to it again. The desktop reports a press as Activated and we start the
// shortcut's action then, once; the release (Deactivated) means nothing to a board that plays on the press.
// If the desktop declines, the portal fails or leaves the bus, the run goes on without shortcuts and says so once.
// Lives on the GUI thread and answers in its event loop.
class PortalShortcutService final : public QObject, public ShortcutService {
    Q_OBJECT
public:
    // Whether the portal's global-shortcuts interface answers on the session bus. A desktop may start the portal
    // on demand, which can take a moment, hence the generous wait; a bus without it answers at once.
    static bool answers(int timeoutMs = 5000);

    // launcher null means a ThreadActionLauncher; it must outlive the service.
    explicit PortalShortcutService(ActionLauncher* launcher = nullptr);
    void bind(const std::vector<GlobalShortcut>& shortcuts) override;

private slots:
    void onResponse(const QDBusMessage& message);
    void onActivated(const QDBusMessage& message);
    void onSessionClosed();
    void onPortalOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    using ResponseHandler = std::function<void(unsigned code, const QVariantMap& results)>;
    enum class State { Idle, Creating, Ready, Off };

    // The portal's request pattern: the answer comes as a Response signal on a request object whose path follows
    // from our bus name and a token we pick, so we listen there before calling and cannot miss a fast answer.
    void request(const QString& method, QList<QVariant> arguments, QVariantMap options, ResponseHandler onAnswer);
    void listenForResponse(const QString& path, bool listen);
    void createSession();
    void sendBind();
    void turnOff(const QString& why);

    QDBusConnection m_bus;
    ThreadActionLauncher m_threadLauncher;
    ActionLauncher& m_launcher;
    QDBusServiceWatcher m_portalWatcher;
    std::map<QString, ResponseHandler> m_pending; // by request path
    std::vector<GlobalShortcut> m_shortcuts;
    QString m_session;
    State m_state = State::Idle;
    unsigned m_tokens = 0;
};

} // namespace hotkeys

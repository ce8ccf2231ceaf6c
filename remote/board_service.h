// SPDX-License-Identifier: MIT
#pragma once

#include "bus_names.h"

#include <QDBusArgument>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace remote {

// One sound button as the bus lists it: its number, the caption the user sees on it and the user's own sound file on
// it (empty for the built-in effect).
struct ButtonEntry {
    int number = 0;
    QString caption;
    QString ownFile;
    bool operator==(const ButtonEntry&) const = default;
};
using ButtonList = QList<ButtonEntry>;

// A microphone the board's microphone can pass through: the sound server's name for it and its description.
struct SourceEntry {
    QString name;
    QString description;
    bool operator==(const SourceEntry&) const = default;
};
using SourceList = QList<SourceEntry>;

// One global shortcut with the key the desktop gave it ("" for none); button 0 when it plays no sound button.
struct ShortcutKeyEntry {
    int button = 0;
    QString id;
    QString key;
    bool operator==(const ShortcutKeyEntry&) const = default;
};
using ShortcutKeyList = QList<ShortcutKeyEntry>;

QDBusArgument& operator<<(QDBusArgument& argument, const ButtonEntry& entry);
const QDBusArgument& operator>>(const QDBusArgument& argument, ButtonEntry& entry);
QDBusArgument& operator<<(QDBusArgument& argument, const ShortcutKeyEntry& entry);
const QDBusArgument& operator>>(const QDBusArgument& argument, ShortcutKeyEntry& entry);
QDBusArgument& operator<<(QDBusArgument& argument, const SourceEntry& entry);
const QDBusArgument& operator>>(const QDBusArgument& argument, SourceEntry& entry);
// Makes ButtonEntry, SourceEntry, ShortcutKeyEntry and their lists known to Qt D-Bus; call before the first call that
// carries them.
void registerBusTypes();

// What the board does for each call: the very routines its controls and shortcuts run.
struct BoardActions {
    std::function<void(int button)> play;
    std::function<void()> stop;
    std::function<void()> toggleWindow;
    std::function<void(const QString& activationToken)> showWindow; // token "" when the caller had none
    std::function<bool()> windowVisible;
    std::function<ButtonList()> buttons;
    // The board's microphone.
    std::function<bool()> microphoneEnabled;
    std::function<void(bool)> setMicrophoneEnabled;
    std::function<bool()> muted;
    std::function<void(bool)> setMuted;
    std::function<SourceList()> microphoneSources;
    std::function<ShortcutKeyList()> shortcutKeys; // none: an empty list
};

// The object behind the bus interface (the adaptor generated from io.github.qinglan.sfx.Board.xml forwards to it).
// Calls arrive on the thread the object lives on. A number outside 1 to 90 is answered with
// io.github.qinglan.sfx.Error.InvalidButton and plays nothing.
class BoardService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_PROPERTY(bool WindowVisible READ windowVisible)
    Q_PROPERTY(bool MicrophoneEnabled READ microphoneEnabled WRITE setMicrophoneEnabled)
    Q_PROPERTY(bool Muted READ muted WRITE setMuted)
public:
    explicit BoardService(BoardActions actions, QObject* parent = nullptr);

    void Play(int button);
    void Stop();
    void ToggleWindow();
    void ShowWindow();
    void ShowWindowWithToken(const QString& activation_token);
    ButtonList Buttons();
    ShortcutKeyList ShortcutKeys();
    bool windowVisible() const;
    SourceList MicrophoneSources();
    bool microphoneEnabled() const;
    void setMicrophoneEnabled(bool on);
    bool muted() const;
    void setMuted(bool muted);

private:
    BoardActions m_actions;
};

// The message that names the valid range, for the bus error and the command line alike.
QString invalidButtonMessage(int button);

// Registers service at kObjectPath on bus; false (with the reason in *error) when the path is taken.
bool publishBoardService(BoardService& service, QDBusConnection bus, QString* error = nullptr);

// Publishes actions on bus from a thread of their own with its own event loop, so that however many calls pour in,
// none of them queues up in front of the GUI thread's timers, input and key poll. Every action runs on that thread:
// one that touches widgets hands itself over to the GUI thread. When the application is about to quit, the object
// leaves the bus and the thread ends (waited for a bounded time). false, with the reason in *error, when the path
// is taken.
bool serveBoardOnOwnThread(BoardActions actions, QDBusConnection bus, QString* error = nullptr);

} // namespace remote

Q_DECLARE_METATYPE(remote::ButtonEntry)
Q_DECLARE_METATYPE(remote::SourceEntry)
Q_DECLARE_METATYPE(remote::ShortcutKeyEntry)

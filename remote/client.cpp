// SPDX-License-Identifier: MIT
#include "client.h"

#include "bus_names.h"

#include <dbus/dbus.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace remote {

namespace {

constexpr int kCallTimeoutMs = 5000;

struct ButtonEntry {
    int number = 0;
    std::string caption;
    std::string ownFile;
};

void print(std::FILE* stream, const std::string& text)
{
    std::fputs(text.c_str(), stream);
    std::fflush(stream);
}

int badArguments(std::FILE* err, const std::string& why)
{
    print(err, "qinglan-sfx: " + why + "\n\n" + usageText());
    return kExitUsage;
}

// The session bus connection of one action, closed when it goes.
class Bus {
public:
    Bus() { dbus_error_init(&m_error); }
    ~Bus()
    {
        if (m_connection != nullptr) {
            dbus_connection_close(m_connection);
            dbus_connection_unref(m_connection);
        }
        dbus_error_free(&m_error);
    }
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // False with the reason in error() when there is no session bus to talk to.
    bool connect()
    {
        m_connection = dbus_bus_get_private(DBUS_BUS_SESSION, &m_error);
        if (m_connection == nullptr)
            return false;
        dbus_connection_set_exit_on_disconnect(m_connection, FALSE);
        return true;
    }
    std::string error() const { return m_error.message != nullptr ? m_error.message : "unknown error"; }

    // ShowWindowWithToken with the activation token our launcher gave us, so that on Wayland the board's window may
    // take the focus. False when there is no token or the board did not take it (an older board): ShowWindow then.
    bool showWithActivationToken()
    {
        const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
        if (token == nullptr || *token == '\0' || !dbus_validate_utf8(token, nullptr))
            return false;
        DBusMessage* message =
            dbus_message_new_method_call(kServiceName, kObjectPath, kInterfaceName, "ShowWindowWithToken");
        if (message == nullptr)
            return false;
        dbus_message_set_auto_start(message, FALSE);
        dbus_message_append_args(message, DBUS_TYPE_STRING, &token, DBUS_TYPE_INVALID);
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(m_connection, message, kCallTimeoutMs, nullptr);
        dbus_message_unref(message);
        if (reply == nullptr)
            return false;
        dbus_message_unref(reply);
        return true;
    }

    // A method without arguments that an older board may lack: its reply, or nullptr without a word.
    DBusMessage* callQuietly(const char* method)
    {
        DBusMessage* message = dbus_message_new_method_call(kServiceName, kObjectPath, kInterfaceName, method);
        if (message == nullptr)
            return nullptr;
        dbus_message_set_auto_start(message, FALSE);
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(m_connection, message, kCallTimeoutMs, nullptr);
        dbus_message_unref(message);
        return reply;
    }

    // Calls one method of the board, with an int argument when button is not 0; on failure says why on err and gives
    // the exit status in *status. The reply, when there is one, belongs to the caller.
    DBusMessage* call(const char* method, int button, std::FILE* err, int* status)
    {
        DBusMessage* message = dbus_message_new_method_call(kServiceName, kObjectPath, kInterfaceName, method);
        if (message == nullptr) {
            print(err, "qinglan-sfx: out of memory\n");
            *status = kExitNoBoard;
            return nullptr;
        }
        const dbus_int32_t argument = button;
        if (button != 0)
            dbus_message_append_args(message, DBUS_TYPE_INT32, &argument, DBUS_TYPE_INVALID);
        return send(message, err, status);
    }

    // Sets a boolean property of the board, as the call above does a method.
    bool setProperty(const char* property, bool value, std::FILE* err, int* status)
    {
        DBusMessage* message =
            dbus_message_new_method_call(kServiceName, kObjectPath, DBUS_INTERFACE_PROPERTIES, "Set");
        if (message == nullptr) {
            print(err, "qinglan-sfx: out of memory\n");
            *status = kExitNoBoard;
            return false;
        }
        const char* interface = kInterfaceName;
        DBusMessageIter top;
        DBusMessageIter variant;
        const dbus_bool_t flag = value ? TRUE : FALSE;
        dbus_message_iter_init_append(message, &top);
        dbus_message_iter_append_basic(&top, DBUS_TYPE_STRING, &interface);
        dbus_message_iter_append_basic(&top, DBUS_TYPE_STRING, &property);
        dbus_message_iter_open_container(&top, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING, &variant);
        dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &flag);
        dbus_message_iter_close_container(&top, &variant);
        DBusMessage* reply = send(message, err, status);
        if (reply != nullptr)
            dbus_message_unref(reply);
        return reply != nullptr;
    }

    // Reads a boolean property of the board into value.
    bool readProperty(const char* property, bool* value, std::FILE* err, int* status)
    {
        DBusMessage* message =
            dbus_message_new_method_call(kServiceName, kObjectPath, DBUS_INTERFACE_PROPERTIES, "Get");
        if (message == nullptr) {
            print(err, "qinglan-sfx: out of memory\n");
            *status = kExitNoBoard;
            return false;
        }
        const char* interface = kInterfaceName;
        dbus_message_append_args(message, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
        DBusMessage* reply = send(message, err, status);
        if (reply == nullptr)
            return false;
        DBusMessageIter top;
        DBusMessageIter variant;
        dbus_bool_t flag = FALSE;
        bool read = dbus_message_iter_init(reply, &top) && dbus_message_iter_get_arg_type(&top) == DBUS_TYPE_VARIANT;
        if (read) {
            dbus_message_iter_recurse(&top, &variant);
            read = dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_BOOLEAN;
            if (read)
                dbus_message_iter_get_basic(&variant, &flag);
        }
        dbus_message_unref(reply);
        if (!read) {
            print(err, std::string("qinglan-sfx: the running board gave an unexpected ") + property + ".\n");
            *status = kExitNoBoard;
        }
        *value = flag != FALSE;
        return read;
    }

private:
    // Sends message (taking it) and waits for the reply, mapping errors to messages and exit statuses.
    DBusMessage* send(DBusMessage* message, std::FILE* err, int* status)
    {
        dbus_message_set_auto_start(message, FALSE);
        DBusError error;
        dbus_error_init(&error);
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(m_connection, message, kCallTimeoutMs, &error);
        dbus_message_unref(message);
        if (reply != nullptr)
            return reply;
        const std::string name = error.name != nullptr ? error.name : "";
        const std::string text = error.message != nullptr ? error.message : "";
        dbus_error_free(&error);
        if (name == kInvalidButtonError) {
            *status = badArguments(err, text);
        } else if (name == DBUS_ERROR_SERVICE_UNKNOWN || name == DBUS_ERROR_NAME_HAS_NO_OWNER) {
            print(err, "qinglan-sfx: " + noBoardText() + "\n");
            *status = kExitNoBoard;
        } else {
            print(err, "qinglan-sfx: the running board did not answer (" + name + ": " + text + ").\n");
            *status = kExitNoBoard;
        }
        return nullptr;
    }

    DBusConnection* m_connection = nullptr;
    DBusError m_error;
};

// Calls readFields with an iterator over the fields of each struct of a reply with the given signature (an array of
// structs); false when the reply has another shape.
template <typename ReadFields> bool forEachStruct(DBusMessage* reply, const char* signature, ReadFields readFields)
{
    if (std::strcmp(dbus_message_get_signature(reply), signature) != 0)
        return false;
    DBusMessageIter top;
    DBusMessageIter array;
    dbus_message_iter_init(reply, &top);
    dbus_message_iter_recurse(&top, &array);
    while (dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRUCT) {
        DBusMessageIter fields;
        dbus_message_iter_recurse(&array, &fields);
        readFields(fields);
        dbus_message_iter_next(&array);
    }
    return true;
}

// The buttons of a Buttons reply, a(iss); false when the reply has another shape.
bool readButtons(DBusMessage* reply, std::vector<ButtonEntry>* buttons)
{
    return forEachStruct(reply, "a(iss)", [buttons](DBusMessageIter& fields) {
        ButtonEntry entry;
        dbus_int32_t number = 0;
        const char* text = nullptr;
        dbus_message_iter_get_basic(&fields, &number);
        entry.number = number;
        dbus_message_iter_next(&fields);
        dbus_message_iter_get_basic(&fields, &text);
        entry.caption = text;
        dbus_message_iter_next(&fields);
        dbus_message_iter_get_basic(&fields, &text);
        entry.ownFile = text;
        buttons->push_back(std::move(entry));
    });
}

// The keys the desktop gave the sound buttons' shortcuts, by button, from a ShortcutKeys reply, a(iss): button, id,
// key. "none" for a shortcut the desktop gave no key.
std::map<int, std::string> readShortcutKeys(DBusMessage* reply)
{
    std::map<int, std::string> keys;
    forEachStruct(reply, "a(iss)", [&keys](DBusMessageIter& fields) {
        dbus_int32_t button = 0;
        const char* key = nullptr;
        dbus_message_iter_get_basic(&fields, &button);
        dbus_message_iter_next(&fields);
        dbus_message_iter_next(&fields); // the id
        dbus_message_iter_get_basic(&fields, &key);
        if (button != 0)
            keys[button] = *key != '\0' ? key : "none";
    });
    return keys;
}

} // namespace

int runAction(const CommandLine& line, std::FILE* out, std::FILE* err)
{
    switch (line.command) {
    case Command::Invalid:
        return badArguments(err, line.error);
    case Command::Help:
        print(out, usageText());
        return kExitDone;
    case Command::Version:
        print(out, "qinglan-sfx " QL_VERSION "\n");
        return kExitDone;
    case Command::StartBoard:
        return kExitUsage; // not an action; main starts the board itself
    default:
        break;
    }

    Bus bus;
    if (!bus.connect()) {
        print(err, "qinglan-sfx: no sound board is running: there is no session bus (" + bus.error() + ").\n");
        return kExitNoBoard;
    }
    int status = kExitDone;
    if (line.command == Command::ToggleMute) {
        bool muted = false;
        if (!bus.readProperty("Muted", &muted, err, &status))
            return status;
        return bus.setProperty("Muted", !muted, err, &status) ? kExitDone : status;
    }
    if (line.command == Command::Microphone || line.command == Command::Mute || line.command == Command::Unmute) {
        const bool set = line.command == Command::Microphone
                             ? bus.setProperty("MicrophoneEnabled", line.micOn, err, &status)
                             : bus.setProperty("Muted", line.command == Command::Mute, err, &status);
        return set ? kExitDone : status;
    }
    const char* simple = line.command == Command::Stop     ? "Stop"
                         : line.command == Command::Toggle ? "ToggleWindow"
                         : line.command == Command::Show   ? "ShowWindow"
                                                           : nullptr;
    if (line.command == Command::Show && bus.showWithActivationToken())
        return kExitDone;
    if (simple != nullptr) {
        DBusMessage* reply = bus.call(simple, 0, err, &status);
        if (reply == nullptr)
            return status;
        dbus_message_unref(reply);
        return kExitDone;
    }
    if (line.command != Command::Play && line.command != Command::List)
        return kExitUsage;

    int button = line.button;
    if (line.command == Command::List || !line.caption.empty()) {
        DBusMessage* reply = bus.call("Buttons", 0, err, &status);
        if (reply == nullptr)
            return status;
        std::vector<ButtonEntry> buttons;
        const bool read = readButtons(reply, &buttons);
        dbus_message_unref(reply);
        if (!read) {
            print(err, "qinglan-sfx: the running board gave an unexpected list of buttons.\n");
            return kExitNoBoard;
        }
        if (line.command == Command::List) {
            // Where the desktop has the last word on the keys, the key it gave a button's shortcut.
            std::map<int, std::string> keys;
            if (DBusMessage* keyReply = bus.callQuietly("ShortcutKeys")) {
                keys = readShortcutKeys(keyReply);
                dbus_message_unref(keyReply);
            }
            std::vector<ListedButton> listed;
            for (const ButtonEntry& entry : buttons) {
                const auto key = keys.find(entry.number);
                listed.push_back({entry.number, entry.caption, entry.ownFile,
                                  key != keys.end() ? std::optional(key->second) : std::nullopt});
            }
            print(out, buttonListText(listed));
            return kExitDone;
        }
        std::vector<ButtonCaption> captions;
        for (const ButtonEntry& entry : buttons)
            captions.push_back({entry.number, entry.caption});
        button = buttonWithCaption(captions, line.caption);
        if (button == 0)
            return badArguments(err, noCaptionText(line.caption));
    }
    DBusMessage* reply = bus.call("Play", button, err, &status);
    if (reply == nullptr)
        return status;
    dbus_message_unref(reply);
    return kExitDone;
}

} // namespace remote

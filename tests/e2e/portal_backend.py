# SPDX-License-Identifier: MIT
"""A desktop's side of the global-shortcuts portal, for tests: the real xdg-desktop-portal frontend forwards the
program's calls here. Every shortcut the program binds is recorded; a test asks for the record and makes a shortcut
fire through the test-only interface io.github.qinglan.sfx.PortalTest.

    portal_backend.py BUS_NAME accept|decline|empty|drop:ID

accept binds every shortcut, decline declines, empty answers success with an empty list (a desktop that read none
of them), drop:ID binds all but ID.
"""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

IMPL = "org.freedesktop.impl.portal.GlobalShortcuts"
SESSION = "org.freedesktop.impl.portal.Session"
TEST = "io.github.qinglan.sfx.PortalTest"
PATH = "/org/freedesktop/portal/desktop"


class Session(dbus.service.Object):
    def __init__(self, bus, path, backend):
        super().__init__(bus, path)
        self.path = path
        self.backend = backend

    @dbus.service.method(SESSION, in_signature="", out_signature="")
    def Close(self):
        self.backend.sessions.pop(self.path, None)
        self.remove_from_connection()

    @dbus.service.signal(SESSION, signature="")
    def Closed(self):
        pass


class Backend(dbus.service.Object):
    def __init__(self, bus, answer):
        super().__init__(bus, PATH)
        self.bus = bus
        self.answer = answer
        self.sessions = {}
        self.created = []  # session handles in the order they were made
        self.offered = []  # per session: the shortcuts CreateSession's options carried, as binds records them
        self.binds = []  # one entry per BindShortcuts call: [[id, description, preferred_trigger], ...]

    @dbus.service.method(IMPL, in_signature="oosa{sv}", out_signature="ua{sv}")
    def CreateSession(self, handle, session_handle, app_id, options):
        self.sessions[str(session_handle)] = Session(self.bus, session_handle, self)
        self.created.append(str(session_handle))
        self.offered.append(self.entries(options.get("shortcuts", [])))
        return dbus.UInt32(0), dbus.Dictionary({}, signature="sv")

    @staticmethod
    def entries(shortcuts):
        return [[str(i), str(p.get("description", "")), str(p.get("preferred_trigger", ""))] for i, p in shortcuts]

    @dbus.service.method(IMPL, in_signature="ooa(sa{sv})sa{sv}", out_signature="ua{sv}")
    def BindShortcuts(self, handle, session_handle, shortcuts, parent_window, options):
        bound = self.entries(shortcuts)
        self.binds.append(bound)
        if self.answer == "decline":
            return dbus.UInt32(1), dbus.Dictionary({}, signature="sv")
        if self.answer == "empty":
            bound = []
        elif self.answer.startswith("drop:"):
            bound = [entry for entry in bound if entry[0] != self.answer[len("drop:"):]]
        result = dbus.Array([dbus.Struct((i, dbus.Dictionary({"description": d, "trigger_description": t},
                                                              signature="sv"))) for i, d, t in bound],
                            signature="(sa{sv})")
        return dbus.UInt32(0), dbus.Dictionary({"shortcuts": result}, signature="sv")

    @dbus.service.method(IMPL, in_signature="oo", out_signature="ua{sv}")
    def ListShortcuts(self, handle, session_handle):
        bound = self.binds[-1] if self.binds else []
        result = dbus.Array([dbus.Struct((i, dbus.Dictionary({"description": d, "trigger_description": t},
                                                              signature="sv"))) for i, d, t in bound],
                            signature="(sa{sv})")
        return dbus.UInt32(0), dbus.Dictionary({"shortcuts": result}, signature="sv")

    @dbus.service.signal(IMPL, signature="osta{sv}")
    def Activated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(IMPL, signature="osta{sv}")
    def Deactivated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.method(TEST, in_signature="", out_signature="s")
    def Record(self):
        """What the program did: the sessions it made and every list of shortcuts it bound, as JSON."""
        return json.dumps({"sessions": self.created, "open": list(self.sessions), "binds": self.binds,
                           "offered": self.offered})

    @dbus.service.method(TEST, in_signature="s", out_signature="")
    def Press(self, shortcut_id):
        """One press and release of a bound shortcut in every open session, as a desktop reports them."""
        stamp = dbus.UInt64(GLib.get_monotonic_time() // 1000)
        for session in list(self.sessions):
            self.Activated(dbus.ObjectPath(session), shortcut_id, stamp, dbus.Dictionary({}, signature="sv"))
            self.Deactivated(dbus.ObjectPath(session), shortcut_id, stamp, dbus.Dictionary({}, signature="sv"))


def main():
    name, answer = sys.argv[1], sys.argv[2]
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    backend = Backend(bus, answer)
    owned = dbus.service.BusName(name, bus, do_not_queue=True)  # the name is held while this object lives
    print("ready", flush=True)
    GLib.MainLoop().run()
    del backend, owned


if __name__ == "__main__":
    main()

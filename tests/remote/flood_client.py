# SPDX-License-Identifier: MIT
"""One client of the bus flood: sends COUNT Play calls to the board at once, without waiting between them, and prints
how they were answered as JSON: replies, InvalidButton errors, other errors, calls never answered."""
import json
import random
import sys

from gi.repository import Gio, GLib

SERVICE, PATH, INTERFACE = "io.github.qinglan.sfx", "/io/github/qinglan/sfx", "io.github.qinglan.sfx.Board"
INVALID = (0, 91, -1, 1000, -2147483648, 2147483647)
# Clips of 15 s and more: whichever comes last still plays when the flood is over, and one left playing beside it
# would still be heard after Stop.
LONG_CLIPS = (1, 2, 27, 31, 32, 33, 39, 49, 50, 51, 54, 56, 58, 70, 73, 74, 78, 79, 80, 82)


def main(address, count, seed):
    rng = random.Random(seed)
    conn = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    loop = GLib.MainLoop()
    tally = {"sent_valid": 0, "sent_invalid": 0, "replies": 0, "invalid_errors": 0, "other_errors": [], "pending": 0}

    def answered(connection, result, _button):
        try:
            connection.call_finish(result)
            tally["replies"] += 1
        except GLib.Error as error:
            if Gio.DBusError.get_remote_error(error) == "io.github.qinglan.sfx.Error.InvalidButton":
                tally["invalid_errors"] += 1
            else:
                tally["other_errors"].append(error.message)
        tally["pending"] -= 1
        if tally["pending"] == 0:
            loop.quit()

    for _ in range(count):
        if rng.random() < 0.1:
            button = rng.choice(INVALID)
            tally["sent_invalid"] += 1
        else:
            button = rng.choice(LONG_CLIPS)
            tally["sent_valid"] += 1
        tally["pending"] += 1
        conn.call(SERVICE, PATH, INTERFACE, "Play", GLib.Variant("(i)", (button,)), None,
                  Gio.DBusCallFlags.NO_AUTO_START, 120000, None, answered, button)
    loop.run()
    tally["other_errors"] = tally["other_errors"][:5]
    print(json.dumps(tally))


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]))

#!/usr/bin/env python3
"""Drags over an X11 window from a source that is gone, as when the dragging program quits.

Usage: x11_drag_gone.py WINDOW_ID   (decimal or 0x hex; the display comes from $DISPLAY)

Sends the window an XdndPosition whose source is a window that does not exist: a client
that takes drops answers the source with an event of its own, which the server refuses
with a BadWindow error to that client.
"""
import os
import struct
import sys

from x11_close import connect, intern_atom, read_reply

# No server hands out this resource id: the protocol keeps the top three bits clear.
GONE = 0x7FFFFFF0


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: x11_drag_gone.py WINDOW_ID")
    window = int(sys.argv[1], 0)
    sock = connect(os.environ.get("DISPLAY", ""))
    position = intern_atom(sock, "XdndPosition")
    # ClientMessage (33), format 32: data[0] the source, then its position, time, action.
    event = struct.pack("<BBHII5I", 33, 32, 0, window, position, GONE, 0, 0, 0, 0)
    sock.sendall(struct.pack("<BBHII", 25, 0, 11, window, 0) + event)
    # A round trip, so that the request was handled before we leave.
    sock.sendall(struct.pack("<BxH", 43, 1))
    read_reply(sock)
    sock.close()


if __name__ == "__main__":
    main()

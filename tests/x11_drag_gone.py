#!/usr/bin/env python3
"""Drags over an X11 window from a source that is gone, as when the dragging program quits.

Usage: x11_drag_gone.py WINDOW_ID   (decimal or 0x hex; the display comes from $DISPLAY)

Sends the window an XdndPosition whose source is a window that does not exist: a client
that takes drops answers the source with an event of its own, which the server refuses
with a BadWindow error to that client.
"""
import os
import sys

from x11_close import connect, intern_atom, send_client_message

# No server hands out this resource id: the protocol keeps the top three bits clear.
GONE = 0x7FFFFFF0


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: x11_drag_gone.py WINDOW_ID")
    window = int(sys.argv[1], 0)
    sock = connect(os.environ.get("DISPLAY", ""))
    position = intern_atom(sock, "XdndPosition")
    # data[0] the source, then its position, time, action.
    send_client_message(sock, window, position, [GONE, 0, 0, 0, 0])
    sock.close()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Asks an X11 window to close, as a window manager's close button does.

Usage: x11_close.py WINDOW_ID   (decimal or 0x hex; the display comes from $DISPLAY)

Sends the window's client a WM_PROTOCOLS client message with WM_DELETE_WINDOW. It speaks
the X protocol on the local socket itself, since xdotool can only destroy or kill a window.
"""
import os
import socket
import struct
import sys


def pad4(n):
    return (4 - n % 4) % 4


def recv_exact(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise OSError("X server closed the connection")
        data += chunk
    return data


def connect(display):
    host, _, rest = display.partition(":")
    number = rest.split(".")[0]
    if host not in ("", "unix"):
        raise OSError("only local displays are supported: " + display)
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.settimeout(5)
    sock.connect("/tmp/.X11-unix/X" + number)
    # Little-endian, protocol 11.0, no authorisation (Xvfb without -auth needs none).
    sock.sendall(struct.pack("<BxHHHHxx", ord("l"), 11, 0, 0, 0))
    status, _, _, _, length = struct.unpack("<BBHHH", recv_exact(sock, 8))
    recv_exact(sock, length * 4)
    if status != 1:
        raise OSError("X server refused the connection")
    return sock


def read_reply(sock):
    """The next reply, skipping events; an error ends the program."""
    while True:
        head = recv_exact(sock, 32)
        kind = head[0]
        if kind == 0:
            raise OSError("X error %d" % head[1])
        if kind == 1:
            extra = struct.unpack("<I", head[4:8])[0]
            return head + recv_exact(sock, extra * 4)


def intern_atom(sock, name):
    raw = name.encode()
    sock.sendall(struct.pack("<BBHHxx", 16, 0, 2 + (len(raw) + pad4(len(raw))) // 4, len(raw))
                 + raw + b"\0" * pad4(len(raw)))
    return struct.unpack("<I", read_reply(sock)[8:12])[0]


def send_client_message(sock, window, message_type, data):
    """A ClientMessage (33) of format 32 with five words of data, to the client that created
    the window (SendEvent with an empty mask), handled by the server before this returns."""
    event = struct.pack("<BBHII5I", 33, 32, 0, window, message_type, *data)
    sock.sendall(struct.pack("<BBHII", 25, 0, 11, window, 0) + event)
    # A round trip (GetInputFocus).
    sock.sendall(struct.pack("<BxH", 43, 1))
    read_reply(sock)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: x11_close.py WINDOW_ID")
    window = int(sys.argv[1], 0)
    sock = connect(os.environ.get("DISPLAY", ""))
    protocols = intern_atom(sock, "WM_PROTOCOLS")
    delete = intern_atom(sock, "WM_DELETE_WINDOW")
    # data[0] the protocol, data[1] CurrentTime.
    send_client_message(sock, window, protocols, [delete, 0, 0, 0, 0])
    sock.close()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Drops a file onto whatever window stands at a point of the X screen, as a
file manager does when the user lets go of a dragged file: the XDND protocol
(version 5) from a source window of its own, through the X server.

    xdnd_drop.py FILE X Y

Exits 0 when the target took the drop, 1 when it refused it or there was no
target, 2 when the X server could not be reached. Only libX11 is needed.
"""
import ctypes
import ctypes.util
import os
import sys
import time
from urllib.parse import quote

WAIT_SECONDS = 10

X = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
Window = Atom = Time = ctypes.c_ulong


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class SelectionRequest(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("owner", Window), ("requestor", Window),
                ("selection", Atom), ("target", Atom), ("property", Atom), ("time", Time)]


class SelectionNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", Window), ("selection", Atom),
                ("target", Atom), ("property", Atom), ("time", Time)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", ClientMessage), ("request", SelectionRequest),
                ("notify", SelectionNotify), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE, SELECTION_REQUEST, SELECTION_NOTIFY = 33, 30, 31
PROP_MODE_REPLACE, NO_EVENT_MASK = 0, 0

X.XOpenDisplay.restype = ctypes.c_void_p
X.XOpenDisplay.argtypes = [ctypes.c_char_p]
X.XDefaultRootWindow.restype = Window
X.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
X.XInternAtom.restype = Atom
X.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
X.XCreateSimpleWindow.restype = Window
X.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, Window] + [ctypes.c_int] * 4 + [ctypes.c_uint] + [ctypes.c_ulong] * 2
X.XTranslateCoordinates.argtypes = [ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int,
                                    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                    ctypes.POINTER(Window)]
X.XGetWindowProperty.argtypes = [ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
                                 ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_void_p)]
X.XFree.argtypes = [ctypes.c_void_p]
X.XSetSelectionOwner.argtypes = [ctypes.c_void_p, Atom, Window, Time]
X.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
X.XChangeProperty.argtypes = [ctypes.c_void_p, Window, Atom, Atom, ctypes.c_int, ctypes.c_int, ctypes.c_char_p,
                              ctypes.c_int]
X.XPending.argtypes = [ctypes.c_void_p]
X.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(Event)]
X.XFlush.argtypes = [ctypes.c_void_p]


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    path, x, y = os.path.abspath(argv[1]), int(argv[2]), int(argv[3])
    display = X.XOpenDisplay(None)
    if not display:
        print("xdnd_drop: cannot open the X display", file=sys.stderr)
        return 2
    atom = lambda name: X.XInternAtom(display, name.encode(), 0)
    root = X.XDefaultRootWindow(display)
    uri_list = atom("text/uri-list")
    data = ("file://" + quote(path) + "\r\n").encode()

    # The deepest window under the point that says it takes drops.
    target, parent = 0, root
    while True:
        cx, cy, child = ctypes.c_int(), ctypes.c_int(), Window()
        X.XTranslateCoordinates(display, root, parent, x, y, ctypes.byref(cx), ctypes.byref(cy), ctypes.byref(child))
        if not child.value:
            break
        kind, unit, count, left, value = Atom(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        if X.XGetWindowProperty(display, child, atom("XdndAware"), 0, 1, 0, 0, ctypes.byref(kind), ctypes.byref(unit),
                                ctypes.byref(count), ctypes.byref(left), ctypes.byref(value)) == 0:
            if value.value:
                X.XFree(value)
            if kind.value:
                target = child.value
        parent = child.value
    if not target:
        print(f"xdnd_drop: no window at {x},{y} takes drops", file=sys.stderr)
        return 1

    source = X.XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0)
    X.XSetSelectionOwner(display, atom("XdndSelection"), source, 0)

    def send(name, *values):
        event = Event()
        event.client.type, event.client.window, event.client.format = CLIENT_MESSAGE, target, 32
        event.client.message_type = atom(name)
        event.client.l[:] = (list(values) + [0] * 5)[:5]
        X.XSendEvent(display, target, 0, NO_EVENT_MASK, ctypes.byref(event))
        X.XFlush(display)

    # Answers the target's requests for the file's address until `done`
    # says what it waited for has come; None after WAIT_SECONDS.
    def serve_until(done):
        deadline = time.monotonic() + WAIT_SECONDS
        event = Event()
        while time.monotonic() < deadline:
            if not X.XPending(display):
                time.sleep(0.01)
                continue
            X.XNextEvent(display, ctypes.byref(event))
            if event.type == SELECTION_REQUEST:
                request = event.request
                reply = Event()
                reply.notify.type, reply.notify.requestor = SELECTION_NOTIFY, request.requestor
                reply.notify.selection, reply.notify.target = request.selection, request.target
                reply.notify.time, reply.notify.property = request.time, 0
                if request.target == uri_list:
                    X.XChangeProperty(display, request.requestor, request.property, uri_list, 8, PROP_MODE_REPLACE,
                                      data, len(data))
                    reply.notify.property = request.property
                X.XSendEvent(display, request.requestor, 0, NO_EVENT_MASK, ctypes.byref(reply))
                X.XFlush(display)
            elif event.type == CLIENT_MESSAGE:
                answer = done(event.client)
                if answer is not None:
                    return answer
        return None

    send("XdndEnter", source, 5 << 24, uri_list)
    send("XdndPosition", source, 0, (x << 16) | y, 0, atom("XdndActionCopy"))
    status = atom("XdndStatus")
    accepted = serve_until(lambda m: bool(m.l[1] & 1) if m.message_type == status else None)
    if not accepted:
        send("XdndLeave", source)
        print("xdnd_drop: the target " + ("refused the drop" if accepted is False else "did not answer"),
              file=sys.stderr)
        return 1
    send("XdndDrop", source, 0, 0)
    finished = atom("XdndFinished")
    if serve_until(lambda m: True if m.message_type == finished else None) is None:
        print("xdnd_drop: the drop did not finish", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

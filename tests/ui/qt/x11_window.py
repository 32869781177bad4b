#!/usr/bin/python3
"""Finds a top-level X window by its title and closes it the way a user does.

  x11_window.py wait TITLE SECONDS   print the window's id once it is mapped
  x11_window.py close ID             the title bar's close button (WM_DELETE_WINDOW)
  x11_window.py keys ID KEY...       focus the window, then type keys such as alt+f x

No window manager is needed: the messages go straight to the window.
"""
import sys
import time

from Xlib import X, XK, display, protocol
from Xlib.ext import xtest


def find(disp, title):
    stack = [disp.screen().root]
    while stack:
        window = stack.pop()
        try:
            attributes = window.get_attributes()
            if window.get_wm_name() == title and attributes.map_state == X.IsViewable:
                return window
            stack.extend(window.query_tree().children)
        except Exception:  # the window went away while we looked
            continue
    return None


def wait(disp, title, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        window = find(disp, title)
        if window is not None:
            print(hex(window.id))
            return 0
        time.sleep(0.2)
    print(f"x11_window: no window titled {title!r} within {seconds} s", file=sys.stderr)
    return 1


def close(disp, window_id):
    window = disp.create_resource_object("window", window_id)
    protocols = disp.intern_atom("WM_PROTOCOLS")
    delete = disp.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    disp.flush()
    return 0


def keys(disp, window_id, combos):
    window = disp.create_resource_object("window", window_id)
    window.set_input_focus(X.RevertToParent, X.CurrentTime)
    disp.sync()
    time.sleep(0.3)
    for combo in combos:
        codes = [disp.keysym_to_keycode(XK.string_to_keysym(_keysym(name))) for name in combo.split("+")]
        for code in codes:
            xtest.fake_input(disp, X.KeyPress, code)
        for code in reversed(codes):
            xtest.fake_input(disp, X.KeyRelease, code)
        disp.sync()
        time.sleep(0.3)
    return 0


def _keysym(name):
    return {"alt": "Alt_L", "ctrl": "Control_L", "shift": "Shift_L"}.get(name, name)


def main(argv):
    disp = display.Display()
    if len(argv) == 4 and argv[1] == "wait":
        return wait(disp, argv[2], float(argv[3]))
    if len(argv) == 3 and argv[1] == "close":
        return close(disp, int(argv[2], 0))
    if len(argv) >= 4 and argv[1] == "keys":
        return keys(disp, int(argv[2], 0), argv[3:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

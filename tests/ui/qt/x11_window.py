#!/usr/bin/python3
"""Finds a top-level X window by its title and closes it the way a user does.

  x11_window.py wait TITLE SECONDS   print the window's id once it is mapped
  x11_window.py gone TITLE SECONDS   return once no window of that title is mapped
  x11_window.py close ID             the title bar's close button (WM_DELETE_WINDOW)
  x11_window.py keys ID KEY...       focus the window, then type keys such as alt+f x
  x11_window.py resize ID W H        ask for a new size, as dragging the window's edge does
                                     (+W, +H: that much larger than now)
  x11_window.py click ID X Y         a left click at X, Y inside the window
  x11_window.py list-size ID         the white area at the window's left (an item view's
                                     empty viewport) as "WIDTH HEIGHT"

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


def gone(disp, title, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if find(disp, title) is None:
            return 0
        time.sleep(0.2)
    print(f"x11_window: the window titled {title!r} is still there after {seconds} s", file=sys.stderr)
    return 1


def close(disp, window_id):
    window = disp.create_resource_object("window", window_id)
    protocols = disp.intern_atom("WM_PROTOCOLS")
    delete = disp.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    # A round trip, not a flush: the X server drops what it has not yet read
    # from a client that has gone, and on a busy machine this helper is gone
    # before the server reads the message.
    disp.sync()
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


def resize(disp, window_id, width, height):
    window = disp.create_resource_object("window", window_id)
    geometry = window.get_geometry()
    width = geometry.width + int(width) if width.startswith("+") else int(width)
    height = geometry.height + int(height) if height.startswith("+") else int(height)
    window.configure(width=width, height=height)
    disp.sync()
    time.sleep(1.0)
    return 0


def click(disp, window_id, x, y):
    window = disp.create_resource_object("window", window_id)
    window.warp_pointer(x, y)
    disp.sync()
    xtest.fake_input(disp, X.ButtonPress, 1)
    xtest.fake_input(disp, X.ButtonRelease, 1)
    disp.sync()
    time.sleep(0.3)
    return 0


def _white_run(pixel, start, step, limit):
    """Length of the run of pure white pixels from start on, step by step."""
    length, at = 0, start
    while 0 <= at < limit and pixel(at):
        length, at = length + 1, at + step
    return length


def list_size(disp, window_id):
    window = disp.create_resource_object("window", window_id)
    geometry = window.get_geometry()
    width, height = geometry.width, geometry.height
    image = window.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF)
    data, stride = image.data, len(image.data) // height

    def white(x, y):
        offset = y * stride + x * 4
        return data[offset:offset + 3] == b"\xff\xff\xff"

    # A quarter down, clear of any text the view centres in itself.
    row = height // 4
    left = next((x for x in range(width // 2) if white(x, row)), None)
    if left is None:
        print("x11_window: no white area on the left of the window", file=sys.stderr)
        return 1
    column = left + 10
    top = row - _white_run(lambda y: white(column, y), row, -1, height) + 1
    print(_white_run(lambda x: white(x, row), left, 1, width), _white_run(lambda y: white(column, y), top, 1, height))
    return 0


def _keysym(name):
    return {"alt": "Alt_L", "ctrl": "Control_L", "shift": "Shift_L", "tab": "Tab", "space": "space",
            "escape": "Escape"}.get(name, name)


def main(argv):
    disp = display.Display()
    if len(argv) == 4 and argv[1] == "wait":
        return wait(disp, argv[2], float(argv[3]))
    if len(argv) == 4 and argv[1] == "gone":
        return gone(disp, argv[2], float(argv[3]))
    if len(argv) == 3 and argv[1] == "close":
        return close(disp, int(argv[2], 0))
    if len(argv) >= 4 and argv[1] == "keys":
        return keys(disp, int(argv[2], 0), argv[3:])
    if len(argv) == 5 and argv[1] == "resize":
        return resize(disp, int(argv[2], 0), argv[3], argv[4])
    if len(argv) == 5 and argv[1] == "click":
        return click(disp, int(argv[2], 0), int(argv[3]), int(argv[4]))
    if len(argv) == 3 and argv[1] == "list-size":
        return list_size(disp, int(argv[2], 0))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

"""What the screen-reader tests share: AT-SPI asked as readers ask, and the
operator's keys and clicks as real X events (xdotool)."""
import subprocess
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402


def pump(seconds=0.0):
    """Lets the events that arrived reach the listeners."""
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while True:
        while context.iteration(False):
            pass
        if time.monotonic() >= end:
            return
        time.sleep(0.02)


def wait_for(condition, timeout=15.0):
    """condition's value once it has one; None when it never came."""
    end = time.monotonic() + timeout
    while True:
        pump()
        try:
            value = condition()
        except Exception:  # the object went away or is not there yet
            value = None
        if value or time.monotonic() > end:
            return value
        time.sleep(0.05)


def walk(root):
    """Every object under root, but not the cells of an object that manages them,
    as a reader walks a window."""
    for i in range(root.childCount):
        child = root.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        if not child.getState().contains(pyatspi.STATE_MANAGES_DESCENDANTS):
            yield from walk(child)


def find(root, role, name=None):
    return next((o for o in walk(root) if o.getRoleName() == role and (name is None or o.name == name)), None)


def keys(*names, delay=60):
    subprocess.run(["xdotool", "key", "--delay", str(delay), *names], check=True)


def click(obj):
    x, y, w, h = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)

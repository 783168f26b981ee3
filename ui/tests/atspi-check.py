"""The window over AT-SPI, inside a session bus of its own (atspi-test).

Starts Xvfb and the accessibility bus, runs the program with the sample pair
named through AT-SPI, presses Check through it, and checks what a screen
reader finds: the window a frame named "Polyvet", each browse button named
after its file, and the end of the run announced as a notification shown
with the summary while the focus stays where it was.
"""

import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

polyvet, examples = sys.argv[1], sys.argv[2]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what)


def free_display():
    for number in range(120, 200):
        if not os.path.exists("/tmp/.X11-unix/X%d" % number) and not os.path.exists("/tmp/.X%d-lock" % number):
            return ":%d" % number
    sys.exit("atspi-check: no free display")


def wait_for(test, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = test()
        if found:
            return found
        time.sleep(0.1)
    return None


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


display = free_display()
env = dict(os.environ, DISPLAY=display, LC_ALL="C", LANGUAGE="", QT_QPA_PLATFORM="xcb",
           QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
children = []
try:
    children.append(subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    if not wait_for(lambda: os.path.exists("/tmp/.X11-unix/X" + display[1:]), 10):
        sys.exit("atspi-check: Xvfb did not start")
    children.append(subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    managed = subprocess.run(["sh", "-c", "command -v openbox"], stdout=subprocess.DEVNULL).returncode == 0
    if managed:
        children.append(subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    time.sleep(1)
    children.append(subprocess.Popen([polyvet], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

    def application():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "Polyvet" and app.childCount > 0:
                return app
        return None

    app = wait_for(application, 20)
    if app is None:
        sys.exit("atspi-check: the program did not appear on the accessibility bus")
    window = app.getChildAtIndex(0)
    check(window.getRoleName() == "frame", "the window's role is %r, not 'frame'" % window.getRoleName())
    check(window.name == "Polyvet", "the window's name is %r" % window.name)

    nodes = list(walk(window))
    buttons = sorted(n.name for n in nodes if n.getRoleName() == "push button" and n.name.startswith("Browse"))
    check(buttons == ["Browse: English original", "Browse: Translation"], "the browse buttons are %r" % buttons)

    def named(role, name):
        return next((n for n in nodes if n.getRoleName() == role and n.name == name), None)

    original = named("text", "English original")
    translated = named("text", "Translation")
    check_button = next((n for n in nodes if n.getRoleName() == "push button" and n.name.replace("&", "") == "Check"),
                        None)
    if not (original and translated and check_button):
        sys.exit("atspi-check: the fields or Check not found")
    original.queryEditableText().setTextContents(os.path.join(examples, "default.po"))
    translated.queryEditableText().setTextContents(os.path.join(examples, "de.po"))
    # With a window manager the window is active and the original's field
    # has the focus, as at every start.
    focused = wait_for(lambda: original.getState().contains(pyatspi.STATE_FOCUSED), 5 if managed else 0)

    shown = []

    def on_event(event):
        if event.detail1 == 1 and event.source is not None:
            try:
                shown.append((event.source.getRoleName(), event.source.name))
            except Exception:  # the object may be gone already
                pass

    pyatspi.Registry.registerEventListener(on_event, "object:state-changed:showing")
    GLib.timeout_add(500, lambda: check_button.queryAction().doAction(0) and False)
    GLib.timeout_add(4000, lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()

    check(("notification", "Found 2 issue(s)") in shown, "no notification with the summary was shown: %r" % shown)
    if focused:
        check(original.getState().contains(pyatspi.STATE_FOCUSED), "the focus left the original's field")
    else:
        print("atspi-check: no window manager, the focus is not checked")
finally:
    for child in reversed(children):
        child.terminate()
        try:
            child.wait(5)
        except subprocess.TimeoutExpired:
            child.kill()

if failures:
    sys.exit(1)
print("atspi-check: passed")

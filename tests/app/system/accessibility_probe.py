#!/usr/bin/python3
"""Drives Padloom's window as a screen reader would, over the accessibility bus.

Run inside a private D-Bus session with the window already started; it finds
the application, lists its buttons, presses "Read from unit" through the
action interface and waits for the status line to announce the read, selects
Pad 1, reads its note field's value and range, sets a new value through the
value interface and sees the preset marked not written. Prints what it found
and exits non-zero at the first thing that is not as it should be.
"""
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

events = []


def on_event(event):
    try:
        events.append((event.type, event.source.getRoleName(), event.source.name, event.any_data))
    except Exception:  # the source may be gone already
        pass


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def pump(seconds=0.0):
    """Lets the bus deliver events for at least `seconds`."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= deadline:
            return
        time.sleep(0.01)


def within(seconds, condition, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        pump()
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    fail("timed out waiting for " + what)


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == "Padloom":
            return app
    return None


def children(window):
    """The window's children now; one gone while they are listed is left out."""
    found = []
    for i in range(window.childCount):
        try:
            c = window.getChildAtIndex(i)
            if c is not None and c.name is not None:
                found.append(c)
        except GLib.GError:
            pass
    return found


def descendants(window):
    """The window's children and those of its lists and panels."""
    found = []
    for c in children(window):
        found.append(c)
        try:
            if c.getRole() in (pyatspi.ROLE_LIST, pyatspi.ROLE_PANEL):
                found.extend(children(c))
        except GLib.GError:
            pass
    return found


def child(window, role, name):
    for c in descendants(window):
        if c.getRole() == role and c.name == name:
            return c
    return None


def states(obj):
    return obj.getState()


def press(obj):
    action = obj.queryAction()
    if action.nActions < 1:
        fail("%s has no action" % obj.name)
    print("action of %r: %s" % (obj.name, action.getName(0)))
    if not action.doAction(0):
        fail("the action of %r was refused" % obj.name)


def main():
    for kind in ("object:property-change:accessible-name", "object:state-changed",
                 "object:property-change:accessible-value", "object:children-changed",
                 "object:text-changed"):
        pyatspi.Registry.registerEventListener(on_event, kind)

    app = within(20, find_app, "the application Padloom on the bus")
    print("application:", app.name, app.getRoleName())
    window = within(5, lambda: app.childCount > 0 and app.getChildAtIndex(0), "its window")
    if window.getRole() != pyatspi.ROLE_FRAME or window.name != "Padloom":
        fail("the application's child is %s %r, not the frame Padloom" % (window.getRoleName(), window.name))
    buttons = [c.name for c in descendants(window) if c.getRole() == pyatspi.ROLE_PUSH_BUTTON]
    controls = re.compile(r"^(Pad \d+|C\d|F\d)$")  # the surface's, listed apart
    print("buttons:", ", ".join(b for b in buttons if not controls.match(b)))
    print("surface:", len([b for b in buttons if controls.match(b)]), "controls")
    for wanted in ("Connect", "Read from unit", "Write preset", "Undo"):
        if wanted not in buttons:
            fail("no push button %r" % wanted)
    preset_list = child(window, pyatspi.ROLE_LIST, "Presets")
    if preset_list is None:
        fail("no list Presets")
    presets = [c.name for c in children(preset_list) if c.getRole() == pyatspi.ROLE_LIST_ITEM]
    if presets != ["Preset %d" % (i + 1) for i in range(16)]:
        fail("the preset list is %r" % presets)
    print("list Presets:", presets[0], "…", presets[-1])
    surface = child(window, pyatspi.ROLE_PANEL, "Surface")
    if surface is None or child(surface, pyatspi.ROLE_PUSH_BUTTON, "Pad 1") is None:
        fail("no panel Surface with the button Pad 1")
    read = child(window, pyatspi.ROLE_PUSH_BUTTON, "Read from unit")
    if read.description == "":
        fail("Read from unit has no description")

    status = within(30, lambda: (lambda s: s if s and s.name.startswith("Connected to ") else None)(
        child(window, pyatspi.ROLE_STATUS_BAR, child_status_name(window))), "the status Connected to")
    print("status:", status.name)
    # Not written before a read: nothing to write.
    write = child(window, pyatspi.ROLE_PUSH_BUTTON, "Write preset")
    print("Write preset enabled:", states(write).contains(pyatspi.STATE_ENABLED))
    if states(write).contains(pyatspi.STATE_ENABLED):
        fail("Write preset reports itself enabled before a read")
    if not states(write).contains(pyatspi.STATE_SHOWING):
        fail("Write preset is not showing")
    read = within(10, lambda: (lambda b: b if b and states(b).contains(pyatspi.STATE_ENABLED) else None)(
        child(window, pyatspi.ROLE_PUSH_BUTTON, "Read from unit")), "Read from unit enabled")

    del events[:]
    started = time.monotonic()
    press(read)
    heard = within(30, lambda: [e for e in events if e[1] == "status bar" and e[2] == "Read all 16 presets."],
                   "the status bar announcing the read")
    print("heard after %.2f s: %s %r" % (time.monotonic() - started, heard[0][0], heard[0][2]))
    if child(window, pyatspi.ROLE_STATUS_BAR, "Read all 16 presets.").getAttributes().count("live:polite") != 1:
        fail("the status bar is not a live region")
    write = child(window, pyatspi.ROLE_PUSH_BUTTON, "Write preset")
    within(5, lambda: states(write).contains(pyatspi.STATE_ENABLED), "Write preset enabled after the read")

    # The same objects across frames: the button pressed is still the one in the tree.
    if child(window, pyatspi.ROLE_PUSH_BUTTON, "Read from unit") != read:
        fail("Read from unit is another object after the read")

    pad = child(window, pyatspi.ROLE_PUSH_BUTTON, "Pad 1")
    if pad is None:
        fail("no button Pad 1")
    press(pad)
    note = within(10, lambda: child(window, pyatspi.ROLE_SPIN_BUTTON, "Pad 1: note/Note"), "Pad 1's note field")
    value = note.queryValue()
    print("Pad 1 note: value %s, minimum %s, maximum %s" % (
        value.currentValue, value.minimumValue, value.maximumValue))
    if value.minimumValue != 0 or value.maximumValue != 127:
        fail("Pad 1's note has the range %s..%s" % (value.minimumValue, value.maximumValue))
    old = int(value.currentValue)
    new = old + 1 if old < 127 else old - 1
    del events[:]
    value.currentValue = new
    within(10, lambda: int(note.queryValue().currentValue) == new, "the note field to show %d" % new)
    within(10, lambda: window.getAttributes().count("not-written:true") == 1, "the preset marked not written")
    if not [e for e in events if e[2] == "Pad 1: note/Note" and e[0].startswith("object:property-change:accessible-value")]:
        fail("no value-change event for the note field")
    print("set Pad 1 note to %d through the value interface; preset marked not written" % new)

    # Typing moves on with Tab from field to field: each move is a focus event.
    press(child(window, pyatspi.ROLE_SPIN_BUTTON, "Pad 1: note/Velocity on"))
    within(10, lambda: states(child(window, pyatspi.ROLE_SPIN_BUTTON, "Pad 1: note/Velocity on")).contains(
        pyatspi.STATE_FOCUSED), "Velocity on focused")
    focused = ["Pad 1: note/Velocity on"]
    for _ in range(2):
        del events[:]
        key("Tab")
        heard = within(10, lambda: [e for e in events if e[0] == "object:state-changed:focused"
                                    and e[2] != focused[-1] and focused_now(window, e[2])],
                       "a focus event after Tab from %s" % focused[-1])
        focused.append(heard[0][2])
    print("focus moved by Tab:", " -> ".join(focused))
    if focused[1:] != ["Pad 1: note/Velocity off", "Pad 1: CC (pressure)/Min"]:
        fail("Tab moved the focus out of the fields' order: %r" % focused)
    key("Escape")

    # The preset list's choice is its selected row.
    preset_list = child(window, pyatspi.ROLE_LIST, "Presets")
    if not states(child(preset_list, pyatspi.ROLE_LIST_ITEM, "Preset 1")).contains(pyatspi.STATE_SELECTED):
        fail("Preset 1, shown, is not the selected row")
    press(child(preset_list, pyatspi.ROLE_LIST_ITEM, "Preset 2"))
    within(10, lambda: states(child(preset_list, pyatspi.ROLE_LIST_ITEM, "Preset 2")).contains(
        pyatspi.STATE_SELECTED) and not states(child(preset_list, pyatspi.ROLE_LIST_ITEM, "Preset 1")).contains(
        pyatspi.STATE_SELECTED), "Preset 2 selected instead of Preset 1")
    print("selected in Presets: Preset 2")

    # A file dialog opened meanwhile: the window's tree keeps answering beside it.
    load = child(window, pyatspi.ROLE_PUSH_BUTTON, "Load .syx…")
    press(load)
    within(15, lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Load"],
                                      capture_output=True).returncode == 0, "the file dialog")
    def file_dialog():
        for i in range(1, app.childCount):
            try:
                c = app.getChildAtIndex(i)
                if c is not None and c.getRole() in (pyatspi.ROLE_FILE_CHOOSER, pyatspi.ROLE_DIALOG):
                    return c
            except GLib.GError:
                pass
        return None
    found = within(15, file_dialog, "the file dialog among the application's windows")
    print("file dialog on the bus: %s %r with %d children" % (found.getRoleName(), found.name, found.childCount))
    def find_button(obj, name, depth=0):
        if depth > 12 or obj is None:
            return None
        try:
            if obj.getRole() == pyatspi.ROLE_PUSH_BUTTON and obj.name == name:
                return obj
            for i in range(obj.childCount):
                hit = find_button(obj.getChildAtIndex(i), name, depth + 1)
                if hit is not None:
                    return hit
        except GLib.GError:
            pass
        return None
    if find_button(found, "Cancel") is None:
        fail("the file dialog has no button Cancel on the bus")
    print("the dialog's own button Cancel is reachable")
    status_name = child_status_name(window)
    if not status_name:
        fail("the window's tree does not answer while the dialog is open")
    print("window still answers while it is open: status %r" % status_name)
    dialog = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Load"], capture_output=True,
                            text=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowfocus", dialog, "key", "Escape"], check=False)
    within(15, lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Load"],
                                      capture_output=True).returncode != 0, "the file dialog to close")
    if find_app() is None:
        fail("Padloom left the bus after the file dialog")
    # The window's tree is served again after the dialog.
    press(child(preset_list, pyatspi.ROLE_LIST_ITEM, "Preset 1"))
    within(10, lambda: states(child(preset_list, pyatspi.ROLE_LIST_ITEM, "Preset 1")).contains(
        pyatspi.STATE_SELECTED), "Preset 1 selected after the dialog")
    print("after the dialog: Preset 1 selected through its action")
    print("PASS")


def key(name):
    subprocess.run(["xdotool", "key", name], check=True)


def focused_now(window, name):
    for c in descendants(window):
        try:
            if c.name == name and states(c).contains(pyatspi.STATE_FOCUSED):
                return True
        except GLib.GError:
            pass
    return False


def child_status_name(window):
    for c in descendants(window):
        if c.getRole() == pyatspi.ROLE_STATUS_BAR:
            return c.name
    return None


if __name__ == "__main__":
    main()

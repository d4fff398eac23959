# SPDX-License-Identifier: MIT
"""What the screen-reader tests share: a D-Bus session of their own, its accessibility bus, waiting.

A test script runs itself again inside its own session (run_in_own_session), where in_own_session()
is true and the display it was given is DISPLAY once more.
"""

import os
import select
import subprocess
import sys
import tempfile
import time

SKIPPED = 77  # the exit status CTest is told means "skipped"
SESSION_DISPLAY = "PARVION_SCREEN_READER_DISPLAY"  # the display, inside the test's own D-Bus session


def wait_for(condition, what, seconds=20):
    """Returns what condition returns once it is true; events keep arriving meanwhile."""
    from gi.repository import GLib

    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while context.iteration(False):
            pass
        found = condition()
        if found:
            return found
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


def run_in_own_session(display, environment=None):
    """Runs this script again in a D-Bus session of its own on display, and returns its exit status."""
    # The session's services start without the display: registries of several sessions on one
    # display can stall one another's start. The accessibility bus's socket is named after the
    # display, in the runtime folder, so that folder is private.
    environment = dict(os.environ if environment is None else environment)
    environment.pop("DISPLAY", None)
    environment.pop("AT_SPI_BUS_ADDRESS", None)
    environment[SESSION_DISPLAY] = display
    with tempfile.TemporaryDirectory() as runtime:
        environment["XDG_RUNTIME_DIR"] = runtime
        session = ["dbus-run-session", "--", sys.executable, *sys.argv]
        return subprocess.run(session, env=environment).returncode


def in_own_session():
    """Whether this is the run inside the test's own session; there, DISPLAY is the given display."""
    if SESSION_DISPLAY not in os.environ:
        return False
    os.environ["DISPLAY"] = os.environ.pop(SESSION_DISPLAY)
    return True


def connect_to_accessibility_bus():
    """Starts the accessibility bus and its registry; returns the bus's address and a connection."""
    from gi.repository import Gio, GLib

    session_bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    address = session_bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                    GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 20000, None).unpack()[0]
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    bus = Gio.DBusConnection.new_for_address_sync(address, flags)
    # Started and awaited here, the registry is up for pyatspi's first call, which waits less than a
    # busy machine may take to start it.
    bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "StartServiceByName", GLib.Variant("(su)", ("org.a11y.atspi.Registry", 0)), None,
                  Gio.DBusCallFlags.NONE, 20000, None)
    return address, bus


def start_display(patience):
    """A virtual X server with no window manager; returns it and its display's name (None if it failed)."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                              pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n") and select.select([read], [], [], patience)[0]:
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip() if number.endswith(b"\n") else None


def run_on_own_display(environment, patience):
    """Runs this script again in a session of its own on a virtual X server of its own; returns its
    exit status, SKIPPED where the server cannot start."""
    server, display = start_display(patience)
    try:
        if display is None:
            print("skipped: Xvfb could not start")
            return SKIPPED
        return run_in_own_session(display, environment)
    finally:
        stop(server)


def application_of(process):
    """The process's application on the accessibility bus, or None while it has not joined."""
    import pyatspi

    if process.poll() is not None:
        raise AssertionError("the program ended")
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.get_process_id() == process.pid:
            return application
    return None


def stop(process):
    """Ends a process the test started: asked first, then killed."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(20)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()

# SPDX-License-Identifier: MIT
"""What Orca speaks as a user types into the built program, on a display of the test's own.

Usage: spoken_results_test.py PROGRAM. The test starts a virtual X server with no window manager, a
D-Bus session of its own and Orca in it, whose speech goes through speech-dispatcher's generic
module into a file, a line for each phrase: no audio device is needed. Keys are typed with xdotool,
as a keyboard types them.
"""

import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

from atspi_session import SKIPPED, in_own_session, run_in_own_session, wait_for

SPEECH_MODULE = "/usr/lib/speech-dispatcher-modules/sd_generic"
SPOKEN = "PARVION_SPOKEN"  # the file of phrases, inside the test's own session
# Zero coupon and zero market rate make the prices equal the par value, whatever today is.
SETTINGS = "10\r\n10\r\n1000\r\n0\r\n2\r\n8/1/2060\r\n0\r\n"
# Orca as its command starts it, less the command's refusal to start beside another user's Orca on
# any display, which would keep two test runs from running at once; braille off, there being none.
ORCA = """
import sys
from orca import orca
manager = orca.getSettingsManager()
manager.activate(sys.argv[1], {"enableBraille": False})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
"""
PATIENCE = 60  # seconds: Orca and the program starting, under the sanitizers, on a busy machine
MENU_ATTEMPTS = 3


class Speech:
    """What Orca has spoken, read from the file the speech module writes; heard() moves on past it."""

    def __init__(self, path):
        self.path = path
        self.heard_up_to = 0

    def since(self):
        try:
            with open(self.path, encoding="utf-8") as spoken:
                return " ".join(spoken.read().split())[self.heard_up_to:]
        except FileNotFoundError:
            return ""

    def heard(self, *phrases, patience=PATIENCE):
        """Waits until the phrases have been spoken, in that order, after what was heard before."""
        pattern = re.compile(".*?".join(re.escape(phrase) for phrase in phrases))
        try:
            found = wait_for(lambda: pattern.search(self.since()), f"Orca to speak {phrases}", patience)
        except AssertionError as error:
            raise AssertionError(f"{error}; it spoke: {self.since()!r}") from None
        self.heard_up_to += found.end()


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(20)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class SpokenResultsTest(unittest.TestCase):
    program = None
    speech = None
    orca = None

    @classmethod
    def setUpClass(cls):
        cls.speech = Speech(os.environ[SPOKEN])
        prefs = tempfile.mkdtemp(dir=os.environ["HOME"])
        cls.log = os.path.join(prefs, "orca.log")
        with open(cls.log, "w") as log:
            cls.orca = subprocess.Popen([sys.executable, "-c", ORCA, prefs], stdout=log, stderr=log)
        try:
            cls.speech.heard("Screen reader on")
        except AssertionError as error:
            with open(cls.log) as log:
                raise AssertionError(f"{error}; Orca wrote: {log.read()[-2000:]}") from None

    @classmethod
    def tearDownClass(cls):
        stop(cls.orca)
        # The speech server Orca started stays for a while after its last client; it is the test's own.
        try:
            with open(os.path.join(os.environ["XDG_RUNTIME_DIR"], "speech-dispatcher", "pid",
                                   "speech-dispatcher.pid")) as pid:
                os.kill(int(pid.read()), signal.SIGTERM)
        except (FileNotFoundError, ProcessLookupError, ValueError):
            pass

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        with open(os.path.join(folder.name, "parvion.fig"), "w", newline="") as settings:
            settings.write(SETTINGS)
        program = shutil.copy(self.program, os.path.join(folder.name, "parvion"))
        # No environment turns its accessibility on: a screen reader that runs does.
        self.process = subprocess.Popen([program], cwd=folder.name)
        self.addCleanup(stop, self.process)
        self.speech.heard("Bond Par Value text", "1000 selected")

    @staticmethod
    def type_keys(*keys):
        subprocess.run(["xdotool", "key", "--delay", "100", *keys], check=True)

    def test_typed_par_is_followed_by_its_results(self):
        self.type_keys("ctrl+a", "1", "5", "0", "0")
        self.speech.heard("notification Clean Bond Price 1500, Accrued Interest 0, Dirty Bond Price 1500")

    def choose_market(self):
        """Alt+M, M: the letter once the menu is open, as a user hears it open.

        While the screen reader answers slowly, the toolkit's relay of keys to it can lose one (its
        queue of keys awaiting an answer falls out of step: "notifyKeyboardListenerCallback with no
        queued key"); an Alt+M lost so leaves the menu bar highlighted, which Escape undoes."""
        for attempt in range(1, MENU_ATTEMPTS + 1):
            self.type_keys("alt+m")
            try:
                self.speech.heard("Calculator's Estimate checked",
                                  patience=PATIENCE if attempt == MENU_ATTEMPTS else PATIENCE / 4)
                break
            except AssertionError:
                if attempt == MENU_ATTEMPTS:
                    raise
                self.type_keys("Escape")
        self.type_keys("m")
        self.speech.heard("notification Market, Actual/Actual")

    def test_result_is_read_with_its_method_and_cents(self):
        self.choose_market()
        self.type_keys("Tab")
        self.speech.heard("Clean Bond Price read only text", "1000 selected",
                          "Market, Actual/Actual: market 1,000.00, estimate 1,000.00, difference 0.00")

    def test_box_turning_red_says_why(self):
        self.type_keys(*["Tab"] * 6)
        self.speech.heard("Maturity Date format (m/d/yy) text", "8/1/2060 selected")
        # Red from the first key of 13/45/30: the reason is told then, before a next key would cut it short.
        self.type_keys("ctrl+a", "1")
        self.speech.heard("notification Unusable date: not a date in the form m/d/yy")
        self.type_keys("3", "slash", "4", "5", "slash", "3", "0")
        self.choose_market()
        self.type_keys("shift+Tab")
        self.speech.heard("Payment Frequency (per year) text", "2 selected")
        self.type_keys("5")
        self.speech.heard("notification Unusable under Market Convention: 5 coupons a year do not fall a whole "
                          "number of months apart")


def start_display():
    """A virtual X server with no window manager; returns it and its display's name."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                              pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n") and select.select([read], [], [], PATIENCE)[0]:
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip() if number.endswith(b"\n") else None


def speech_to_file(config, spoken):
    """Has speech-dispatcher, which Orca starts, write each phrase to spoken through its generic module."""
    modules = os.path.join(config, "speech-dispatcher", "modules")
    os.makedirs(modules)
    with open(os.path.join(config, "speech-dispatcher", "speechd.conf"), "w") as conf:
        # Audio is opened for each module all the same: ALSA's null device takes it, where there is none.
        conf.write('AddModule "file" "sd_generic" "file.conf"\nDefaultModule file\n'
                   'AudioOutputMethod "alsa"\nAudioALSADevice "null"\n')
    with open(os.path.join(modules, "file.conf"), "w") as conf:
        # The module quotes what it says inside '$DATA' itself.
        conf.write(f'GenericExecuteSynth "printf \'%s\\\\n\' \\\'$DATA\\\' >> {spoken}"\n'
                   'GenericLanguage "en" "en" "utf-8"\nAddVoice "en" "MALE1" "file"\n')


def main():
    missing = [tool for tool in ("Xvfb", "dbus-run-session", "orca", "xdotool") if not shutil.which(tool)]
    if not os.path.exists(SPEECH_MODULE):
        missing.append("speech-dispatcher")
    if missing:
        print(f"skipped: not installed: {', '.join(missing)}")
        return SKIPPED
    with tempfile.TemporaryDirectory() as home:
        environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                           GSETTINGS_BACKEND="memory")
        environment[SPOKEN] = os.path.join(home, "spoken.txt")
        for name in ("WAYLAND_DISPLAY", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "SPEECHD_ADDRESS"):
            environment.pop(name, None)
        speech_to_file(environment["XDG_CONFIG_HOME"], environment[SPOKEN])
        server, display = start_display()
        try:
            if display is None:
                print("skipped: Xvfb could not start")
                return SKIPPED
            return run_in_own_session(display, environment)
        finally:
            stop(server)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    if not in_own_session():
        sys.exit(main())
    SpokenResultsTest.program = sys.argv.pop(1)
    unittest.main()
